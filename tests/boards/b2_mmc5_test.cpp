// MMC5: the scanline detector fed with the picture processor's fetch pattern, the IRQ and
// status registers, ExRAM modes, fill mode, extended attributes, the split, the multiplier,
// PCM and the 8x16 CHR sets.
#include "b2_fixture.h"
#include "core/ppu/ppu.h"
#include <gtest/gtest.h>

namespace {

u8 nt(u16 a) {
    u8 v = 0;
    hw_cart_nt_read(a, PPU_FETCH_TILE, &v);
    return v;
}
u8 at(u16 a) {
    u8 v = 0;
    hw_cart_nt_read(a, PPU_FETCH_ATTR, &v);
    return v;
}
u8 pt(u16 a) {
    u8 v = hw_cart_chr_read(a);
    hw_cart_ppu_rd(0);
    return v;
}

int s_fetches;
void tick() {
    if (++s_fetches % 2 == 0) B2Cart::clock();
}

// One rendered line's fetches as the picture processor makes them (row = coarse Y). Returns
// the first tile's pattern byte, the attribute byte and the nametable byte seen for `probe_col`.
struct LineSeen {
    u8 tile_nt[34];
    u8 tile_at[34];
    u8 tile_pt[34];
};

LineSeen line(int row, bool sprites_16 = false) {
    LineSeen s{};
    auto tile = [&](int col) {
        u16 nta = (u16)(0x2000 | (row << 5) | (col & 31));
        s.tile_nt[col] = nt(nta);
        tick();
        s.tile_at[col] = at((u16)(0x23C0 | ((row >> 2) << 3) | ((col & 31) >> 2)));
        tick();
        s.tile_pt[col] = pt((u16)(0x1000 | (s.tile_nt[col] << 4)));
        tick();
        pt((u16)(0x1008 | (s.tile_nt[col] << 4)));
        tick();
    };
    for (int col = 2; col < 34; col++) tile(col);
    for (int i = 0; i < 8; i++) { // sprite fetches: two garbage nametable reads, two patterns
        nt(0x2000);
        tick();
        nt(0x2000);
        tick();
        pt(sprites_16 ? 0x0000 : 0x0000);
        tick();
        pt(0x0008);
        tick();
    }
    int next = row + 1;
    for (int col = 0; col < 2; col++) {
        u16 nta = (u16)(0x2000 | (next << 5) | col);
        s.tile_nt[col] = nt(nta);
        tick();
        s.tile_at[col] = at((u16)(0x23C0 | ((next >> 2) << 3)));
        tick();
        s.tile_pt[col] = pt((u16)(0x1000 | (s.tile_nt[col] << 4)));
        tick();
        pt(0x1008);
        tick();
    }
    u16 dummy = (u16)(0x2000 | (next << 5) | 2); // dots 337-340: the next line's third tile
    nt(dummy);
    tick();
    nt(dummy);
    tick();
    return s;
}

void start_frame(B2Cart &cart) {
    cart.load(5, 0, 256, 256, 64);
    s_fetches = 0;
    B2Cart::write(0x2001, 0x18); // rendering on
    line(-1); // pre-render line: its last reads begin the frame at the next line's first read
}

TEST(Boards2Mmc5, DetectorFindsLinesAndRaisesTheCompareIrq) {
    B2Cart cart;
    start_frame(cart);
    B2Cart::write(0x5203, 3);
    B2Cart::write(0x5204, 0x80);
    line(0); // frame begins at its first fetch
    EXPECT_EQ(hw_cart.regs.mmc5.in_frame, 1);
    EXPECT_EQ(hw_cart.regs.mmc5.line, 0);
    line(1);
    line(2);
    EXPECT_EQ(hw_cart_irq(), 0);
    line(3); // the line counter reaches 3 at this line's start
    EXPECT_EQ(hw_cart.regs.mmc5.line, 3);
    EXPECT_EQ(hw_cart_irq(), 1);
    // Reading $5204 clears the pending bit but not the in-frame bit.
    EXPECT_EQ(B2Cart::read(0x5204), 0xC0);
    EXPECT_EQ(B2Cart::read(0x5204), 0x40);
    EXPECT_EQ(hw_cart_irq(), 0);
}

TEST(Boards2Mmc5, FrameEndsWhenFetchesStopOrOnTheNmiVector) {
    B2Cart cart;
    start_frame(cart);
    line(0);
    ASSERT_EQ(hw_cart.regs.mmc5.in_frame, 1);
    B2Cart::clock(2);
    EXPECT_EQ(hw_cart.regs.mmc5.in_frame, 1);
    B2Cart::clock(2); // three CPU cycles without a fetch
    EXPECT_EQ(hw_cart.regs.mmc5.in_frame, 0);

    start_frame(cart);
    line(0);
    hw_cart_cpu_read_snoop(0xFFFA, 0);
    EXPECT_EQ(hw_cart.regs.mmc5.in_frame, 0);
    EXPECT_EQ(hw_cart.regs.mmc5.line, 0);

    start_frame(cart);
    line(0);
    B2Cart::write(0x2001, 0x00); // rendering switched off
    EXPECT_EQ(hw_cart.regs.mmc5.in_frame, 0);
}

TEST(Boards2Mmc5, ExRamModesForCpuWrites) {
    B2Cart cart;
    cart.load(5);
    B2Cart::write(0x5104, 0);
    B2Cart::write(0x5C10, 0x55); // out of frame in modes 0-1: stores 0
    EXPECT_EQ(hw_cart.extra_ram[0x10], 0);
    EXPECT_EQ(B2Cart::read(0x5C10), -1); // not readable in modes 0-1
    B2Cart::write(0x5104, 2);
    B2Cart::write(0x5C10, 0x55);
    EXPECT_EQ(B2Cart::read(0x5C10), 0x55);
    B2Cart::write(0x5104, 3);
    B2Cart::write(0x5C10, 0x66); // read-only
    EXPECT_EQ(B2Cart::read(0x5C10), 0x55);
}

TEST(Boards2Mmc5, NametablePagesCiramExRamAndFill) {
    B2Cart cart;
    cart.load(5);
    B2Cart::write(0x5105, 0xE4); // pages 0,1,2,3 -> CIRAM A, CIRAM B, ExRAM, fill
    B2Cart::write(0x5106, 0x21);
    B2Cart::write(0x5107, 2);
    hw_cart_nt_write(0x2005, 0x11);
    hw_cart_nt_write(0x2405, 0x22);
    hw_cart_nt_write(0x2805, 0x33);
    EXPECT_EQ(ppu.ciram[0x005], 0x11);
    EXPECT_EQ(ppu.ciram[0x405], 0x22);
    EXPECT_EQ(hw_cart.extra_ram[0x005], 0x33);
    EXPECT_EQ(nt(0x2C05), 0x21);
    EXPECT_EQ(nt(0x2FC5), 0xAA); // fill attribute 2 in all four quadrants
    EXPECT_EQ(nt(0x2805), 0x33);
}

TEST(Boards2Mmc5, ExtendedAttributesPickPaletteAndFourKilobyteBank) {
    B2Cart cart;
    start_frame(cart);
    B2Cart::write(0x5104, 1);
    B2Cart::write(0x5130, 1);
    // Row 0 column 5: palette 3, 4 KB bank 2 (with the upper bits: bank 66).
    hw_cart.extra_ram[5] = 0xC2;
    LineSeen s = line(0);
    EXPECT_EQ(s.tile_at[5], 0xFF);
    // CHR page tag = 1 KB page: bank 66 * 4 KB = 1 KB page 264, wrapped to 256 KB: page 8.
    EXPECT_EQ(s.tile_pt[5], (u8)((66 * 4) & 0xFF));
}

TEST(Boards2Mmc5, SplitServesExRamOnItsSideOfTheScreen) {
    B2Cart cart;
    start_frame(cart);
    B2Cart::write(0x5200, 0x80 | 4); // left split, columns 0-3
    B2Cart::write(0x5201, 16);       // split scroll: starts at row 2
    B2Cart::write(0x5202, 3);        // split CHR 4 KB bank 3
    hw_cart.extra_ram[2 * 32 + 2] = 0x44;
    hw_cart.extra_ram[2 * 32 + 3] = 0x45;
    hw_cart.extra_ram[0x3C0] = 0xC0; // y 16-31, columns 2-3: the quadrant in bits 6-7
    ppu.ciram[2] = 0x99;
    line(0);
    LineSeen s = line(1);
    // The split counter advanced with the line: split row (16 + 1) / 8 = 2.
    EXPECT_EQ(s.tile_nt[2], 0x44);
    EXPECT_EQ(s.tile_nt[3], 0x45);
    EXPECT_EQ(s.tile_at[2], 0xFF);
    EXPECT_EQ(s.tile_pt[2], (0x3000 + (0x44 << 4)) >> 10); // split bank 3, tile $44
    EXPECT_NE(s.tile_nt[4], 0x44); // outside the split
}

TEST(Boards2Mmc5, MultiplierAndPcm) {
    B2Cart cart;
    cart.load(5);
    B2Cart::write(0x5205, 200);
    B2Cart::write(0x5206, 99);
    EXPECT_EQ(B2Cart::read(0x5205), (200 * 99) & 0xFF);
    EXPECT_EQ(B2Cart::read(0x5206), (200 * 99) >> 8);
    // $5011 with 0 outside read mode stores no sample and raises the PCM flag.
    B2Cart::write(0x5011, 0x40);
    B2Cart::write(0x5011, 0x00);
    EXPECT_EQ(hw_cart.regs.mmc5.pcm_sample, 0x40);
    EXPECT_EQ(hw_cart_irq(), 0); // flag set, IRQ not enabled
    B2Cart::write(0x5010, 0x80);
    EXPECT_EQ(hw_cart_irq(), 1);
    EXPECT_EQ(B2Cart::read(0x5010), 0x81);
    EXPECT_EQ(hw_cart_irq(), 0);
    // Read mode: reads of $8000-$BFFF latch the sample.
    B2Cart::write(0x5010, 0x01);
    hw_cart_cpu_read_snoop(0x9000, 0x77);
    EXPECT_EQ(hw_cart.regs.mmc5.pcm_sample, 0x77);
    B2Cart::write(0x5011, 0x12); // ignored in read mode
    EXPECT_EQ(hw_cart.regs.mmc5.pcm_sample, 0x77);
}

TEST(Boards2Mmc5, SpritesAndBackgroundUseTheirOwnSetsIn8x16Mode) {
    B2Cart cart;
    cart.load(5);
    B2Cart::write(0x5101, 3);
    B2Cart::write(0x5120, 0x10); // sprite set, PPU $0000
    B2Cart::write(0x5128, 0x20); // background set, PPU $0000 and $1000
    B2Cart::write(0x2000, 0x20); // 8x16 sprites
    EXPECT_EQ(pt(0x0000), 0x20); // out of frame: the background set was written last
    s_fetches = 0;
    B2Cart::write(0x2001, 0x18);
    line(-1);
    line(0);
    ASSERT_EQ(hw_cart.regs.mmc5.in_frame, 1);
    // Mid-line after 20 background tiles: background set.
    hw_cart.regs.mmc5.fetch_count = 60;
    EXPECT_EQ(hw_cart_chr_read(0x0000), 0x20);
    hw_cart.regs.mmc5.fetch_count = 131; // sprite window
    EXPECT_EQ(hw_cart_chr_read(0x0000), 0x10);
    B2Cart::write(0x2000, 0x00); // 8x8: the last written set everywhere
    hw_cart.regs.mmc5.fetch_count = 131;
    EXPECT_EQ(hw_cart_chr_read(0x0000), 0x20);
}

TEST(Boards2Mmc5, PrgRamWritesNeedTheProtectPair) {
    B2Cart cart;
    cart.load(5, 0, 256, 256, 64);
    B2Cart::write(0x5113, 1);
    B2Cart::write(0x6000, 0x5A);
    EXPECT_EQ(B2Cart::read(0x6000), 0x00);
    B2Cart::write(0x5102, 2);
    B2Cart::write(0x5103, 1);
    B2Cart::write(0x6000, 0x5A);
    EXPECT_EQ(B2Cart::read(0x6000), 0x5A);
    EXPECT_EQ(hw_cart.wram[0x2000], 0x5A); // RAM bank 1
    B2Cart::write(0x5115, 0x01); // RAM bank 1 at $A000 (mode 3)
    EXPECT_EQ(B2Cart::read(0xA000), 0x5A);
    B2Cart::write(0xA001, 0x6B);
    EXPECT_EQ(hw_cart.wram[0x2001], 0x6B);
}

} // namespace
