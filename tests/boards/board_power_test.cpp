// Every row of the board table powers on a synthetic image and takes a sweep of register
// writes, reads, fetches and clocks. Run under the sanitizer build this is the check that no
// board reaches outside its buffers.
#include "board_test_image.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

TestHeader header_for(int m) {
    switch (m) {
    case 40: return {40, 64, 8};
    case 96: return {96, 128, 0};
    case 153: case 157: return {m, 128, 0, 2};
    case 185: return {185, 32, 8};
    case 77: return {77, 128, 32};
    case 119: return {119, 128, 40};
    case 228: return {228, 1536, 512};
    case 552: return {552, 256, 128, 0, true};
    case 1: case 155: return {m, 512, 8};
    default: return {m, 128, 128};
    }
}

void sweep() {
    u8 v;
    for (u32 a = 0x4020; a < 0x10000; a += 0x33) {
        hw.cycles += 2;
        hw_cart_cpu_write((u16)a, (u8)(a * 7));
        hw_cart_cpu_read((u16)(a & 0x7FFF ? (a | 0x4000) & 0x7FFF : a), &v);
        hw_cart_cpu_read_snoop((u16)a, (u8)a);
    }
    for (u32 a = 0; a < 0x3000; a += 3) {
        hw_cart_ppu_addr_watched((u16)a);
        if (a < 0x2000) {
            hw_cart_chr_read((u16)a);
            hw_cart_ppu_rd(0);
        } else {
            hw_cart_nt_a10((u16)a);
            hw_cart_nt_read((u16)a, 0, &v);
        }
        hw_cart_cpu_clock();
        hw.cycles++;
    }
    hw_cart_ppu_data_read();
    hw_cart_irq();
    hw_cart_audio_level();
    hw_cart_state_hash(0);
    for (int i = 0; i < 8; i++) {
        u32 w = (u32)hw_cart.prg_off[i];
        if (!(w & (PRG_OFF_RAM | PRG_OFF_OPEN))) {
            ASSERT_LT(w, hw_cart.prg_pages * 4096u) << "slot " << i;
        }
    }
    hw_prg_is_stable();
}

} // namespace

TEST(BoardPowerOn, EveryRowOfTheTable) {
    for (int i = 0; i < MAPPERS_COUNT; i++) {
        int m = MAPPERS[i].mapper;
        SCOPED_TRACE(m);
        if (m == 20) {
            // The disk loader's record: 8 KB of BIOS, 8 KB of CHR RAM, 32 KB of RAM.
            std::vector<u8> img = test_image({0, 16, 0});
            char err[200];
            ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
            hw_cart.board = 20;
            hw_cart.info.prg_rom_size = 0;
            hw_cart.wram_size = 0x8000;
            hw_cart_power_on();
            EXPECT_EQ(hw_cart.prg_off[0], (i32)(PRG_OFF_RAM | 0x2000));
            sweep();
            continue;
        }
        std::vector<u8> img = test_image(header_for(m));
        char err[200] = "";
        ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
        EXPECT_EQ(hw_cart.board, m);
        EXPECT_EQ(hw_cart.ppu_watch, MAPPERS[i].ppu_watch);
        sweep();
    }
}
