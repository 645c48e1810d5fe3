// Board behaviours beyond the slot tables: RAM latches of the X1 family, bus conflicts, the
// MMC1 serial port's consecutive-write rule, pattern-fetch latches, nametable steering, the
// MMC3 / TC0690 counters, and the board interface's edge cases.
#include "board_test_image.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <gtest/gtest.h>
#include <vector>

void board_test_load(const TestHeader &h);
void board_test_write(u16 a, u8 v);

namespace {

int read(u16 a) {
    u8 v = 0;
    return hw_cart_cpu_read(a, &v) ? v : -1;
}

} // namespace

TEST(BoardX1, RamLatchOf80) {
    board_test_load({80, 128, 128});
    board_test_write(0x7EF8, 0xA3);
    board_test_write(0x7F05, 0x5C);
    EXPECT_EQ(hw_cart.wram[5], 0x5C);
    EXPECT_EQ(read(0x7F85), 0x5C); // the 128 bytes appear twice
    EXPECT_EQ(read(0x7F05), 0x5C);
    EXPECT_EQ(read(0x7EF8), -1);   // registers are write-only
    board_test_write(0x7EF9, 0x00); // the same latch through $7EF9
    EXPECT_EQ(read(0x7F05), -1);
    board_test_write(0x7F05, 0x11);
    EXPECT_EQ(hw_cart.wram[5], 0x5C);
    EXPECT_EQ(read(0x6000), -1);
}

TEST(BoardX1, RamStartsLockedAndNeedsRam) {
    board_test_load({207, 128, 128});
    EXPECT_EQ(read(0x7F00), -1);
    board_test_write(0x7EF9, 0xA3);
    board_test_write(0x7F7F, 0x42);
    EXPECT_EQ(read(0x7FFF), 0x42);
}

TEST(BoardX1, ThreeLatchesOf82) {
    board_test_load({82, 128, 128});
    ASSERT_EQ(hw_cart.wram_size, 5120u);
    board_test_write(0x7EF8, 0x69);
    board_test_write(0x6800, 0x77);
    EXPECT_EQ(read(0x6800), 0x77);
    EXPECT_EQ(read(0x6000), -1);
    EXPECT_EQ(read(0x7000), -1);
    board_test_write(0x6000, 0x01);
    EXPECT_EQ(hw_cart.wram[0], 0);
    board_test_write(0x7EF7, 0xCA);
    board_test_write(0x7EF9, 0x84);
    board_test_write(0x6000, 0x01);
    board_test_write(0x73FF, 0x02);
    EXPECT_EQ(read(0x6000), 1);
    EXPECT_EQ(read(0x73FF), 2);
    EXPECT_EQ(hw_cart.wram[0x13FF], 2);
    EXPECT_EQ(read(0x7400), -1);
    board_test_write(0x7EF8, 0x00);
    EXPECT_EQ(read(0x6800), -1);
    EXPECT_EQ(read(0x6000), 1);
}

TEST(BoardX1, WriteAt7EF7ReappliesOnly) {
    board_test_load({80, 128, 128, 1});
    board_test_write(0x7EFA, 3);
    hw_cart.prg_off[0] = 0x12345; // disturb one slot: the apply rebuilds it from the registers
    std::vector<u8> regs((u8 *)&hw_cart.regs, (u8 *)&hw_cart.regs + sizeof hw_cart.regs);
    board_test_write(0x7EF7, 0x99);
    EXPECT_EQ(hw_cart.prg_off[0], 6 << 12);
    EXPECT_EQ(std::vector<u8>((u8 *)&hw_cart.regs, (u8 *)&hw_cart.regs + sizeof hw_cart.regs), regs);
}

TEST(BoardX1, Nametables207FromChrBit7) {
    board_test_load({207, 128, 128});
    board_test_write(0x7EF0, 0x80);
    board_test_write(0x7EF1, 0x00);
    EXPECT_EQ(hw_cart_nt_a10(0x2000) & 0x400, 0x400u);
    EXPECT_EQ(hw_cart_nt_a10(0x2400) & 0x400, 0x400u);
    EXPECT_EQ(hw_cart_nt_a10(0x2800) & 0x400, 0u);
    EXPECT_EQ(hw_cart_nt_a10(0x2C00) & 0x400, 0u);
}

TEST(BoardBusConflicts, WrittenValueAndsWithRom) {
    // Page 0 starts with bytes 00 00: a write of 3 there selects bank 0 on UxROM with bus
    // conflicts (submapper 2), bank 3 without.
    board_test_load({2, 128, 0, 0, true, 2, 0, 0, 0x07});
    board_test_write(0x8000, 3);
    EXPECT_EQ(hw_cart.prg_off[0], 0);
    board_test_write(0x8010, 3);
    EXPECT_EQ(hw_cart.prg_off[0], 12 << 12);
    board_test_load({2, 128, 0});
    board_test_write(0x8000, 3);
    EXPECT_EQ(hw_cart.prg_off[0], 12 << 12);
    // Death Race: bit 0 of the value is forced on before the AND; page 1 begins 01 00.
    board_test_load({144, 128, 128});
    board_test_write(0x9000, 0x50);
    EXPECT_EQ(hw_cart.chr_off[0], 0);
    EXPECT_EQ(hw_cart.prg_off[0], 8 << 12);
}

TEST(BoardMmc1, SecondWriteOnConsecutiveCycleIgnored) {
    board_test_load({1, 256, 128});
    // Five bits of 0x0E with a duplicate of each on the next cycle, as a RMW would do.
    for (int i = 0; i < 5; i++) {
        hw.cycles += 5;
        hw_cart_cpu_write(0xE000, (0x0E >> i) & 1);
        hw.cycles += 1;
        hw_cart_cpu_write(0xE000, 1);
    }
    EXPECT_EQ(hw_cart.regs.prg, 0x0E);
    EXPECT_EQ(hw_cart.regs.shift_count, 0);
}

TEST(BoardMmc1, SuromOuterBankFollowsA12) {
    board_test_load({1, 512, 0});
    // 4 KB CHR mode, chr0 bit 4 set, chr1 clear: $8000 follows the register A12 selects.
    for (const auto &[a, v] : std::vector<std::pair<u16, u8>>{{0x8000, 0x1C}, {0xA000, 0x10}, {0xC000, 0x00}})
        for (int i = 0; i < 5; i++) board_test_write(a, (v >> i) & 1);
    hw_cart_ppu_addr_watched(0x0000);
    EXPECT_EQ(hw_cart.prg_off[0], 64 << 12);
    EXPECT_EQ(hw_prg_is_stable(), 0);
    hw_cart_ppu_addr_watched(0x1000);
    EXPECT_EQ(hw_cart.prg_off[0], 0);
}

TEST(BoardLatches, Mmc2AndMmc4TileLatches) {
    for (int board : {9, 10}) {
        SCOPED_TRACE(board);
        board_test_load({board, 128, 128});
        board_test_write(0xB000, 1); // latch 0 = 0 ($FD)
        board_test_write(0xC000, 2); // latch 0 = 1 ($FE)
        board_test_write(0xD000, 3);
        board_test_write(0xE000, 4);
        EXPECT_EQ(hw_cart.chr_off[0], 4 << 10);
        // $0FD9 is inside tile row $0FD8: only the MMC4 reacts to the whole row.
        hw_cart_chr_read(0x0FE9);
        hw_cart_ppu_rd(0);
        EXPECT_EQ(hw_cart.chr_off[0], (board == 10 ? 8 : 4) << 10);
        // The triggering fetch itself reads with the old bank.
        board_test_load({board, 128, 128});
        board_test_write(0xB000, 1);
        board_test_write(0xC000, 2);
        board_test_write(0xD000, 3);
        board_test_write(0xE000, 4);
        u8 before = hw_cart_chr_read(0x0FE8);
        EXPECT_EQ(before, 0xFF);
        EXPECT_EQ(hw_cart.chr_off[0], 4 << 10);
        hw_cart_ppu_rd(0);
        EXPECT_EQ(hw_cart.chr_off[0], 8 << 10);
        hw_cart_chr_read(0x1FD8);
        hw_cart_ppu_rd(0);
        EXPECT_EQ(hw_cart.chr_off[4], 12 << 10);
        hw_cart_chr_read(0x1FE8);
        hw_cart_ppu_rd(0);
        EXPECT_EQ(hw_cart.chr_off[4], 16 << 10);
    }
}

TEST(BoardLatches, CopyProtection185And93) {
    board_test_load({185, 32, 8});
    EXPECT_EQ(hw_cart_chr_read(0x0010), 0x11); // address | 1 while disabled
    hw_cart_ppu_data_read();
    hw_cart_ppu_data_read();
    EXPECT_EQ(hw_cart_chr_read(0x0010), 0x11);
    hw_cart_ppu_data_read();
    EXPECT_EQ(hw_cart_chr_read(0x0000), 0x00); // third read: CHR is back
    EXPECT_EQ(hw_cart_chr_read(0x0400), 0x01);
    board_test_load({185, 32, 8, 0, true, 5});
    board_test_write(0x8010, 0x01); // (1 & 3) + 4 == 5: enabled
    EXPECT_EQ(hw_cart_chr_read(0x0400), 0x01);
    board_test_write(0x8010, 0x02);
    EXPECT_EQ(hw_cart_chr_read(0x0400), 0x01);
    EXPECT_EQ(hw_cart_chr_read(0x0402), 0x03);
    board_test_load({93, 128, 0});
    EXPECT_EQ(hw_cart_chr_read(0x0456), 0x56);
    board_test_write(0x8010, 0x01);
    EXPECT_EQ(hw_cart_chr_read(0x0400), 0x01);
}

TEST(BoardLatches, OekaKidsNametableLatch) {
    board_test_load({96, 128, 0});
    board_test_write(0x8010, 0x04);
    hw_cart_ppu_addr_watched(0x1000);
    hw_cart_ppu_addr_watched(0x2300);
    EXPECT_EQ(hw_cart.chr_off[0], (4 + 3) * 4 << 10);
    hw_cart_ppu_addr_watched(0x2100); // still in $2xxx: no new latch
    EXPECT_EQ(hw_cart.chr_off[0], (4 + 3) * 4 << 10);
    hw_cart_ppu_addr_watched(0x0000);
    hw_cart_ppu_addr_watched(0x2100);
    EXPECT_EQ(hw_cart.chr_off[0], (4 + 1) * 4 << 10);
}

TEST(BoardNametables, TxsromAndNamcot3425) {
    board_test_load({118, 128, 128});
    board_test_write(0x8000, 0);
    board_test_write(0x8001, 0x80);
    EXPECT_EQ(hw_cart_nt_a10(0x2000) & 0x400, 0x400u);
    EXPECT_EQ(hw_cart_nt_a10(0x2800) & 0x400, 0u);
    board_test_write(0x8000, 0x85);
    board_test_write(0x8001, 0x80); // R5 covers the fourth quadrant once CHR is inverted
    EXPECT_EQ(hw_cart_nt_a10(0x2C00) & 0x400, 0x400u);
    EXPECT_EQ(hw_cart_nt_a10(0x2000) & 0x400, 0u);
    board_test_load({95, 128, 32});
    board_test_write(0x8000, 1);
    board_test_write(0x8001, 0x20);
    EXPECT_EQ(hw_cart_nt_a10(0x2000) & 0x400, 0u);
    EXPECT_EQ(hw_cart_nt_a10(0x2800) & 0x400, 0x400u);
}

namespace {

// One A12 rise after it stayed low for `low` CPU cycles.
void a12_rise(int low) {
    hw_cart_ppu_addr_watched(0x0000);
    hw.cycles += low;
    hw_cart_ppu_addr_watched(0x1000);
}

} // namespace

TEST(BoardIrq, Mmc3CounterAndA12Filter) {
    board_test_load({4, 128, 128});
    board_test_write(0xC000, 2); // latch
    board_test_write(0xC001, 0); // reload
    board_test_write(0xE001, 0); // enable
    a12_rise(10);
    EXPECT_EQ(hw_cart.regs.irq_counter, 2);
    a12_rise(2); // low for only 2 cycles: filtered
    EXPECT_EQ(hw_cart.regs.irq_counter, 2);
    a12_rise(3);
    EXPECT_EQ(hw_cart.regs.irq_counter, 1);
    EXPECT_EQ(hw_cart_irq(), 0);
    a12_rise(8);
    EXPECT_EQ(hw_cart.regs.irq_counter, 0);
    EXPECT_EQ(hw_cart_irq(), 1);
    board_test_write(0xE000, 0); // acknowledge and disable
    EXPECT_EQ(hw_cart_irq(), 0);
    // Latch 0: every counted edge reloads 0 and raises the interrupt while enabled.
    board_test_write(0xC000, 0);
    board_test_write(0xE001, 0);
    a12_rise(8);
    EXPECT_EQ(hw_cart_irq(), 1);
    board_test_write(0xE000, 0);
    board_test_write(0xE001, 0);
    a12_rise(8);
    EXPECT_EQ(hw_cart_irq(), 1);
}

TEST(BoardIrq, Tc0690Fires22CyclesAfterTheEdge) {
    board_test_load({48, 128, 128});
    ASSERT_EQ(hw_cart.cpu_clock_on, 1);
    board_test_write(0xC000, 0xFF); // stored inverted: reload 0
    board_test_write(0xC001, 0);
    board_test_write(0xC002, 0);
    a12_rise(8);
    int cycles = 0;
    while (!hw_cart_irq() && cycles < 100) {
        hw_cart_cpu_clock();
        cycles++;
    }
    EXPECT_EQ(cycles, 22);
    board_test_write(0xC003, 0);
    EXPECT_EQ(hw_cart_irq(), 0);
}

TEST(BoardIrq, Ntdec2722Counts4096Cycles) {
    board_test_load({40, 64, 8});
    board_test_write(0xA000, 0);
    hw_cart_cpu_clock(); // the enabling cycle itself does not count
    for (int i = 0; i < 4095; i++) {
        hw.cycles++;
        hw_cart_cpu_clock();
    }
    EXPECT_EQ(hw_cart_irq(), 0);
    hw.cycles++;
    hw_cart_cpu_clock();
    EXPECT_EQ(hw_cart_irq(), 1);
    board_test_write(0x8000, 0);
    EXPECT_EQ(hw_cart_irq(), 0);
    EXPECT_EQ(read(0x6000), 12); // $6000 shows 8 KB bank 6
}

TEST(BoardInterface, TableAndEntryEdgeCases) {
    EXPECT_EQ(MAPPERS_COUNT, 80);
    EXPECT_STREQ(hw_cart_mapper_name(12345), "unsupported");
    EXPECT_STREQ(hw_cart_mapper_name(80), "Korrel X1-005");
    EXPECT_STREQ(hw_cart_mapper_name(158), "Tengen 800037 (RAMBO-1, CHR A17 mirroring)");
    EXPECT_EQ(hw_cart_supports(552), 1);
    EXPECT_EQ(hw_cart_supports(12), 0);
    board_test_load({4, 128, 128});
    EXPECT_EQ(hw_cart.ppu_watch, 1);
    EXPECT_EQ(read(0x5000), -1);
    EXPECT_EQ(hw_prg_is_rom(0x7FFF), 0);
    EXPECT_EQ(hw_prg_is_rom(0x8000), 1);
    EXPECT_EQ(hw_cart_famicom_only(), 0);
    board_test_load({22, 128, 128});
    EXPECT_EQ(hw_cart.cpu_clock_on, 0);
    board_test_load({23, 128, 128, 0, true, 3});
    EXPECT_EQ(hw_cart.cpu_clock_on, 0);
    board_test_load({23, 128, 128, 0, true, 1});
    EXPECT_EQ(hw_cart.cpu_clock_on, 1);
    board_test_load({24, 128, 128});
    EXPECT_EQ(hw_cart_famicom_only(), 1);
    board_test_load({228, 256, 128});
    board_test_write(0xB000, 0);
    EXPECT_EQ(hw_prg_is_rom(0x8000), 0);
}

TEST(BoardInterface, WramPresentImpliesSizeOnEveryRow) {
    // Power each row on with a plain image and with a RAM-less NES 2.0 image: the RAM flags
    // never claim RAM that has no size, so no `% wram_size` can divide by zero.
    board_test_load({0, 32, 8});
    for (int i = 0; i < MAPPERS_COUNT; i++) {
        int m = MAPPERS[i].mapper;
        if (m == 20) continue;
        SCOPED_TRACE(m);
        for (bool battery : {false, true}) {
            hw_cart.info.prg_rom_size = 0; // as a disk or stand-alone power-on would leave it
            hw_cart.board = (u16)m;
            hw_cart.wram_size = 0;
            hw_cart.info.battery = battery;
            hw_cart_power_on();
            EXPECT_TRUE(!hw_cart.wram_present || hw_cart.wram_size > 0);
            u8 v;
            hw_cart_cpu_read(0x6000, &v);
            hw_cart_cpu_write(0x6000, 1);
        }
    }
}

// TQROM's CHR RAM sits behind its CHR ROM: a PPU write through a RAM slot lands there and
// leaves the ROM alone (a wrap at the CHR ROM size would overwrite ROM page 0).
#include "core/ppu/ppu_internal.h"
TEST(BoardChrRam, TqromWritesReachItsRam) {
    board_test_load({119, 128, 40});
    board_test_write(0x8000, 2);
    board_test_write(0x8001, 0x43); // slot 4 -> CHR RAM page 3
    ppu_vram_store(0x1005, 0x5A);
    EXPECT_EQ(hw_cart.chr[hw_cart.chr_ram_offset + 3 * 1024 + 5], 0x5A);
    EXPECT_EQ(hw_cart_chr_read(0x1005), 0x5A);
    EXPECT_EQ(hw_cart.chr[5], 0xFF);
    board_test_write(0x8001, 0x03); // ROM page: not writable
    ppu_vram_store(0x1005, 0x11);
    EXPECT_EQ(hw_cart.chr[3 * 1024 + 5], 0xFF);
}
