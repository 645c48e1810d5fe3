// What the benchmarks share: an image file read whole, the console loaded and powered on as a
// run powers it on, a frame on the interpreter alone, and the total of a callgrind output file.
#pragma once
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "runtime/run_loop.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The whole file, or nothing when it cannot be read.
inline std::vector<u8> bench_read_file(const char *path) {
    std::vector<u8> out;
    FILE *f = fopen(path, "rb");
    if (!f) return out;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

// Loads the image and powers the console on at alignment 0; on a refusal `who` and the reason
// go to stderr and the program ends with status 2.
inline void bench_boot(const std::vector<u8> &image, const char *who) {
    char err[256] = "";
    if (image.empty() || !cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        fprintf(stderr, "%s: %s\n", who, image.empty() ? "the image is missing or empty" : err);
        exit(2);
    }
    cyc_power_on(0);
    cyc_run_power_on();
}

// One frame with every instruction on the interpreter; *insns counts them when given.
inline void bench_interp_frame(u64 *insns = nullptr) {
    hw_frame_end_hit = 0;
    hw_frame_done = 0;
    if (cpu.power_on) cpu_power_on_sequence();
    while (!hw_frame_end_hit) {
        if (cpu.jammed) cpu_jam_cycle();
        else cpu_interp_step();
        if (insns) ++*insns;
        if (hw_frame_done && !hw_frame_end_hit) hw_frame_done = 0;
    }
}

// Runs `command` (this program again, under valgrind --tool=callgrind --collect-atstart=no
// --callgrind-out-file=OUT) and returns OUT's instruction total, or -1. OUT is removed unless
// `keep` is set.
inline double bench_callgrind_total(const std::string &command, const std::string &out, bool keep = false) {
    if (system(command.c_str()) != 0) return -1;
    FILE *f = fopen(out.c_str(), "r");
    if (!f) return -1;
    char line[512];
    double total = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "summary:", 8) == 0 || strncmp(line, "totals:", 7) == 0)
            total = atof(line + (line[0] == 's' ? 8 : 7));
    fclose(f);
    if (!keep) remove(out.c_str());
    return total;
}
