// A program carrying native code generated from one fixture image (NATIVE_ROM): native runs
// must be indistinguishable from interpreted ones, frame by frame and cycle by cycle.
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/trace.h"
#include "runtime/native.h"
#include "runtime/native_block.h"
#include "runtime/ramview.h"
#include "runtime/run_loop.h"
#include "tests/native/native_harness.h"
#include <gtest/gtest.h>

namespace {

const std::vector<u8> &image() {
    static std::vector<u8> img = harness_read(NATIVE_ROM);
    return img;
}

TEST(NativeRun, FrameHashesEqualInterpreterAndNativeShareAboveFloor) {
    ASSERT_FALSE(image().empty()) << NATIVE_ROM;
    RunResult nat = harness_run(image(), NATIVE_FRAMES, true);
    RunResult interp = harness_run(image(), NATIVE_FRAMES, false);
    ASSERT_EQ(nat.lines.size(), interp.lines.size());
    for (size_t i = 0; i < nat.lines.size(); i++) ASSERT_EQ(nat.lines[i], interp.lines[i]) << "frame " << i;
    EXPECT_EQ(interp.native_cycles, 0u);
    double share = nat.cycles ? 100.0 * (double)nat.native_cycles / (double)nat.cycles : 0;
    EXPECT_GE(share, NATIVE_FLOOR) << "native share " << share << "% of " << nat.cycles << " cycles";
}

TEST(NativeRun, TranslatedPcsAreNeverInterpreted) {
    RunResult nat = harness_run(image(), NATIVE_FRAMES, true, true);
    for (size_t slot = 0; slot < nat.misses.size(); slot++) {
        if (!nat.misses[slot]) continue;
        u32 bank;
        u16 address;
        cyc_run_miss_decode((u32)slot, &bank, &address);
        if (bank > 31) continue;
        const CycNativeView &v = VIEWS[bank * 8 + ((address >> 12) & 7)];
        bool translated = v.bits && ((v.bits[(address & 0xFFF) >> 3] >> (address & 7)) & 1);
        EXPECT_FALSE(translated) << "bank " << bank << " $" << std::hex << address << " interpreted "
                                 << std::dec << nat.misses[slot] << " times";
    }
}

// Under the power-on mapping, cyc_native_has answers exactly the translated entries.
TEST(NativeRun, HasIsTrueExactlyForEntries) {
    ASSERT_TRUE(harness_boot(image()));
    u32 expected = 0;
    for (u32 s = 0; s < 8; s++) {
        if (!hw_prg_is_rom((u16)(0x8000 + s * 0x1000))) continue;
        u32 bank = hw_prg_bank4((u16)(0x8000 + s * 0x1000));
        if (bank <= 31) expected += (u32)harness_entries(bank, s).size();
    }
    u32 found = 0;
    for (u32 a = 0; a < 0x10000; a++) {
        bool has = cyc_native_has((u16)a);
        found += has;
        if (has) {
            u32 bank = hw_prg_bank4((u16)a);
            const CycNativeView &v = VIEWS[bank * 8 + ((a >> 12) & 7)];
            ASSERT_TRUE(v.bits && ((v.bits[(a & 0xFFF) >> 3] >> (a & 7)) & 1)) << std::hex << a;
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_GT(found, 0u);
    EXPECT_EQ(cyc_native_prg_code_byte(0x20000), 0);
}

// A chunk entered with the frame's end pending does nothing.
TEST(NativeRun, ChunkEnteredAtFrameEndReturnsWithPcUnchanged) {
    ASSERT_TRUE(harness_boot(image()));
    for (u32 s = 0; s < 8; s++) {
        u16 base = (u16)(0x8000 + s * 0x1000);
        if (!hw_prg_is_rom(base) || hw_prg_bank4(base) > 31) continue;
        for (u16 a : harness_entries(hw_prg_bank4(base), s)) {
            CycChunkFn fn = cyc_native_chunk_at(a);
            ASSERT_NE(fn, nullptr);
            cpu.pc = a;
            u64 c = hw.cycles;
            hw_frame_done = 1;
            fn();
            hw_frame_done = 0;
            ASSERT_EQ(cpu.pc, a);
            ASSERT_EQ(hw.cycles, c);
        }
    }
}

// An NMI latched while a native instruction runs is taken at the next one: its fetch is
// performed, then the sequence pushes that instruction's address.
TEST(NativeRun, NmiLatchedDuringInstructionTakenAtTheNext) {
    ASSERT_TRUE(harness_boot(image()));
    u16 nmi = (u16)(hw_bus_read(0xFFFA) | hw_bus_read(0xFFFB) << 8);
    u16 reset = (u16)(hw_bus_read(0xFFFC) | hw_bus_read(0xFFFD) << 8);
    ASSERT_TRUE(cyc_native_has(reset));
    // The fixtures start with SEI (1 byte, 2 cycles).
    ASSERT_EQ(hw_bus_read(reset), 0x78);
    cpu.pc = reset;
    cpu.s = 0xFD;
    cpu.reset_pending = 0;
    cpu.power_on = 0;
    cpu.nmi_pending = 1;
    u64 c = hw.cycles;
    cyc_native_chunk_at(reset)();
    EXPECT_EQ(cpu.pc, nmi);
    EXPECT_EQ(hw.cycles - c, 2u + 7u); // SEI, then the next fetch and the six-cycle sequence
    EXPECT_EQ(hw.ram[0x100 + 0xFD], (reset + 1) >> 8);
    EXPECT_EQ(hw.ram[0x100 + 0xFC], (reset + 1) & 0xFF);
    EXPECT_EQ(cpu.nmi_pending, 0);
}

} // namespace

namespace {

// Board 80: with bank $1F also mapped at $C000 (register $7EFE), its copy there has no entries.
TEST(NativeRun, BankMappedElsewhereHasNoEntries) {
    ASSERT_TRUE(harness_boot(image()));
    if (hw_cart.info.mapper != 80) GTEST_SKIP() << "board-80 fixture only";
    hw_write(0x7EFE, 0x0F);
    ASSERT_EQ(hw_prg_bank4(0xD000), 0x1Fu);
    for (u32 a = 0xD000; a < 0xE000; a++) ASSERT_FALSE(cyc_native_has((u16)a)) << std::hex << a;
    EXPECT_TRUE(cyc_native_has(0xF000));
}

u16 s_seen_addr;
u8 s_seen_value;
bool s_seen;
void watch_cycle(const CycCycleEvent *e) {
    if (e->kind == 'R' && e->address == s_seen_addr) s_seen = true, s_seen_value = e->value;
}

// A changed PRG data byte (not code) is what native code's ROM reads return from then on.
TEST(NativeRun, ModifiedPrgDataByteIsRead) {
    ASSERT_TRUE(harness_boot(image()));
    // An RTS or RTI whose dummy read of the next byte stays in its slot and hits a byte that is
    // not code: its compiled copy is only valid while PRG data is unchanged.
    u16 at = 0;
    for (u32 s = 0; s < 8 && !at; s++) {
        u16 base = (u16)(0x8000 + s * 0x1000);
        if (!hw_prg_is_rom(base) || hw_prg_bank4(base) > 31) continue;
        for (u16 a : harness_entries(hw_prg_bank4(base), s)) {
            u8 op = hw_bus_read(a);
            u32 next = (u32)hw_cart.prg_off[s] + ((a + 1u) & 0xFFF);
            if ((op == 0x60 || op == 0x40) && ((a + 1) & 0xFFF) && !cyc_native_prg_code_byte(next)) at = a;
        }
    }
    ASSERT_NE(at, 0) << "no RTS or RTI before a data byte in this fixture";
    u32 off = (u32)hw_cart.prg_off[(at >> 12) & 7] + ((at + 1u) & 0xFFF);
    hw_cart.prg[off] ^= 0x5A;
    hw_prg_data_modified = 1;
    s_seen_addr = (u16)(at + 1);
    s_seen = false;
    cyc_trace_enabled = 1;
    cyc_trace_cycle_hook = watch_cycle;
    cpu.reset_pending = cpu.power_on = 0;
    bool rti = hw_bus_read(at) == 0x40;
    cpu.s = rti ? 0xFC : 0xFD; // either returns to $8000
    hw.ram[0x1FD] = 0x24;
    hw.ram[0x1FE] = rti ? 0x00 : 0xFF;
    hw.ram[0x1FF] = rti ? 0x80 : 0x7F;
    cpu.pc = at;
    cyc_native_chunk_at(at)();
    EXPECT_EQ(cpu.pc, 0x8000);
    cyc_trace_cycle_hook = nullptr;
    cyc_trace_enabled = 0;
    hw_prg_data_modified = 0;
    EXPECT_TRUE(s_seen);
    EXPECT_EQ(s_seen_value, hw_cart.prg[off]);
    hw_cart.prg[off] ^= 0x5A;
}

// The RAM-code fixture: its views (from the build's capture run) run and the frames still
// match the interpreter (the first test).
TEST(NativeRun, RamViewsRunWhenTheBuildHasThem) {
    if (cyc_native_ram_view_count == 0) GTEST_SKIP() << "no RAM views in this build";
    harness_run(image(), 20, true);
    EXPECT_GT(cyc_ramview_stats[RVS_ENTRIES], 0u);
    EXPECT_GT(cyc_ramview_stats[RVS_VALIDATIONS], 0u);
}

} // namespace

namespace {

struct BlockFrame {
    u64 cycles, state, memory;
    u16 pc;
    bool operator==(const BlockFrame &o) const {
        return cycles == o.cycles && state == o.state && memory == o.memory && pc == o.pc;
    }
};

// Untraced (a trace keeps the chips in step, where no block takes its fast form).
// short_cycles 0: every cycle in full (PELQUIN_CPU_REFERENCE=1).
std::vector<BlockFrame> block_run(int align, int region, bool native, bool blocks, bool short_cycles = true) {
    std::vector<BlockFrame> out;
    nb_enabled = blocks ? 1 : 0;
    cpu_fast_enabled = short_cycles ? 1 : 0;
    if (!harness_boot(image())) return out;
    cyc_set_region(region);
    cyc_power_on(align);
    cyc_run_power_on();
    cyc_run_native = native;
    for (int f = 0; f < NATIVE_FRAMES; f++) {
        cyc_run_frame();
        out.push_back(BlockFrame{hw.cycles, cyc_hw_state_hash(), cyc_mem_state_hash(), cpu.pc});
    }
    cyc_run_native = true;
    nb_enabled = 1;
    cpu_fast_enabled = 1;
    cyc_set_region(0);
    return out;
}

// Fast blocks (runtime/native_block.h) and the short cycles of the helpers
// (runtime/native_cycles_fast.h) against the per-cycle code with every cycle in full and the
// interpreter, frame by frame, at every alignment and on PAL. The fixtures' NMI, frame and sample IRQs and sample
// DMA keep landing within reach of running blocks: those gates must refuse (counted), and the
// per-cycle code takes the block up to the deadline.
TEST(NativeRun, FastBlocksEqualPerCycleCodeAtEveryAlignmentAndOnPal) {
    u64 fast0 = nb_block_cycles, refused0 = nb_deadline_refusals;
    for (int region = 0; region < 2; region++)
        for (int align = 0; align < 4; align++) {
            std::vector<BlockFrame> interp = block_run(align, region, false, true);
            std::vector<BlockFrame> cycles = block_run(align, region, true, false);
            std::vector<BlockFrame> fast = block_run(align, region, true, true);
            std::vector<BlockFrame> full = block_run(align, region, true, false, false);
            ASSERT_EQ(interp.size(), (size_t)NATIVE_FRAMES);
            ASSERT_EQ(cycles.size(), interp.size());
            ASSERT_EQ(fast.size(), interp.size());
            ASSERT_EQ(full.size(), interp.size());
            for (size_t f = 0; f < fast.size(); f++) {
                ASSERT_TRUE(full[f] == interp[f]) << "native in full cycles, region " << region << " alignment " << align << " frame " << f;
                ASSERT_TRUE(cycles[f] == interp[f]) << "per-cycle native, region " << region << " alignment " << align << " frame " << f;
                ASSERT_TRUE(fast[f] == interp[f]) << "fast blocks, region " << region << " alignment " << align << " frame " << f;
            }
        }
    if (cyc_native_ram_view_count) return; // RAM code has no fast blocks
    EXPECT_GT(nb_block_cycles, fast0);
    EXPECT_GT(nb_deadline_refusals, refused0);
}

} // namespace
