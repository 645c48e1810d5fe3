#include "runtime/run_loop.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "runtime/native.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>
#include <cstdlib>

using testm::Image;

namespace {

// $C000: INX; JMP $C000, forever, with rendering and NMI left off.
Image spin_image() {
    Image im(0, 1, 1);
    im.at(0xC000, {0xE8, 0x4C, 0x00, 0xC0});
    return im;
}

struct RunLoop : ::testing::Test {
    void SetUp() override {
        hw_observe_line = -1;
        cyc_run_observer = nullptr;
        cyc_run_native = true;
    }
    void TearDown() override {
        hw_observe_line = -1;
        cyc_run_observer = nullptr;
        cyc_run_native = true;
        free(cyc_run_miss);
        free(cyc_run_ram_miss);
        free(cyc_run_ram_opcodes);
        cyc_run_miss = cyc_run_ram_miss = nullptr;
        cyc_run_ram_opcodes = nullptr;
    }
};

int s_observed;
int s_observed_line;
void count_observer() {
    s_observed++;
    s_observed_line = ppu.scanline;
}

u64 bucket_total() {
    return cyc_run_native_cycles + cyc_run_interp_ram_cycles + cyc_run_interp_rom_cycles +
           cyc_run_interp_other_cycles + cyc_run_interp_prg_ram_cycles;
}

} // namespace

TEST_F(RunLoop, ObservationLineCallsTheObserverOncePerFrameAndTheFrameGoesOn) {
    ASSERT_EQ(testm::boot(spin_image()), "");
    cyc_run_frame(); // the first frame starts mid-way through the picture processor's frame
    hw_observe_line = 100;
    cyc_run_observer = count_observer;
    for (int f = 0; f < 3; f++) {
        s_observed = 0;
        u32 ring_frame = cyc_ring_frame;
        cyc_run_frame();
        EXPECT_EQ(s_observed, 1) << "frame " << f;
        EXPECT_EQ(s_observed_line, 100);
        EXPECT_EQ(ppu.scanline, 241) << "the frame must run on to its end";
        EXPECT_EQ(cyc_ring_frame, ring_frame + 1);
    }
}

TEST_F(RunLoop, ObservationAtTheFrameEndLineSharesItsStop) {
    ASSERT_EQ(testm::boot(spin_image()), "");
    cyc_run_frame();
    hw_observe_line = 241;
    cyc_run_observer = count_observer;
    for (int f = 0; f < 3; f++) {
        s_observed = 0;
        cyc_run_frame();
        EXPECT_EQ(s_observed, 1) << "frame " << f;
        EXPECT_EQ(s_observed_line, 241);
        EXPECT_EQ(ppu.scanline, 241);
        EXPECT_EQ(hw_observe_hit, 0);
    }
}

TEST_F(RunLoop, CycleBucketsAccountForEveryCycleOfTheFrame) {
    ASSERT_EQ(testm::boot(spin_image()), "");
    u64 before = bucket_total();
    cyc_run_frame();
    // The power-on sequence (7 cycles) is the only work outside an instruction step.
    EXPECT_EQ(bucket_total() - before + 7, hw.cycles);
    u64 rom_before = cyc_run_interp_rom_cycles, c0 = hw.cycles;
    cyc_run_frame();
    EXPECT_EQ(cyc_run_interp_rom_cycles - rom_before, hw.cycles - c0);
}

// Every interpreted ROM instruction counts as a miss, native code allowed or not.
TEST_F(RunLoop, WithTheMissTableEveryRomInstructionCounts) {
    for (bool native : {false, true}) {
        ASSERT_EQ(testm::boot(spin_image()), "");
        cyc_run_native = native;
        ASSERT_EQ(cyc_run_miss_slots(), (size_t)hw_cart.prg_pages * 32768);
        free(cyc_run_miss);
        cyc_run_miss = (u32 *)calloc(cyc_run_miss_slots(), sizeof(u32));
        u64 rom0 = cyc_run_interp_rom_cycles;
        cyc_run_frame();
        u32 inx = cyc_run_miss[cyc_run_miss_index(0xC000)];
        u32 jmp = cyc_run_miss[cyc_run_miss_index(0xC001)];
        u64 total = 0;
        for (size_t i = 0; i < cyc_run_miss_slots(); i++) total += cyc_run_miss[i];
        EXPECT_GT(inx, 1000u);
        EXPECT_EQ(total, (u64)inx + jmp) << "only the two loop instructions ran";
        EXPECT_LE(inx - jmp, 1u);
        EXPECT_EQ((u8)inx, cpu.x) << "one miss per INX executed";
        EXPECT_EQ(cyc_run_interp_rom_cycles - rom0, 2ull * inx + 3ull * jmp);
    }
}

TEST_F(RunLoop, MissSlotsNameThePrgPageAndCpuSlot) {
    Image im(0, 2, 1); // 32 KB: pages 0-7 at $8000-$FFFF
    ASSERT_EQ(testm::boot(im), "");
    struct Case {
        u16 address;
        u32 bank;
    } cases[] = {{0x8000, 0}, {0x9FFF, 1}, {0xC123, 4}, {0xFFFC, 7}};
    for (const Case &c : cases) {
        u32 slot = cyc_run_miss_index(c.address);
        EXPECT_LT(slot, cyc_run_miss_slots());
        u32 bank;
        u16 address;
        cyc_run_miss_decode(slot, &bank, &address);
        EXPECT_EQ(bank, c.bank) << std::hex << c.address;
        EXPECT_EQ(address, c.address | 0x8000);
    }
}

// Code copied into RAM runs on the interpreter and is counted per address and opcode.
TEST_F(RunLoop, RamCodeIsCountedWithItsOpcodes) {
    Image im(0, 1, 1);
    // Copy "INY; JMP $0300" to $0300, then jump there.
    im.at(0xC000, {0xA9, 0xC8, 0x8D, 0x00, 0x03,  // LDA #$C8; STA $0300
                   0xA9, 0x4C, 0x8D, 0x01, 0x03,  // LDA #$4C; STA $0301
                   0xA9, 0x00, 0x8D, 0x02, 0x03,  // LDA #$00; STA $0302
                   0xA9, 0x03, 0x8D, 0x03, 0x03,  // LDA #$03; STA $0303
                   0x4C, 0x00, 0x03});            // JMP $0300
    ASSERT_EQ(testm::boot(im), "");
    cyc_run_ram_miss = (u32 *)calloc(65536, sizeof(u32));
    cyc_run_ram_opcodes = (u8 *)calloc(65536 * 32, 1);
    u64 ram0 = cyc_run_interp_ram_cycles;
    cyc_run_frame();
    u32 iny = cyc_run_ram_miss[0x0300], jmp = cyc_run_ram_miss[0x0301];
    EXPECT_GT(iny, 1000u);
    EXPECT_LE(iny - jmp, 1u);
    EXPECT_EQ(cyc_run_ram_miss[0xC000], 0u) << "ROM PCs are not RAM misses";
    EXPECT_EQ(cyc_run_interp_ram_cycles - ram0, 2ull * iny + 3ull * jmp);
    auto seen = [](u16 pc, u8 op) {
        return (cyc_run_ram_opcodes[pc * 32 + (op >> 3)] >> (op & 7)) & 1;
    };
    EXPECT_TRUE(seen(0x0300, 0xC8));
    EXPECT_FALSE(seen(0x0300, 0x4C));
    EXPECT_TRUE(seen(0x0301, 0x4C));
}

TEST_F(RunLoop, IsolatedRunStopsAtItsTargetsInOrder) {
    Image im(0, 1, 1);
    im.at(0xC000, {0x4C, 0x00, 0xC0}); // JMP $C000
    im.at(0xC010, {0x60});             // RTS
    im.at(0xC020, {0x02});             // JAM
    ASSERT_EQ(testm::boot(im), "");
    cyc_run_frame();

    // The caller clears the stop left by the frame's end, as the mod API's call does.
    hw_frame_done = 0;
    // Already there: nothing runs.
    cpu.pc = 0xC000;
    cpu.s = 0xF0;
    u64 c0 = hw.cycles;
    EXPECT_EQ(cyc_run_isolated(0xC000, 0xF0), CYC_ISOLATED_REACHED);
    EXPECT_EQ(hw.cycles, c0);

    // An RTS that leaves S one above the target.
    cpu.pc = 0xC010;
    cpu.s = 0xFB;
    hw.ram[0x1FC] = 0x34;
    hw.ram[0x1FD] = 0x12;
    EXPECT_EQ(cyc_run_isolated(0x5FFF, 0xFC), CYC_ISOLATED_STACK);
    EXPECT_EQ(cpu.pc, 0x1235);
    EXPECT_EQ(cpu.s, 0xFD);

    // A JAM opcode.
    cpu.pc = 0xC020;
    cpu.s = 0xF0;
    EXPECT_EQ(cyc_run_isolated(0x5FFF, 0xF0), CYC_ISOLATED_JAM);
    EXPECT_EQ(cpu.jammed, 1);
    cpu.jammed = 0;

    // The isolated budget running out.
    cpu.pc = 0xC000;
    hw_frame_done = 0;
    hw_isolated = 1;
    hw_isolated_cycles = 0;
    hw_isolated_budget = 100;
    EXPECT_EQ(cyc_run_isolated(0x5FFF, 0xF0), CYC_ISOLATED_BUDGET);
    hw_isolated = 0;
    hw_frame_done = 0;
}

TEST_F(RunLoop, CpuSnapshotReportsPWithoutBits4And5) {
    ASSERT_EQ(testm::boot(spin_image()), "");
    cyc_run_frame();
    cpu.n = 1;
    cpu.c = 1;
    cpu.nmi_take = 1;
    CycCpuSnapshot s;
    cyc_cpu_state(&s);
    EXPECT_EQ(s.pc, cpu.pc);
    EXPECT_EQ(s.x, cpu.x);
    EXPECT_EQ(s.p & 0x30, 0);
    EXPECT_EQ(s.p, (u8)(0x80 | cpu.v << 6 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | 0x01));
    EXPECT_EQ(s.nmi_take, 1);
    cpu.nmi_take = 0;
}

namespace {

// A stand-in chunk for the spin loop at $C000: it performs the loop's instructions through the
// interpreter's own bus cycles, as generated code would, until the frame stops it.
void spin_chunk() {
    while (!hw_frame_done && (cpu.pc == 0xC000 || cpu.pc == 0xC001)) cpu_interp_step();
}
const CycChunkFn s_spin_chunks[4] = {spin_chunk, nullptr, nullptr, nullptr};
u8 s_spin_bits[512];
CycNativeView s_views[256];

} // namespace

// Native code runs where it has entries, and nowhere once PRG may differ from the image.
TEST_F(RunLoop, NativeCodeIsUsedOnlyWhilePrgIsUnmodified) {
    s_spin_bits[0] = 0x03; // $C000 and $C001
    s_views[0 * 8 + 4] = CycNativeView{s_spin_bits, s_spin_chunks}; // PRG page 0 at $C000
    cyc_native_set_views(s_views);
    struct Case {
        bool native;
        u8 prg_modified;
        bool expect_native;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    for (const Case &c : cases) {
        ASSERT_EQ(testm::boot(spin_image()), "");
        cyc_run_native = c.native;
        cyc_run_miss = (u32 *)calloc(cyc_run_miss_slots(), sizeof(u32));
        cyc_run_frame();
        hw_prg_modified = c.prg_modified;
        u64 native0 = cyc_run_native_cycles, rom0 = cyc_run_interp_rom_cycles, c0 = hw.cycles;
        u32 miss0 = cyc_run_miss[cyc_run_miss_index(0xC000)];
        cyc_run_frame();
        u64 spent = hw.cycles - c0;
        if (c.expect_native) {
            EXPECT_EQ(cyc_run_native_cycles - native0, spent);
            EXPECT_EQ(cyc_run_interp_rom_cycles, rom0);
            EXPECT_EQ(cyc_run_miss[cyc_run_miss_index(0xC000)], miss0) << "no misses";
        } else {
            EXPECT_EQ(cyc_run_native_cycles, native0);
            EXPECT_EQ(cyc_run_interp_rom_cycles - rom0, spent);
            EXPECT_GT(cyc_run_miss[cyc_run_miss_index(0xC000)], miss0 + 1000);
        }
        hw_prg_modified = 0;
        free(cyc_run_miss);
        cyc_run_miss = nullptr;
    }
    cyc_native_set_views(nullptr);
}
