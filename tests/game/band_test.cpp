#include "game/band.h"
#include "game/compose.h"
#include "tests/game/gb_world.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct Fresh {
    gbw::TempDir dir;
    Fresh() {
        gbw::reset();
        location_catalog_reset();
        for (u32 &p : english_picture)
            p = 0xFF202020u;
    }
};

// The band's lines as the game shows them: scroll x 16, line L at world y L + 239.
void show_band() {
    for (int line = 193; line <= 232; line++)
        gbw::set_line(line, 16, line + 239, 0x10, 0x08);
}

void band_rows(std::initializer_list<int> marks, int glyph_from, std::initializer_list<u8> glyphs) {
    for (int c : marks)
        gbw::nt((u16)(0x2300 + c), 0xF4);
    gbw::nt((u16)(0x2320 + glyph_from), glyphs);
}

// The caption of location n with its sources' codes, at nametable k, shown from line w.
void caption(u32 k, const std::vector<u8> &source, int w, int scroll_x) {
    u16 base = (u16)(0x2000 + 0x400 * k);
    gbw::native_text((u16)(base + 0x84), {0x4C, 0x4C, 0x5C, 0x0A});
    std::vector<u8> codes = {0x0D};
    codes.insert(codes.end(), source.begin(), source.end());
    for (u8 c : {0x0E, 0xD5, 0x4F, 0x0B})
        codes.push_back(c);
    for (size_t i = 0; i < codes.size(); i++) {
        u8 v = codes[i] & 0x7F;
        gbw::nt((u16)(base + 0xC4 + i), (u8)(v < 0x40 ? v + 0x80 : v + 0x86));
        gbw::nt((u16)(base + 0xA4 + i), (u8)(codes[i] & 0x80 ? 0xF4 : 0xFF));
    }
    int y = 32 + 240 * (int)(k / 2);
    gbw::show_bg(w - 8, 32, scroll_x, y - 8);
}

} // namespace

TEST(LocationCatalogue, AcceptsOnlyWellFormedNewEntries) {
    Fresh f;
    std::string text = "\xEF\xBB\xBF# places\n"
                       "1\tNORTH GATE\tOF TOWN\n"
                       "\n"
                       "80\tPLACEHOLDER\t\n"                              // reserved
                       "2\tLower case\t\n"                                // letters
                       "3\tTWENTY CHARS LONG AB\tTWENTY ONE CHARS LONG\n" // line 2 of 21
                       "4\tTWENTY CHARS LONG AB\t\n"
                       "1\tDUPLICATE\t\n" // first kept
                       "91\tTOO FAR\t\n"
                       "0\tZERO\t\n"
                       "5\tA\tB\tC\n" // a third tab
                       "10\tNO SECOND TAB\n"
                       "6\t\tEMPTY FIRST\n"
                       "x7\tBAD NUMBER\t\n"
                       "0011\tLEADING ZEROS\t\n"
                       "4294967307\tWRAPS TO ELEVEN\t\n"
                       "7\tWINDOWS, LINE?\t\r\n"
                       "9\t" +
                       std::string(300, 'A') +
                       "\t\n" // over-long
                       "8\tLAST\tLINE";
    gbw::write_file("location_translations.tsv", text);
    location_catalog_load();
    EXPECT_EQ(gbw::read_file("location_catalog_status.log"),
              "LOADED 5 entries; REJECTED 12 entries.\n"
              "Index 80 is the reserved 000 placeholder.\n");
    struct Case {
        u32 n;
        const char *line1, *line2;
    } cases[] = {
        {1, "NORTH GATE", "OF TOWN"}, {4, "TWENTY CHARS LONG AB", ""}, {7, "WINDOWS, LINE?", ""},
        {8, "LAST", "LINE"},          {11, "LEADING ZEROS", ""},       {2, nullptr, nullptr},
        {3, nullptr, nullptr},        {80, nullptr, nullptr},          {9, nullptr, nullptr},
        {10, nullptr, nullptr},
        {0, nullptr, nullptr},        {91, nullptr, nullptr}};
    for (const Case &c : cases) {
        const char *l1 = location_line1(c.n), *l2 = location_line2(c.n);
        if (!c.line1) {
            EXPECT_EQ(l1, nullptr) << c.n;
            continue;
        }
        ASSERT_NE(l1, nullptr) << c.n;
        EXPECT_STREQ(l1, c.line1);
        EXPECT_STREQ(l2, c.line2);
    }
}

TEST(LocationCatalogue, AMissingFileSaysSoAndEveryCaptionReportsOnce) {
    Fresh f;
    location_catalog_load();
    EXPECT_EQ(gbw::read_file("location_catalog_status.log"),
              "STOP: location_translations.tsv could not be opened.\n");
    cyc_cpu_ram()[0x6A] = 3;
    caption(0, {0x13, 0x79, 0x4E, 0x53, 0x55, 0x6D}, 40, 0);
    LocationCaption c;
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(location_caption_find(&c));
    EXPECT_EQ(gbw::read_file("location_caption_coverage.tsv"), "3\tmissing_catalog_entry\n");
}

TEST(LocationCaption, BoxWidthPlaceAndProblems) {
    struct Case {
        const char *what;
        u32 location, nametable;
        std::vector<u8> source;
        int w, scroll_x;
        bool shown;
        i32 x, width;
        const char *coverage;
    } cases[] = {
        {"15 codes",
         10,
         0,
         {0x76, 0x79, 0x5E, 0x4A, 0x55, 0x6D, 0x45, 0x67, 0xCA, 0x53},
         40,
         0,
         true,
         32,
         120,
         ""},
        {"16 codes",
         24,
         0,
         {0x4E, 0x42, 0x45, 0x4B, 0x6D, 0x79, 0xD6, 0x45, 0xCE, 0x42, 0x45},
         40,
         0,
         true,
         32,
         128,
         ""},
        {"fourth nametable",
         1,
         3,
         {0x24, 0x12, 0x79, 0x4E, 0x53, 0x55, 0x6D},
         100,
         256 + 16,
         true,
         16,
         120,
         ""},
        {"box past the right edge",
         24,
         0,
         {0x4E, 0x42, 0x45, 0x4B, 0x6D, 0x79, 0xD6, 0x45, 0xCE, 0x42, 0x45},
         40,
         408,
         false,
         0,
         0,
         ""},
        {"placeholder",
         80,
         0,
         {0x00, 0x00, 0x00},
         40,
         0,
         false,
         0,
         0,
         "80\treserved_000_placeholder\n"},
        {"another caption",
         1,
         0,
         {0x13, 0x79, 0x4E, 0x53, 0x55, 0x6D},
         40,
         0,
         false,
         0,
         0,
         "1\tnative_caption_mismatch\n"},
        {"location 0", 0, 0, {0x13}, 40, 0, false, 0, 0, ""},
        {"location 91", 91, 0, {0x13}, 40, 0, false, 0, 0, ""},
    };
    for (const Case &c : cases) {
        Fresh f;
        gbw::write_file("location_translations.tsv",
                        "1\tNORTH GATE\tOF TOWN\n10\tMARKET\t\n24\tOLD MILL\tBY THE RIVER\n"
                        "80\tRESERVED\t\n");
        location_catalog_load();
        cyc_cpu_ram()[0x6A] = (u8)c.location;
        caption(c.nametable, c.source, c.w, c.scroll_x);
        LocationCaption found{};
        bool shown = false;
        for (int i = 0; i < 2; i++)
            shown = location_caption_find(&found);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(gbw::read_file("location_caption_coverage.tsv"), c.coverage) << c.what;
        if (!shown || !c.shown) continue;
        EXPECT_EQ(found.x, c.x) << c.what;
        EXPECT_EQ(found.y, c.w) << c.what;
        EXPECT_EQ(found.width, c.width) << c.what;
        location_caption_draw(&found);
        EXPECT_EQ(gbw::count_color(english_picture, c.x, c.w - 8, c.width, 32, ENGLISH_BLACK) +
                      gbw::count_color(english_picture, c.x, c.w - 8, c.width, 32, ENGLISH_WHITE),
                  c.width * 32)
            << c.what;
        EXPECT_EQ(gbw::count_color(english_picture, c.x + c.width, c.w - 8, 1, 32, ENGLISH_BLACK),
                  0)
            << c.what;
        EXPECT_GT(gbw::count_color(english_picture, c.x, c.w + 1, c.width, 7, ENGLISH_WHITE), 0);
    }
}

TEST(LocationCaption, TheCoverageFileHoldsEachPairOnce) {
    Fresh f;
    location_catalog_load();
    for (int round = 0; round < 3; round++)
        for (u32 n : {5u, 6u, 5u})
            for (u32 reason = 0; reason < LOCATION_REASON_COUNT; reason++)
                location_report(n, reason);
    location_report(0, 0);
    location_report(91, 0);
    location_report(5, 3);
    EXPECT_EQ(
        gbw::read_file("location_caption_coverage.tsv"),
        "5\tmissing_catalog_entry\n5\treserved_000_placeholder\n5\tnative_caption_mismatch\n"
        "6\tmissing_catalog_entry\n6\treserved_000_placeholder\n6\tnative_caption_mismatch\n");
}

TEST(DialogueBand, PagesAreRecognisedOnlyOnTheShownBand) {
    struct Case {
        const char *what;
        bool band;
        int page;
        bool bouquet;
    } cases[] = {{"page 1", true, 1, false},           {"page 2", true, 2, false},
                 {"page 3", true, 3, false},           {"bouquet", true, 0, true},
                 {"page 1 off band", false, 1, false}, {"bouquet off band", false, 0, true}};
    for (const Case &c : cases) {
        Fresh f;
        if (c.band) show_band();
        switch (c.page) {
        case 1:
            band_rows({10, 12}, 4,
                      {0xEB, 0xC9, 0xDA, 0xD1, 0xD8, 0xFF, 0xDC, 0xF1, 0xE6, 0xCB, 0xE1, 0xE4, 0xDC,
                       0xD2, 0xF1, 0xDE});
            break;
        case 2:
            band_rows({9, 11}, 4,
                      {0xDA, 0xCB, 0xD2, 0xCB, 0xDB, 0xCE, 0xD8, 0xCE, 0xFF, 0xE2, 0xCA, 0xC9, 0xDB,
                       0xCA, 0xD8, 0x8B});
            break;
        case 3: band_rows({4, 6, 8}, 4, {0xDC, 0xF1, 0xE6, 0xCB, 0xCE, 0xCA, 0xD8, 0x8B}); break;
        default: break;
        }
        if (c.bouquet)
            band_rows({7, 16}, 4, {0xE2, 0xDD, 0xD8, 0xE2, 0xE2, 0x8A, 0x81, 0x80, 0x80, 0x80, 0xB8,
                                   0xB9, 0xDB, 0xD5, 0x8B, 0xCE, 0xCA, 0xE7, 0xD5, 0xCE, 0xF5});
        EXPECT_EQ(thief_page_find(), c.band ? c.page : 0) << c.what;
        EXPECT_EQ(bouquet_question_find(), c.band && c.bouquet) << c.what;
    }
    Fresh f;
    show_band();
    band_rows({4, 6, 8, 20}, 4, {0xDC, 0xF1, 0xE6, 0xCB, 0xCE, 0xCA, 0xD8, 0x8B});
    EXPECT_EQ(thief_page_find(), 0) << "a stray mark is another text";
    gbw::set_line(232, 16, 471, 0x10, 0x10);
    EXPECT_FALSE(dialogue_band_shown()) << "the background must show on every band line";
}

TEST(DialogueBand, LinesArePaintedOverABlackBand) {
    Fresh f;
    dialogue_band_draw("HELLO", "");
    EXPECT_EQ(gbw::count_color(english_picture, 8, 193, 240, 40, ENGLISH_BLACK) +
                  gbw::count_color(english_picture, 8, 193, 240, 40, ENGLISH_WHITE),
              240 * 40);
    EXPECT_EQ(gbw::count_color(english_picture, 7, 193, 1, 40, ENGLISH_BLACK), 0);
    EXPECT_EQ(gbw::count_color(english_picture, 248, 193, 1, 40, ENGLISH_BLACK), 0);
    EXPECT_GT(gbw::count_color(english_picture, 16, 202, 29, 7, ENGLISH_WHITE), 0);
    EXPECT_EQ(gbw::count_color(english_picture, 16, 214, 200, 7, ENGLISH_WHITE), 0);
    dialogue_band_draw("HELLO", "THERE");
    EXPECT_GT(gbw::count_color(english_picture, 16, 214, 29, 7, ENGLISH_WHITE), 0);
}

namespace {

using Rows = std::vector<std::vector<u8>>;

// A 12-column message window at world (column, row) with the given interior rows.
void message_window(int column, int row, const Rows &interior) {
    int rows = (int)interior.size() + 2;
    gbw::frame(column, row, 12, rows);
    for (size_t r = 0; r < interior.size(); r++)
        for (size_t c = 0; c < interior[r].size(); c++)
            gbw::world(column + 1 + (int)c, row + 1 + (int)r, interior[r][c]);
}

const std::vector<u8> B10(10, 0xFF);

} // namespace

TEST(MessageWindows, EachIsFoundByItsTemplateAndPainted) {
    struct Case {
        int which;
        Rows interior;
        i32 paint_h; // rows 8 .. 8 + paint_h - 1, columns 8..87
        int limit;   // last line the window may start on
    } cases[] = {
        {MESSAGE_VISIT_TEMPLE,
         {{0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xDC, 0xCF, 0xDC, 0xCF, 0xCD, 0xDB, 0xED, 0xDE, 0xFF, 0xFF},
          {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xCA, 0xC9, 0xD8, 0xE6, 0xCB, 0xCE, 0xCA, 0xCA, 0xEC, 0xFF},
          B10,
          B10},
         48,
         176},
        {MESSAGE_TREE,
         {B10,
          {0xE9, 0xD2, 0xCB, 0xE1, 0xFF, 0xCF, 0xE1, 0xD4, 0xD8, 0xC6},
          {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 0xFF, 0xFF},
          {0xE7, 0xCA, 0xDE, 0xD9, 0xFF, 0xE8, 0xDB, 0xD2, 0xED, 0xF3},
          B10,
          B10},
         40,
         176},
        {MESSAGE_GIRLS_LIKE,
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4},
          {0xCD, 0xF3, 0xDD, 0xE1, 0xD2, 0xE2, 0xFF, 0xEC, 0xCB, 0xCE},
          {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4},
          {0xD4, 0xDC, 0xFF, 0xCF, 0xF0, 0xCA, 0xDD, 0xEA, 0xE1, 0xCE},
          {0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xD5, 0xCF, 0xD8, 0xEC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
          B10,
          {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22}}, // row 8: any tiles
         56,
         160},
        {MESSAGE_SHOP_NAME,
         {B10,
          {0xDB, 0xF3, 0xDB, 0xF3, 0xE1, 0xDC, 0xD2, 0xF1, 0xDE, 0xFF},
          B10,
          {0xCA, 0xC9, 0xD8, 0xF5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
          B10,
          B10},
         40,
         176},
        {MESSAGE_SHOPPING_BAG,
         {B10,
          {0xCE, 0xCA, 0xEA, 0xE1, 0xDE, 0xE2, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xFF, 0xF4, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xCE, 0xE2, 0xF3, 0xCE, 0xCA, 0xEF, 0xEC, 0xFF, 0xFF, 0xFF},
          B10,
          B10},
         40,
         176},
    };
    for (const Case &c : cases) {
        Fresh f;
        message_window(20, 40, c.interior);
        int height = 8 * ((int)c.interior.size() + 2);
        gbw::show_bg(c.limit, height, 160 - 96, 320);
        i32 x = -1, y = -1;
        ASSERT_TRUE(message_window_find(c.which, &x, &y)) << c.which;
        EXPECT_EQ(x, 96);
        EXPECT_EQ(y, c.limit);
        for (int other = 0; other < MESSAGE_WINDOW_COUNT; other++)
            if (other != c.which) {
                EXPECT_FALSE(message_window_find(other, nullptr, nullptr)) << other;
            }
        message_window_draw(c.which, x, y);
        EXPECT_EQ(gbw::count_color(english_picture, x + 8, y + 8, 80, c.paint_h, ENGLISH_BLACK) +
                      gbw::count_color(english_picture, x + 8, y + 8, 80, c.paint_h, ENGLISH_WHITE),
                  80 * c.paint_h)
            << c.which;
        EXPECT_GT(gbw::count_color(english_picture, x + 8, y + 8, 80, c.paint_h, ENGLISH_WHITE),
                  100);
        EXPECT_EQ(gbw::count_color(english_picture, x + 7, y, 1, height, ENGLISH_BLACK), 0);

        // One line later the window's last line is off the search range.
        gbw::reset();
        message_window(20, 40, c.interior);
        gbw::show_bg(c.limit + 1, height, 160 - 96, 320);
        EXPECT_FALSE(message_window_find(c.which, nullptr, nullptr)) << c.which;

        // A single different tile is another window.
        gbw::show_bg(c.limit, height, 160 - 96, 320);
        gbw::world(21, 42, 0x80);
        EXPECT_FALSE(message_window_find(c.which, nullptr, nullptr)) << c.which;
    }
}

namespace {

void greedy_window(int column, int row, int w) {
    gbw::frame(column, row, w, 8);
    gbw::world_row(column + 1, row + 2, {0xCD, 0xF3, 0xDD, 0xE1, 0xD2, 0xE2});
    gbw::world_row(column + 1, row + 3, {0xFF, 0xFF, 0xF4, 0xFF, 0xF4, 0xFF});
    gbw::world_row(column + 1, row + 4, {0xEC, 0xD0, 0xE2, 0xEE, 0xD8, 0xEC});
}

} // namespace

TEST(GreedyWindow, WidthsEightToTwelveAndTheNarrowFont) {
    for (int w = 7; w <= 13; w++) {
        Fresh f;
        greedy_window(4, 6, w);
        gbw::show_bg(30, 64, 0, 48);
        i32 x = -1, y = -1, width = -1;
        bool found = girls_greedy_find(&x, &y, &width);
        EXPECT_EQ(found, w >= 8 && w <= 12) << w;
        if (!found) continue;
        EXPECT_EQ(x, 32);
        EXPECT_EQ(y, 30);
        EXPECT_EQ(width, 8 * w);
        girls_greedy_draw(x, y, width);
        i32 inner = width - 16;
        EXPECT_EQ(gbw::count_color(english_picture, x + 8, y + 8, inner, 40, ENGLISH_BLACK) +
                      gbw::count_color(english_picture, x + 8, y + 8, inner, 40, ENGLISH_WHITE),
                  inner * 40);
        // The 5x7 "GIRLS ARE" has white in its top row (y + 17); the 3x5 form starts at y + 18.
        int top_row = gbw::count_color(english_picture, x + 8, y + 17, inner, 1, ENGLISH_WHITE);
        int compact = gbw::count_color(english_picture, x + 8, y + 18, inner, 5, ENGLISH_WHITE);
        if (w == 8) {
            EXPECT_EQ(top_row, 0) << w;
            EXPECT_GT(compact, 0) << w;
        } else {
            EXPECT_GT(top_row, 0) << w;
        }
        EXPECT_GT(gbw::count_color(english_picture, x + 8, y + 33, inner, 7, ENGLISH_WHITE), 0);
    }
}

TEST(GrandpaWindow, TextLinesThenAnyFrameOfEightToThirtyTwoColumns) {
    struct Case {
        int w, k;
        bool found;
    } cases[] = {{8, 7, true}, {10, 9, true}, {12, 7, true}, {20, 23, true}, {7, 7, false}};
    for (const Case &c : cases) {
        Fresh f;
        int column = 2, row = 4;
        gbw::frame(column, row, c.w, c.k + 1);
        auto text = [&](int r, std::initializer_list<u8> codes) {
            int col = column + 1;
            for (u8 code : codes) {
                u8 v = code & 0x7F;
                gbw::world(col, row + r, (u8)(v < 0x40 ? v + 0x80 : v + 0x86));
                gbw::world(col, row + r - 1, (u8)(code & 0x80 ? 0xF4 : 0xFF));
                col++;
            }
        };
        text(2, {0x47, 0xCE, 0x44, 0x4D, 0x6D, 0x5C});
        text(4, {0x47, 0x4D, 0x4B, 0xC8});
        text(6, {0x4F, 0x49, 0xD2, 0x66});
        int height = 8 * (c.k + 1);
        gbw::show_bg(240 - height < 40 ? 0 : 40, height, 0, 32);
        i32 x = -1, y = -1, width = -1;
        bool found = grandpa_alcohol_find(&x, &y, &width) != 0;
        EXPECT_EQ(found, c.found) << c.w << "x" << c.k;
        if (!found) continue;
        EXPECT_EQ(x, 16);
        EXPECT_EQ(width, 8 * c.w);
        grandpa_alcohol_draw(x, y, width);
        int paint_w = width - 16;
        EXPECT_EQ(gbw::count_color(english_picture, x + 8, y + 8, paint_w, 48, ENGLISH_BLACK) +
                      gbw::count_color(english_picture, x + 8, y + 8, paint_w, 48, ENGLISH_WHITE),
                  paint_w * 48);
        // Narrow windows take three lines, so the third line's row has text only then.
        int third = gbw::count_color(english_picture, x + 8, y + 49, paint_w, 7, ENGLISH_WHITE);
        EXPECT_EQ(third > 0, width < 88) << c.w;
    }
}
