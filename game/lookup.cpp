// The dialogue recogniser. The game prints every dialogue text through one routine, called
// from $D3D3 and $D3E5 (the second continues the text the first began). After each return
// there the text pointer is in X and Y; the recogniser reads the text bytes the way the game
// does, builds the first nametable's expected tiles, and later compares them with what is on
// screen before it offers the catalogue's English lines. It never writes machine state.
//
// Files in the working folder: "./dialogue_translations.tsv" (read at every start), its status
// log "./translation_catalog_status.log", the coverage table "./translation_coverage.tsv"
// (appended, one line per key and reason) and the probe log "./text_lookup_probe.log".
#include "game/lookup.h"
#include "game/catalog_file.h"
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "runtime/run_loop.h"
#include "services/mod_api.h"
#include "services/render.h"
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxParts = 8;
constexpr int kCells = 960;
constexpr int kMaxEntries = 4096;
constexpr int kMaxCoverage = 4096;
constexpr int kLineChars = 36;
constexpr int kMaxLineLength = 511;
constexpr u32 kMaxEvents = 512;
constexpr u32 kMaxId = 0x1FFFF;
constexpr u32 kTextBank = 23;
constexpr int kTextScanLimit = 512;
constexpr int kRawLogLimit = 192;

struct CatalogEntry {
    u32 parts[kMaxParts];
    u32 part_count;
    char line1[kLineChars + 1];
    char line2[kLineChars + 1];
};

struct Observation {
    u32 parts[kMaxParts];
    u32 part_count;
    u32 cell_count;
    bool active;
    u8 expected[kCells];
    u8 tile[kCells];
    i32 end_column, end_row;
    bool have_end;
};

CatalogEntry s_catalog[kMaxEntries];
u32 s_catalog_count;
Observation s_obs;
u64 s_coverage[kMaxCoverage];
u32 s_coverage_count;
const char *s_reason = "";
FILE *s_probe_log;
u32 s_probe_events;

// ---- coverage ----

u64 coverage_hash(const char *reason) {
    u64 h = 0xCBF29CE484222325ull;
    auto fold = [&h](u8 b) {
        h ^= b;
        h *= 0x100000001B3ull;
    };
    for (u32 i = 0; i < s_obs.part_count; i++)
        for (int k = 0; k < 4; k++)
            fold((u8)(s_obs.parts[i] >> (8 * k)));
    for (const char *p = reason; *p; p++)
        fold((u8)*p);
    return h;
}

// Records why the current text is not translated: one coverage line per key and reason. Once
// the memory is full nothing more is written, so a frame-by-frame failure cannot grow the file.
void report(const char *reason) {
    s_reason = reason;
    u64 h = coverage_hash(reason);
    for (u32 i = 0; i < s_coverage_count; i++)
        if (s_coverage[i] == h) return;
    if (s_coverage_count == kMaxCoverage) return;
    s_coverage[s_coverage_count++] = h;
    FILE *f = fopen("./translation_coverage.tsv", "a");
    if (!f) return;
    for (u32 i = 0; i < s_obs.part_count; i++)
        fprintf(f, i ? "+%05X" : "%05X", s_obs.parts[i]);
    fprintf(f, "\t%s\t%u\n", reason, s_obs.cell_count);
    fclose(f);
}

void fail(const char *reason) {
    s_obs.active = false;
    report(reason);
}

// ---- catalogue ----

bool parse_id(const char *s, size_t n, u32 *out) {
    if (n < 1 || n > 5) return false;
    u32 v = 0;
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        u32 d;
        if (c >= '0' && c <= '9')
            d = (u32)(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = (u32)(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = (u32)(c - 'a' + 10);
        else
            return false;
        v = v * 16 + d;
    }
    if (v > kMaxId) return false;
    *out = v;
    return true;
}

bool parse_key(const char *s, size_t n, u32 *parts, u32 *count) {
    *count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && s[i] != '+') continue;
        if (*count == kMaxParts) return false;
        if (!parse_id(s + start, i - start, &parts[*count])) return false;
        (*count)++;
        start = i + 1;
    }
    return true;
}

bool text_char_allowed(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' ||
           c == '?' || c == '[' || c == ']';
}

bool parse_text(const char *s, size_t n, size_t min, char *out) {
    if (n < min || n > (size_t)kLineChars) return false;
    for (size_t i = 0; i < n; i++)
        if (!text_char_allowed(s[i])) return false;
    memcpy(out, s, n);
    out[n] = 0;
    return true;
}

// One catalogue line (without its terminator) into an entry; false when it is malformed.
bool parse_entry(const char *line, size_t n, CatalogEntry *e) {
    const char *field[4];
    size_t len[4];
    int fields = 0;
    size_t start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && line[i] != '\t') continue;
        if (fields == 4) return false;
        field[fields] = line + start;
        len[fields] = i - start;
        fields++;
        start = i + 1;
    }
    if (fields != 4) return false;
    *e = CatalogEntry{};
    if (!parse_key(field[0], len[0], e->parts, &e->part_count)) return false;
    if (!(len[1] == 1 && field[1][0] == '-')) {
        if (e->part_count != 1 || !parse_id(field[1], len[1], &e->parts[1])) return false;
        e->part_count = 2;
    }
    return parse_text(field[2], len[2], 1, e->line1) && parse_text(field[3], len[3], 0, e->line2);
}

bool same_parts(const u32 *a, u32 na, const u32 *b, u32 nb) {
    return na == nb && memcmp(a, b, na * sizeof(u32)) == 0;
}

const CatalogEntry *find_entry(const u32 *parts, u32 count) {
    for (u32 i = 0; i < s_catalog_count; i++)
        if (same_parts(s_catalog[i].parts, s_catalog[i].part_count, parts, count))
            return &s_catalog[i];
    return nullptr;
}

// Reads one line into buf (at most cap - 1 characters kept, CR and LF stripped); *length is
// the whole line's length, so the caller can tell a line that did not fit. False at the end.
bool read_line(FILE *f, char *buf, size_t cap, size_t *length) {
    size_t n = 0, kept = 0;
    int c;
    bool any = false;
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (kept + 1 < cap) buf[kept++] = (char)c;
        n++;
    }
    buf[kept] = 0;
    *length = n;
    return any;
}

void load_catalog() {
    s_catalog_count = 0;
    FILE *status = fopen("./translation_catalog_status.log", "w");
    FILE *f = fopen("./dialogue_translations.tsv", "rb");
    if (!f) {
        if (status) {
            fputs("STOP: catalog could not be opened.\n", status);
            fclose(status);
        }
        return;
    }
    catalog_skip_bom(f);
    char line[kMaxLineLength + 2];
    size_t length;
    u32 number = 0, rejected = 0;
    while (read_line(f, line, sizeof line, &length)) {
        number++;
        if (length > (size_t)kMaxLineLength) {
            rejected++;
            if (status)
                fprintf(status, "REJECTED line %u: invalid fields or unsupported text.\n", number);
            continue;
        }
        if (length == 0 || line[0] == '#') continue;
        if (s_catalog_count == kMaxEntries) {
            rejected++;
            continue;
        }
        CatalogEntry e;
        // A NUL inside the line would cut a field short: such a line is malformed.
        if (strlen(line) != length || !parse_entry(line, length, &e)) {
            rejected++;
            if (status)
                fprintf(status, "REJECTED line %u: invalid fields or unsupported text.\n", number);
            continue;
        }
        if (find_entry(e.parts, e.part_count)) {
            rejected++;
            continue;
        }
        s_catalog[s_catalog_count++] = e;
    }
    fclose(f);
    if (status) {
        fprintf(status, "LOADED %u entries; REJECTED %u entries.\n", s_catalog_count, rejected);
        fclose(status);
    }
}

// ---- probe log ----

void log_event(u16 pc, u16 pointer, u32 id) {
    if (!s_probe_log || s_probe_events >= kMaxEvents) return;
    s_probe_events++;
    const u8 *ram = cyc_cpu_ram();
    u16 cursor = ram ? (u16)(ram[0x84] | ram[0x85] << 8) : 0;
    u32 bank = pointer >= 0x8000 ? hw_prg_bank4(pointer) : 32;
    if (bank > 32) bank = 32;
    fprintf(s_probe_log,
            "EVENT %u return_pc=%04X script_cursor=%04X text_cpu=%04X bank4=%u id=prg_%05X raw=",
            s_probe_events, pc, cursor, pointer, bank, id);
    u32 terminated = 0;
    u32 a = pointer;
    for (int n = 0; n < kRawLogLimit && a <= 0xFFFF; n++, a++) {
        if (a >= 0x2000 && a < 0x6000) break;
        u8 b;
        if (!cyc_debug_peek((u16)a, &b)) break;
        fprintf(s_probe_log, "%02X ", b);
        if (b == 0xFF) {
            terminated = 1;
            break;
        }
    }
    fprintf(s_probe_log, "terminated=%u\n", terminated);
    fflush(s_probe_log);
}

bool code_at(u16 pc, const u8 (&bytes)[7]) {
    for (int i = 0; i < 7; i++) {
        u8 b;
        if (!cyc_debug_peek((u16)(pc + i), &b) || b != bytes[i]) return false;
    }
    return true;
}

} // namespace

u32 english_text_id(u16 pointer) {
    if (pointer < 0x8000) return 0xFFFFFFFFu;
    u32 bank = hw_prg_bank4(pointer);
    if (bank >= 32) return 0xFFFFFFFFu;
    return bank << 12 | (pointer & 0xFFFu);
}

const char *english_lookup_reason() {
    return s_reason;
}
u32 english_lookup_catalog_size() {
    return s_catalog_count;
}

void english_lookup_reset() {
    s_obs = Observation{};
    s_coverage_count = 0;
    s_reason = "";
    load_catalog();
}

void text_lookup_probe_power_on() {
    english_lookup_reset();
    if (s_probe_log) fclose(s_probe_log);
    s_probe_events = 0;
    s_probe_log = fopen("./text_lookup_probe.log", "w");
    ModReturnHookFn mine = lookup_return_observer;
    ModReturnHookFn other = cyc_mod_return_hook();
    // An RTS observer set on the CPU past the mod interface counts as another module's too.
    bool taken = (other && other != mine) || (!other && cyc_cpu_rts_observer);
    if (taken) {
        if (s_probe_log) {
            fputs("STOP: Another return observer is installed.\n", s_probe_log);
            fclose(s_probe_log);
            s_probe_log = nullptr;
        }
        return;
    }
    cyc_mod_set_return_hook(mine);
    if (s_probe_log) {
        fputs("TEXT LOOKUP OBSERVER V2\n"
              "READY: catalog-backed presentation; no guest state writes.\n",
              s_probe_log);
        fflush(s_probe_log);
    }
}

void lookup_return_observer() {
    static const u8 kFirst[7] = {0x86, 0x1A, 0x84, 0x1B, 0x20, 0x64, 0xDE};
    static const u8 kNext[7] = {0x86, 0x1A, 0x84, 0x1B, 0x20, 0x84, 0xDE};
    CycCpuSnapshot s;
    cyc_cpu_state(&s);
    if (s.pc != 0xD3D3 && s.pc != 0xD3E5) return;
    if (hw_prg_bank4(s.pc) != kTextBank) return;
    bool continuation = s.pc == 0xD3E5;
    if (!code_at(s.pc, continuation ? kNext : kFirst)) return;
    u16 pointer = (u16)(s.x | s.y << 8);
    u32 id = english_text_id(pointer);
    english_lookup_observe(id, pointer, continuation);
    log_event(s.pc, pointer, id);
}

void english_lookup_observe(u32 id, u16 pointer, bool continuation) {
    Observation &o = s_obs;
    if (continuation) {
        if (!o.active) return;
        if (o.part_count == kMaxParts) {
            fail("too_many_parts");
            return;
        }
    } else {
        o.cell_count = 0;
        o.active = true;
        memset(o.expected, 0, sizeof o.expected);
        o.part_count = 0;
        o.have_end = false;
        s_reason = "";
    }
    o.parts[o.part_count++] = id;
    if (id > kMaxId || pointer < 0x8000) {
        fail("invalid_source");
        return;
    }
    const u8 *ram = cyc_cpu_ram();
    if (!ram) {
        fail("missing_ram");
        return;
    }
    i32 column = ram[0x37], row = ram[0x38];
    u32 a = pointer;
    int read = 0;
    // Next text byte, within the scan limit and the address space.
    auto next = [&](u8 *b) {
        if (read == kTextScanLimit || a > 0xFFFF || !cyc_debug_peek((u16)a, b)) return false;
        read++;
        a++;
        return true;
    };
    for (;;) {
        u8 g;
        if (!next(&g)) break;
        if (g == 0xFF) {
            o.end_column = column;
            o.end_row = row;
            o.have_end = true;
            return;
        }
        if (g == 0xFE) {
            u8 x, y;
            if (!next(&x) || !next(&y)) break;
            column = x;
            row = y;
            continue;
        }
        if (column < 3 || column > 31 || row < 25 || row > 28) {
            fail("outside_dialogue_band");
            return;
        }
        u8 v = g & 0x7F;
        bool high = (g & 0x40) != 0;
        if (high && v > 0x79) {
            fail("unsupported_glyph");
            return;
        }
        int cell = row * 32 + column, above = cell - 32;
        o.expected[cell] = 1;
        o.tile[cell] = high ? (u8)(v + 0x86) : (u8)(v + 0x80);
        if (g & 0x80) {
            o.expected[above] = 1;
            o.tile[above] = 0xF4;
        } else if (!o.expected[above]) {
            o.expected[above] = 1;
            o.tile[above] = 0xFF;
        }
        o.cell_count++;
        column++;
    }
    fail("unterminated_or_source_limit");
}

bool english_lookup_lines(const char **line1, const char **line2) {
    if (line1) *line1 = nullptr;
    if (line2) *line2 = nullptr;
    const Observation &o = s_obs;
    if (!o.active || o.part_count == 0 || o.cell_count == 0) return false;
    const CatalogEntry *e = find_entry(o.parts, o.part_count);
    if (!e) {
        report("missing_catalog_key");
        return false;
    }
    for (int line = 193; line <= 232; line++) {
        if (cyc_render_line_bg_table(line) != 0x1000 || cyc_render_line_scroll_x(line) != 16 ||
            cyc_render_line_scroll_y(line) != line + 239) {
            report("layout_not_supported");
            return false;
        }
    }
    for (int cell = 0; cell < kCells; cell++) {
        if (o.expected[cell] && cyc_render_nametable((u16)(0x2000 + cell)) != o.tile[cell]) {
            report("native_text_not_matching");
            return false;
        }
    }
    if (o.have_end && o.end_column >= 0 && o.end_column < 32 && o.end_row >= 0 && o.end_row < 30) {
        int cell = o.end_row * 32 + o.end_column;
        if (!o.expected[cell] && cyc_render_nametable((u16)(0x2000 + cell)) != 0xFF) {
            report("native_tail_not_blank");
            return false;
        }
    }
    s_reason = "";
    if (line1) *line1 = e->line1;
    if (line2) *line2 = e->line2;
    return true;
}
