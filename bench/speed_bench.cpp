// Speed of the whole console model on the workloads that matter: the bundled demo, AccuracyCoin's
// menu, AccuracyCoin's suite (driven by START as --acccoin does), the board-80 fixture, native
// and interpreted, and the MMC3 fixture (three A12-counter IRQs a frame). For each: frames per
// second over --frames frames (best and median of --repeat runs, taken in turn) and, under
// callgrind, host instructions per frame over --callgrind-frames frames (only the frame loop is
// collected). Last, the board-80 fixture's native/interpreted ratio from alternating timed pairs
// (--only board80 prints only that).
//   speed_bench [--frames N] [--repeat N] [--callgrind-frames N] [--only NAME] [--no-callgrind]
// AccuracyCoin is found through PELQUIN_TESTROMS (default ../shared/testroms); PELQUIN_LOCKSTEP=1
// measures the reference schedule.
#include "bench/bench_machine.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine.h"
#include "host/acccoin.h"
#include "runtime/run_loop.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <vector>

struct Workload {
    const char *name;
    std::string image;
    bool native;
    bool suite; // START pressed as the suite driver does
    int skip;   // frames run before the measured stretch
};

static AccDriver s_driver;

static void boot(const Workload &w, const std::vector<u8> &image) {
    bench_boot(image, w.image.c_str());
    cyc_run_native = w.native;
    acccoin_driver_init(&s_driver);
}

static void frame(const Workload &w) {
    if (w.suite) cyc_set_controller(0, acccoin_driver_tick(&s_driver, cyc_cpu_ram()));
    cyc_run_frame();
}

static double run(const Workload &w, const std::vector<u8> &image, int frames, bool instrument) {
    boot(w, image);
    for (int f = 0; f < w.skip; f++) frame(w);
    if (instrument) CALLGRIND_TOGGLE_COLLECT;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) frame(w);
    auto t1 = std::chrono::steady_clock::now();
    if (instrument) CALLGRIND_TOGGLE_COLLECT;
    return std::chrono::duration<double>(t1 - t0).count();
}

static double callgrind_per_frame(const char *self, const char *name, int frames, std::string *out_file) {
    std::string out = std::string("/tmp/speed_bench_") + name + "_" + std::to_string((long)getpid()) + ".cg";
    std::string cmd = std::string("valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=") + out + " " +
                      self + " --inside " + name + " --frames " + std::to_string(frames) + " >/dev/null 2>&1";
    double total = bench_callgrind_total(cmd, out, out_file != nullptr);
    if (out_file) *out_file = out;
    return total < 0 ? -1 : total / frames;
}

// Native against interpreted on one image, timed in alternating pairs so that a change in the
// machine's load hits both sides of a pair alike: the median of the pairs' ratios, and best
// against best.
static void native_ratio(const Workload &native, const Workload &interp, int frames, int repeat, double cg_native,
                         double cg_interp) {
    std::vector<u8> image = bench_read_file(native.image.c_str());
    if (image.empty()) return;
    std::vector<double> ratios;
    double best_n = 0, best_i = 0;
    for (int r = 0; r < repeat; r++) {
        double n = frames / run(native, image, frames, false);
        double i = frames / run(interp, image, frames, false);
        best_n = std::max(best_n, n);
        best_i = std::max(best_i, i);
        ratios.push_back(n / i);
    }
    std::sort(ratios.begin(), ratios.end());
    printf("board80 native/interp: fps %.2fx (median of %d alternating pairs), %.2fx (best/best)", ratios[ratios.size() / 2],
           repeat, best_n / best_i);
    if (cg_native > 0 && cg_interp > 0) printf(", instructions %.2fx", cg_interp / cg_native);
    printf("\n");
}

int main(int argc, char **argv) {
    int frames = 600, cg_frames = 60, repeat = 5;
    const char *only = nullptr, *inside = nullptr;
    bool callgrind = true, keep = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--callgrind-frames") && i + 1 < argc) cg_frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!strcmp(argv[i], "--inside") && i + 1 < argc) inside = argv[++i];
        else if (!strcmp(argv[i], "--no-callgrind")) callgrind = false;
        else if (!strcmp(argv[i], "--keep-callgrind")) keep = true;
        else {
            fprintf(stderr, "speed_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (frames < 1 || repeat < 1 || cg_frames < 1) {
        fprintf(stderr, "speed_bench: --frames, --repeat and --callgrind-frames must be positive\n");
        return 2;
    }
    const char *roms = getenv("PELQUIN_TESTROMS") ? getenv("PELQUIN_TESTROMS") : "../shared/testroms";
    std::string acc = std::string(roms) + "/accuracycoin/AccuracyCoin.nes";
    const Workload all[] = {
        {"demo", SPEED_BENCH_DEMO, false, false, 10},
        {"acc-menu", acc, false, false, 60},
        {"acc-suite", acc, false, true, 200},
        {"board80-native", SPEED_BENCH_X1005, true, false, 10},
        {"board80-interp", SPEED_BENCH_X1005, false, false, 10},
        {"mmc3", SPEED_BENCH_MMC3, false, false, 10},
    };
    if (inside) {
        for (const Workload &w : all)
            if (!strcmp(w.name, inside)) run(w, bench_read_file(w.image.c_str()), frames, true);
        return 0;
    }
    printf("%-16s %12s %12s %16s\n", "workload", "fps best", "fps median", "instr/frame");
    double cg_native = -1, cg_interp = -1;
    for (const Workload &w : all) {
        if (only && strcmp(only, w.name)) continue;
        std::vector<u8> image = bench_read_file(w.image.c_str());
        if (image.empty()) {
            printf("%-16s (image absent: %s)\n", w.name, w.image.c_str());
            continue;
        }
        std::vector<double> fps;
        for (int r = 0; r < repeat; r++) fps.push_back(frames / run(w, image, frames, false));
        std::sort(fps.begin(), fps.end());
        double cg = -1;
        std::string kept;
        if (callgrind) cg = callgrind_per_frame(argv[0], w.name, cg_frames, keep ? &kept : nullptr);
        printf("%-16s %12.1f %12.1f %16.0f%s%s\n", w.name, fps.back(), fps[fps.size() / 2], cg,
               kept.empty() ? "" : "  ", kept.c_str());
        fflush(stdout);
        if (!strcmp(w.name, "board80-native")) cg_native = cg;
        if (!strcmp(w.name, "board80-interp")) cg_interp = cg;
    }
    if (!only || !strncmp(only, "board80", 7)) native_ratio(all[3], all[4], frames, repeat, cg_native, cg_interp);
    return 0;
}
