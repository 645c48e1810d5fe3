// Palette synthesis: fixed points of the signal model and a golden hash of all 512 entries.
#include "core/ppu/palette.h"
#include <gtest/gtest.h>

static int luma(u32 c) { return 77 * ((c >> 16) & 255) + 150 * ((c >> 8) & 255) + 29 * (c & 255); }

TEST(Palette, BlackWhiteAndEmphasis) {
    hw_palette_init();
    for (int lvl = 0; lvl < 4; lvl++) {
        EXPECT_EQ(hw_palette_argb[lvl << 4 | 14], 0xFF000000u);
        EXPECT_EQ(hw_palette_argb[lvl << 4 | 15], 0xFF000000u);
    }
    EXPECT_EQ(hw_palette_argb[0x20], 0xFFFFFFFFu);
    EXPECT_EQ(hw_palette_argb[0x30], 0xFFFFFFFFu);
    EXPECT_EQ(hw_palette_argb[0x0F], 0xFF000000u);
    for (int i = 0; i < 64; i++) {
        int plain = luma(hw_palette_argb[i]), dark = luma(hw_palette_argb[i | 0x1C0]);
        if (plain > 0) EXPECT_LT(dark, plain) << "colour " << i;
        else EXPECT_EQ(dark, 0) << "colour " << i;
    }
}

TEST(Palette, GoldenHash) {
    hw_palette_init();
    u64 h = 0;
    for (int i = 0; i < 512; i++) h = h * 131 + hw_palette_argb[i];
    // Recorded on x86-64 Linux after checking $00 grey 66, $16 red, $2A green, $12 blue.
    EXPECT_EQ(h, 16076273312264955041ull) << "palette hash";
}
