#include "tests/native/native_harness.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/trace.h"
#include "runtime/native.h"
#include "runtime/native_ident.h"
#include "runtime/ramview.h"
#include "runtime/run_loop.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

std::vector<u8> harness_read(const char *path) {
    std::vector<u8> out;
    FILE *f = fopen(path, "rb");
    if (!f) return out;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

bool harness_boot(const std::vector<u8> &image) {
    char err[256] = "";
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        ADD_FAILURE() << "image refused: " << err;
        return false;
    }
    cyc_power_on(0);
    cyc_run_power_on();
    return true;
}

RunResult harness_run(const std::vector<u8> &image, int frames, bool native, bool count_misses) {
    RunResult r;
    if (!harness_boot(image)) return r;
    cyc_run_native = native;
    cyc_trace_enabled = 1;
    u64 native0 = cyc_run_native_cycles, cycles0 = hw.cycles;
    if (count_misses) {
        r.misses.assign(cyc_run_miss_slots(), 0);
        cyc_run_miss = r.misses.data();
    }
    for (int f = 0; f < frames; f++) {
        cyc_run_frame();
        char line[200];
        snprintf(line, sizeof line, "frame %d trace %016llX cycles %llu pc %04X a %02X x %02X y %02X s %02X p %02X ram %08X",
                 f, (unsigned long long)cyc_trace_hash, (unsigned long long)hw.cycles, cpu.pc, cpu.a, cpu.x, cpu.y,
                 cpu.s, cpu_status(false) & 0xCF, cyc_fnv1a32(hw.ram, sizeof hw.ram));
        r.lines.push_back(line);
    }
    cyc_run_miss = nullptr;
    cyc_trace_enabled = 0;
    cyc_run_native = true;
    r.cycles = hw.cycles - cycles0;
    r.native_cycles = cyc_run_native_cycles - native0;
    return r;
}

std::vector<u16> harness_entries(u32 bank, u32 slot) {
    std::vector<u16> out;
    const CycNativeView &v = VIEWS[bank * 8 + slot];
    if (!v.bits) return out;
    for (u32 a = 0; a < 4096; a++)
        if ((v.bits[a >> 3] >> (a & 7)) & 1) out.push_back((u16)(0x8000 + slot * 0x1000 + a));
    return out;
}
