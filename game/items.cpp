// Item and command windows. Owns the item catalogue and its status log, this frame's item
// windows, label matches and coin marks, the command panel templates and the wrap status log.
// Reads the frame only through the renderer's queries and the shared tile world; paints only
// english_picture (and its scratch copy item_preserved).
#include "game/items.h"
#include "game/catalog_file.h"
#include "game/compose.h"
#include "game/font.h"
#include "game/submenus.h"
#include "services/render.h"
#include <cstdio>
#include <cstring>

ItemWindow item_windows[ITEM_WINDOW_MAX];
u32 item_window_count;
ItemMatch item_matches[ITEM_MATCH_MAX];
ItemCoin item_coins[ITEM_COIN_MAX];
static u32 s_match_count;
static u32 s_coin_count;

u32 item_match_count() {
    return s_match_count;
}
u32 item_coin_count() {
    return s_coin_count;
}

// ---------------------------------------------------------------------------------------------
// Native item names: the glyph tiles the game draws for each item and the mark tiles (voicing
// marks) in the row above; positions the name does not use hold $FF and still take part in the
// comparison, so a name never matches the head of a longer one.

constexpr u8 hex_nibble(char c) {
    return (u8)(c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0);
}
constexpr NativeItemName native_name(u32 width, const char *glyphs, const char *marks) {
    NativeItemName n{};
    n.width = width;
    for (int i = 0; i < 9; i++)
        n.glyph[i] = n.mark[i] = 0xFF;
    n.spare[0] = n.spare[1] = 0xFF;
    for (int i = 0; glyphs[2 * i]; i++)
        n.glyph[i] = (u8)(hex_nibble(glyphs[2 * i]) << 4 | hex_nibble(glyphs[2 * i + 1]));
    for (int i = 0; marks[2 * i]; i++)
        n.mark[i] = (u8)(hex_nibble(marks[2 * i]) << 4 | hex_nibble(marks[2 * i + 1]));
    return n;
}

constexpr NativeItemName native_item_names[ITEM_ID_COUNT] = {
    native_name(8, "D2DDD0D5EE", "FFFFF4"),               // 00
    native_name(8, "CDE4D8", "FFFFF4"),                   // 01
    native_name(8, "D8E7D2D8F3", "FFFFF4F4"),             // 02
    native_name(8, "CECCF3E3F3", "FFFFFFF4"),             // 03
    native_name(8, "D0D5EE", ""),                         // 04
    native_name(8, "D4C8D0EEC8CB", ""),                   // 05
    native_name(8, "E3E1D2E4", "FFFFF4"),                 // 06
    native_name(8, "DAD9E1D2E4", "FFFFFFF4"),             // 07
    native_name(8, "E8D5E1D2E4", "FFF4FFF4"),             // 08
    native_name(8, "CED6E1D2E4", "FFF4FFF4"),             // 09
    native_name(8, "D1F3E4E1D2E4", "F4FFF4FFF4"),         // 0A
    native_name(8, "E3EBC9D2E1D2E4", "F4FFFFFFFFF4"),     // 0B
    native_name(8, "D6CAEEC7CBE1D2E4", "FFFFFFFFFFFFF4"), // 0C
    native_name(8, "D5D3D0E1D2E4", "FFF4FFFFF4"),         // 0D
    native_name(8, "E7DCCBD4E1E4D0", "FFF4"),             // 0E
    native_name(9, "DCD0E5DAF0CAE1E4D0", "FFFFF4"),       // 0F
    native_name(8, "F0CACECAEAF3", ""),                   // 10
    native_name(8, "D8CAF0CACECAEAF3", "F4"),             // 11
    native_name(8, "D1D4C8CBDCCBD0", "FFFFFFFFF4FFF4"),   // 12
    native_name(8, "D0DA", ""),                           // 13
    native_name(8, "D4C8CBCEE2F3", "FFFFFFFFF4"),         // 14
    native_name(8, "D9C7CBCEE2F3", "FFFFFFFFF4"),         // 15
    native_name(8, "D8CACEE2F3", "F4FFFFF4"),             // 16
    native_name(8, "CED1DEF3CFC8CB", "FFF4FFFFF4"),       // 17
    native_name(8, "D5CAD4C8CBD8E7", "FFFFFFFFFFF4"),     // 18
    native_name(8, "D5CAF1E1D9D5", "FFFFFFFFFFF4"),       // 19
    native_name(8, "D9E6D4F3E1D2E4", "FFF4FFFFFFF4"),     // 1A
    native_name(8, "DACBD2CBDBCED8", "FFFFFFFFFFF4"),     // 1B
    native_name(8, "F7F6FA", ""),                         // 1C
    native_name(8, "ECF1CA", ""),                         // 1D
    native_name(8, "E7E6CBE1D8DB", ""),                   // 1E
    native_name(8, "E7E6CBE1DAEFCF", "FFFFFFFFFFFFF4"),   // 1F
    native_name(8, "D4EED8D8CF", ""),                     // 20
    native_name(8, "D6CAEEC7CBDCCB", ""),                 // 21
    native_name(8, "CED8DD", ""),                         // 22
    native_name(8, "D4C8CBE3C8CB", "F4FFFFF4"),           // 23
    native_name(8, "D3F3D6DAD2F3", ""),                   // 24
    native_name(8, "EBEE", ""),                           // 25
    native_name(8, "D8F3D1F3", ""),                       // 26
    native_name(8, "E6CB", "F4"),                         // 27
    native_name(8, "F1CBD7D0", ""),                       // 28
    native_name(8, "D4C8D0D8CA", "FFFFFFF4"),             // 29
    native_name(8, "DBD9C8CB", ""),                       // 2A
    native_name(8, "F9F6F8", ""),                         // 2B
    native_name(8, "E2DDD8E2", "FFFFFFF4"),               // 2C
    native_name(9, "CFC8F3D4F6E7D3E9E0", ""),             // 2D
    native_name(8, "D2CBCE", "FFFFF4"),                   // 2E
    native_name(8, "CFD8E2CEE2", "FFFFFFFFF4"),           // 2F
    native_name(8, "ECCBD5D2CB", ""),                     // 30
    native_name(8, "E6D4CED4", "FFFFF4"),                 // 31
    native_name(8, "E2DDF2", ""),                         // 32
    native_name(8, "CDCED4", ""),                         // 33
    native_name(8, "DEF3D4F3", "FFFFF4"),                 // 34
    native_name(8, "EBD3CAD0D5", "FFFFFFFFF4"),           // 35
    native_name(8, "D0D5EEFFFF81D2", ""),                 // 36
    native_name(8, "D0D5EEFF8180D2", ""),                 // 37
    native_name(8, "D4C7CBE7CA", ""),                     // 38
    native_name(8, "EBCFD7E2", "FFFFFFF4"),               // 39
    native_name(8, "99ACF69DFD", ""),                     // 3A
    native_name(8, "DCEEDED0", ""),                       // 3B
    native_name(8, "D2CAE1E7EF8FD1", "FFFFFFFFFFFFF4"),   // 3C
    native_name(8, "E4CEE3F0", ""),                       // 3D
};

const NativeItemName *native_item_name(u32 id) {
    return id < ITEM_ID_COUNT ? &native_item_names[id] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Item catalogue: "id<TAB>label" lines, read once.

static char s_labels[ITEM_ID_COUNT][ITEM_LABEL_MAX + 1];
static bool s_catalog_loaded;

static bool label_char_ok(char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One catalogue line without its line end: true when it filled a label.
static bool catalog_line(const char *line) {
    const char *tab = strchr(line, '\t');
    if (!tab) return false;
    size_t id_len = (size_t)(tab - line);
    if (id_len < 1 || id_len > 2) return false;
    int id = 0;
    for (size_t i = 0; i < id_len; i++) {
        int d = hex_digit(line[i]);
        if (d < 0) return false;
        id = id * 16 + d;
    }
    if (id >= (int)ITEM_ID_COUNT || s_labels[id][0]) return false;
    const char *label = tab + 1;
    size_t n = strlen(label);
    if (n == 0 || n > ITEM_LABEL_MAX) return false;
    for (size_t i = 0; i < n; i++)
        if (!label_char_ok(label[i])) return false;
    // The 3x5 form must always fit in the native name's width.
    if (4 * n - 1 > 8 * native_item_names[id].width) return false;
    memcpy(s_labels[id], label, n + 1);
    return true;
}

static void catalog_status(const char *text) {
    FILE *log = fopen("./item_catalog_status.log", "w");
    if (!log) return;
    fputs(text, log);
    fclose(log);
}

void item_catalog_load() {
    if (s_catalog_loaded) return;
    s_catalog_loaded = true;
    memset(s_labels, 0, sizeof s_labels);
    FILE *f = fopen("./item_translations.tsv", "rb");
    if (!f) {
        catalog_status("STOP: item_translations.tsv could not be opened.\n");
        return;
    }
    catalog_skip_bom(f);
    u32 loaded = 0, rejected = 0;
    // Room for 127 characters and the CR of a CRLF line end.
    char line[129];
    for (;;) {
        size_t n = 0;
        bool too_long = false;
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
            if (n < 128)
                line[n++] = (char)c;
            else
                too_long = true;
        }
        if (c == EOF && n == 0 && !too_long) break;
        if (n > 0 && line[n - 1] == '\r' && !too_long) n--;
        if (n > 127) too_long = true;
        line[n] = 0;
        const char *text = line;
        if (too_long)
            rejected++;
        else if (text[0] == 0 || text[0] == '#') {
        } else if (catalog_line(text))
            loaded++;
        else
            rejected++;
        if (c == EOF) break;
    }
    // A file that opens but cannot be read (a folder of that name, a read error) counts as
    // missing: nothing of it is trusted.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        memset(s_labels, 0, sizeof s_labels);
        catalog_status("STOP: item_translations.tsv could not be opened.\n");
        return;
    }
    char text[96];
    snprintf(text, sizeof text, "LOADED %u entries; REJECTED %u entries.\n", loaded, rejected);
    catalog_status(text);
}

const char *item_label(u32 id) {
    item_catalog_load();
    return id < ITEM_ID_COUNT ? s_labels[id] : "";
}

static u32 s_wrap_lines;
static bool s_wrap_logged;
static u32 s_wrap_last[3];

void item_catalog_reset() {
    s_catalog_loaded = false;
    memset(s_labels, 0, sizeof s_labels);
    s_wrap_lines = 0;
    s_wrap_logged = false;
}

// ---------------------------------------------------------------------------------------------
// Placement on one line.

bool window_shown_at_line(i32 world_x, i32 world_y, i32 width, i32 height, i32 line,
                          i32 *screen_x) {
    if (line < 0 || height <= 0 || line + height > ENGLISH_H) return false;
    world_y = ((world_y % 480) + 480) % 480;
    if (cyc_render_line_scroll_y(line) != world_y) return false;
    i32 s = cyc_render_line_scroll_x(line);
    if (s < 0 || s > 511) return false;
    i32 sx = (world_x - s) & 511;
    if (sx + width > ENGLISH_W || !english_lines_follow(line, height, s, world_y)) return false;
    *screen_x = sx;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Item windows.

constexpr u8 T_TL = 0xC0, T_TR = 0xC1, T_BL = 0xC2, T_BR = 0xC3, T_H = 0xC4, T_V = 0xC5;
constexpr u8 T_MARK = 0xF4, T_BLANK = 0xFF;

static bool is_frame_tile(u8 t) {
    return t >= 0xC0 && t <= 0xC5;
}
static bool is_text_tile(u8 t) {
    return !is_frame_tile(t) && t != T_MARK && t != T_BLANK;
}

int item_window_position(u32 nametable, u32 row, u32 column, u32 width, u32 height,
                         ItemWindow *out) {
    if (nametable > 3 || row > 29 || column > 31 || width < 1 || width > 32 || height < 1 ||
        height > 30)
        return 0;
    i32 x = (i32)(256 * (nametable & 1) + 8 * column);
    i32 y = (i32)(8 * (row + 30 * (nametable / 2)));
    i32 sx, sy;
    if (!english_window_place(x, y, (i32)(8 * width), (i32)(8 * height),
                              (i32)(ENGLISH_H - 8 * height), &sx, &sy))
        return 0;
    if (out) *out = ItemWindow{(u8)nametable, (u8)row, (u8)column, (u8)width, (u8)height, sx, sy};
    return 1;
}

// The tile world as this frame's command_panel_find read it; the window and panel searches
// and the item-window messages compare many templates against it.
static u8 s_world[60][64];

static void world_snapshot() {
    for (i32 r = 0; r < 60; r++)
        for (i32 c = 0; c < 64; c++)
            s_world[r][c] = command_world_tile(c, r);
}

static u8 wtile(i32 column, i32 row) {
    return s_world[((row % 60) + 60) % 60][column & 63];
}

static u8 win_tile(const ItemWindow &w, i32 col, i32 row) {
    return wtile(32 * (w.nametable & 1) + w.column + col, 30 * (w.nametable / 2) + w.row + row);
}

// A frame whose top-left corner is world (c, r): top edge to a $C1 at least 3 columns on
// (headings and marks may stand in it), sides of $C5 and a bottom edge 3 to 29 rows down.
// `wrapped` selects frames that cross the world's right or bottom edge.
static bool item_frame_at(i32 c, i32 r, bool wrapped, u32 *width, u32 *height) {
    i32 w = 0;
    for (i32 k = 1; k < 32; k++) {
        if (!wrapped && c + k > 63) return false;
        u8 t = wtile(c + k, r);
        if (t == T_TR && k >= 3) {
            w = k + 1;
            break;
        }
        if (t != T_H && t != T_MARK && t != T_BLANK) return false;
    }
    if (!w) return false;
    for (i32 d = 1; d <= 29; d++) {
        i32 rr = r + d;
        if (!wrapped && rr > 59) return false;
        u8 left = wtile(c, rr), right = wtile(c + w - 1, rr);
        if (d >= 3 && left == T_BL && right == T_BR) {
            bool edge = true;
            for (i32 k = 1; k < w - 1 && edge; k++)
                edge = wtile(c + k, rr) == T_H;
            if (edge) {
                if (wrapped != (c + w - 1 > 63 || rr > 59)) return false;
                *width = (u32)w;
                *height = (u32)(d + 1);
                return true;
            }
        }
        if (left != T_V || right != T_V) return false;
    }
    return false;
}

static void item_windows_find() {
    item_window_count = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (i32 r = 0; r < 60; r++) {
            for (i32 c = 0; c < 64; c++) {
                if (item_window_count >= ITEM_WINDOW_MAX) return;
                if (wtile(c, r) != T_TL) continue;
                u32 w, h;
                if (!item_frame_at(c, r, pass == 1, &w, &h)) continue;
                ItemWindow win;
                if (item_window_position((u32)((r / 30) * 2 + c / 32), (u32)(r % 30), (u32)(c % 32),
                                         w, h, &win))
                    item_windows[item_window_count++] = win;
            }
        }
    }
}

static bool name_at(const ItemWindow &w, const NativeItemName &n, i32 v, i32 m) {
    for (u32 i = 0; i < n.width; i++)
        if (win_tile(w, v + (i32)i, m) != n.glyph[i] || win_tile(w, v + (i32)i, m - 1) != n.mark[i])
            return false;
    return true;
}

static void add_match(u8 id, i32 width, i32 x, i32 y) {
    for (u32 i = 0; i < s_match_count; i++)
        if (item_matches[i].id == id && item_matches[i].x == x && item_matches[i].y == y) return;
    if (s_match_count < ITEM_MATCH_MAX) item_matches[s_match_count++] = ItemMatch{id, width, x, y};
}

static void add_coin(i32 x, i32 y) {
    for (u32 i = 0; i < s_coin_count; i++)
        if (item_coins[i].x == x && item_coins[i].y == y) return;
    if (s_coin_count < ITEM_COIN_MAX) item_coins[s_coin_count++] = ItemCoin{x, y};
}

// The currency symbol B8 B9 after a number: walking left from the column before it, blanks
// are passed over and digits counted; anything else ends the number.
static bool coin_at(const ItemWindow &w, i32 col, i32 row) {
    if (win_tile(w, col, row) != 0xB8 || win_tile(w, col + 1, row) != 0xB9) return false;
    u32 digits = 0;
    for (i32 k = col - 1; k >= 1 && k >= col - 6; k--) {
        u8 t = win_tile(w, k, row);
        if (t == T_BLANK) continue;
        if (t >= 0x80 && t <= 0x89)
            digits++;
        else
            break;
    }
    return digits > 0;
}

static void item_contents_find() {
    s_match_count = 0;
    s_coin_count = 0;
    for (u32 k = 0; k < item_window_count; k++) {
        const ItemWindow &w = item_windows[k];
        if (w.width < 3 || w.height < 3) continue;
        for (i32 m = 1; m <= w.height - 2; m++) {
            for (i32 v = 1; v <= w.width - 2; v++) {
                for (u32 id = 0; id < ITEM_ID_COUNT; id++) {
                    const NativeItemName &n = native_item_names[id];
                    if (!s_labels[id][0] || v + (i32)n.width > w.width - 1) continue;
                    if (name_at(w, n, v, m))
                        add_match((u8)id, (i32)(8 * n.width), w.x + 8 * v, w.y + 8 * m);
                }
                if (v >= 2 && v + 1 <= w.width - 2 && coin_at(w, v, m))
                    add_coin(w.x + 8 * v, w.y + 8 * m);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Command panels.

struct PanelDefinition {
    u32 height;
    u32 label_count;
    const char *labels[7];
    u8 rows[18][6];
};

#define PANEL_BLANK                                                                                \
    { T_V, 0xFF, 0xFF, 0xFF, 0xFF, T_V }
#define PANEL_HEAD                                                                                 \
    {T_TL, 0xFF, 0xFF, 0xFF, 0xFF, T_TR}, {                                                        \
        T_V, 0xFB, 0xFC, 0xFD, 0xFE, T_V                                                           \
    }
#define PANEL_BOTTOM                                                                               \
    { T_BL, T_H, T_H, T_H, T_H, T_BR }
#define PANEL_WORD(a, b, c, d)                                                                     \
    { T_V, a, b, c, d, T_V }

static const PanelDefinition s_panels[3] = {
    {18,
     7,
     {"USE", "EQP", "DROP", "ITEM", "STAT", "LOOK", "DATE"},
     {PANEL_HEAD, PANEL_BLANK, PANEL_WORD(0xFF, 0xDA, 0xCE, 0xCB),
      PANEL_WORD(0xFF, 0xFF, 0xFF, 0xF4), PANEL_WORD(0xFF, 0xD7, 0xCB, 0xE3), PANEL_BLANK,
      PANEL_WORD(0xFF, 0xD5, 0xDB, 0xEF), PANEL_WORD(0xFF, 0xF4, 0xFF, 0xF4),
      PANEL_WORD(0xFF, 0xDC, 0xCB, 0xD0), PANEL_BLANK, PANEL_WORD(0xFF, 0xDA, 0xEC, 0xD3),
      PANEL_BLANK, PANEL_WORD(0xFF, 0xE8, 0xFF, 0xEF), PANEL_BLANK,
      PANEL_WORD(0xFF, 0xE3, 0xDE, 0xD9), PANEL_BLANK, PANEL_BOTTOM}},
    {8,
     2,
     {"TALK", "GIVE"},
     {PANEL_HEAD, PANEL_BLANK, PANEL_WORD(0xFF, 0xE2, 0xDD, 0xD5), PANEL_BLANK,
      PANEL_WORD(0xFF, 0xF2, 0xD8, 0xD5), PANEL_BLANK, PANEL_BOTTOM}},
    {14,
     5,
     {"TALK", "LOOK", "TAKE", "GIVE", "DROP"},
     {PANEL_HEAD, PANEL_BLANK, PANEL_WORD(0xFF, 0xE2, 0xDD, 0xD5), PANEL_BLANK,
      PANEL_WORD(0xFF, 0xE8, 0xFF, 0xEF), PANEL_BLANK, PANEL_WORD(0xFF, 0xDC, 0xFF, 0xEF),
      PANEL_BLANK, PANEL_WORD(0xFF, 0xF2, 0xD8, 0xD5), PANEL_BLANK,
      PANEL_WORD(0xFF, 0xD5, 0xDB, 0xEF), PANEL_BLANK, PANEL_BOTTOM}},
};

static bool rect_equal(const ItemWindow &w, i32 x, i32 y, i32 width, i32 height) {
    return w.x == x && w.y == y && 8 * w.width == width && 8 * w.height == height;
}

static bool tile_under_item_window(i32 tx, i32 ty, i32 x, i32 y, i32 width, i32 height) {
    for (u32 k = 0; k < item_window_count; k++) {
        const ItemWindow &w = item_windows[k];
        if (rect_equal(w, x, y, width, height)) continue;
        if (tx >= w.x && ty >= w.y && tx + 8 <= w.x + 8 * w.width && ty + 8 <= w.y + 8 * w.height)
            return true;
    }
    return false;
}

static bool panel_known(const CommandPanel *found, u32 count, i32 x, i32 y) {
    for (u32 i = 0; i < count; i++)
        if (found[i].x == x && found[i].y == y) return true;
    return false;
}

static void wrap_status_log(u32 headings, u32 exact, u32 visible) {
    if (s_wrap_logged && s_wrap_last[0] == headings && s_wrap_last[1] == exact &&
        s_wrap_last[2] == visible)
        return;
    if (s_wrap_lines >= 64) return;
    FILE *f = fopen("./command_panel_wrap_status.log", "a");
    if (!f) return;
    fprintf(f, "WRAP_V3 headings=%u exact=%u visible=%u sx80=%d sy80=%d bg80=%04X mask80=%02X\n",
            headings, exact, visible, cyc_render_line_scroll_x(80), cyc_render_line_scroll_y(80),
            (unsigned)cyc_render_line_bg_table(80), (unsigned)cyc_render_line_mask(80));
    fclose(f);
    s_wrap_lines++;
    s_wrap_logged = true;
    s_wrap_last[0] = headings;
    s_wrap_last[1] = exact;
    s_wrap_last[2] = visible;
}

// World-only test: every tile that differs from the template lies in some item window, at
// least one tile does, and enough text and frame tiles match.
static bool panel_may_show_covered(const PanelDefinition &p, u32 col, u32 row,
                                   const bool (*covered)[64]) {
    u32 in_window = 0, text = 0, frame = 0;
    for (u32 j = 0; j < p.height; j++)
        for (u32 i = 0; i < 6; i++) {
            bool under = covered[(row + j) % 60][(col + i) % 64];
            in_window += under;
            u8 t = wtile((i32)(col + i), (i32)(row + j));
            if (t != p.rows[j][i]) {
                if (!under) return false;
            } else if (is_text_tile(t))
                text++;
            else if (is_frame_tile(t))
                frame++;
        }
    return in_window >= 1 && text > 2 && frame > 3;
}

// The panel at world (col, row) shown at (sx, m): tiles under an item window other than the
// panel's own rectangle are skipped, every other tile must match.
static bool panel_covered_matches(const PanelDefinition &p, u32 col, u32 row, i32 sx, i32 m) {
    i32 height = (i32)(8 * p.height);
    u32 covered = 0, text = 0, frame = 0;
    for (u32 j = 0; j < p.height; j++) {
        for (u32 i = 0; i < 6; i++) {
            if (tile_under_item_window(sx + 8 * (i32)i, m + 8 * (i32)j, sx, m, 48, height)) {
                covered++;
                continue;
            }
            u8 t = wtile((i32)(col + i), (i32)(row + j));
            if (t != p.rows[j][i]) return false;
            if (is_text_tile(t))
                text++;
            else if (is_frame_tile(t))
                frame++;
        }
    }
    return covered >= 1 && text > 2 && frame > 3;
}

u32 command_panel_find(CommandPanel *out) {
    item_catalog_load();
    world_snapshot();
    item_windows_find();
    item_contents_find();

    CommandPanel found[COMMAND_PANEL_MAX];
    u32 count = 0, headings = 0, exact = 0;
    for (i32 h = 0; h < 60; h++) {
        for (i32 c = 0; c < 64; c++) {
            if (wtile(c, h + 1) == 0xFB && wtile(c + 1, h + 1) == 0xFC &&
                wtile(c + 2, h + 1) == 0xFD && wtile(c + 3, h + 1) == 0xFE)
                headings++;
            if (wtile(c, h) != T_TL) continue;
            for (u32 d = 0; d < 3; d++) {
                const PanelDefinition &p = s_panels[d];
                bool match = true;
                for (u32 j = 0; j < p.height && match; j++)
                    for (u32 i = 0; i < 6 && match; i++)
                        match = wtile(c + (i32)i, h + (i32)j) == p.rows[j][i];
                if (!match) continue;
                exact++;
                i32 height = (i32)(8 * p.height);
                for (i32 m = 0; m + height <= ENGLISH_H && count < COMMAND_PANEL_MAX; m++) {
                    i32 sx;
                    if (window_shown_at_line(8 * c, 8 * h, 48, height, m, &sx))
                        found[count++] = CommandPanel{d, sx, m};
                }
                break;
            }
        }
    }
    // Panels that item windows partly cover: each nametable alone, hidden tiles skipped.
    if (item_window_count > 0 && count < COMMAND_PANEL_MAX) {
        // A tile hidden on screen by an item window is, on the same lines and scroll, a tile of
        // that window in the world: candidates are first tried against the world alone.
        static bool covered_world[60][64];
        memset(covered_world, 0, sizeof covered_world);
        for (u32 k = 0; k < item_window_count; k++) {
            const ItemWindow &w = item_windows[k];
            for (u32 j = 0; j < w.height; j++)
                for (u32 i = 0; i < w.width; i++)
                    covered_world[(30 * (w.nametable / 2) + w.row + j) % 60]
                                 [(32 * (w.nametable & 1) + w.column + i) % 64] = true;
        }
        i32 line_y[ENGLISH_H];
        for (i32 m = 0; m < ENGLISH_H; m++)
            line_y[m] = cyc_render_line_scroll_y(m);
        for (u32 n = 0; n < 4 && count < COMMAND_PANEL_MAX; n++) {
            for (u32 d = 0; d < 3 && count < COMMAND_PANEL_MAX; d++) {
                const PanelDefinition &p = s_panels[d];
                i32 height = (i32)(8 * p.height);
                for (u32 row = 0; row + p.height <= 30; row++) {
                    for (u32 col = 0; col + 6 <= 32; col++) {
                        u32 wc = 32 * (n & 1) + col, wr = 30 * (n / 2) + row;
                        if (!panel_may_show_covered(p, wc, wr, covered_world)) continue;
                        i32 wx = (i32)(8 * wc), wy = (i32)(240 * (n / 2) + 8 * row);
                        for (i32 m = 0; m + height <= ENGLISH_H && count < COMMAND_PANEL_MAX; m++) {
                            if (line_y[m] != wy) continue;
                            i32 sx;
                            if (!window_shown_at_line(wx, wy, 48, height, m, &sx)) continue;
                            if (panel_known(found, count, sx, m)) continue;
                            if (panel_covered_matches(p, wc, wr, sx, m))
                                found[count++] = CommandPanel{d, sx, m};
                        }
                    }
                }
            }
        }
    }
    wrap_status_log(headings, exact, count);
    if (out)
        for (u32 i = 0; i < count; i++)
            out[i] = found[i];
    return count;
}

// Copies the part of [x0, x1) x [y0, y1) inside the given rectangle back from item_preserved.
static void restore_intersection(i32 x0, i32 y0, i32 x1, i32 y1, i32 rx, i32 ry, i32 rw, i32 rh) {
    i32 ax = x0 > rx ? x0 : rx, ay = y0 > ry ? y0 : ry;
    i32 bx = x1 < rx + rw ? x1 : rx + rw, by = y1 < ry + rh ? y1 : ry + rh;
    if (ax < 0) ax = 0;
    if (ay < 0) ay = 0;
    if (bx > ENGLISH_W) bx = ENGLISH_W;
    if (by > ENGLISH_H) by = ENGLISH_H;
    for (i32 y = ay; y < by; y++)
        for (i32 x = ax; x < bx; x++)
            english_picture[y * ENGLISH_W + x] = item_preserved[y * ENGLISH_W + x];
}

void command_panels_draw(const CommandPanel *panels, u32 count) {
    for (u32 k = 0; k < count; k++) {
        const CommandPanel &c = panels[k];
        if (c.definition >= 3) continue;
        const PanelDefinition &p = s_panels[c.definition];
        i32 height = (i32)(8 * p.height);
        memcpy(item_preserved, english_picture, sizeof item_preserved);
        english_fill_black(c.x + 8, c.y + 8, 32, 8);
        draw_words(c.x + 15, (u32)(c.y + 9), "CMD");
        for (u32 j = 0; j < p.label_count; j++) {
            english_fill_black(c.x + 16, c.y + 16 + 16 * (i32)j, 24, 16);
            draw_words(c.x + 16, (u32)(c.y + 25 + 16 * (i32)j), p.labels[j]);
        }
        for (u32 i = 0; i < item_window_count; i++) {
            const ItemWindow &w = item_windows[i];
            i32 wx1 = w.x + 8 * w.width, wy1 = w.y + 8 * w.height;
            if (rect_equal(w, c.x, c.y, 48, height)) continue;
            // A window holding the whole panel lies beneath it (the panel is visible, so it
            // cannot be on top); putting it back would undo the panel.
            if (w.x <= c.x && w.y <= c.y && wx1 >= c.x + 48 && wy1 >= c.y + height) continue;
            restore_intersection(c.x, c.y, c.x + 48, c.y + height, w.x, w.y, 8 * w.width,
                                 8 * w.height);
        }
    }
}

void item_restore_child_pixels(i32 x0, i32 y0, i32 x1, i32 y1) {
    u32 smallest = 0;
    bool any = false;
    for (u32 i = 0; i < item_window_count; i++) {
        const ItemWindow &w = item_windows[i];
        if (w.x <= x0 && w.y <= y0 && w.x + 8 * w.width >= x1 && w.y + 8 * w.height >= y1) {
            u32 area = (u32)w.width * w.height;
            if (!any || area < smallest) smallest = area;
            any = true;
        }
    }
    if (!any) return;
    for (u32 i = 0; i < item_window_count; i++) {
        const ItemWindow &w = item_windows[i];
        if ((u32)w.width * w.height < smallest)
            restore_intersection(x0, y0, x1, y1, w.x, w.y, 8 * w.width, 8 * w.height);
    }
}

void item_labels_draw() {
    for (u32 k = 0; k < s_match_count; k++) {
        const ItemMatch &m = item_matches[k];
        const char *label = item_label(m.id);
        i32 len = (i32)strlen(label);
        if (len == 0) continue;
        memcpy(item_preserved, english_picture, sizeof item_preserved);
        english_fill_black(m.x, m.y - 8, m.width, 16);
        if (m.width >= 6 * len - 1)
            draw_words(m.x, (u32)(m.y + 1), label);
        else
            item_compact_words(m.x, m.y + 2, label);
        item_restore_child_pixels(m.x, m.y - 8, m.x + m.width, m.y + 8);
    }
}

void item_coins_draw() {
    for (u32 k = 0; k < s_coin_count; k++) {
        const ItemCoin &c = item_coins[k];
        memcpy(item_preserved, english_picture, sizeof item_preserved);
        english_fill_black(c.x, c.y, 16, 8);
        draw_words(c.x + 2, (u32)(c.y + 1), "C");
        item_restore_child_pixels(c.x, c.y, c.x + 16, c.y + 8);
    }
}

// ---------------------------------------------------------------------------------------------
// Item-window messages.

static bool row_equals(const ItemWindow &w, i32 row, const u8 *tiles, i32 n) {
    for (i32 i = 0; i < n; i++)
        if (win_tile(w, i, row) != tiles[i]) return false;
    return true;
}

u32 item_obtained(int draw) {
    static const u8 word[6] = {0xC6, 0xDB, 0xDE, 0xCA, 0xF0, 0xD8};
    u32 count = 0;
    for (u32 k = 0; k < item_window_count; k++) {
        const ItemWindow &w = item_windows[k];
        if (w.height < 4 || w.width <= 8) continue;
        for (i32 j = 0; j + 1 <= w.height - 2; j++) {
            i32 y = w.y + 8 * j;
            if (y > 224) break;
            for (i32 k2 = 1; k2 + 5 <= w.width - 2; k2++) {
                i32 x = w.x + 8 * k2;
                if (x > 200) break;
                bool ok = true;
                for (i32 i = 0; i < 6 && ok; i++)
                    ok = win_tile(w, k2 + i, j + 1) == word[i] && win_tile(w, k2 + i, j) == T_BLANK;
                for (i32 i = k2 + 6; i <= w.width - 2 && ok; i++)
                    ok = win_tile(w, i, j + 1) == T_BLANK;
                if (!ok) continue;
                count++;
                if (draw) {
                    english_fill_black(x, y, 56, 16);
                    draw_words(x, (u32)(y + 9), "OBTAINED.");
                }
            }
        }
    }
    return count;
}

static const u8 s_heading_top_plain[12] = {T_TL, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, T_TR};
static const u8 s_heading_give[12] = {T_V,  0xFF, 0xDD, 0xDE, 0xC6, 0xFF,
                                      0xF2, 0xD8, 0xD5, 0xF5, 0xFF, T_V};
static const u8 s_heading_drop[12] = {T_V,  0xFF, 0xDD, 0xDE, 0xC6, 0xFF,
                                      0xD5, 0xDB, 0xEF, 0xF5, 0xFF, T_V};
static const u8 s_heading_category_top[12] = {T_TL, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, T_TR};
static const u8 s_heading_category[12] = {T_V,  0xFF, 0xFF, 0xDE, 0xD9, 0xD4,
                                          0xC8, 0xCB, 0xE3, 0xF3, 0xFF, T_V};

static u32 item_heading(int draw, const u8 *top, const u8 *second, const char *text) {
    u32 count = 0;
    for (u32 k = 0; k < item_window_count; k++) {
        const ItemWindow &w = item_windows[k];
        if (w.width != 12 || w.height < 4 || w.x > 160 || w.y > 224) continue;
        if (!row_equals(w, 0, top, 12) || !row_equals(w, 1, second, 12)) continue;
        // The heading's own tiles must not be hidden by a submenu drawn over the list.
        bool hidden = false;
        for (i32 i = 2; i <= 9 && !hidden; i++)
            hidden = submenu_tile_covered(w.x + 8 * i, w.y, w.x, w.y, 8 * w.height) != 0;
        for (i32 i = 2; i <= 8 && !hidden; i++)
            hidden = submenu_tile_covered(w.x + 8 * i, w.y + 8, w.x, w.y, 8 * w.height) != 0;
        if (hidden) continue;
        count++;
        if (draw) {
            english_fill_black(w.x + 16, w.y, 72, 16);
            draw_words(w.x + 16, (u32)(w.y + 9), text);
        }
    }
    return count;
}

u32 item_give_heading(int draw) {
    return item_heading(draw, s_heading_top_plain, s_heading_give, "GIVE WHAT?");
}
u32 item_drop_heading(int draw) {
    return item_heading(draw, s_heading_top_plain, s_heading_drop, "DROP WHAT?");
}
u32 item_category_heading(int draw) {
    return item_heading(draw, s_heading_category_top, s_heading_category, "EVERYDAY");
}

u32 item_not_wanted(int draw) {
    static const u8 top[12] = {T_TL, T_H, T_H, T_H, T_H, T_H, T_H, T_H, T_H, T_H, T_H, T_TR};
    static const u8 blank[12] = {T_V,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, T_V};
    static const u8 row4[12] = {T_V,  0xFF, 0xFF, 0xE2, 0xFF, 0xCA,
                                0xED, 0xDD, 0xCA, 0xEB, 0xFF, T_V};
    u32 count = 0;
    for (u32 k = 0; k < item_window_count; k++) {
        const ItemWindow &w = item_windows[k];
        if (w.width != 12 || w.height != 8) continue;
        if (!row_equals(w, 0, top, 12) || !row_equals(w, 4, row4, 12) ||
            !row_equals(w, 3, blank, 12) || !row_equals(w, 5, blank, 12) ||
            !row_equals(w, 6, blank, 12))
            continue;
        bool named = false;
        for (u32 id = 0; id < ITEM_ID_COUNT && !named; id++) {
            const NativeItemName &n = native_item_names[id];
            if (!name_at(w, n, 1, 2)) continue;
            named = true;
            for (i32 i = 1 + (i32)n.width; i <= 10 && named; i++)
                named = win_tile(w, i, 2) == T_BLANK;
        }
        if (!named) continue;
        bool hidden = false;
        for (i32 j = 3; j <= 4 && !hidden; j++)
            for (i32 i = 1; i <= 9 && !hidden; i++)
                hidden = submenu_tile_covered(w.x + 8 * i, w.y + 8 * j, w.x, w.y, 64) != 0;
        if (hidden) continue;
        count++;
        if (draw) {
            english_fill_black(w.x + 8, w.y + 24, 80, 16);
            draw_words(w.x + 24, (u32)(w.y + 33), "DROPPED.");
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Status headings and the temple caption: fixed places of fixed screens.

static bool nametable_holds(u16 address, const u8 *tiles, u32 n) {
    for (u32 i = 0; i < n; i++)
        if (cyc_render_nametable((u16)(address + i)) != tiles[i]) return false;
    return true;
}

static bool line_is(int line, int scroll_x, int scroll_y) {
    return cyc_render_line_bg_table(line) == 0x1000 && cyc_render_line_scroll_x(line) == scroll_x &&
           cyc_render_line_scroll_y(line) == scroll_y;
}

static const char *const s_command_words[5] = {"TALK", "LOOK", "TAKE", "GIVE", "DROP"};

u32 status_headings_find() {
    u32 bits = 0;
    static const u8 money[4] = {0xC5, 0xCD, 0xCE, 0xE0};
    if (line_is(50, 16, 289) && nametable_holds(0x20D4, money, 4) &&
        cyc_render_nametable(0x20DF) == T_V)
        bits |= STATUS_MONEY;
    static const u8 command[4] = {0xFB, 0xFC, 0xFD, 0xFE};
    if (line_is(90, 16, 329) && cyc_render_nametable(0x217A) == T_V &&
        cyc_render_nametable(0x217F) == T_V && nametable_holds(0x217B, command, 4)) {
        bits |= STATUS_COMMAND;
        static const u8 words[5][3] = {{0xE2, 0xDD, 0xD5},
                                       {0xE8, 0xFF, 0xEF},
                                       {0xDC, 0xFF, 0xEF},
                                       {0xF2, 0xD8, 0xD5},
                                       {0xD5, 0xDB, 0xEF}};
        for (int i = 0; i < 5; i++) {
            u16 base = (u16)(0x21BA + 64 * i);
            if (line_is(106 + 16 * i, 16, 345 + 16 * i) && cyc_render_nametable(base) == T_V &&
                cyc_render_nametable((u16)(base + 5)) == T_V &&
                nametable_holds((u16)(base + 2), words[i], 3))
                bits |= 1u << (2 + i);
        }
    }
    return bits;
}

void status_headings_draw(u32 bits) {
    if (bits & STATUS_MONEY) {
        english_fill_black(152, 48, 32, 10);
        draw_words(152, 50, "MONEY");
    }
    if (bits & STATUS_COMMAND) {
        english_fill_black(200, 88, 32, 10);
        draw_words(207, 90, "CMD");
        for (int i = 0; i < 5; i++) {
            if (!(bits & (1u << (2 + i)))) continue;
            english_fill_black(208, 104 + 16 * i, 24, 10);
            draw_words(208, (u32)(106 + 16 * i), s_command_words[i]);
        }
    }
}

bool temple_caption_find() {
    static const u8 first[4] = {0xD2, 0xD2, 0xE2, 0x8A};
    static const u8 second[8] = {0x8D, 0xCD, 0xDB, 0xED, 0x8E, 0xDB, 0xD5, 0x8B};
    return nametable_holds(0x2084, first, 4) && nametable_holds(0x20C4, second, 8) &&
           cyc_render_line_bg_table(40) == 0x1000;
}

void temple_caption_draw() {
    english_fill_black(8, 30, 136, 34);
    draw_words(16, 34, "THIS IS THE");
    draw_words(16, 50, "TEMPLE.");
}
