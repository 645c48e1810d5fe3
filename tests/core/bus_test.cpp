// Master clock and bus decoder: dots per CPU cycle at every alignment, DMA stealing, open bus
// of $4000-$401F and of PRG slots, the code-watch hook, isolated mode, ROM reads of native code.
#include "cpu_fixture.h"
#include "core/apu/apu.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu_cycles.h"
#include "core/ppu/ppu.h"
#include <gtest/gtest.h>

using namespace cpu_test;

namespace {

// Picture-processor progress in dots since power-on (within the first frame).
long ppu_position() { return (long)ppu.scanline * 341 + ppu.dot; }

struct DotCase {
    bool pal;
    int align;
    bool rendering;     // rendering on lets the picture processor take its three-dot path
    bool inner_ticks;   // every cycle runs ticks inside its access (the clock's general path)
};
class BusDots : public ::testing::TestWithParam<DotCase> {};

TEST_P(BusDots, ThousandCyclesAdvanceThreeDotsEach) {
    DotCase dc = GetParam();
    reset(dc.align, dc.pal);
    if (dc.rendering) {
        // $2001 = show background and sprites; then let the write's delays settle.
        cpu_write_cycle(0x2001, 0x18);
        for (int i = 0; i < 20; i++) cpu_read_cycle(0x0000);
    }
    auto one = [&] {
        hw_cycle_start(0x0000, CYCLE_READ);
        if (dc.inner_ticks) hw_clock_run_ticks(2);
        hw_read(0x0000);
        hw_cycle_finish(false);
    };
    one(); // both measurements at the same point of a cycle
    long p0 = ppu_position();
    u64 c0 = hw.cycles;
    for (int i = 0; i < 1000; i++) one();
    EXPECT_EQ(hw.cycles - c0, 1000u);
    EXPECT_EQ(ppu_position() - p0, dc.pal ? 3200 : 3000);
}

std::vector<DotCase> dot_cases() {
    std::vector<DotCase> v;
    for (int pal = 0; pal < 2; pal++)
        for (int a = 0; a < (pal ? 5 : 4); a++)
            for (int r = 0; r < 2; r++)
                for (int t = 0; t < 2; t++) v.push_back({pal != 0, a, r != 0, t != 0});
    return v;
}
INSTANTIATE_TEST_SUITE_P(Cases, BusDots, ::testing::ValuesIn(dot_cases()), [](const auto &info) {
    const DotCase &d = info.param;
    return std::string(d.pal ? "pal" : "ntsc") + "_align" + std::to_string(d.align) +
           (d.rendering ? "_rendering" : "_blank") + (d.inner_ticks ? "_inner" : "_plain");
});

TEST(BusClock, PalRegisterAccessOfSevenTicksRunsNine) {
    reset(0, true);
    hw_cycle_start(0x0000, CYCLE_READ);
    hw_clock_run_ticks(7);
    EXPECT_EQ(hw.tick, 9);
    hw_cycle_finish(false);
    EXPECT_EQ(hw.tick, 10);
    reset(0, false);
    hw_cycle_start(0x0000, CYCLE_READ);
    hw_clock_run_ticks(7);
    EXPECT_EQ(hw.tick, 7);
    hw_cycle_finish(false);
    hw_cycle_start(0x0000, CYCLE_READ);
    EXPECT_EQ(hw.tick, 0);
}

// The IRQ level is sampled on the NMI input's tick (NTSC 4, PAL 6): a board IRQ raised by a
// picture-processor fetch after that tick is seen one cycle later.
TEST(BusClock, IrqLineIsSampledOnTheNmiTick) {
    for (bool pal : {false, true}) {
        reset(0, pal);
        if (!irq_line_follows_board()) GTEST_SKIP() << "the IRQ sample does not include the board";
        int nmi_tick = pal ? 6 : 4;
        ASSERT_EQ(hw.tick, 1);
        board_irq(true);
        hw_clock_run_ticks(nmi_tick - 1);
        EXPECT_EQ(hw.irq_line, 0) << (pal ? "pal" : "ntsc");
        hw_clock_run_ticks(1);
        EXPECT_EQ(hw.irq_line, 1) << (pal ? "pal" : "ntsc");
        board_irq(false);
        hw_clock_run_ticks(pal ? 15 : 11);
        EXPECT_EQ(hw.irq_line, 1) << "no second sample in the same cycle";
    }
}

// Sprite DMA: the write only requests it; the next read cycle (PAL: the next opcode fetch)
// is where the CPU halts and the cycles are stolen.
class BusSpriteDma : public ::testing::TestWithParam<bool> {};

TEST_P(BusSpriteDma, StealsAtTheNextReadOrOnPalTheNextFetch) {
    bool pal = GetParam();
    reset(0, pal);
    cpu_write_cycle(0x4014, 0x02);
    if (!hw_oam_dma_active()) GTEST_SKIP() << "sprite DMA is not in this build's audio unit";
    u64 c0 = hw.cycles;
    cpu_write_cycle(0x0000, 0); // a write is never halted
    EXPECT_EQ(hw.cycles - c0, 1u);
    hw_cycle_start(0x0000, CYCLE_READ);
    u32 read_stalls = hw_dma_stalls;
    hw_read(0x0000);
    hw_cycle_finish(false);
    if (!pal) {
        EXPECT_GE(read_stalls, 513u);
        EXPECT_LE(read_stalls, 514u);
        EXPECT_EQ(hw.cycles - c0, 2u + read_stalls);
        return;
    }
    EXPECT_EQ(read_stalls, 0u);
    hw_cycle_start(0x8000, CYCLE_FETCH);
    u32 fetch_stalls = hw_dma_stalls;
    hw_read(0x8000);
    hw_cycle_finish(false);
    EXPECT_GE(fetch_stalls, 513u);
    EXPECT_LE(fetch_stalls, 514u);
    EXPECT_FALSE(hw_oam_dma_active());
}
INSTANTIATE_TEST_SUITE_P(Regions, BusSpriteDma, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "pal" : "ntsc"); });

// Reads in the register window: $4015 answers without driving the external bus; $4000 is
// open bus.
TEST(BusOpenBus, Read4015KeepsTheOpenBusValue) {
    reset();
    hw.data_bus = 0x5A;
    hw_cycle_start(0x4015, CYCLE_READ);
    u8 v = hw_read(0x4015);
    hw_cycle_finish(false);
    ASSERT_FALSE(cycles.empty());
    EXPECT_EQ(hw.data_bus, 0x5A);
    EXPECT_EQ(hw.internal_bus, v);
    EXPECT_EQ(cycles.back().kind, CYCLE_READ) << "the access is traced";
    EXPECT_EQ(cycles.back().address, 0x4015);
    EXPECT_EQ(cycles.back().value, v);
}

// A DMA read of $xx15 while the CPU is halted on $4000-$401F gets the status, but the byte the
// cartridge drove stays on the external bus for the CPU's next open-bus read.
TEST(BusOpenBus, DmaReadConflictingWith4015LeavesTheDrivenByteOnTheBus) {
    reset();
    prg[0x4015] = 0x5A; // $C015
    hw.data_bus = 0x40;
    hw_cycle_start(0x4000, CYCLE_READ);
    u8 status = apu_read_status();
    u8 v = hw_bus_read(0xC015);
    EXPECT_EQ(v, status);
    EXPECT_EQ(hw.data_bus, 0x5A);
    hw_read(0x4000);
    hw_cycle_finish(false);
    EXPECT_EQ(hw.internal_bus, 0x5A) << "the CPU's open-bus read sees the sample byte";
}

TEST(BusOpenBus, Read4000ReturnsTheOpenBusValueUndriven) {
    reset();
    hw.data_bus = 0x40;
    u8 v = cpu_read_cycle(0x4000);
    EXPECT_EQ(v, 0x40);
    EXPECT_EQ(hw.data_driven, 0);
}

TEST(BusOpenBus, PrgSlotMarkedOpenBusReturnsTheDataBus) {
    reset();
    hw_cart.prg_off[1] = 0x40000000; // $9000-$9FFF open
    hw.data_bus = 0x77;
    EXPECT_EQ(cpu_read_cycle(0x9123), 0x77);
    EXPECT_EQ(hw.data_driven, 0);
    EXPECT_EQ(cpu_read_cycle(0x8123), 0xEA);
    EXPECT_EQ(hw.data_driven, 1);
}

TEST(BusOpenBus, PrgOffsetsOutsideTheBufferStayInsideIt) {
    reset();
    prg[0x0123] = 0x99;
    hw_cart.prg_off[2] = 0x00100000; // a board fault: 1 MB into a 32 KB image
    EXPECT_EQ(cpu_read_cycle(0xA123), 0x99);
    hw_cart.prg_off[3] = (i32)0x80000000u | 0x1FFFF; // cartridge RAM, offset masked to 128 KB
    hw_cart.wram[0x1FFFF & (0x1FFFF + 0x0FFF)] = 0x11;
    EXPECT_EQ(hw_read_rom(0xB000, 0x22), 0x22) << "native ROM operands use the compiled byte";
}

TEST(BusReadRom, CompiledByteUnlessPrgDataWasModified) {
    reset();
    prg[0x0010] = 0x33;
    EXPECT_EQ(hw_read_rom(0x8010, 0x44), 0x44);
    hw_prg_data_modified = 1;
    EXPECT_EQ(hw_read_rom(0x8010, 0x44), 0x33);
    EXPECT_EQ(hw.data_bus, 0x33);
    EXPECT_EQ(hw.internal_bus, 0x33);
    hw_prg_data_modified = 0;
}

TEST(BusReadRom, OverridesByAddressAndByPrgOffset) {
    reset();
    prg[0x1234] = 0x10;
    RomReadOverride rows[2] = {};
    rows[0].address = 0x8000, rows[0].value = 0xAA, rows[0].kind = 0;
    rows[1].prg_offset = 0x1234, rows[1].expected = 0x10, rows[1].value = 0xBB, rows[1].kind = 1;
    cyc_mod_rom_read_overrides = rows;
    hw_rom_read_override_rows = 2;
    EXPECT_EQ(cpu_read_cycle(0x8000), 0xAA);
    EXPECT_EQ(cpu_read_cycle(0x9234), 0xBB);
    prg[0x1234] = 0x11; // expected byte differs: no override
    EXPECT_EQ(cpu_read_cycle(0x9234), 0x11);
    cyc_mod_rom_read_overrides = nullptr;
    hw_rom_read_override_rows = 0;
}

// Code watch: the hook runs only when a watched byte really changes.
struct WatchCall {
    u16 index;
    u8 value;
    u8 old;
};
std::vector<WatchCall> s_watch_calls;
void watch_hook(u16 index, u8 value, MachineState *m) { s_watch_calls.push_back({index, value, m->ram[index]}); }

TEST(BusCodeWatch, UnchangedWriteToAWatchedByteDoesNotCallTheHook) {
    reset();
    s_watch_calls.clear();
    hw_code_write = watch_hook;
    hw_code_watch[0x123] = 1;
    hw.ram[0x123] = 0x20;
    cpu_write_cycle(0x0923, 0x20); // mirror of $0123, same value
    EXPECT_TRUE(s_watch_calls.empty());
    cpu_write_cycle(0x0123, 0x21);
    ASSERT_EQ(s_watch_calls.size(), 1u);
    EXPECT_EQ(s_watch_calls[0].index, 0x123);
    EXPECT_EQ(s_watch_calls[0].value, 0x21);
    EXPECT_EQ(s_watch_calls[0].old, 0x20) << "called before the store";
    cpu_write_cycle(0x0124, 0x55); // unwatched
    EXPECT_EQ(s_watch_calls.size(), 1u);
    hw_code_write = no_code_write;
}

TEST(BusIsolated, BudgetExceededSetsFrameDoneWithoutRunningTheClock) {
    reset();
    long p0 = ppu_position();
    u64 c0 = hw.cycles;
    hw_isolated = 1;
    hw_isolated_budget = 5;
    hw_isolated_cycles = 0;
    hw_isolated_io_writes = 0;
    hw_frame_done = 0;
    for (int i = 0; i < 5; i++) cpu_read_cycle(0x0000);
    EXPECT_EQ(hw_frame_done, 0);
    cpu_read_cycle(0x0000);
    EXPECT_EQ(hw_frame_done, 1);
    EXPECT_EQ(hw_isolated_cycles, 6u);
    EXPECT_EQ(ppu_position(), p0);
    EXPECT_EQ(hw.cycles, c0);
    // I/O writes are counted (RAM and cartridge RAM are not), and still performed.
    cpu_write_cycle(0x0010, 1);
    cpu_write_cycle(0x6000, 1);
    cpu_write_cycle(0x4011, 1);
    EXPECT_EQ(hw_isolated_io_writes, 1u);
    EXPECT_EQ(hw.ram[0x10], 1);
    hw_isolated = 0;
    hw_frame_done = 0;
}

} // namespace
