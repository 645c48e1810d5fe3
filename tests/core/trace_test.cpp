// CPU trace: text lines and the hash of instructions and cycles.
#include "cpu_fixture.h"
#include "core/cpu/cpu_cycles.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace cpu_test;

namespace {

std::string run_traced(void (*body)()) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    cyc_trace_file = f;
    body();
    cyc_trace_file = nullptr;
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(CpuTrace, TextLinesOfAnInstruction) {
    reset();
    start();
    cyc_trace_cycle = 100;
    put(0x8000, {0xA5, 0x10, 0x85, 0x11}); // LDA $10; STA $11
    hw.ram[0x10] = 0x3C;
    cpu.x = 1, cpu.y = 2;
    std::string t = run_traced([] {
        cpu_interp_step();
        cpu_interp_step();
    });
    EXPECT_EQ(t, "100 INSN PC=8000 A=00 X=01 Y=02 S=FD P=04\n"
                 "100 R 8000 A5 db=A5\n"
                 "101 R 8001 10 db=10\n"
                 "102 R 0010 3C db=3C done\n"
                 "103 INSN PC=8002 A=3C X=01 Y=02 S=FD P=04\n"
                 "103 R 8002 85 db=85\n"
                 "104 R 8003 11 db=11\n"
                 "105 W 0011 3C db=3C done\n");
}

TEST(CpuTrace, CycleWithoutAccessAndDoubleAccess) {
    reset();
    cyc_trace_cycle = 0;
    hw.data_bus = 0x5A;
    hw.ram[5] = 0x66;
    hw.ram[6] = 0x77;
    std::string t = run_traced([] {
        hw_cycle_start(0x1234, CYCLE_IDLE);
        hw_cycle_finish(false);
        hw_cycle_start(0x0005, CYCLE_READ);
        hw_read(0x0005);
        hw_read(0x0006); // only the first access of a cycle is traced
        hw_cycle_finish(true);
    });
    EXPECT_EQ(t, "0 - 0000 00 db=5A\n1 R 0005 66 db=77 done\n");
}

// The hash folds each instruction start and each cycle with the documented combiner.
u64 mix(u64 h, u64 v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

TEST(CpuTrace, HashOfOneInstruction) {
    reset();
    start();
    put(0x8000, {0xA9, 0x7F}); // LDA #$7F
    cpu.a = 0x11;
    cyc_trace_hash = 0;
    cpu_interp_step();
    u64 h = 0;
    h = mix(h, 1ull << 48 | 0x8000ull << 32 | 0x11ull << 24 | 0 << 16 | 0 << 8 | 0xFD);
    h = mix(h, 0x04);
    h = mix(h, 0ull << 48 | (u64)'R' << 40 | 0x8000ull << 16 | 0xA9 << 8 | 0xA9);
    h = mix(h, 1ull << 48 | (u64)'R' << 40 | 0x8001ull << 16 | 0x7F << 8 | 0x7F);
    EXPECT_EQ(cyc_trace_hash, h);
}

TEST(CpuTrace, DmaCyclesHashAndPrintAsDma) {
    reset();
    cyc_trace_cycle = 7;
    cyc_trace_hash = 0;
    std::string t = run_traced([] {
        cyc_trace_dma(true);
        cyc_trace_access(0x4014, 0, false);
        cyc_trace_cycle_end(false, 0x12);
        cyc_trace_dma(false);
        cyc_trace_access(0x0200, 0x34, false);
        cyc_trace_cycle_end(false, 0x34);
    });
    EXPECT_EQ(t, "7 H (4014)\n8 r 0200 34 db=34\n");
    u64 h = mix(0, 2ull << 48);
    h = mix(h, (u64)'r' << 40 | 0x0200ull << 16 | 0x34 << 8 | 0x34);
    EXPECT_EQ(cyc_trace_hash, h);
}

} // namespace
