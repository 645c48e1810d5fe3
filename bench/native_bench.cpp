// Native against interpreted speed on the board-80 fixture: frames per second on one core
// and, under callgrind, instructions per frame, with their ratio.
//   native_bench [--frames N] [--repeat N] [--callgrind-frames N] [--mode both|native|interp]
// Frames per second are the best of --repeat runs of each mode, taken in turn, since other
// work on a shared machine only ever slows a run down.
// Inside callgrind (--mode native|interp --inside) only the frame loop is instrumented.
#include "bench/bench_machine.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine.h"
#include "runtime/run_loop.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <vector>

static std::vector<u8> s_image;

static double run_frames(int frames, bool native, bool instrument, double *native_share) {
    bench_boot(s_image, "native_bench");
    cyc_run_native = native;
    for (int f = 0; f < 10; f++) cyc_run_frame(); // past start-up
    u64 c0 = hw.cycles, n0 = cyc_run_native_cycles;
    if (instrument) CALLGRIND_TOGGLE_COLLECT;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) cyc_run_frame();
    auto t1 = std::chrono::steady_clock::now();
    if (instrument) CALLGRIND_TOGGLE_COLLECT;
    if (native_share)
        *native_share = hw.cycles > c0 ? 100.0 * (double)(cyc_run_native_cycles - n0) / (double)(hw.cycles - c0) : 0;
    return std::chrono::duration<double>(t1 - t0).count();
}

// Instructions per frame under callgrind: this program again, collecting only the frame loop.
static double callgrind_per_frame(const char *self, const char *mode, int frames) {
    std::string out = std::string("/tmp/native_bench_") + mode + "_" + std::to_string((long)getpid()) + ".cg";
    std::string cmd = std::string("valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=") + out + " " +
                      self + " --inside --mode " + mode + " --frames " + std::to_string(frames) + " >/dev/null 2>&1";
    double total = bench_callgrind_total(cmd, out);
    return total < 0 ? -1 : total / frames;
}

int main(int argc, char **argv) {
    int frames = 600, cg_frames = 30, repeat = 3;
    const char *mode = "both";
    bool inside = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--callgrind-frames") && i + 1 < argc) cg_frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--mode") && i + 1 < argc) mode = argv[++i];
        else if (!strcmp(argv[i], "--inside")) inside = true;
    }
    s_image = bench_read_file(NATIVE_BENCH_ROM);
    if (inside) {
        run_frames(frames, strcmp(mode, "native") == 0, true, nullptr);
        return 0;
    }
    if (frames < 1 || repeat < 1 || cg_frames < 1) {
        fprintf(stderr, "native_bench: --frames, --repeat and --callgrind-frames must be positive\n");
        return 2;
    }
    double share = 0, tn = 0, ti = 0;
    for (int r = 0; r < repeat; r++) {
        double n = run_frames(frames, true, false, &share);
        double i = run_frames(frames, false, false, nullptr);
        if (r == 0 || n < tn) tn = n;
        if (r == 0 || i < ti) ti = i;
    }
    printf("fixture: %s, %d frames, best of %d\n", NATIVE_BENCH_ROM, frames, repeat);
    printf("native:      %8.1f frames/s (native cycle share %.1f%%)\n", frames / tn, share);
    printf("interpreted: %8.1f frames/s\n", frames / ti);
    printf("speed ratio native/interpreted: %.2f\n", ti / tn);
    double cn = callgrind_per_frame(argv[0], "native", cg_frames);
    double ci = callgrind_per_frame(argv[0], "interp", cg_frames);
    if (cn > 0 && ci > 0) {
        printf("callgrind native:      %.0f instructions/frame\n", cn);
        printf("callgrind interpreted: %.0f instructions/frame\n", ci);
        printf("instruction ratio interpreted/native: %.2f\n", ci / cn);
    } else {
        printf("callgrind: not available (valgrind not found or failed)\n");
    }
    return 0;
}
