// The audio unit alone, reference step against the fast path. The image runs FRAMES frames on
// the whole console and the unit's state is kept at every frame's end; then each kept state is
// run one frame of CPU cycles forward by the chosen path, in catch-up calls of CHUNK cycles.
// Usage: apu_bench [IMAGE|demo] [FRAMES] [ref|fast|both] [CHUNK] [RATE (0: audio off)] [noise]
// ("noise" turns a loud noise channel at its shortest period on in every kept state).
// For instruction counts run one path under callgrind with --toggle-collect=replay_frame*.
#include "bench/bench_machine.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/apu/apu_fast.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Kept {
    ApuState a;
    AudioOutput o;
};

static std::vector<Kept> s_kept;

static u64 s_check;

// One frame of cycles from the state in place; returns nothing, folds the result into s_check.
__attribute__((noinline)) void replay_frame(bool fast, u32 frame_cycles, u32 chunk) {
    if (fast) {
        for (u32 done = 0; done < frame_cycles; done += chunk)
            apu_run_cycles(frame_cycles - done < chunk ? frame_cycles - done : chunk);
    } else {
        for (u32 i = 0; i < frame_cycles; i++) apu_cycle();
    }
    s_check = s_check * 131 + apu.counter + apu.dmc_timer + audio.write_index +
              (u64)(audio.y1 * 1e9);
}

int main(int argc, char **argv) {
    std::string path = argc > 1 ? argv[1] : "demo";
    if (path == "demo") path = PELQUIN_BENCH_DEMO_ROM;
    int frames = argc > 2 ? atoi(argv[2]) : 300;
    std::string mode = argc > 3 ? argv[3] : "both";
    u32 chunk = argc > 4 ? (u32)atoi(argv[4]) : 29781;
    int rate = argc > 5 ? atoi(argv[5]) : 0;
    bool noise = argc > 6 && std::string(argv[6]) == "noise";
    if (frames < 1 || chunk < 1) {
        fputs("frames and chunk must be positive\n", stderr);
        return 1;
    }
    bench_boot(bench_read_file(path.c_str()), "apu_bench");
    if (rate && !apu_audio_enable(true, rate)) {
        fprintf(stderr, "rate %d refused\n", rate);
        return 1;
    }
    s_kept.resize((size_t)frames);
    for (int i = 0; i < frames; i++) {
        bench_interp_frame();
        s_kept[(size_t)i].a = apu;
        s_kept[(size_t)i].o = audio;
    }
    if (noise) {
        for (Kept &k : s_kept) {
            apu = k.a;
            audio = k.o;
            apu_write(0x4015, (u8)(0x08 | (apu.dmc_bytes ? 0x10 : 0) | 0x07));
            apu_write(0x400C, 0x3F);
            apu_write(0x400E, 0x00);
            apu_write(0x400F, 0x08);
            for (int i = 0; i < 8; i++) apu_cycle();
            k.a = apu;
            k.o = audio;
        }
    }
    const u32 frame_cycles = hw_region_timing.pal ? 33248 : 29781;
    for (int fast = 0; fast < 2; fast++) {
        if ((fast && mode == "ref") || (!fast && mode == "fast")) continue;
        auto t0 = std::chrono::steady_clock::now();
        for (const Kept &k : s_kept) {
            apu = k.a;
            audio = k.o;
            replay_frame(fast != 0, frame_cycles, chunk);
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        printf("%s: %.1f us per frame of the unit (%d frames, chunk %u, audio %s%s)\n",
               fast ? "fast" : "reference", s * 1e6 / frames, frames, chunk,
               rate ? "on" : "off", noise ? ", loud noise" : "");
    }
    printf("digest %016llx\n", (unsigned long long)s_check);
    return 0;
}
