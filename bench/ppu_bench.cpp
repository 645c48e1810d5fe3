// Frames per second of a rendering-heavy image with and without the picture processor's fast
// paths (idle dots, span dots, the three-dot CPU tail). Usage: ppu_bench [IMAGE] [FRAMES] [fast].
// The default image is the bundled demo (scrolling background and a sprite, rendering on).
// With "fast" only the fast-path run is made, for profilers (valgrind --tool=callgrind).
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

static void power_on() {
    memset(&hw, 0, sizeof hw);
    hw_region_timing = RegionTiming{};
    hw_extra_timing = ExtraScanlineTiming{};
    for (int i = 0; i < 2048; i++) hw.ram[i] = (((i >> 4) & 1) != !((i >> 1) & 1)) ? 0xF0 : 0x0F;
    hw_cart_power_on();
    ppu_power_on();
    apu_power_on();
    hw_frame_done = 0;
    apu_cycle();
    hw.tick = 1;
    cpu_power_on();
}

static void run_frame() {
    hw_frame_end_hit = 0;
    hw_frame_done = 0;
    if (cpu.power_on) cpu_power_on_sequence();
    while (!hw_frame_end_hit) {
        if (cpu.jammed) cpu_jam_cycle();
        else cpu_interp_step();
        if (hw_frame_done && !hw_frame_end_hit) hw_frame_done = 0;
    }
}

static double measure(const std::vector<u8> &image, int frames, bool fast, u64 *hash) {
    char err[256];
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        fprintf(stderr, "ppu_bench: %s\n", err);
        exit(2);
    }
    ppu_fast_paths = fast;
    power_on();
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) run_frame();
    auto t1 = std::chrono::steady_clock::now();
    *hash = ppu_state_hash(hw.cycles);
    ppu_fast_paths = 1;
    return frames / std::chrono::duration<double>(t1 - t0).count();
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : PELQUIN_BENCH_DEMO_ROM;
    int frames = argc > 2 ? atoi(argv[2]) : 1200;
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "ppu_bench: cannot open %s\n", path);
        return 2;
    }
    std::vector<u8> image;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + n);
    fclose(f);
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
