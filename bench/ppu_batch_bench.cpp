// The picture processor alone, from a running image's state: frames of picture steps through
// the reference steps (ppu_dot / ppu_half_dot) and through the batched path in stretches of a
// given length (the catch-up's distance between observations). Usage:
//   ppu_batch_bench [IMAGE] [FRAMES] [STRETCH] [ref|batch]
// The default image is the bundled demo, 120 frames, stretches of 3000 steps. With ref or batch
// only that run is made, for profilers (valgrind --tool=callgrind).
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

static PpuState s_start;

// Steps of `frames` NTSC frames from the saved state; the first step is a half-dot (the clock
// stands at tick 1 of alignment 0).
static double measure(int frames, u32 stretch, bool batch, u64 *hash) {
    ppu = s_start;
    ppu_state_reloaded();
    u64 steps = (u64)frames * 89342 * 2;
    bool half = true;
    auto t0 = std::chrono::steady_clock::now();
    for (u64 done = 0; done < steps;) {
        u32 n = (u32)(steps - done < stretch ? steps - done : stretch);
        if (batch) {
            ppu_batch_run(n, half);
            if (n & 1) half = !half;
        } else {
            for (u32 i = 0; i < n; i++) {
                if (half) ppu_half_dot();
                else ppu_dot();
                half = !half;
            }
        }
        done += n;
    }
    auto t1 = std::chrono::steady_clock::now();
    *hash = ppu_state_hash(0);
    return frames / std::chrono::duration<double>(t1 - t0).count();
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : PELQUIN_BENCH_DEMO_ROM;
    int frames = argc > 2 ? atoi(argv[2]) : 120;
    u32 stretch = argc > 3 ? (u32)atoi(argv[3]) : 3000;
    const char *only = argc > 4 ? argv[4] : nullptr;
    if (frames <= 0 || stretch == 0) {
        fprintf(stderr, "ppu_batch_bench: FRAMES and STRETCH must be positive\n");
        return 2;
    }
    bench_boot(bench_read_file(path), "ppu_batch_bench");
    for (int i = 0; i < 30; i++) bench_interp_frame();
    s_start = ppu;
    u64 h_ref = 0, h_batch = 0;
    if (!only || !strcmp(only, "ref")) {
        double fps = measure(frames, stretch, false, &h_ref);
        printf("reference steps: %9.1f frames/s, final state %016llx\n", fps, (unsigned long long)h_ref);
    }
    if (!only || !strcmp(only, "batch")) {
        double fps = measure(frames, stretch, true, &h_batch);
        printf("batched path:    %9.1f frames/s, final state %016llx\n", fps, (unsigned long long)h_batch);
    }
    if (!only && h_ref != h_batch) {
        printf("MISMATCH: the batched path left another state\n");
        return 1;
    }
    return 0;
}
