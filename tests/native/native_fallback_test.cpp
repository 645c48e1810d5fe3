// An entry bit with no native code behind it (no chunk, or a chunk without the label) must
// not make the run loop spin: the instruction runs on the interpreter, reported once.
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "runtime/native.h"
#include "runtime/run_loop.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

void no_label() {} // a chunk whose switch has no case for the PC

u8 s_bits[512];
const CycChunkFn s_chunks[4] = {no_label, no_label, no_label, no_label};
CycNativeView s_views[256];

void boot() {
    std::vector<u8> img;
    FILE *f = fopen(NATIVE_ROM, "rb");
    ASSERT_NE(f, nullptr) << NATIVE_ROM;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) img.insert(img.end(), buf, buf + n);
    fclose(f);
    char err[256] = "";
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    cyc_power_on(0);
    cyc_run_power_on();
    cpu.reset_pending = cpu.power_on = 0;
}

void run_case(const CycChunkFn *chunks) {
    boot();
    u16 reset = (u16)(hw_bus_read(0xFFFC) | hw_bus_read(0xFFFD) << 8);
    ASSERT_EQ(hw_bus_read(reset), 0x78); // SEI
    u32 bank = hw_prg_bank4(reset);
    s_bits[(reset & 0xFFF) >> 3] |= (u8)(1 << (reset & 7));
    s_views[bank * 8 + ((reset >> 12) & 7)] = CycNativeView{s_bits, chunks};
    cyc_native_set_views(s_views);
    ASSERT_TRUE(cyc_native_has(reset));
    testing::internal::CaptureStderr();
    for (int k = 0; k < 2; k++) {
        cpu.pc = reset;
        u64 c = hw.cycles;
        cyc_native_run();
        EXPECT_EQ(cpu.pc, reset + 1);  // SEI ran on the interpreter
        EXPECT_EQ(hw.cycles - c, 2u);
        EXPECT_EQ(cpu.i, 1);
    }
    std::string err = testing::internal::GetCapturedStderr();
    cyc_native_set_views(nullptr);
    s_views[bank * 8 + ((reset >> 12) & 7)] = CycNativeView{};
    size_t first = err.find("[cyc native] ");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(err.find("[cyc native] ", first + 1), std::string::npos) << err; // once
}

TEST(NativeFallback, ChunkWithoutTheLabelInterpretsAndReportsOnce) { run_case(s_chunks); }
TEST(NativeFallback, EntryBitWithoutChunksInterpretsAndReportsOnce) { run_case(nullptr); }

} // namespace
