#include "services/render.h"
#include "boards/board.h"
#include "core/cart/cart.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>

using testm::Image;
using testm::scroll_to_v;

namespace {

void set_line(int line, int x, int y, u8 control = 0, u8 mask = 0) {
    testm::ScrollV s = scroll_to_v(x, y);
    hw_frame_lines[line] = FrameLine{s.v, s.fine_x, control, mask};
}

// CIRAM pages marked with their number at one offset.
void mark_ciram_pages() {
    for (int p = 0; p < 4; p++) ppu.ciram[p * 0x400 + 0x155] = (u8)(0xA0 + p);
}

} // namespace

TEST(ScrollHelper, BuildsTheVOfTheLinesFirstDot) {
    struct Case {
        int x, y;
        u16 v;
        u8 fine_x;
    } cases[] = {
        {0, 0, 0x0002, 0},                          // two tiles fetched ahead
        {8, 0, 0x0003, 0},   {7, 0, 0x0002, 7},
        {240, 0, 0x0400, 0}, // 240 + 16 crosses into the right nametable
        {255, 0, 0x0401, 7}, {256, 0, 0x0402, 0},
        {496, 0, 0x0000, 0}, {511, 0, 0x0001, 7}, // wraps back to the left nametable
        {0, 1, 0x1002, 0},   {0, 8, 0x0022, 0},
        {0, 239, 0x7000 | 29 << 5 | 2, 0},
        {0, 240, 0x0802, 0}, {0, 479, 0x7802 | 29 << 5, 0},
        {300, 329, (u16)(0x1000 | 0x800 | 0x400 | 11 << 5 | 7), 4},
    };
    for (const Case &c : cases) {
        testm::ScrollV s = scroll_to_v(c.x, c.y);
        EXPECT_EQ(s.v, c.v) << c.x << "," << c.y;
        EXPECT_EQ(s.fine_x, c.fine_x) << c.x << "," << c.y;
    }
    testm::ScrollRegs r = testm::scroll_to_regs(300, 329);
    EXPECT_EQ(r.ctrl_nt, 3);
    EXPECT_EQ(r.x, 44);
    EXPECT_EQ(r.y, 89);
}

TEST(LineQueries, ReportTheRecordOfEachLine) {
    EXPECT_EQ((hw_frame_lines[5] = FrameLine{2, 0, 0, 0}, cyc_render_line_scroll_x(5)), 0)
        << "coarse x 2, nametable x 0, fine x 0";
    for (int x = 0; x < 512; x++) {
        for (int y : {0, 1, 7, 8, 100, 239, 240, 241, 329, 479}) {
            set_line(17, x, y);
            ASSERT_EQ(cyc_render_line_scroll_x(17), x) << x << "," << y;
            ASSERT_EQ(cyc_render_line_scroll_y(17), y) << x << "," << y;
        }
    }
    struct Case {
        u8 control, mask;
        u16 bg, spr;
        int tall;
    } cases[] = {{0x00, 0x00, 0, 0, 0},           {0x10, 0x1E, 0x1000, 0, 0},
                 {0x08, 0x18, 0, 0x1000, 0},      {0x20, 0xE1, 0, 0, 1},
                 {0x38, 0x06, 0x1000, 0x1000, 1}, {0x07, 0xFF, 0, 0, 0}};
    for (const Case &c : cases) {
        set_line(200, 0, 0, c.control, c.mask);
        EXPECT_EQ(cyc_render_line_bg_table(200), c.bg) << (int)c.control;
        EXPECT_EQ(cyc_render_line_sprite_table(200), c.spr) << (int)c.control;
        EXPECT_EQ(cyc_render_line_sprite16(200), c.tall) << (int)c.control;
        EXPECT_EQ(cyc_render_line_mask(200), c.mask);
    }
    set_line(0, 40, 50);
    set_line(239, 60, 70);
    EXPECT_EQ(cyc_render_line_scroll_x(-5), 40) << "lines are clamped";
    EXPECT_EQ(cyc_render_line_scroll_y(400), 70);
}

TEST(MemoryQueries, NametablesFollowEveryMirroring) {
    ASSERT_EQ(testm::boot(Image(0, 1, 1)), "");
    mark_ciram_pages();
    struct Case {
        u8 mirroring;
        u8 pages[4]; // page seen at $2000, $2400, $2800, $2C00
    } cases[] = {
        {0, {0, 0, 1, 1}}, // horizontal
        {1, {0, 1, 0, 1}}, // vertical
        {2, {0, 0, 0, 0}}, // one-screen lower
        {3, {1, 1, 1, 1}}, // one-screen upper
    };
    for (const Case &c : cases) {
        hw_cart.mirroring = c.mirroring;
        for (int n = 0; n < 4; n++) {
            EXPECT_EQ(cyc_render_nametable((u16)(0x2155 + n * 0x400)), 0xA0 + c.pages[n])
                << "mirroring " << (int)c.mirroring << " table " << n;
        }
    }
    hw_cart.info.four_screen = 1;
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(cyc_render_nametable((u16)(0x2155 + n * 0x400)), 0xA0 + n);
    hw_cart.info.four_screen = 0;
}

// Boards whose registers steer each nametable page; rows of (register writes, pages seen).
TEST(MemoryQueries, NametablesOfBoardsThatSteerPages) {
    struct Write {
        u16 address;
        u8 value;
    };
    struct Case {
        int mapper;
        std::vector<Write> writes;
        u8 pages[4];
    } cases[] = {
        // X1-005 with CHR mirroring: bit 7 of $7EF0 for $2000/$2400, of $7EF1 for $2800/$2C00.
        {207, {{0x7EF0, 0x80}, {0x7EF1, 0x00}}, {1, 1, 0, 0}},
        {207, {{0x7EF0, 0x00}, {0x7EF1, 0x80}}, {0, 0, 1, 1}},
        {207, {{0x7EF0, 0x80}, {0x7EF1, 0x80}}, {1, 1, 1, 1}},
        // TxSROM: CHR A17 drives CIRAM A10. 2 KB mode: R0 for $2000/$2400, R1 for $2800/$2C00.
        {118, {{0x8000, 0x00}, {0x8001, 0x80}, {0x8000, 0x01}, {0x8001, 0x00}}, {1, 1, 0, 0}},
        {118, {{0x8000, 0x00}, {0x8001, 0x00}, {0x8000, 0x01}, {0x8001, 0x80}}, {0, 0, 1, 1}},
        // 1 KB mode ($8000 bit 7): R2-R5 for the four tables.
        {118,
         {{0x8000, 0x82}, {0x8001, 0x80}, {0x8000, 0x83}, {0x8001, 0x00},
          {0x8000, 0x84}, {0x8001, 0x00}, {0x8000, 0x85}, {0x8001, 0x80}},
         {1, 0, 0, 1}},
        // NAMCOT-3425: CHR A15 (bank bit 5) drives CIRAM A10; R0 for the top, R1 the bottom.
        {95, {{0x8000, 0x00}, {0x8001, 0x20}, {0x8000, 0x01}, {0x8001, 0x00}}, {1, 1, 0, 0}},
        {95, {{0x8000, 0x00}, {0x8001, 0x00}, {0x8000, 0x01}, {0x8001, 0x20}}, {0, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        if (!hw_cart_supports(c.mapper)) GTEST_SKIP() << "board " << c.mapper << " not built yet";
        Image im(c.mapper, 8, 16);
        ASSERT_EQ(testm::boot(im), "") << c.mapper;
        mark_ciram_pages();
        for (const Write &w : c.writes) hw_cart_cpu_write(w.address, w.value);
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(cyc_render_nametable((u16)(0x2155 + n * 0x400)), 0xA0 + c.pages[n])
                << "board " << c.mapper << " table " << n;
    }
}

TEST(MemoryQueries, PatternBytesThroughTheSlots) {
    Image im(0, 1, 1);
    for (int i = 0; i < 8192; i++) im.chr()[i] = (u8)((i >> 10) * 16 + (i & 15));
    ASSERT_EQ(testm::boot(im), "");
    EXPECT_EQ(cyc_render_chr(0x0000), 0x00);
    EXPECT_EQ(cyc_render_chr(0x1234), 0x44);
    EXPECT_EQ(cyc_render_chr(0x1FFF), 0x7F);
    EXPECT_EQ(cyc_render_chr(0x3234), 0x44) << "PPU addresses wrap at $2000";
    hw_cart.chr_off[4] = 0x0400;
    EXPECT_EQ(cyc_render_chr(0x1005), 0x15) << "slot 4 now shows page 1";
    hw_cart.chr_off[4] = 0x2000;
    EXPECT_EQ(cyc_render_chr(0x1005), 0x00) << "past CHR ROM";

    ASSERT_EQ(testm::boot(Image(0, 1, 0)), ""); // 8 KB CHR RAM
    hw_cart.chr[0x0405] = 0x99;
    hw_cart.chr_off[0] = 0x2400;
    EXPECT_EQ(cyc_render_chr(0x0005), 0x99) << "CHR RAM wraps modulo its size";

    // Slots mapped to nametable RAM read it.
    ppu.ciram[0x0407] = 0x5C;
    hw_cart.ciram_map = 1 << 2;
    hw_cart.chr_off[2] = 0x400;
    EXPECT_EQ(cyc_render_chr(0x0807), 0x5C);
    hw_cart.ciram_map = 0;
}

TEST(MemoryQueries, PaletteAndColours) {
    ASSERT_EQ(testm::boot(Image(0, 1, 1)), "");
    ppu.palette[5] = 0xD6; // only six bits are colour
    EXPECT_EQ(cyc_render_palette(5), 0x16);
    EXPECT_EQ(cyc_render_palette(37), 0x16) << "entry i AND 31";
    EXPECT_EQ(cyc_render_oam(), ppu.oam);
    hw_frame_lines[239].mask = 0x00;
    EXPECT_EQ(cyc_render_color(5), hw_palette_argb[0x16]);
    hw_frame_lines[239].mask = 0xA0 | 0x1E; // red and blue emphasis on the last line
    EXPECT_EQ(cyc_render_color(5), hw_palette_argb[5 * 64 + 0x16]);
    hw_frame_lines[239].mask = 0x20; // red asked for: green shown on PAL, as in the frame
    hw_region_timing.pal = 1;
    EXPECT_EQ(cyc_render_color(5), hw_palette_argb[2 * 64 + 0x16]);
    hw_region_timing.pal = 0;
    hw_frame_lines[239].mask = 0;
}
