// The picture processor's fetch pages must give, for every board, the byte the board call
// gives: each board at power-on and after runs of random register writes (with CHR ROM and with
// CHR RAM), every pattern and nametable address read both ways.
#include "b2_fixture.h"
#include "core/ppu/ppu_internal.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The board's own answer for a read strobe: the calls a fetch made before the pages existed.
u8 board_fetch(u16 a) {
    a &= 0x3FFF;
    if (a >= 0x2000) return ppu_nt_fetch_board(a, PPU_FETCH_TILE);
    int slot = a >> 10;
    if ((hw_cart.ciram_map >> slot) & 1) return ppu.ciram[ppu_chr_offset(slot, a) & 0x7FF];
    return hw_cart_chr_read(a);
}

// Boards whose register decode or clocks need a disk or a coprocessor the fixture lacks.
bool skipped(int board) { return board == 20; }

// A small generator so that the writes are the same on every run.
u32 next(u32 &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

std::string compare_all(const char *when) {
    for (u32 a = 0; a < 0x4000; a++) {
        u8 want = board_fetch((u16)a);
        u8 got = ppu_vram_fetch((u16)a, PPU_FETCH_TILE);
        if (want != got) {
            char buf[160];
            snprintf(buf, sizeof buf, "%s: $%04X page %02X board %02X", when, (unsigned)a, got, want);
            return buf;
        }
    }
    return "";
}

} // namespace

TEST(FetchMap, PagesReadWhatTheBoardReads) {
    B2Cart cart;
    for (int m = 0; m < MAPPERS_COUNT; m++) {
        int board = MAPPERS[m].mapper;
        if (skipped(board)) continue;
        for (int ram = 0; ram < 2; ram++) {
            cart.load(board, 0, 256, ram ? 8 : 256, 8, ram != 0);
            ppu_power_on();
            for (int i = 0; i < 2048; i++) ppu.ciram[i] = (u8)(i * 7 + (i >> 8));
            std::string bad = compare_all("power-on");
            u32 seed = (u32)board * 977u + (u32)ram;
            for (int round = 0; bad.empty() && round < 24; round++) {
                for (int w = 0; w < 6; w++) {
                    u16 a = (u16)(0x4020 + next(seed) % 0xBFE0);
                    B2Cart::write(a, (u8)next(seed));
                }
                bad = compare_all("after writes");
            }
            EXPECT_TRUE(bad.empty()) << "board " << board << (ram ? " (CHR RAM) " : " ") << bad;
        }
    }
}
