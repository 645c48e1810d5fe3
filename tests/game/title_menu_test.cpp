#include "game/title_menu.h"
#include "core/ppu/palette.h"
#include "game/band.h"
#include "game/compose.h"
#include "game/font.h"
#include "tests/game/gb_world.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr u32 NATIVE = 0xFFAAAAAAu;   // colour index $30 of the native frame
constexpr u32 BACKDROP = 0xFF101010u; // palette 0
constexpr u32 SHADOW = 0xFF800000u;   // palette 1
constexpr u32 MAIN = 0xFF00C000u;     // palette 2
constexpr u32 PINK = 0xFFC040C0u;     // colour index $24

struct Fresh {
    gbw::TempDir dir;
    Fresh() {
        gbw::reset();
        location_catalog_reset();
        hw_palette_argb[0x30] = NATIVE;
        hw_palette_argb[0x24] = PINK;
        gbw::frame_fill(0x30);
        gbw::palette(0, 0x0F, BACKDROP);
        gbw::palette(1, 0x16, SHADOW);
        gbw::palette(2, 0x2A, MAIN);
    }
};

// The title screen at logo scroll h; the logo's first tile has a pixel of value 1 and one of 2
// unless `colours` leaves one of them out (bit 0 value 1, bit 1 value 2).
void title_screen(int h, int colours = 3) {
    static const u16 rows[4] = {0x24C4, 0x24E4, 0x2504, 0x2524};
    static const u8 add[4] = {0, 1, 4, 5};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 24; c++)
            gbw::nt((u16)(rows[r] + c), (u8)(0x80 + 8 * (c / 2) + 2 * (c % 2) + add[r]));
    gbw::nt(0x2524, 0x20);
    for (u16 a = 0x27C0; a < 0x2800; a++)
        gbw::nt(a, 0x00); // attributes: palette 0
    gbw::nt(0x24A5, 0x85);
    gbw::nt(0x2442, 0x60);
    gbw::nt(0x277D, 0x6F);
    gbw::nt_text(0x25CC, "PLAYER 1");
    gbw::nt_text(0x262C, "PLAYER 2");
    gbw::chr(0x14B0, {0xC6, 0xCC, 0xD8, 0xF0, 0xF8, 0xDC, 0xCE, 0x00});
    if (colours & 1) gbw::chr(0x1800, 0x80); // tile $80 row 0: value 1 at its left
    if (colours & 2) gbw::chr(0x1809, 0x40); // tile $80 row 1: value 2
    for (char ch : std::string("VORLUNDE2"))
        gbw::chr((u16)(0x1000 + ch * 16), 0x80);
    for (int line = 40; line <= 95; line++)
        gbw::set_line(line, h, line + 239, 0x10, 0x08);
}

u32 px(int x, int y) {
    return english_picture[y * 256 + x];
}

} // namespace

TEST(TitleScreen, RecognisedAndDrawnAtItsScroll) {
    struct Case {
        int h;
        int o, end; // visible span of the logo band
    } cases[] = {{287, 0, 196}, {200, 87, 256}, {400, 0, 83}, {482, 0, 1}, {32, 255, 256}};
    for (const Case &c : cases) {
        Fresh f;
        title_screen(c.h);
        ASSERT_TRUE(title_screen_test()) << c.h;
        int w, hh;
        const u32 *native = cyc_render_present(&w, &hh);
        ASSERT_EQ(title_romaji_draw(native), 1) << c.h;
        for (int x = 0; x < 256; x++) {
            bool inside = x >= c.o && x < c.end;
            // Row 70 is below every title letter: erased to the backdrop only in the span.
            ASSERT_EQ(px(x, 70), inside ? BACKDROP : NATIVE) << c.h << " x " << x;
            ASSERT_EQ(px(x, 39), NATIVE);
        }
        // Letter i's first pixel: main block at 303 - h + 16i (rows 46..49), shadow 2 right.
        for (int i = 0; i < 10; i++) {
            if (i == 8) continue; // the space
            int mx = 303 - c.h + 16 * i, sx = mx + 2;
            if (mx >= c.o && mx < c.end) {
                EXPECT_EQ(px(mx, 46), MAIN) << c.h << " " << i;
            }
            if (sx >= c.o && sx < c.end) {
                EXPECT_EQ(px(sx, 51), SHADOW) << c.h << " " << i;
            }
        }
    }
}

TEST(TitleScreen, EachConditionIsNeeded) {
    struct Case {
        const char *what;
        void (*spoil)();
    } cases[] = {
        {"logo tile", [] { gbw::nt(0x24D0, 0x00); }},
        {"row 3 column 0", [] { gbw::nt(0x2524, 0x80); }},
        {"$24A5", [] { gbw::nt(0x24A5, 0x84); }},
        {"$277D", [] { gbw::nt(0x277D, 0x00); }},
        {"player 2", [] { gbw::nt(0x2633, '3'); }},
        {"letter K", [] { gbw::chr(0x14B6, 0x00); }},
        {"scroll x below 32",
         [] {
             for (int line = 40; line <= 95; line++)
                 gbw::set_line(line, 31, line + 239, 0x10, 8);
         }},
        {"scroll x 483",
         [] {
             for (int line = 40; line <= 95; line++)
                 gbw::set_line(line, 483, line + 239, 0x10, 8);
         }},
        {"line 95 table", [] { gbw::set_line(95, 100, 95 + 239, 0x00, 8); }},
        {"line 60 scroll y", [] { gbw::set_line(60, 100, 60 + 240, 0x10, 8); }},
    };
    for (const Case &c : cases) {
        Fresh f;
        title_screen(100);
        ASSERT_TRUE(title_screen_test());
        c.spoil();
        EXPECT_FALSE(title_screen_test()) << c.what;
        int w, h, rw, rh;
        EXPECT_EQ(english_display_present(0, &w, &h), cyc_render_present(&rw, &rh)) << c.what;
    }
}

TEST(TitleScreen, ALogoWithoutBothColoursFallsThroughToTheNativePicture) {
    for (int colours : {1, 2}) {
        Fresh f;
        title_screen(100, colours);
        ASSERT_TRUE(title_screen_test());
        int w, h, rw, rh;
        EXPECT_EQ(title_romaji_draw(cyc_render_present(&rw, &rh)), 0) << colours;
        EXPECT_EQ(english_display_present(0, &w, &h), cyc_render_present(&rw, &rh)) << colours;
    }
    Fresh f;
    title_screen(100);
    int w, h;
    EXPECT_EQ(english_display_present(0, &w, &h), english_picture);
}

TEST(TitleScreen, SaveSlotBandsTakeTheirPinkOrTheBackdrop) {
    struct Case {
        int slot, t, pink;
        u32 fill;
    } cases[] = {{0, 300, 4, PINK},
                 {0, 300, 3, BACKDROP},
                 {1, 300, 9, PINK},
                 {1, 400, 0, BACKDROP},
                 {0, 100, 4, PINK}};
    for (const Case &c : cases) {
        Fresh f;
        title_screen(100);
        int line = c.slot ? 137 : 113, top = line - 1;
        gbw::set_line(line, c.t, c.slot ? 376 : 352, 0x10, 0x08);
        int x0 = std::max(0, 350 - c.t), x1 = std::min(256, 432 - c.t);
        for (int i = 0; i < c.pink; i++)
            gbw::frame_pixel(x0 + i, top + (i % 9), 0x24);
        int w, h;
        ASSERT_EQ(title_romaji_draw(cyc_render_present(&w, &h)), 1);
        EXPECT_EQ(px(x1 - 1, top + 8), c.fill) << c.slot << " " << c.pink;
        EXPECT_EQ(px(x0, top), c.fill);
        if (x1 < 256) {
            EXPECT_EQ(px(x1, top), NATIVE);
        }
        if (x0 > 0) {
            EXPECT_EQ(px(x0 - 1, top), NATIVE);
        }
        EXPECT_EQ(px(x0, top + 9), NATIVE) << "nine rows";
        int white = gbw::count_color(english_picture, 0, line, 256, 7, ENGLISH_WHITE);
        EXPECT_GT(white, 0);
        // The other slot's line does not show its band: untouched.
        int other = c.slot ? 112 : 136;
        EXPECT_EQ(gbw::count_color(english_picture, 0, other, 256, 9, NATIVE), 256 * 9);
    }
}

namespace {

constexpr u32 ERASE = 0xFF3355FFu; // colour index $11 at column 111
constexpr u32 PLATE = 0xFF777700u; // sprite palette 5, value 2

const char *const kNames[4] = {"RAFFO", "MIVO", "BRUNDELOK", "NAVRI"};

void character_menu(bool plates) {
    gbw::nt_text(0x208C, "PLAYER 2");
    static const u8 rows[4][4] = {{8, 9, 10, 11}, {12, 13, 14, 15}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            gbw::nt((u16)(0x210E + 64 * i + j), rows[i][j]);
    gbw::show_screen(0, 240, 0, 239, 0x18);
    // Letters: rows 0..6 solid in plane 0 (value 1); "A" is the game's own both-plane glyph.
    for (char ch = 'B'; ch <= 'Z'; ch++)
        for (int r = 0; r < 7; r++)
            gbw::chr((u16)(0x1000 + ch * 16 + r), 0xFF);
    gbw::chr(0x1410, {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                      0xC6, 0xC6, 0x00});
    gbw::nt(0x23D3, 0x44); // rows 0 and 1: palette 1
    gbw::nt(0x23DB, 0x88); // rows 2 and 3: palette 2
    gbw::palette(5, 0x05, 0xFF0000AAu);
    gbw::palette(9, 0x09, 0xFF00AA00u);
    gbw::palette(22, 0x1A, PLATE);
    gbw::palette(7, 0x07, 0xFF0000ABu);  // value 3 of palette 1
    gbw::palette(11, 0x0B, 0xFF00AA01u); // value 3 of palette 2
    hw_palette_argb[0x11] = ERASE;
    for (int i = 0; i < 4; i++)
        for (int r = 0; r < 8; r++)
            gbw::frame_pixel(111, 65 + 16 * i + r, 0x11);
    if (plates) {
        gbw::chr(0x0E17, 0x00);
        gbw::chr(0x0E1F, 0xFF); // tile $E1 row 7: value 2 across
        for (int i = 0; i < 4; i++)
            for (int k = 0; k < 4; k++)
                gbw::sprite(4 * i + k, (u8)(64 + 16 * i), 0xE1, 0x21, (u8)(112 + 8 * k));
    }
}

void erase_prompt(int row) {
    static const u8 rows[4][4] = {{8, 9, 10, 11}, {12, 13, 14, 15}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (int j = 0; j < 4; j++)
        gbw::nt((u16)(0x2343 + j), rows[row][j]);
    gbw::nt(0x2347, 0x20);
    gbw::nt_text(0x2348, "ERASE SAVE?");
    gbw::nt_text(0x2357, "NO");
    gbw::nt_text(0x235B, "OK");
}

} // namespace

TEST(CharacterMenu, NamesOverTheErasedJapaneseWithAndWithoutPlates) {
    for (bool plates : {true, false}) {
        Fresh f;
        character_menu(plates);
        ASSERT_TRUE(character_menu_test());
        int w, h;
        ASSERT_EQ(english_display_present(0, &w, &h), english_picture)
            << "shown in English without an erase prompt";
        for (int i = 0; i < 4; i++) {
            int y = 65 + 16 * i, n = (int)strlen(kNames[i]);
            u32 letter = i < 2 ? 0xFF0000AAu : 0xFF00AA00u;
            for (int j = 0; j < 9; j++) {
                int x = 112 + 8 * j;
                if (j < n) {
                    // "A" is the game's glyph: its top row is set only in columns 2..4.
                    u32 a_top = i < 2 ? 0xFF0000ABu : 0xFF00AA01u;
                    EXPECT_EQ(px(x + 2, y), kNames[i][j] == 'A' ? a_top : letter) << i << j;
                    EXPECT_EQ(px(x, y + 7), plates ? PLATE : ERASE) << i << " " << j;
                } else {
                    EXPECT_EQ(px(x, y), ERASE) << i << " " << j;
                    EXPECT_EQ(px(x + 7, y + 7), ERASE) << i << " " << j;
                }
            }
            EXPECT_EQ(px(184, y), NATIVE);
            EXPECT_EQ(px(112, y + 8), NATIVE);
        }
    }
}

TEST(CharacterMenu, EachConditionIsNeeded) {
    struct Case {
        const char *what;
        void (*spoil)();
    } cases[] = {
        {"player digit", [] { gbw::nt(0x2093, '3'); }},
        {"portrait", [] { gbw::nt(0x21CF, 0x00); }},
        {"8x16 sprites", [] { gbw::set_line(97, 0, 97 + 239, 0x30, 0x18); }},
        {"scroll", [] { gbw::set_line(113, 8, 113 + 239, 0x10, 0x18); }},
        {"letter A", [] { gbw::chr(0x141F, 0x01); }},
        {"blank tile", [] { gbw::chr(0x1208, 0x01); }},
    };
    for (const Case &c : cases) {
        Fresh f;
        character_menu(false);
        ASSERT_TRUE(character_menu_test());
        c.spoil();
        EXPECT_FALSE(character_menu_test()) << c.what;
    }
}

TEST(CharacterMenu, TheErasePromptNamesThePortraitAtItsPlace) {
    static const char *const prompts[4] = {"RAFFO ERASE SAVE?", "MIVO ERASE SAVE?",
                                           "BRUNDELOK ERASE SAVE?", "NAVRI ERASE SAVE?"};
    for (int row = 0; row < 4; row++) {
        Fresh f;
        character_menu(false);
        erase_prompt(row);
        gbw::frame_pixel(16, 209, 0x24);
        int w, h;
        ASSERT_EQ(english_display_present(0, &w, &h), english_picture);
        std::vector<u32> got;
        for (int y = 209; y <= 216; y++)
            for (int x = 24; x <= 151; x++)
                got.push_back(px(x, y));
        english_fill(24, 209, 128, 8, PINK);
        draw_words(24, 209, prompts[row]);
        std::vector<u32> want;
        for (int y = 209; y <= 216; y++)
            for (int x = 24; x <= 151; x++)
                want.push_back(px(x, y));
        EXPECT_EQ(got, want) << prompts[row];
    }
    struct Spoil {
        const char *what;
        void (*spoil)();
    } spoils[] = {
        {"no portrait", [] { gbw::nt(0x2343, 0x30); }},
        {"no space", [] { gbw::nt(0x2347, 'X'); }},
        {"other prompt", [] { gbw::nt_text(0x2348, "ERASE DATA?"); }},
        {"no OK", [] { gbw::nt(0x235C, 'X'); }},
        {"line 216 hidden", [] { gbw::set_line(216, 0, 216 + 239, 0x10, 0x10); }},
    };
    for (const Spoil &s : spoils) {
        Fresh f;
        character_menu(false);
        erase_prompt(1);
        s.spoil();
        int w, h;
        ASSERT_EQ(english_display_present(0, &w, &h), english_picture) << s.what;
        EXPECT_EQ(gbw::count_color(english_picture, 24, 209, 128, 8, NATIVE), 128 * 8) << s.what;
    }
}
