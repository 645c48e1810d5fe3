// Frames per second of a rendering-heavy image with and without the picture processor's fast
// paths (idle dots, span dots, the three-dot CPU tail). Usage: ppu_bench [IMAGE] [FRAMES] [fast].
// The default image is the bundled demo (scrolling background and a sprite, rendering on).
// With "fast" only the fast-path run is made, for profilers (valgrind --tool=callgrind).
#include "bench/bench_machine.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static double measure(const std::vector<u8> &image, int frames, bool fast, u64 *hash) {
    ppu_fast_paths = fast;
    bench_boot(image, "ppu_bench");
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) bench_interp_frame();
    auto t1 = std::chrono::steady_clock::now();
    *hash = ppu_state_hash(hw.cycles);
    ppu_fast_paths = 1;
    return frames / std::chrono::duration<double>(t1 - t0).count();
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : PELQUIN_BENCH_DEMO_ROM;
    int frames = argc > 2 ? atoi(argv[2]) : 1200;
    std::vector<u8> image = bench_read_file(path);
    u64 h_fast = 0, h_slow = 0;
    if (argc > 3 && !strcmp(argv[3], "fast")) {
        double fast = measure(image, frames, true, &h_fast);
        printf("%s, %d frames, fast paths: %8.1f frames/s, final state %016llx\n", path, frames,
               fast, (unsigned long long)h_fast);
        return 0;
    }
    double slow = measure(image, frames, false, &h_slow);
    double fast = measure(image, frames, true, &h_fast);
    printf("%s, %d frames\n", path, frames);
    printf("  general path only: %8.1f frames/s\n", slow);
    printf("  with fast paths:   %8.1f frames/s (x%.2f)\n", fast, fast / slow);
    printf("  final state %s\n", h_fast == h_slow ? "identical" : "DIFFERENT");
    return h_fast == h_slow ? 0 : 1;
}
