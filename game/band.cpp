// Dialogue band, fixed message windows and location captions. Every recogniser reads only the
// current frame through the renderer's queries; painters draw into english_picture, which the
// caller has already filled with the native picture.
#include "game/band.h"
#include "game/catalog_file.h"
#include "core/machine.h"
#include "game/compose.h"
#include "game/font.h"
#include "services/render.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>

// ---- Dialogue band ----

constexpr u16 BAND_MARKS = 0x2300;
constexpr u16 BAND_GLYPHS = 0x2320;

bool dialogue_band_shown() {
    for (int line = 193; line <= 232; line++) {
        if (cyc_render_line_bg_table(line) != 0x1000) return false;
        if (cyc_render_line_scroll_x(line) != 16) return false;
        if (cyc_render_line_scroll_y(line) != line + 239) return false;
        if (!(cyc_render_line_mask(line) & 0x08)) return false;
    }
    return true;
}

static void band_clear() {
    english_fill_black(8, 193, 240, 40);
}

void dialogue_band_draw(const char *line1, const char *line2) {
    band_clear();
    if (line1) draw_words(16, 202, line1);
    if (line2 && line2[0]) draw_words(16, 214, line2);
}

// A band page: the 32 marks and 32 glyphs of the band's two nametable rows.
struct BandPage {
    u8 marks[32];
    u8 glyphs[32];
};

static void page_build(BandPage *p, std::initializer_list<int> mark_columns, int glyph_from,
                       std::initializer_list<u8> glyphs) {
    memset(p, 0xFF, sizeof *p);
    for (int c : mark_columns)
        p->marks[c] = TILE_MARK;
    int c = glyph_from;
    for (u8 g : glyphs)
        p->glyphs[c++] = g;
}

static bool page_shown(const BandPage &p) {
    for (int c = 0; c < 32; c++) {
        if (cyc_render_nametable((u16)(BAND_MARKS + c)) != p.marks[c]) return false;
        if (cyc_render_nametable((u16)(BAND_GLYPHS + c)) != p.glyphs[c]) return false;
    }
    return true;
}

bool bouquet_question_find() {
    if (!dialogue_band_shown()) return false;
    BandPage p;
    page_build(&p, {7, 16}, 0,
               {0xFF, 0xFF, 0xFF, 0xFF, 0xE2, 0xDD, 0xD8, 0xE2, 0xE2, 0x8A, 0x81, 0x80, 0x80,
                0x80, 0xB8, 0xB9, 0xDB, 0xD5, 0x8B, 0xCE, 0xCA, 0xE7, 0xD5, 0xCE, 0xF5});
    return page_shown(p);
}

void bouquet_question_draw() {
    band_clear();
    draw_words(16, 202, "A BOUQUET COSTS 1000 COINS.");
    draw_words(16, 214, "WILL YOU BUY ONE?");
}

int thief_page_find() {
    if (!dialogue_band_shown()) return 0;
    BandPage pages[3];
    page_build(&pages[0], {10, 12}, 4,
               {0xEB, 0xC9, 0xDA, 0xD1, 0xD8, 0xFF, 0xDC, 0xF1, 0xE6, 0xCB, 0xE1, 0xE4, 0xDC, 0xD2,
                0xF1, 0xDE});
    page_build(&pages[1], {9, 11}, 4,
               {0xDA, 0xCB, 0xD2, 0xCB, 0xDB, 0xCE, 0xD8, 0xCE, 0xFF, 0xE2, 0xCA, 0xC9, 0xDB, 0xCA,
                0xD8, 0x8B});
    page_build(&pages[2], {4, 6, 8}, 4, {0xDC, 0xF1, 0xE6, 0xCB, 0xCE, 0xCA, 0xD8, 0x8B});
    for (int i = 0; i < 3; i++)
        if (page_shown(pages[i])) return i + 1;
    return 0;
}

void thief_page_draw(int page) {
    if (page < 1 || page > 3) return;
    band_clear();
    switch (page) {
    case 1:
        draw_words(16, 202, "IN THE POCKETS OF THE THIEF");
        draw_words(16, 214, "YOU DEFEATED...");
        break;
    case 2: draw_words(16, 202, "THERE WAS A TRAVEL PASS."); break;
    default: draw_words(16, 202, "YOU HAVE FOUND A THIEF!"); break;
    }
}

// ---- Fixed message windows ----

constexpr int MESSAGE_ROWS_MAX = 10;
constexpr i16 ANY = -1;

struct MessageText {
    i32 x, y;
    const char *text;
};
struct MessageDefinition {
    int rows;                                   // including the top and bottom frame rows
    i16 interior[MESSAGE_ROWS_MAX - 2][10];     // rows 1..rows-2, columns 1..10
    i32 paint_x0, paint_y0, paint_x1, paint_y1; // inclusive
    MessageText texts[4];
};

#define BLANK10                                                                                    \
    { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }

static const MessageDefinition message_definitions[MESSAGE_WINDOW_COUNT] = {
    {8,
     {{0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xDC, 0xCF, 0xDC, 0xCF, 0xCD, 0xDB, 0xED, 0xDE, 0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xCA, 0xC9, 0xD8, 0xE6, 0xCB, 0xCE, 0xCA, 0xCA, 0xEC, 0xFF},
      BLANK10,
      BLANK10},
     8,
     8,
     87,
     55,
     {{12, 13, "VISIT THE"}, {12, 29, "TEMPLE NOW"}, {12, 45, "AND THEN."}, {0, 0, nullptr}}},
    {8,
     {BLANK10,
      {0xE9, 0xD2, 0xCB, 0xE1, 0xFF, 0xCF, 0xE1, 0xD4, 0xD8, 0xC6},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 0xFF, 0xFF},
      {0xE7, 0xCA, 0xDE, 0xD9, 0xFF, 0xE8, 0xDB, 0xD2, 0xED, 0xF3},
      BLANK10,
      BLANK10},
     8,
     8,
     87,
     47,
     {{15, 9, "CHECK UNDER"},
      {21, 19, "THAT TREE"},
      {18, 29, "OVER THERE"},
      {18, 39, "EVERY DAY."}}},
    {10,
     {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4},
      {0xCD, 0xF3, 0xDD, 0xE1, 0xD2, 0xE2, 0xFF, 0xEC, 0xCB, 0xCE},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4},
      {0xD4, 0xDC, 0xFF, 0xCF, 0xF0, 0xCA, 0xDD, 0xEA, 0xE1, 0xCE},
      {0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xD5, 0xCF, 0xD8, 0xEC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      BLANK10,
      // The game may have started its next text in this row; only the edges are the window's.
      {ANY, ANY, ANY, ANY, ANY, ANY, ANY, ANY, ANY, ANY}},
     8,
     8,
     87,
     63,
     {{8, 17, "GIRLS LIKE"}, {8, 29, "SWEETS AND"}, {8, 41, "PRETTY"}, {8, 53, "THINGS."}}},
    {8,
     {BLANK10,
      {0xDB, 0xF3, 0xDB, 0xF3, 0xE1, 0xDC, 0xD2, 0xF1, 0xDE, 0xFF},
      BLANK10,
      {0xCA, 0xC9, 0xD8, 0xF5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      BLANK10,
      BLANK10},
     8,
     8,
     87,
     47,
     {{8, 9, "HAVE YOU"}, {8, 21, "BEEN TO"}, {8, 33, "MOLLEK'S?"}, {0, 0, nullptr}}},
    {8,
     {BLANK10,
      {0xCE, 0xCA, 0xEA, 0xE1, 0xDE, 0xE2, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xF4, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xCE, 0xE2, 0xF3, 0xCE, 0xCA, 0xEF, 0xEC, 0xFF, 0xFF, 0xFF},
      BLANK10,
      BLANK10},
     8,
     8,
     87,
     47,
     {{8, 9, "YOU NEED"}, {8, 21, "A BAG FOR"}, {8, 33, "SHOPPING."}, {0, 0, nullptr}}},
};

// Frame of a window `width` tiles wide and `rows` tall at world (column, row): the top and
// bottom edges and the two side edges of the interior rows.
static bool frame_matches(i32 column, i32 row, i32 width, i32 rows) {
    for (i32 c = 0; c < width; c++) {
        bool left = c == 0, right = c == width - 1;
        u8 top = left ? TILE_TOP_LEFT : right ? TILE_TOP_RIGHT : TILE_EDGE_H;
        u8 bottom = left ? TILE_BOTTOM_LEFT : right ? TILE_BOTTOM_RIGHT : TILE_EDGE_H;
        if (command_world_tile(column + c, row) != top) return false;
        if (command_world_tile(column + c, row + rows - 1) != bottom) return false;
    }
    for (i32 r = 1; r < rows - 1; r++) {
        if (command_world_tile(column, row + r) != TILE_EDGE_V) return false;
        if (command_world_tile(column + width - 1, row + r) != TILE_EDGE_V) return false;
    }
    return true;
}

static bool message_template_matches(const MessageDefinition &d, i32 column, i32 row) {
    if (!frame_matches(column, row, 12, d.rows)) return false;
    for (int r = 1; r < d.rows - 1; r++)
        for (int c = 1; c <= 10; c++) {
            i16 want = d.interior[r - 1][c - 1];
            if (want >= 0 && command_world_tile(column + c, row + r) != want) return false;
        }
    return true;
}

bool message_window_find(int which, i32 *x, i32 *y) {
    if (which < 0 || which >= MESSAGE_WINDOW_COUNT) return false;
    const MessageDefinition &d = message_definitions[which];
    i32 height = 8 * d.rows, limit = 240 - height;
    for (i32 row = 0; row < 60; row++)
        for (i32 column = 0; column < 64; column++) {
            if (command_world_tile(column, row) != TILE_TOP_LEFT) continue;
            if (!message_template_matches(d, column, row)) continue;
            if (english_window_place(8 * column, 8 * row, 96, height, limit, x, y)) return true;
        }
    return false;
}

void message_window_draw(int which, i32 x, i32 y) {
    if (which < 0 || which >= MESSAGE_WINDOW_COUNT) return;
    const MessageDefinition &d = message_definitions[which];
    english_fill_black(x + d.paint_x0, y + d.paint_y0, d.paint_x1 - d.paint_x0 + 1,
                       d.paint_y1 - d.paint_y0 + 1);
    for (const MessageText &t : d.texts)
        if (t.text) draw_words(x + t.x, (u32)(y + t.y), t.text);
}

// ---- Girls-are-greedy window ----

static const u8 greedy_interior[6][6] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xCD, 0xF3, 0xDD, 0xE1, 0xD2, 0xE2},
    {0xFF, 0xFF, 0xF4, 0xFF, 0xF4, 0xFF}, {0xEC, 0xD0, 0xE2, 0xEE, 0xD8, 0xEC},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

static bool greedy_matches(i32 column, i32 row, i32 width) {
    if (!frame_matches(column, row, width, 8)) return false;
    for (i32 r = 1; r <= 6; r++)
        for (i32 c = 1; c <= width - 2; c++) {
            u8 want = c <= 6 ? greedy_interior[r - 1][c - 1] : TILE_BLANK;
            if (command_world_tile(column + c, row + r) != want) return false;
        }
    return true;
}

bool girls_greedy_find(i32 *x, i32 *y, i32 *width) {
    for (i32 row = 0; row < 60; row++)
        for (i32 column = 0; column < 64; column++) {
            if (command_world_tile(column, row) != TILE_TOP_LEFT) continue;
            for (i32 w = 8; w <= 12; w++) {
                if (!greedy_matches(column, row, w)) continue;
                if (!english_window_place(8 * column, 8 * row, 8 * w, 64, 176, x, y)) continue;
                if (width) *width = 8 * w;
                return true;
            }
        }
    return false;
}

void girls_greedy_draw(i32 x, i32 y, i32 width) {
    i32 inner = width - 16;
    english_fill_black(x + 8, y + 8, inner, 40);
    if (inner >= 52) {
        draw_words(x + 8 + (inner - 53) / 2, (u32)(y + 17), "GIRLS ARE");
    } else {
        // Nine 5x7 letters need 53 pixels: the narrowest window takes the 3x5 form.
        item_compact_words(x + 8 + (inner - 35) / 2, y + 18, "GIRLS ARE");
    }
    draw_words(x + 8 + (inner - 41) / 2, (u32)(y + 33), "GREEDY.");
}

// ---- Grandpa window ----

struct NativeLine {
    i32 row; // glyph row below the window's top; marks in the row above
    u8 count;
    u8 codes[6];
};
static const NativeLine grandpa_lines[3] = {
    {2, 6, {0x47, 0xCE, 0x44, 0x4D, 0x6D, 0x5C}},
    {4, 4, {0x47, 0x4D, 0x4B, 0xC8}},
    {6, 4, {0x4F, 0x49, 0xD2, 0x66}},
};

// Expected tile of the grandpa window's rows 1..6 at interior column c (1-based).
static u8 grandpa_text_tile(i32 r, i32 c) {
    for (const NativeLine &l : grandpa_lines) {
        if (c < 1 || c > l.count) continue;
        u8 tile = TILE_BLANK, mark = TILE_BLANK;
        native_text_tiles(l.codes[c - 1], &tile, &mark);
        if (r == l.row) return tile;
        if (r == l.row - 1) return mark;
    }
    return TILE_BLANK;
}

static bool grandpa_text_matches(i32 column, i32 row) {
    for (const NativeLine &l : grandpa_lines)
        for (i32 c = 1; c <= l.count; c++) {
            if (command_world_tile(column + c, row + l.row) != grandpa_text_tile(l.row, c))
                return false;
            if (command_world_tile(column + c, row + l.row - 1) != grandpa_text_tile(l.row - 1, c))
                return false;
        }
    return true;
}

static bool grandpa_window_matches(i32 column, i32 row, i32 w, i32 k) {
    if (!frame_matches(column, row, w, k + 1)) return false;
    for (i32 r = 1; r < k; r++)
        for (i32 c = 1; c <= w - 2; c++) {
            u8 want = r <= 6 ? grandpa_text_tile(r, c) : TILE_BLANK;
            if (command_world_tile(column + c, row + r) != want) return false;
        }
    return true;
}

int grandpa_alcohol_find(i32 *x, i32 *y, i32 *width) {
    for (i32 row = 0; row < 60; row++)
        for (i32 column = 0; column < 64; column++) {
            if (command_world_tile(column, row) != TILE_TOP_LEFT) continue;
            if (!grandpa_text_matches(column, row)) continue;
            for (i32 w = 8; w <= 32; w++) {
                if (command_world_tile(column + w - 1, row) != TILE_TOP_RIGHT) continue;
                for (i32 k = 7; k <= 23; k++) {
                    if (command_world_tile(column, row + k) != TILE_BOTTOM_LEFT) continue;
                    if (command_world_tile(column + w - 1, row + k) != TILE_BOTTOM_RIGHT) continue;
                    if (!grandpa_window_matches(column, row, w, k)) continue;
                    i32 height = 8 * (k + 1);
                    if (!english_window_place(8 * column, 8 * row, 8 * w, height, 240 - height, x,
                                              y))
                        continue;
                    if (width) *width = 8 * w;
                    return 1;
                }
            }
        }
    return 0;
}

void grandpa_alcohol_draw(i32 x, i32 y, i32 width) {
    english_fill_black(x + 8, y + 8, width - 16, 48);
    if (width < 88) {
        draw_words(x + 8, (u32)(y + 17), "GRANDPA");
        draw_words(x + 8, (u32)(y + 33), "LIKES");
        draw_words(x + 8, (u32)(y + 49), "ALCOHOL.");
    } else {
        draw_words(x + 8, (u32)(y + 17), "GRANDPA LIKES");
        draw_words(x + 8, (u32)(y + 33), "ALCOHOL.");
    }
}

// ---- Location captions ----

struct LocationSource {
    u32 length;
    u8 codes[12];
};
static const LocationSource location_sources[LOCATION_COUNT] = {
    {7, {0x24, 0x12, 0x79, 0x4E, 0x53, 0x55, 0x6D}},                          // 1
    {8, {0x16, 0x2D, 0x12, 0x79, 0x4E, 0x53, 0x55, 0x6D}},                    // 2
    {6, {0x13, 0x79, 0x4E, 0x53, 0x55, 0x6D}},                                // 3
    {8, {0x16, 0x2E, 0x12, 0x79, 0x4E, 0x53, 0x55, 0x6D}},                    // 4
    {7, {0x6A, 0x44, 0x79, 0x4A, 0x54, 0x55, 0x6D}},                          // 5
    {7, {0x66, 0x45, 0x79, 0x4A, 0x54, 0x55, 0x6D}},                          // 6
    {7, {0x52, 0x44, 0x79, 0x4A, 0x54, 0x55, 0x6D}},                          // 7
    {7, {0x46, 0x6D, 0x79, 0x4A, 0x54, 0x55, 0x6D}},                          // 8
    {6, {0x76, 0x79, 0x5E, 0x4A, 0x55, 0x6D}},                                // 9
    {10, {0x76, 0x79, 0x5E, 0x4A, 0x55, 0x6D, 0x45, 0x67, 0xCA, 0x53}},       // 10
    {7, {0x26, 0x12, 0x79, 0x5E, 0x4A, 0x55, 0x6D}},                          // 11
    {11, {0x26, 0x12, 0x79, 0x5E, 0x4A, 0x55, 0x6D, 0x45, 0x67, 0xCA, 0x53}}, // 12
    {8, {0x48, 0x52, 0x57, 0x65, 0x79, 0x13, 0x77, 0x12}},                    // 13
    {9, {0x48, 0x52, 0x57, 0x65, 0x79, 0x19, 0x2E, 0x12, 0x1F}},              // 14
    {7, {0x73, 0x11, 0x79, 0x0F, 0xDE, 0x67, 0x65}},                          // 15
    {7, {0x13, 0x77, 0x79, 0x0F, 0xDE, 0x67, 0x65}},                          // 16
    {9, {0x20, 0x2B, 0x73, 0x77, 0x79, 0xC9, 0x6D, 0x4C, 0x45}},              // 17
    {10, {0x75, 0x12, 0x16, 0x2D, 0x12, 0x79, 0xC9, 0x6D, 0x4C, 0x45}},       // 18
    {9, {0x16, 0x2D, 0x14, 0x79, 0x4A, 0x4F, 0x68, 0x55, 0x6D}},              // 19
    {8, {0x13, 0x11, 0x79, 0x4A, 0x4F, 0x68, 0x55, 0x6D}},                    // 20
    {5, {0xDD, 0x42, 0x45, 0x44, 0x6D}},                                      // 21
    {10, {0x23, 0x12, 0x79, 0x4E, 0x42, 0x4A, 0x5D, 0x6D, 0x55, 0x6D}},       // 22
    {10, {0x1A, 0x11, 0x79, 0x4E, 0x42, 0x4A, 0x5D, 0x6D, 0x55, 0x6D}},       // 23
    {11, {0x4E, 0x42, 0x45, 0x4B, 0x6D, 0x79, 0xD6, 0x45, 0xCE, 0x42, 0x45}}, // 24
    {10, {0x4D, 0x44, 0x4B, 0x6D, 0x79, 0xD6, 0x45, 0xCE, 0x42, 0x45}},       // 25
    {11, {0x53, 0x42, 0x45, 0x4B, 0x6D, 0x79, 0xD6, 0x45, 0xCE, 0x42, 0x45}}, // 26
    {10, {0x5E, 0x43, 0x4B, 0x6D, 0x79, 0xD6, 0x45, 0xCE, 0x42, 0x45}},       // 27
    {9, {0x98, 0x11, 0x78, 0x12, 0x79, 0x4D, 0x4B, 0x55, 0x6D}},              // 28
    {7, {0x75, 0x12, 0x79, 0x4D, 0x4B, 0x55, 0x6D}},                          // 29
    {9, {0xA0, 0x16, 0x2E, 0x12, 0x79, 0x4D, 0x4B, 0x55, 0x6D}},              // 30
    {7, {0x25, 0x77, 0x79, 0x4D, 0x4B, 0x55, 0x6D}},                          // 31
    {7, {0x73, 0x11, 0x28, 0x77, 0x79, 0x55, 0x44}},                          // 32
    {7, {0x12, 0x77, 0x1C, 0x77, 0x79, 0x55, 0x44}},                          // 33
    {7, {0x1B, 0x77, 0x75, 0x12, 0x79, 0x55, 0x44}},                          // 34
    {7, {0x29, 0x12, 0x27, 0x77, 0x79, 0x55, 0x44}},                          // 35
    {8, {0x16, 0x17, 0x77, 0x79, 0x5C, 0x6D, 0x55, 0x6D}},                    // 36
    {9, {0x13, 0x77, 0x1B, 0x77, 0x79, 0x5C, 0x6D, 0x55, 0x6D}},              // 37
    {8, {0x22, 0x72, 0x77, 0x79, 0x5C, 0x6D, 0x55, 0x6D}},                    // 38
    {10, {0x16, 0x2C, 0x77, 0x1D, 0x11, 0x79, 0x5C, 0x6D, 0x55, 0x6D}},       // 39
    {7, {0x16, 0x2D, 0x77, 0x79, 0x5C, 0x57, 0x65}},                          // 40
    {5, {0x13, 0x79, 0x5C, 0x57, 0x65}},                                      // 41
    {7, {0x16, 0x2D, 0x12, 0x79, 0x5C, 0x57, 0x65}},                          // 42
    {6, {0x13, 0x77, 0x79, 0x48, 0x4E, 0x65}},                                // 43
    {7, {0x96, 0x2D, 0x77, 0x79, 0x48, 0x4E, 0x65}},                          // 44
    {6, {0x15, 0x11, 0x79, 0x48, 0x4E, 0x65}},                                // 45
    {10, {0x5C, 0x69, 0x5B, 0x65, 0x79, 0x01, 0xCC, 0x45, 0x55, 0x6D}},       // 46
    {10, {0x5C, 0x69, 0x5B, 0x65, 0x79, 0x02, 0xCC, 0x45, 0x55, 0x6D}},       // 47
    {10, {0x5C, 0x69, 0x5B, 0x65, 0x79, 0x03, 0xCC, 0x45, 0x55, 0x6D}},       // 48
    {10, {0x5C, 0x69, 0x5B, 0x65, 0x79, 0x04, 0xCC, 0x45, 0x55, 0x6D}},       // 49
    {8, {0x45, 0x67, 0x57, 0x44, 0x5B, 0x79, 0x62, 0x50}},                    // 50
    {7, {0x66, 0x45, 0x63, 0x44, 0x6D, 0x4E, 0x54}},                          // 51
    {7, {0x94, 0x27, 0x77, 0x78, 0x23, 0x1A, 0x74}},                          // 52
    {6, {0x21, 0x27, 0x95, 0x23, 0x1A, 0x74}},                                // 53
    {5, {0x61, 0x53, 0x65, 0x4A, 0xDC}},                                      // 54
    {10, {0x4C, 0x45, 0x4E, 0x42, 0x45, 0x58, 0x6D, 0x65, 0x4A, 0xDC}},       // 55
    {9, {0x9D, 0x14, 0x19, 0xDC, 0x79, 0x19, 0x77, 0x1E, 0x77}},              // 56
    {9, {0x9D, 0x14, 0x19, 0xDC, 0x79, 0x23, 0x77, 0x1E, 0x77}},              // 57
    {8, {0x4B, 0x44, 0x48, 0x6D, 0x54, 0x10, 0x4E, 0x42}},                    // 58
    {8, {0x4B, 0x44, 0x48, 0x6D, 0x54, 0x10, 0x4E, 0x42}},                    // 59
    {8, {0x4B, 0x44, 0x48, 0x6D, 0x54, 0x10, 0x4E, 0x42}},                    // 60
    {9, {0x75, 0x12, 0x29, 0x79, 0xCB, 0x49, 0xCE, 0x42, 0x45}},              // 61
    {10, {0x17, 0x11, 0x28, 0x77, 0x79, 0x46, 0x44, 0xC8, 0x48, 0x6D}},       // 62
    {3, {0x62, 0x6D, 0x48}},                                                  // 63
    {3, {0x62, 0x6D, 0x48}},                                                  // 64
    {3, {0x62, 0x6D, 0x48}},                                                  // 65
    {3, {0x62, 0x6D, 0x48}},                                                  // 66
    {3, {0x62, 0x6D, 0x48}},                                                  // 67
    {3, {0x62, 0x6D, 0x48}},                                                  // 68
    {3, {0x62, 0x6D, 0x48}},                                                  // 69
    {3, {0x62, 0x6D, 0x48}},                                                  // 70
    {3, {0x62, 0x6D, 0x48}},                                                  // 71
    {3, {0x62, 0x6D, 0x48}},                                                  // 72
    {3, {0x62, 0x6D, 0x48}},                                                  // 73
    {3, {0x47, 0x55, 0x67}},                                                  // 74
    {4, {0x48, 0xDC, 0x6D, 0x65}},                                            // 75
    {9, {0x5C, 0x57, 0x6A, 0xCE, 0x61, 0x5B, 0x47, 0xD6, 0x45}},              // 76
    {3, {0x44, 0x53, 0xDC}},                                                  // 77
    {3, {0x44, 0x53, 0xDC}},                                                  // 78
    {3, {0x65, 0x47, 0x65}},                                                  // 79
    {3, {0x00, 0x00, 0x00}},                                                  // 80
    {3, {0x51, 0x45, 0x4C}},                                                  // 81
    {3, {0x51, 0x45, 0x4C}},                                                  // 82
    {5, {0xDE, 0x6D, 0xCA, 0x55, 0x6D}},                                      // 83
    {6, {0x4B, 0x44, 0x4D, 0x54, 0x4E, 0x42}},                                // 84
    {6, {0x4B, 0x44, 0x4D, 0x54, 0x4E, 0x42}},                                // 85
    {4, {0x52, 0xDC, 0x4C, 0x65}},                                            // 86
    {4, {0x52, 0xDC, 0x4C, 0x65}},                                            // 87
    {7, {0x56, 0x45, 0x5B, 0x44, 0x68, 0xCA, 0x53}},                          // 88
    {7, {0x56, 0x45, 0x5B, 0x44, 0x68, 0xCA, 0x53}},                          // 89
    {7, {0x56, 0x45, 0x5B, 0x44, 0x68, 0xCA, 0x53}},                          // 90
};

struct LocationEntry {
    u32 used;
    char line1[LOCATION_LINE_MAX + 1];
    char line2[LOCATION_LINE_MAX + 1];
};
static LocationEntry location_catalog[LOCATION_COUNT];
static bool s_location_loaded;
static u8 location_reported[LOCATION_COUNT][LOCATION_REASON_COUNT];

static const char *const location_reason_words[LOCATION_REASON_COUNT] = {
    "missing_catalog_entry", "reserved_000_placeholder", "native_caption_mismatch"};

static bool location_text_ok(const char *s, size_t n) {
    if (n > LOCATION_LINE_MAX) return false;
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '.' || c == ',' || c == '?')) return false;
    }
    return true;
}

// One catalogue line (no line end): true when it fills a new entry.
static bool location_line_accept(const char *line) {
    const char *tab = strchr(line, '\t');
    if (!tab || tab == line) return false;
    u32 n = 0;
    for (const char *p = line; p < tab; p++) {
        if (*p < '0' || *p > '9') return false;
        // Leading zeros are fine; anything that grows past the last location is not.
        n = n * 10 + (u32)(*p - '0');
        if (n > LOCATION_COUNT) return false;
    }
    if (n < 1 || n > LOCATION_COUNT || n == LOCATION_PLACEHOLDER) return false;
    if (location_catalog[n - 1].used) return false;
    const char *l1 = tab + 1;
    // A number, a TAB, line 1, a TAB, line 2: the second TAB is there even when line 2 is empty.
    const char *tab2 = strchr(l1, '\t');
    if (!tab2) return false;
    size_t n1 = (size_t)(tab2 - l1);
    const char *l2 = tab2 + 1;
    size_t n2 = strlen(l2);
    if (n1 == 0 || !location_text_ok(l1, n1)) return false;
    if (memchr(l2, '\t', n2) || !location_text_ok(l2, n2)) return false;
    LocationEntry &e = location_catalog[n - 1];
    e.used = 1;
    memcpy(e.line1, l1, n1);
    e.line1[n1] = 0;
    memcpy(e.line2, l2, n2);
    e.line2[n2] = 0;
    return true;
}

void location_catalog_load() {
    if (s_location_loaded) return;
    s_location_loaded = true;
    memset(location_catalog, 0, sizeof location_catalog);
    FILE *f = fopen("./location_translations.tsv", "rb");
    FILE *log = fopen("./location_catalog_status.log", "wb");
    if (!f) {
        if (log) fputs("STOP: location_translations.tsv could not be opened.\n", log);
        if (log) fclose(log);
        return;
    }
    catalog_skip_bom(f);
    u32 loaded = 0, rejected = 0;
    char line[256];
    for (;;) {
        // Read one line of at most 255 characters; a longer one is skipped to its end.
        size_t n = 0;
        bool too_long = false, any = false;
        int ch;
        while ((ch = fgetc(f)) != EOF) {
            any = true;
            if (ch == '\n') break;
            if (n < sizeof line - 1)
                line[n++] = (char)ch;
            else
                too_long = true;
        }
        if (!any) break;
        line[n] = 0;
        if (n && line[n - 1] == '\r' && !too_long) line[--n] = 0;
        const char *text = line;
        if (too_long) {
            rejected++;
        } else if (text[0] == 0 || text[0] == '#') {
            // comment or empty
        } else if (location_line_accept(text)) {
            loaded++;
        } else {
            rejected++;
        }
        if (ch == EOF) break;
    }
    fclose(f);
    if (log) {
        fprintf(log,
                "LOADED %u entries; REJECTED %u entries.\n"
                "Index 80 is the reserved 000 placeholder.\n",
                loaded, rejected);
        fclose(log);
    }
}

void location_catalog_reset() {
    s_location_loaded = false;
    memset(location_catalog, 0, sizeof location_catalog);
    memset(location_reported, 0, sizeof location_reported);
}

const char *location_line1(u32 location) {
    if (location < 1 || location > LOCATION_COUNT || !location_catalog[location - 1].used)
        return nullptr;
    return location_catalog[location - 1].line1;
}

const char *location_line2(u32 location) {
    if (location < 1 || location > LOCATION_COUNT || !location_catalog[location - 1].used)
        return nullptr;
    return location_catalog[location - 1].line2;
}

void location_report(u32 location, u32 reason) {
    if (location < 1 || location > LOCATION_COUNT || reason >= LOCATION_REASON_COUNT) return;
    u8 &seen = location_reported[location - 1][reason];
    if (seen) return;
    seen = 1;
    FILE *f = fopen("./location_caption_coverage.tsv", "ab");
    if (!f) return;
    fprintf(f, "%u\t%s\n", location, location_reason_words[reason]);
    fclose(f);
}

// Native codes with their marks at a nametable row: glyphs at `glyphs`, marks 32 bytes above.
static bool native_codes_at(u16 glyphs, const u8 *codes, u32 count) {
    for (u32 i = 0; i < count; i++) {
        u8 tile, mark;
        if (!native_text_tiles(codes[i], &tile, &mark)) return false;
        if (cyc_render_nametable((u16)(glyphs + i)) != tile) return false;
        if (cyc_render_nametable((u16)(glyphs - 32 + i)) != mark) return false;
    }
    return true;
}

bool location_caption_find(LocationCaption *out) {
    u32 n = cyc_cpu_ram()[0x6A];
    if (n < 1 || n > LOCATION_COUNT) return false;
    const LocationSource &src = location_sources[n - 1];
    u8 caption[16];
    u32 count = 0;
    if (src.length + 5 > sizeof caption) return false;
    caption[count++] = 0x0D;
    for (u32 i = 0; i < src.length; i++)
        caption[count++] = src.codes[i];
    for (u8 c : {0x0E, 0xD5, 0x4F, 0x0B})
        caption[count++] = c;
    static const u8 word[4] = {0x4C, 0x4C, 0x5C, 0x0A};
    i32 box = count * 8 > 120 ? (i32)count * 8 : 120;
    for (u32 k = 0; k < 4; k++) {
        u16 base = (u16)(0x2000 + 0x400 * k);
        if (!native_codes_at((u16)(base + 0x84), word, 4)) continue;
        i32 wx = 32 + 256 * (i32)(k & 1), wy = 32 + 240 * (i32)(k / 2);
        for (i32 w = 8; w <= 216; w++) {
            if (cyc_render_line_scroll_y(w) != wy) continue;
            i32 s = cyc_render_line_scroll_x(w);
            if (s > 511) continue;
            i32 x = (wx - s) & 511;
            if (x + box > ENGLISH_W) continue;
            if (!english_lines_follow(w - 8, 32, s, wy - 8)) continue;
            if (!native_codes_at((u16)(base + 0xC4), caption, count)) {
                location_report(n, LOCATION_CAPTION_MISMATCH);
                continue;
            }
            if (n == LOCATION_PLACEHOLDER) {
                location_report(n, LOCATION_PLACEHOLDER_SHOWN);
                return false;
            }
            if (!location_line1(n)) {
                location_report(n, LOCATION_MISSING_ENTRY);
                return false;
            }
            if (out) *out = LocationCaption{n, x, w, box};
            return true;
        }
    }
    return false;
}

void location_caption_draw(const LocationCaption *c) {
    const char *l1 = location_line1(c->location), *l2 = location_line2(c->location);
    if (!l1) return;
    english_fill_black(c->x, c->y - 8, c->width, 32);
    draw_words(c->x, (u32)(c->y + 1), l1);
    if (l2 && l2[0]) draw_words(c->x, (u32)(c->y + 17), l2);
}
