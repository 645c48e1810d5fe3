/*
 * Runs the English text layer against a small real cartridge and checks the files it writes and
 * the lines it returns. Most tests follow one path: start() boots the cartridge, loads a catalogue
 * and blanks the dialogue band; english_lookup_observe() then decodes a text from cartridge memory
 * into expected tiles, and english_lookup_lines() compares these with the nametable and scroll
 * state before giving English lines. Later tests install the return observer, so that running
 * guest code makes the observe calls. RAM, nametable, frame lines, hooks and the loaded catalogue
 * are process-wide state, so the order of setup matters throughout.
 */
#include "game/lookup.h"
#include "core/cpu/cpu.h"
#include "tests/game/lookup_fixture.h"
#include <string>

using lookupfx::read_text;
using lookupfx::TextCart;
using lookupfx::write_text;

namespace {

class Lookup : public lookupfx::WorkFolder {
  protected:
    void SetUp() override {
        WorkFolder::SetUp();
        // Hooks are globals that outlive a test. One left installed would send the next
        // text_lookup_probe_power_on() down its "Another return observer" path.
        cyc_mod_set_return_hook(nullptr);
        cyc_cpu_rts_observer = nullptr;
    }
    void TearDown() override {
        // Detached while the test's folder is still current; once the base class has changed back,
        // relative log paths would point elsewhere.
        cyc_mod_set_return_hook(nullptr);
        cyc_cpu_rts_observer = nullptr;
        WorkFolder::TearDown();
    }
    // Boots the cartridge, loads `catalog` and prepares a blank dialogue band.
    void start(TextCart &cart, const std::string &catalog) {
        // The catalogue must exist before the reset, which is what reads it. The nametable and
        // frame lines come last because boot() runs a frame; a test that runs another one with
        // go() has to prepare them again.
        cart.boot();
        write_text("./dialogue_translations.tsv", catalog);
        english_lookup_reset();
        lookupfx::clear_first_nametable();
        lookupfx::set_dialogue_layout();
    }
    // Sets the same two RAM bytes as TextCart::go(). Decoding begins at this position, so it must
    // be set before the observe call, not before lines_now().
    static void cursor(u8 column, u8 row) {
        cyc_cpu_ram()[0x37] = column;
        cyc_cpu_ram()[0x38] = row;
    }
    // Takes tile coordinates with 32 cells to a row: (5,26) is index 26 * 32 + 5 = 837. Row 25 of
    // the same column, where a mark sits, is 32 lower.
    static void nt(int column, int row, u8 tile) { ppu.ciram[row * 32 + column] = tile; }
    // Folds a lookup into one string: "first|second" on success, with nothing after the bar for an
    // empty second line, or "none:" and the reason. The pointers start as "?" so that a failed
    // lookup has to set both to null to pass.
    static std::string lines_now() {
        const char *a = "?", *b = "?";
        if (!english_lookup_lines(&a, &b)) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
            return std::string("none:") + english_lookup_reason();
        }
        return std::string(a) + "|" + b;
    }
};

} // namespace

// Each input line probes one rule of the loader, usually from both sides of a limit: eight ids
// against nine, 36 characters against 37, 1FFFF against 20000. The numbers in the margin are file
// line numbers, which count comments and blank lines too, and are the ones the log reports.
TEST_F(Lookup, CatalogueLinesAreCheckedFieldByField) {
    std::string a36(36, 'A'), b36(36, 'B');
    const std::string lines[] = {
        "# comment",                           // 1 skipped
        "",                                    // 2 skipped
        "16100\t-\tHELLO THERE.\tSECOND LINE", // 3
        "16200\t16300\tA\t",                   // 4: key of two ids, empty line 2
        "16100+16200\t16300\tA\tB",            // 5 continuation needs a one-id key
        "1+2+3+4+5+6+7+8\t-\tEIGHT\t",         // 6
        "1+2+3+4+5+6+7+8+9\t-\tNINE\t",        // 7 nine ids
        "016100\t-\tSIX DIGITS\t",             // 8
        "20000\t-\tTOO BIG\t",                 // 9
        "1FFFF\t-\tLARGEST\t",                 // 10
        "1ffFe\t-\tLOWER HEX\t",               // 11
        "16400+\t-\tEMPTY ID\t",               // 12
        "16500\t-\tTHREE FIELDS",              // 13
        "16500\t-\tA\tB\tC",                   // 14 five fields
        "16500\t-\t\tB",                       // 15 empty line 1
        "16500\t-\t" + a36 + "A\t",            // 16 37 characters
        "16500\t-\t" + a36 + "\t" + b36,       // 17
        "16600\t-\tA\t" + b36 + "B",           // 18
        "16700\t-\tHello\t",                   // 19 lower case
        "16700\t-\tHI!\t",                     // 20 a mark the catalogue does not allow
        "16700\t-\tOK.,?[] 09\tZ\r",           // 21 CR LF
        "16100\t-\tDUPLICATE\t",               // 22 silent
        "16200\t16300\tDUP TWO\t",             // 23 silent
        "16200+16300\t-\tSAME PARTS\t",        // 24 silent: the same two parts
        "#" + std::string(510, 'x'),           // 25 511 characters: a comment
        "#" + std::string(511, 'x'),           // 26 512 characters: too long
        "16800\t\tA\t",                        // 27 empty continuation
        "16800\t-\tA\t",                       // 28
        " 16900\t-\tA\t",                      // 29
        "16A00\t-1\tA\t",                      // 30 (no final newline)
    };
    std::string file;
    for (const std::string &l : lines)
        file += l + "\n";
    file.pop_back();
    TextCart cart;
    start(cart, file);
    std::string expect;
    for (int n : {5, 7, 8, 9, 12, 13, 14, 15, 16, 18, 19, 20, 26, 27, 29, 30})
        expect += "REJECTED line " + std::to_string(n) + ": invalid fields or unsupported text.\n";
    // 16 logged refusals and 3 silent duplicates make 19. With 8 entries loaded (3, 4, 6, 10, 11,
    // 17, 21, 28) and 3 lines skipped (1, 2, 25), all 30 lines are accounted for.
    expect += "LOADED 8 entries; REJECTED 19 entries.\n";
    EXPECT_EQ(read_text("./translation_catalog_status.log"), expect);
    EXPECT_EQ(english_lookup_catalog_size(), 8u);
}

// A byte-order mark at the start of the file is skipped, and does not count toward the first
// line's 511 characters; anywhere else it is text, and the line is refused.
TEST_F(Lookup, AByteOrderMarkStartsTheFileUnseen) {
    const std::string bom = "\xEF\xBB\xBF";
    TextCart cart;
    start(cart, bom + "16100\t-\tHELLO THERE.\t\n" + bom + "16200\t-\tA\t\n");
    EXPECT_EQ(read_text("./translation_catalog_status.log"),
              "REJECTED line 2: invalid fields or unsupported text.\n"
              "LOADED 1 entries; REJECTED 1 entries.\n");
    // Without the mark this comment is 511 characters, the longest accepted; counting the mark's
    // three bytes would make it 514 and add a refusal. The expected log also shows that a reload
    // replaces the old log.
    start(cart, bom + "#" + std::string(510, 'x') + "\n16100\t-\tA\t\n");
    EXPECT_EQ(read_text("./translation_catalog_status.log"),
              "LOADED 1 entries; REJECTED 0 entries.\n");
}

TEST_F(Lookup, MissingOrFullCatalogue) {
    TextCart cart;
    // Boots directly instead of through start(), which would create the catalogue whose absence is
    // tested.
    cart.boot();
    english_lookup_reset();
    EXPECT_EQ(read_text("./translation_catalog_status.log"),
              "STOP: catalog could not be opened.\n");
    EXPECT_EQ(english_lookup_catalog_size(), 0u);

    std::string file;
    char line[64];
    // Ids run from 0 to 1000 hex, 4097 distinct keys for 4096 places. The last key and the
    // malformed line after it are both counted as refused, yet neither gets its own log line once
    // the table is full.
    for (int i = 0; i < 4097; i++) {
        snprintf(line, sizeof line, "%X\t-\tLINE\t\n", i);
        file += line;
    }
    file += "bad line\n";
    write_text("./dialogue_translations.tsv", file);
    english_lookup_reset();
    EXPECT_EQ(read_text("./translation_catalog_status.log"),
              "LOADED 4096 entries; REJECTED 2 entries.\n");
}

// Shows how a glyph code becomes a tile. $05 and $3F gain $80 ($85, $BF), while $45 and $79 gain
// $86 ($CB, $FF). Bit 7 adds a mark: $85 and $C5 draw the same tiles as $05 and $45 but want $F4
// in the cell above, where an unmarked glyph wants a blank.
TEST_F(Lookup, GlyphCodesBecomeTilesWithTheMarkRowAbove) {
    TextCart cart;
    // (5,26): 05, 85, 45, C5, 3F, 79; the end at (11,26).
    cart.put_cpu(0xC100, {0xFE, 0x05, 0x1A, 0x05, 0x85, 0x45, 0xC5, 0x3F, 0x79, 0xFF});
    start(cart, "16100\t-\tGLYPHS\tLINE TWO\n");
    const u8 row26[] = {0x85, 0x85, 0xCB, 0xCB, 0xBF, 0xFF};
    for (int i = 0; i < 6; i++)
        nt(5 + i, 26, row26[i]);
    nt(6, 25, 0xF4);
    nt(8, 25, 0xF4);
    // (0,0) lies outside the band, but the text starts with FE 05 1A, which moves to column 5, row
    // 26 before anything is drawn.
    cursor(0, 0);
    english_lookup_observe(english_text_id(0xC100), 0xC100, false);
    // $C100 lies $100 into 8 KB bank 11, so its id is 11 * $2000 + $100 = $16100, the offset in
    // PRG.
    ASSERT_EQ(english_text_id(0xC100), 0x16100u);
    EXPECT_EQ(lines_now(), "GLYPHS|LINE TWO");

    // One cell is altered at a time and then restored, with no new observe call, so the comparison
    // must read the nametable afresh at every lookup. Column 10 expects $FF from glyph $79 and so
    // fails as text; column 11 is the blank required after the text, with a reason of its own.
    // Column 12 and the rows beyond are not looked at.
    struct Change {
        int column, row;
        u8 tile;
        const char *result;
    } changes[] = {
        {5, 26, 0x86, "none:native_text_not_matching"},
        {5, 25, 0xF4, "none:native_text_not_matching"}, // unmarked glyph wants a blank above
        {6, 25, 0xFF, "none:native_text_not_matching"}, // marked glyph wants $F4 above
        {10, 26, 0x00, "none:native_text_not_matching"},
        {11, 26, 0x00, "none:native_tail_not_blank"},
        {12, 26, 0x00, "GLYPHS|LINE TWO"},
        {5, 27, 0x00, "GLYPHS|LINE TWO"},
        {5, 24, 0x00, "GLYPHS|LINE TWO"},
    };
    for (const Change &c : changes) {
        u8 keep = ppu.ciram[c.row * 32 + c.column];
        nt(c.column, c.row, c.tile);
        EXPECT_EQ(lines_now(), c.result) << c.column << "," << c.row;
        nt(c.column, c.row, keep);
    }

    struct Layout {
        int line;
        int x, y;
        u8 control;
        const char *result;
    } layouts[] = {
        {193, 16, 193 + 239, 0x00, "none:layout_not_supported"}, // background table $0000
        {200, 17, 200 + 239, 0x10, "none:layout_not_supported"},
        {232, 16, 232 + 238, 0x10, "none:layout_not_supported"},
        {192, 0, 0, 0x00, "GLYPHS|LINE TWO"},
        {233, 0, 0, 0x00, "GLYPHS|LINE TWO"},
    };
    for (const Layout &l : layouts) {
        FrameLine keep = hw_frame_lines[l.line];
        testm::ScrollV s = testm::scroll_to_v(l.x, l.y);
        hw_frame_lines[l.line] = FrameLine{s.v, s.fine_x, l.control, 0x08};
        EXPECT_EQ(lines_now(), l.result) << l.line;
        hw_frame_lines[l.line] = keep;
    }
}

// Two glyphs are stacked in column 5, so the lower one's mark cell is the upper one's own cell. An
// unmarked $02 leaves the expected $81 there, although it would otherwise want a blank; a marked
// $82 replaces it with $F4.
TEST_F(Lookup, ALaterGlyphKeepsOrReplacesTheExpectationAbove) {
    struct Case {
        u8 second; // glyph drawn under the first one
        u8 middle; // what the first glyph's cell must then show
    } cases[] = {{0x02, 0x81}, {0x82, 0xF4}};
    for (const Case &c : cases) {
        TextCart cart;
        cart.put_cpu(0xC100, {0xFE, 0x05, 0x1A, 0x01, 0xFE, 0x05, 0x1B, c.second, 0xFF});
        start(cart, "16100\t-\tSTACKED\t\n");
        nt(5, 26, c.middle);
        // Both second codes draw tile $82, so the two cases differ just in what row 26 must show.
        nt(5, 27, 0x82);
        cursor(0, 0);
        english_lookup_observe(0x16100, 0xC100, false);
        EXPECT_EQ(lines_now(), "STACKED|") << (int)c.second;
        // Swaps in the tile the other case wants, proving that exactly the intended expectation
        // was kept.
        nt(5, 26, c.middle == 0x81 ? 0xF4 : 0x81);
        EXPECT_EQ(lines_now(), "none:native_text_not_matching") << (int)c.second;
    }
}

// Pins the edges of the band, columns 3..31 and rows 25..28, and the highest glyph code, $79,
// since $7A fails with or without bit 7. Positions are judged when a glyph is drawn: a move to
// (0,0) passes if nothing follows, and column 32 is refused, not wrapped to the next row.
TEST_F(Lookup, TextsOutsideTheBandOrMalformedAreRefused) {
    struct Case {
        u8 column, row;
        std::vector<u8> text;
        const char *reason;
    } cases[] = {
        {5, 24, {0x01, 0xFF}, "outside_dialogue_band"},
        {5, 29, {0x01, 0xFF}, "outside_dialogue_band"},
        {2, 26, {0x01, 0xFF}, "outside_dialogue_band"},
        {3, 25, {0x01, 0xFF}, ""},
        {31, 28, {0x01, 0xFF}, ""},
        {31, 28, {0x01, 0x01, 0xFF}, "outside_dialogue_band"}, // the second lands in column 32
        {0, 0, {0xFE, 0x05, 0x1A, 0x01, 0xFF}, ""},
        {5, 26, {0xFE, 0x00, 0x00, 0xFF}, ""}, // a move alone draws nothing
        {5, 26, {0x79, 0xFF}, ""},
        {5, 26, {0x3A, 0xFF}, ""},
        {5, 26, {0x7A, 0xFF}, "unsupported_glyph"},
        {5, 26, {0xFA, 0xFF}, "unsupported_glyph"},
    };
    for (const Case &c : cases) {
        TextCart cart;
        cart.put_cpu(0xC100, c.text);
        start(cart, "");
        cursor(c.column, c.row);
        english_lookup_observe(0x16100, 0xC100, false);
        // The reason is read straight after observing. A lookup here would replace an empty reason
        // with missing_catalog_key, as the catalogue is empty.
        EXPECT_STREQ(english_lookup_reason(), c.reason) << (int)c.column << "," << (int)c.row;
    }
}

TEST_F(Lookup, TheScanStopsAtFiveHundredTwelveBytesOrTheEndOfMemory) {
    std::vector<u8> moves;
    // Repeated moves to the same cell use up bytes without drawing, so the length limit is reached
    // before any band limit.
    for (int i = 0; i < 170; i++)
        moves.insert(moves.end(), {0xFE, 0x05, 0x1A}); // 510 bytes
    struct Case {
        std::vector<u8> tail;
        const char *reason;
    } cases[] = {
        {{0xFF}, ""},                                         // $FF is byte 511
        {{0x01, 0xFF}, ""},                                   // byte 512
        {{0x01, 0x02, 0xFF}, "unterminated_or_source_limit"}, // byte 513
    };
    for (const Case &c : cases) {
        TextCart cart;
        std::vector<u8> text = moves;
        text.insert(text.end(), c.tail.begin(), c.tail.end());
        cart.put_cpu(0xC100, text);
        start(cart, "");
        english_lookup_observe(0x16100, 0xC100, false);
        EXPECT_STREQ(english_lookup_reason(), c.reason) << c.tail.size();
    }
    // $FFFE and $FFFF hold the IRQ vector ($E000: glyphs 00 and E0), then memory ends.
    TextCart cart;
    start(cart, "");
    cursor(5, 26);
    // Both vector bytes decode as valid glyphs inside the band ($E0 is $60 with a mark), so the
    // refusal comes from running out of memory and not from a glyph or a position.
    english_lookup_observe(english_text_id(0xFFFE), 0xFFFE, false);
    EXPECT_EQ(english_text_id(0xFFFE), 0x1FFFEu);
    EXPECT_STREQ(english_lookup_reason(), "unterminated_or_source_limit");
}

TEST_F(Lookup, IdsAndSources) {
    TextCart cart;
    cart.put_cpu(0xC100, {0x01, 0xFF});
    start(cart, "");
    struct Case {
        u16 pointer;
        u32 id;
    } ids[] = {{0x7FFF, 0xFFFFFFFF},
               {0x0000, 0xFFFFFFFF},
               {0xC100, 0x16100},
               {0xD3D3, 0x173D3},
               {0xFFFF, 0x1FFFF}};
    for (const Case &c : ids)
        EXPECT_EQ(english_text_id(c.pointer), c.id) << c.pointer;
    cursor(5, 26);
    struct Source {
        u32 id;
        u16 pointer;
        const char *reason;
    } sources[] = {
        {0xFFFFFFFF, 0x7000, "invalid_source"},
        {0x20000, 0xC100, "invalid_source"},
        {0x16100, 0x7FFF, "invalid_source"},
        {0x1FFFF, 0xC100, ""},
    };
    // Id and pointer are checked separately and need not agree: the last row pairs $1FFFF with
    // $C100 and is accepted, the id serving as key and the pointer as the place to read.
    for (const Source &s : sources) {
        english_lookup_observe(s.id, s.pointer, false);
        EXPECT_STREQ(english_lookup_reason(), s.reason) << s.id;
    }
    // Refusals are recorded by the observe call itself, as no lookup was made. The accepted fourth
    // source leaves no row.
    EXPECT_EQ(read_text("./translation_coverage.tsv"),
              "FFFFFFFF\tinvalid_source\t0\n20000\tinvalid_source\t0\n16100\tinvalid_source\t0\n");
}

TEST_F(Lookup, ContinuationsBuildMultiPartKeys) {
    TextCart cart;
    cart.put_cpu(0xC100, {0x01, 0xFF});
    // The continuation texts hold just the end byte, so the screen expected stays one $81 at
    // (5,26) however many parts are added, and only the key changes.
    for (u16 p = 0xC200; p <= 0xCA00; p += 0x100)
        cart.put_cpu(p, {0xFF});
    start(cart, "16100+16200+16300\t-\tTHREE\t\n16100\t16200\tTWO\tPARTS\n");
    nt(5, 26, 0x81);
    cursor(5, 26);

    english_lookup_observe(0x16200, 0xC200, true); // nothing active: ignored
    EXPECT_EQ(lines_now(), "none:");
    // Alone this id is no catalogue key, though two longer keys begin with it. Matching needs the
    // whole list of parts, so adding a part can turn a miss into a hit and a hit back into a miss.
    english_lookup_observe(0x16100, 0xC100, false);
    EXPECT_EQ(lines_now(), "none:missing_catalog_key");
    english_lookup_observe(0x16200, 0xC200, true);
    EXPECT_EQ(lines_now(), "TWO|PARTS");
    english_lookup_observe(0x16300, 0xC300, true);
    EXPECT_EQ(lines_now(), "THREE|");
    english_lookup_observe(0x16400, 0xC400, true);
    EXPECT_EQ(lines_now(), "none:missing_catalog_key");
    for (u32 k = 0x16500; k <= 0x16800; k += 0x100) { // parts 5..8
        english_lookup_observe(k, (u16)(0xC000 | (k & 0xFFF)), true);
        EXPECT_EQ(lines_now(), "none:missing_catalog_key");
    }
    // A ninth part exceeds the eight a key can hold. The text becomes inactive, and its coverage
    // row keeps the eight parts gathered so far.
    english_lookup_observe(0x16900, 0xC900, true);
    EXPECT_STREQ(english_lookup_reason(), "too_many_parts");
    EXPECT_EQ(lines_now(), "none:too_many_parts");
    english_lookup_observe(0x16A00, 0xCA00, true); // inactive again: ignored
    // A new text starts over.
    english_lookup_observe(0x16100, 0xC100, false);
    english_lookup_observe(0x16200, 0xC200, true);
    EXPECT_EQ(lines_now(), "TWO|PARTS");

    // The hits on two and three parts leave no row, nor do the continuations that were ignored.
    EXPECT_EQ(read_text("./translation_coverage.tsv"),
              "16100\tmissing_catalog_key\t1\n"
              "16100+16200+16300+16400\tmissing_catalog_key\t1\n"
              "16100+16200+16300+16400+16500\tmissing_catalog_key\t1\n"
              "16100+16200+16300+16400+16500+16600\tmissing_catalog_key\t1\n"
              "16100+16200+16300+16400+16500+16600+16700\tmissing_catalog_key\t1\n"
              "16100+16200+16300+16400+16500+16600+16700+16800\tmissing_catalog_key\t1\n"
              "16100+16200+16300+16400+16500+16600+16700+16800\ttoo_many_parts\t1\n");
}

TEST_F(Lookup, CoverageIsWrittenOncePerKeyAndReason) {
    TextCart cart;
    cart.put_cpu(0xC100, {0x01, 0xFF});
    start(cart, "");
    // An existing row stands in for an earlier session's table and must survive.
    write_text("./translation_coverage.tsv", "old\n");
    cursor(5, 24);
    for (int i = 0; i < 3; i++) {
        english_lookup_observe(0x16100, 0xC100, false);
        EXPECT_FALSE(english_lookup_lines(nullptr, nullptr));
    }
    cursor(5, 26);
    // The nametable is still blank although glyph $01 wants $81, yet the reason is
    // missing_catalog_key: the key is looked up before the tiles are compared.
    for (int i = 0; i < 3; i++) {
        english_lookup_observe(0x16100, 0xC100, false);
        EXPECT_FALSE(english_lookup_lines(nullptr, nullptr));
    }
    const char *two = "old\n16100\toutside_dialogue_band\t0\n16100\tmissing_catalog_key\t1\n";
    EXPECT_EQ(read_text("./translation_coverage.tsv"), two);
    // A reload forgets what was reported; the table is appended to, never cleared.
    english_lookup_reset();
    english_lookup_observe(0x16100, 0xC100, false);
    EXPECT_FALSE(english_lookup_lines(nullptr, nullptr));
    EXPECT_EQ(read_text("./translation_coverage.tsv"),
              std::string(two) + "16100\tmissing_catalog_key\t1\n");
}

// ---- the observer on the running cartridge ----

TEST_F(Lookup, ObserverLogsBothReturnsAndFeedsTheRecogniser) {
    TextCart cart;
    cart.put_cpu(0xC100, {0xFE, 0x05, 0x1A, 0x01, 0x82, 0xFF});
    cart.put_cpu(0xC200, {0xFF});
    start(cart, "16100\t16200\tHELLO\tTHERE\n");
    // Installed after boot and before go(), so the first return it logs is event 1. RAM $84/$85
    // hold the script cursor low byte first, giving 1234.
    text_lookup_probe_power_on();
    cyc_cpu_ram()[0x84] = 0x34;
    cyc_cpu_ram()[0x85] = 0x12;
    cart.go(0xC100, 0xC200, 0, 0);
    std::vector<std::string> log = lookupfx::lines_of(read_text("./text_lookup_probe.log"));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "TEXT LOOKUP OBSERVER V2");
    EXPECT_EQ(log[1], "READY: catalog-backed presentation; no guest state writes.");
    EXPECT_EQ(log[2], "EVENT 1 return_pc=D3D3 script_cursor=1234 text_cpu=C100 bank4=22 "
                      "id=prg_16100 raw=FE 05 1A 01 82 FF terminated=1");
    EXPECT_EQ(log[3], "EVENT 2 return_pc=D3E5 script_cursor=1234 text_cpu=C200 bank4=22 "
                      "id=prg_16200 raw=FF terminated=1");
    // The cartridge loops for the whole frame and produces more returns than the log accepts; two
    // heading lines come before the 512 events.
    EXPECT_EQ(log.size(), 2u + 512u) << "the log keeps the first 512 events";
    EXPECT_EQ(log.back().rfind("EVENT 512 ", 0), 0u);

    // go() ran a frame, so the screen and scroll lines are laid out again before matching. The
    // return to $D3D3 began the text and the one to $D3E5 continued it, which is why the two-part
    // key is found.
    lookupfx::clear_first_nametable();
    lookupfx::set_dialogue_layout();
    nt(5, 26, 0x81);
    nt(6, 26, 0x82);
    nt(6, 25, 0xF4);
    EXPECT_EQ(lines_now(), "HELLO|THERE");
}

// Covers where the raw dump stops: after $FF, after 192 bytes, or at the end of a readable range.
// $1FFC reads the RAM mirror of $7FC and stops after four bytes at $2000, $5FF0 yields no bytes,
// and $FFF8 ends at $FFFF. Pointers below $8000 show bank 32, one past the cartridge's last 4 KB
// bank.
TEST_F(Lookup, ObserverLogsTheRawBytesWithinTheirLimits) {
    struct Case {
        u16 pointer;
        const char *head; // the event up to "raw="
        std::string raw;
    } cases[] = {
        {0x1FFC, "text_cpu=1FFC bank4=32 id=prg_FFFFFFFF", "01 02 03 04 terminated=0"},
        {0x5FF0, "text_cpu=5FF0 bank4=32 id=prg_FFFFFFFF", "terminated=0"},
        {0xFFF8, "text_cpu=FFF8 bank4=31 id=prg_1FFF8", "00 00 00 E0 00 E0 00 E0 terminated=0"},
        {0xC300, "text_cpu=C300 bank4=22 id=prg_16300", ""},
        {0xC400, "text_cpu=C400 bank4=22 id=prg_16400", "05 FF terminated=1"},
    };
    std::string ones;
    for (int i = 0; i < 192; i++)
        ones += "01 ";
    cases[3].raw = ones + "terminated=0"; // at most 192 bytes
    for (const Case &c : cases) {
        TextCart cart;
        cart.put_cpu(0xC300, std::vector<u8>(200, 0x01));
        cart.put_cpu(0xC400, {0x05, 0xFF, 0x07});
        cart.put_cpu(0xFFF8, {0x00, 0x00});
        start(cart, "");
        for (int i = 0; i < 4; i++)
            cyc_cpu_ram()[0x7FC + i] = (u8)(i + 1);
        cyc_cpu_ram()[0x84] = 0;
        cyc_cpu_ram()[0x85] = 0;
        text_lookup_probe_power_on();
        cart.go(c.pointer, 0xC400, 0, 0);
        std::vector<std::string> log = lookupfx::lines_of(read_text("./text_lookup_probe.log"));
        ASSERT_GE(log.size(), 3u);
        std::string want =
            std::string("EVENT 1 return_pc=D3D3 script_cursor=0000 ") + c.head + " raw=" + c.raw;
        EXPECT_EQ(log[2], want);
    }
}

// The observer needs both the right bank at $D000 and the expected code at the return address.
// Bank 12 holds identical code but maps 4 KB bank 25, so nothing is logged. Changing one operand
// byte silences that return alone, since the two places are checked separately.
TEST_F(Lookup, ObserverActsOnlyOnTheTextRoutineInBank23) {
    struct Case {
        u8 bank8;
        bool patch_first; // STX $1C instead of STX $1A at $D3D3
        bool first, second;
    } cases[] = {{11, false, true, true}, {11, true, false, true}, {12, false, false, false}};
    for (const Case &c : cases) {
        TextCart cart(c.bank8);
        if (c.patch_first) cart.put_cpu(0xD3D4, {0x1C});
        cart.put_cpu(0xC100, {0xFF});
        start(cart, "");
        cyc_cpu_ram()[0x84] = 0;
        cyc_cpu_ram()[0x85] = 0;
        text_lookup_probe_power_on();
        cart.go(0xC100, 0xC100, 0, 0);
        std::string log = read_text("./text_lookup_probe.log");
        EXPECT_EQ(log.find("return_pc=D3D3") != std::string::npos, c.first) << (int)c.bank8;
        EXPECT_EQ(log.find("return_pc=D3E5") != std::string::npos, c.second) << (int)c.bank8;
    }
}

namespace {
int s_other_calls;
void other_hook() {
    s_other_calls++;
}
} // namespace

// A return observer can be installed through the mod API or directly on the CPU, and power-on must
// respect both: it writes the STOP line and leaves the other hook in place.
TEST_F(Lookup, AnotherReturnObserverKeepsItsPlace) {
    TextCart cart;
    start(cart, "");
    cyc_mod_set_return_hook(other_hook);
    text_lookup_probe_power_on();
    EXPECT_EQ(read_text("./text_lookup_probe.log"),
              "STOP: Another return observer is installed.\n");
    EXPECT_EQ(cyc_mod_return_hook(), other_hook);

    // Clears the first route so that the second refusal can come from the CPU pointer alone.
    cyc_mod_set_return_hook(nullptr);
    cyc_cpu_rts_observer = other_hook; // set on the CPU directly
    text_lookup_probe_power_on();
    EXPECT_EQ(read_text("./text_lookup_probe.log"),
              "STOP: Another return observer is installed.\n");
    EXPECT_EQ(cyc_cpu_rts_observer, other_hook);

    cyc_cpu_rts_observer = nullptr;
    text_lookup_probe_power_on();
    // Repeating power-on with its own hook in place must succeed. The log holds one pair of
    // heading lines because it is started anew each time.
    text_lookup_probe_power_on(); // its own observer is no obstacle
    EXPECT_EQ(
        read_text("./text_lookup_probe.log"),
        "TEXT LOOKUP OBSERVER V2\nREADY: catalog-backed presentation; no guest state writes.\n");
    EXPECT_EQ(cyc_mod_return_hook(), lookup_return_observer);
}
