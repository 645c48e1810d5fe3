#include "services/render.h"
#include "core/cart/cart.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>
#include <vector>

using testm::Image;

namespace {

constexpr u32 SENTINEL = 0x12345678u;

// Tile 1 of a CHR RAM cartridge: the top-left pixel is 1, the top-right 2, the bottom-left 3;
// everything else is transparent.
struct Draw : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(testm::boot(Image(0, 1, 0)), "");
        u8 *t = hw_cart.chr + 16;
        t[0] = 0x80;     // row 0, plane 0: leftmost
        t[8] = 0x01;     // row 0, plane 1: rightmost
        t[7] = 0x80;     // row 7, both planes: leftmost
        t[15] = 0x80;
        for (int i = 0; i < 32; i++) ppu.palette[i] = (u8)(i + 0x01);
        for (FrameLine &l : hw_frame_lines) l = FrameLine{0, 0, 0, 0x1E};
    }
    u32 colour(int palette, int value) { return cyc_render_color(palette * 4 + value); }
};

} // namespace

TEST_F(Draw, TileFlips) {
    struct Case {
        int flags;
        int x, y, value; // where the three marked pixels land, relative to the tile
    } cases[] = {
        {0, 0, 0, 1}, {0, 7, 0, 2}, {0, 0, 7, 3},
        {CYC_TILE_FLIP_X, 7, 0, 1}, {CYC_TILE_FLIP_X, 0, 0, 2}, {CYC_TILE_FLIP_X, 7, 7, 3},
        {CYC_TILE_FLIP_Y, 0, 7, 1}, {CYC_TILE_FLIP_Y, 7, 7, 2}, {CYC_TILE_FLIP_Y, 0, 0, 3},
        {CYC_TILE_FLIP_X | CYC_TILE_FLIP_Y, 7, 7, 1},
        {CYC_TILE_FLIP_X | CYC_TILE_FLIP_Y, 0, 7, 2},
        {CYC_TILE_FLIP_X | CYC_TILE_FLIP_Y, 7, 0, 3},
    };
    for (const Case &c : cases) {
        std::vector<u32> s(16 * 16, SENTINEL);
        std::vector<u8> cover(16 * 16, 0);
        cyc_render_tile(s.data(), 16, 16, 4, 5, 0x0010, 2, c.flags, nullptr, cover.data());
        EXPECT_EQ(s[(5 + c.y) * 16 + 4 + c.x], colour(2, c.value)) << c.flags << " v" << c.value;
        int drawn = 0;
        for (int i = 0; i < 256; i++) drawn += s[i] != SENTINEL;
        EXPECT_EQ(drawn, 3) << "transparent pixels are left alone";
        int covered = 0;
        for (int i = 0; i < 256; i++) covered += cover[i];
        EXPECT_EQ(covered, 3);
    }
}

TEST_F(Draw, TileMaskAndClipping) {
    std::vector<u32> s(8 * 8, SENTINEL);
    std::vector<u8> mask(8 * 8, 0);
    mask[0] = 1;
    cyc_render_tile(s.data(), 8, 8, 0, 0, 0x0010, 0, CYC_TILE_MASKED, mask.data(), nullptr);
    EXPECT_EQ(s[0], SENTINEL) << "masked pixel untouched";
    EXPECT_EQ(s[7], colour(0, 2));
    cyc_render_tile(s.data(), 8, 8, 0, 0, 0x0010, 0, 0, mask.data(), nullptr);
    EXPECT_EQ(s[0], colour(0, 1)) << "the mask counts only with its flag";

    // Partly outside: only the visible part is drawn.
    std::vector<u32> t(8 * 8, SENTINEL);
    cyc_render_tile(t.data(), 8, 8, -7, -7, 0x0010, 1, CYC_TILE_FLIP_X | CYC_TILE_FLIP_Y,
                    nullptr, nullptr);
    EXPECT_EQ(t[0], colour(1, 1));
    int drawn = 0;
    for (u32 v : t) drawn += v != SENTINEL;
    EXPECT_EQ(drawn, 1);
    cyc_render_tile(t.data(), 8, 8, 100, 100, 0x0010, 1, 0, nullptr, nullptr);
}

TEST_F(Draw, SpritesInPriorityOrderWithFilterAndLayout) {
    u8 *oam = ppu.oam;
    for (int i = 0; i < 64; i++) oam[i * 4] = 0xF0; // all off screen
    // Sprites 0 and 1 overlap at (20, 11); sprite 0 must end on top.
    u8 rows[][4] = {{10, 1, 0x01, 20}, {10, 1, 0x02, 20}, {30, 1, 0x40, 50}, {239, 1, 0, 0}};
    for (int i = 0; i < 4; i++)
        for (int b = 0; b < 4; b++) oam[i * 4 + b] = rows[i][b];
    std::vector<u32> s(256 * 240, SENTINEL);
    cyc_render_sprites(s.data(), 256, 240, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(s[11 * 256 + 20], colour(5, 1)) << "sprite 0 over sprite 1";
    EXPECT_EQ(s[31 * 256 + 57], colour(4, 1)) << "sprite 2 flipped horizontally";
    EXPECT_EQ(s[240 * 256 - 1], SENTINEL);

    // The filter may skip a sprite or move it.
    auto filter = [](int sprite, int x, int y, int *draw_x, void *) {
        if (sprite == 0) return 0;
        if (sprite == 2) {
            EXPECT_EQ(x, 50);
            EXPECT_EQ(y, 31);
            *draw_x = 100;
        }
        return 1;
    };
    std::fill(s.begin(), s.end(), SENTINEL);
    cyc_render_sprites(s.data(), 256, 240, 0, nullptr, filter, nullptr);
    EXPECT_EQ(s[11 * 256 + 20], colour(6, 1)) << "sprite 1 shows once sprite 0 is skipped";
    EXPECT_EQ(s[31 * 256 + 107], colour(4, 1));
    EXPECT_EQ(s[31 * 256 + 57], SENTINEL);

    // A line whose mask hides sprites hides the sprites starting on it; x_offset shifts all.
    hw_frame_lines[11].mask = 0x0E;
    std::fill(s.begin(), s.end(), SENTINEL);
    cyc_render_sprites(s.data(), 256, 240, 3, nullptr, nullptr, nullptr);
    EXPECT_EQ(s[11 * 256 + 23], SENTINEL);
    EXPECT_EQ(s[31 * 256 + 60], colour(4, 1));
}

TEST_F(Draw, TallSpritesAndBehindBackground) {
    u8 *oam = ppu.oam;
    for (int i = 0; i < 64; i++) oam[i * 4] = 0xF0;
    // 8x16: tile 3 = table $1000, tiles 2 (top) and 3 (bottom). Mark the top-left of each.
    hw_cart.chr[0x1020] = 0x80; // tile 2 row 0, plane 0: value 1
    hw_cart.chr[0x1038] = 0x80; // tile 3 row 0, plane 1: value 2
    for (FrameLine &l : hw_frame_lines) l.control = 0x20;
    u8 rows[][4] = {{50, 3, 0x00, 10}, {50, 3, 0x80, 40}};
    for (int i = 0; i < 2; i++)
        for (int b = 0; b < 4; b++) oam[i * 4 + b] = rows[i][b];
    std::vector<u32> s(256 * 240, SENTINEL);
    cyc_render_sprites(s.data(), 256, 240, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(s[51 * 256 + 10], colour(4, 1)) << "top half";
    EXPECT_EQ(s[59 * 256 + 10], colour(4, 2)) << "bottom half";
    EXPECT_EQ(s[66 * 256 + 40], colour(4, 1)) << "flipped: the top tile ends at the bottom";
    EXPECT_EQ(s[58 * 256 + 40], colour(4, 2));

    // Behind the background: kept off covered pixels.
    for (FrameLine &l : hw_frame_lines) l.control = 0;
    oam[0] = 50;
    oam[1] = 1;
    oam[2] = 0x20;
    oam[3] = 10;
    oam[4] = 0xF0;
    std::vector<u8> cover(256 * 240, 0);
    cover[51 * 256 + 10] = 1;
    std::fill(s.begin(), s.end(), SENTINEL);
    cyc_render_sprites(s.data(), 256, 240, 0, cover.data(), nullptr, nullptr);
    EXPECT_EQ(s[51 * 256 + 10], SENTINEL);
    EXPECT_EQ(s[51 * 256 + 17], colour(4, 2));
}
