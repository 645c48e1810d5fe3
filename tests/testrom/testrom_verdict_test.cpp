// The harness's verdict rules on synthetic frame ends: each case is what an image could show,
// including the moments that only look like an end (a test's own wait loop, text still being
// printed, a RAM probe at $6000 that found none).
#include "tests/testrom/testrom_verdict.h"
#include "core/machine.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// ---- zero page ----------------------------------------------------------------------------------

struct ZpRun {
    int frames;
    ZpFrame f;
};

struct ZpCase {
    const char *name;
    std::vector<ZpRun> runs; // consecutive frame ends, each repeated `frames` times
    Verdict expected;
    int at_frame; // 1-based frame end of the verdict (0: none in the whole sequence)
    const char *reason;
};

constexpr u16 LOOP = 0xE123, WAIT = 0xE200;

const ZpCase kZpCases[] = {
    {"final loop holding 1 passes after the stable frames",
     {{ZP_STABLE_FRAMES, {LOOP, true, false, 1}}},
     Verdict::pass,
     ZP_STABLE_FRAMES,
     ""},
    {"one frame short of stable is no verdict",
     {{ZP_STABLE_FRAMES - 1, {LOOP, true, false, 1}}},
     Verdict::none,
     0,
     ""},
    {"a wait loop that NMI can leave, result byte still 2, is not the end",
     {{200, {WAIT, true, true, 2}}},
     Verdict::none,
     0,
     ""},
    {"the wait loop, the test going on, then the final loop with 1",
     {{40, {WAIT, true, true, 2}},
      {5, {0xE300, false, false, 2}},
      {ZP_STABLE_FRAMES, {LOOP, true, false, 1}}},
     Verdict::pass,
     45 + ZP_STABLE_FRAMES,
     ""},
    {"a wait loop with IRQs masked but NMI on is no end either",
     {{100, {WAIT, true, true, 3}}},
     Verdict::none,
     0,
     ""},
    {"a result byte still changing in the final loop waits",
     {{3, {LOOP, true, false, 2}}, {3, {LOOP, true, false, 3}}, {3, {LOOP, true, false, 4}}},
     Verdict::none,
     0,
     ""},
    {"final loop holding 5 fails sub-test 5",
     {{ZP_STABLE_FRAMES, {LOOP, true, false, 5}}},
     Verdict::fail,
     ZP_STABLE_FRAMES,
     "sub-test 5 failed"},
    {"final loop holding 0 is an internal error",
     {{ZP_STABLE_FRAMES, {LOOP, true, false, 0}}},
     Verdict::fail,
     ZP_STABLE_FRAMES,
     "internal error (result byte $F8 = 0)"},
    {"a loop that moves between frame ends is not final",
     {{5, {LOOP, true, false, 1}},
      {1, {0xE124, true, false, 1}},
      {ZP_STABLE_FRAMES - 1, {LOOP, true, false, 1}}},
     Verdict::none,
     0,
     ""},
    {"no self-loop at all (still running)",
     {{100, {0xE300, false, false, 1}}},
     Verdict::none,
     0,
     ""},
};

TEST(TestromVerdict, ZeroPageResultOnlyInTheFinalLoopOnceStable) {
    for (const ZpCase &c : kZpCases) {
        ZpJudge j;
        Verdict v = Verdict::none;
        int at = 0, n = 0;
        std::string reason;
        for (const ZpRun &r : c.runs)
            for (int k = 0; k < r.frames && v == Verdict::none; k++) {
                n++;
                v = zp_judge(j, r.f, 0xF8, reason);
                if (v != Verdict::none) at = n;
            }
        EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_EQ(at, c.at_frame) << c.name;
        if (v == Verdict::fail) {
            EXPECT_EQ(reason, c.reason) << c.name;
        }
    }
}

TEST(TestromVerdict, ZeroPageTimeoutSaysWhereTheRunStood) {
    ZpJudge j;
    std::string reason;
    for (int i = 0; i < 50; i++)
        zp_judge(j, {WAIT, true, true, 2}, 0xF8, reason);
    EXPECT_EQ(
        zp_timeout_reason(j, 300, 0xF8),
        "no final loop within 300 frames (PC $E200 jumps to itself but an interrupt can still "
        "leave it; result byte $F8 = $02)");
}

// ---- screen -------------------------------------------------------------------------------------

struct WordsCase {
    const char *text;
    Verdict expected;
};

const WordsCase kWordsCases[] = {
    {"01-basics\n\nPassed\n", Verdict::pass},
    {"VBL BASICS\nPASSED\n", Verdict::pass},
    {"cpu_dummy_reads\npassed\n", Verdict::pass},
    {"All 16 tests passed\n", Verdict::pass},
    {"Failed #3\n", Verdict::fail},
    {"SPRITE HIT\nFAILED #2\n", Verdict::fail},
    {"1 of 2 tests failed\n", Verdict::fail},
    {"Passed\n2-foo\nFailed\n", Verdict::fail},
    {"Passed\nInternal error\n", Verdict::fail},
    {"Error 4\n", Verdict::fail},
    {"bypassed\n", Verdict::none},
    {"Passedx\n", Verdict::none},
    {"Running tests...\n", Verdict::none},
    {"", Verdict::none},
};

TEST(TestromVerdict, ScreenWordsInEveryCaseTheImagesPrint) {
    for (const WordsCase &c : kWordsCases) {
        std::string reason;
        EXPECT_EQ(screen_words(c.text, reason), c.expected) << c.text;
    }
}

struct PageCase {
    u8 mirroring;
    bool four_screen;
    std::vector<u32> pages;
};

const PageCase kPageCases[] = {
    {0, false, {0x000, 0x400}}, // horizontal: $2000 and $2800
    {1, false, {0x000, 0x400}}, // vertical: $2000 and $2400
    {2, false, {0x000}},        {3, false, {0x400}}, {1, true, {0x000, 0x400, 0x800, 0xC00}},
};

TEST(TestromVerdict, ScreenReadsEveryNametableTheMirroringShows) {
    for (const PageCase &c : kPageCases) {
        u32 out[4];
        int n = screen_pages(c.mirroring, c.four_screen, out);
        EXPECT_EQ(std::vector<u32>(out, out + n), c.pages) << (int)c.mirroring << c.four_screen;
    }
    // Text on the second nametable only is still read.
    static u8 ciram[2048];
    memset(ciram, ' ', sizeof ciram);
    memcpy(ciram + 0x400 + 5 * 32 + 2, "Passed", 6);
    const u8 *pages[2] = {ciram, ciram + 0x400};
    std::string text = screen_decode(pages, 2);
    EXPECT_EQ(text, "  Passed\n");
}

TEST(TestromVerdict, ScreenVerdictWaitsForTheTextToStopChanging) {
    ScreenJudge j;
    std::string reason;
    EXPECT_EQ(screen_judge(j, "Passed\n", reason), Verdict::none);
    for (int i = 1; i < SCREEN_STABLE_FRAMES; i++)
        EXPECT_EQ(screen_judge(j, "Passed\n", reason), Verdict::none);
    EXPECT_EQ(screen_judge(j, "Passed\n", reason), Verdict::pass);
    // A change starts the count again: "Passed" of a first sub-test, then more text.
    EXPECT_EQ(screen_judge(j, "Passed\n2-next\n", reason), Verdict::none);
}

// ---- $6000
// ----------------------------------------------------------------------------------------

struct P6000Case {
    const char *name;
    const char *status; // written bytes at $6000...: "" none; else status, then signature and text
    int status_byte;    // -1: only a probe write of $AA to $6000, no signature
    const char *screen;
    bool final_loop; // the CPU sits in a loop no interrupt can leave
    Verdict expected;
    int frames; // frame ends fed (the same state each)
};

const P6000Case kP6000Cases[] = {
    {"signature and $00 pass", "ok", 0x00, "", false, Verdict::pass, 1},
    {"signature and $80 is running, whatever the screen says", "", 0x80, "Passed\n", true,
     Verdict::none, 100},
    {"signature and $03 fail", "3) wrong", 0x03, "", false, Verdict::fail, 1},
    {"signature and $81 asks for a reset", "", 0x81, "", false, Verdict::fail, 1},
    {"a probe of $6000 and no signature: the screen passes", "", -1, "All 3 tests passed\n", true,
     Verdict::pass, SCREEN_STABLE_FRAMES + 1},
    {"a probe and no signature: the screen fails", "", -1, "Failed #2\n", true, Verdict::fail,
     SCREEN_STABLE_FRAMES + 1},
    {"no signature, a first sub-test's Passed while the CPU runs on", "", -1, "1-first\nPassed\n",
     false, Verdict::none, 200},
    {"nothing written and the screen still silent", "", -2, "Running\n", true, Verdict::none, 200},
    {"no signature: the screen's verdict waits for the text to settle", "", -1, "Passed\n", true,
     Verdict::none, SCREEN_STABLE_FRAMES},
};

TEST(TestromVerdict, StatusAtSixThousandFallsBackToTheScreenWithoutASignature) {
    for (const P6000Case &c : kP6000Cases) {
        static u8 m[0x2000];
        memset(m, 0, sizeof m);
        if (c.status_byte == -1)
            m[0] = 0xAA;
        else if (c.status_byte >= 0) {
            m[0] = (u8)c.status_byte;
            m[1] = 0xDE;
            m[2] = 0xB0;
            m[3] = 0x61;
            memcpy(m + 4, c.status, strlen(c.status));
        }
        P6000Judge j;
        Verdict v = Verdict::none;
        std::string message, reason;
        for (int f = 0; f < c.frames && v == Verdict::none; f++)
            v = p6000_judge(j, m, c.screen, c.final_loop, message, reason);
        EXPECT_EQ(v, c.expected) << c.name;
    }
    // Once a signature was seen the screen never decides, even if the bytes change again.
    P6000Judge j;
    static u8 m[0x2000];
    memset(m, 0, sizeof m);
    m[0] = 0x80;
    m[1] = 0xDE;
    m[2] = 0xB0;
    m[3] = 0x61;
    std::string message, reason;
    EXPECT_EQ(p6000_judge(j, m, "", true, message, reason), Verdict::none);
    m[1] = 0;
    for (int f = 0; f < 100; f++)
        EXPECT_EQ(p6000_judge(j, m, "Passed\n", true, message, reason), Verdict::none);
}

// ---- expectation lines ------------------------------------------------------------------------

struct ExpectCase {
    const char *line;
    bool ok;
    const char *path;
    u8 aligns;
    int ram;
    bool pal = false;
};

const ExpectCase kExpectCases[] = {
    {"nes-test-roms/a.nes\n", true, "nes-test-roms/a.nes", 0x0F, -1},
    {"  nes-test-roms/a.nes   # why it is here\n", true, "nes-test-roms/a.nes", 0x0F, -1},
    {"# a comment\n", true, "", 0x0F, -1},
    {"\n", true, "", 0x0F, -1},
    {"a.nes align=0,1,3\n", true, "a.nes", 0x0B, -1},
    {"a.nes align=2\n", true, "a.nes", 0x04, -1},
    {"a.nes ram=zeros\n", true, "a.nes", 0x0F, CYC_RAM_ZEROS},
    {"a.nes ram=ones align=0\n", true, "a.nes", 0x01, CYC_RAM_ONES},
    {"a.nes align=4\n", false, "", 0, -1},
    {"a.nes align=\n", false, "", 0, -1},
    {"a.nes align=0,,1\n", false, "", 0, -1},
    {"a.nes align=01\n", false, "", 0, -1},
    {"a.nes align=0,\n", false, "", 0, -1},
    {"a.nes ram=random\n", false, "", 0, -1},
    {"a.nes frames=9\n", false, "", 0, -1},
    {"pal.nes region=pal\n", true, "pal.nes", 0x0F, -1, true},
    {"a.nes region=ntsc\n", true, "a.nes", 0x0F, -1, false},
    {"a.nes region=dendy\n", false, "", 0, -1},
};

TEST(TestromVerdict, ExpectationLinesAndTheirOptions) {
    for (const ExpectCase &c : kExpectCases) {
        ExpectEntry e;
        std::string err;
        bool ok = expect_parse_line(c.line, e, err);
        EXPECT_EQ(ok, c.ok) << c.line;
        if (!ok) {
            EXPECT_FALSE(err.empty()) << c.line;
            continue;
        }
        EXPECT_EQ(e.path, c.path) << c.line;
        EXPECT_EQ(e.aligns, c.aligns) << c.line;
        EXPECT_EQ(e.ram_init, c.ram) << c.line;
        EXPECT_EQ(e.pal, c.pal) << c.line;
    }
}

} // namespace
