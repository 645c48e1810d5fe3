// The harness's verdict rules, apart from the machine so that each rule can be tested on
// synthetic frames: what a frame end shows is handed in, a verdict (or none yet) comes out.
// They must hold for images the harness has not seen, so each one waits for the image's own
// end of run rather than for a moment that happens to look like it.
#pragma once
#include "core/types.h"
#include <string>

enum class Verdict { none, pass, fail };

// ---- zero-page result byte (the older framework) --------------------------------------------
// The framework reports through report_final_result, which masks IRQs, clears $2000 and then
// jumps to itself for good. A jump-to-self that an NMI or IRQ can still leave is a test's own
// wait loop, not the end; the byte is read only once the final loop has held it unchanged for
// ZP_STABLE_FRAMES frame ends.
constexpr int ZP_STABLE_FRAMES = 10;

struct ZpFrame {
    u16 pc;
    bool self_loop;     // the instruction at pc jumps or branches to itself
    bool interruptible; // an NMI or an IRQ could still leave it
    u8 result;
};

struct ZpJudge {
    int last_pc = -1;
    int last_result = -1;
    int stable = 0;
    ZpFrame last{};
    bool seen = false;
};

Verdict zp_judge(ZpJudge &j, const ZpFrame &f, u16 at, std::string &reason);
// Why a run ended without a verdict, from the last frame the judge saw.
std::string zp_timeout_reason(const ZpJudge &j, int frames, u16 at);

// ---- text on screen ---------------------------------------------------------------------------
// The font's tile numbers equal ASCII codes. Each page is one 1 KB nametable (30 rows of 32
// tiles, then the attributes); the pages are those the mirroring in use shows, in order.
std::string screen_decode(const u8 *const pages[], int count);
// The CIRAM byte offsets of those pages for a mirroring byte (0 horizontal, 1 vertical,
// 2/3 one-screen lower/upper) or four-screen VRAM; returns how many.
int screen_pages(u8 mirroring, bool four_screen, u32 out[4]);
// The text's own verdict: a fail word ("Failed", "FAILED", "failed", "Error", "ERROR",
// "error", as in "Internal error") fails;
// otherwise a pass word ("Passed", "PASSED", "passed", which "All N tests passed" contains)
// passes. Words are whole words.
Verdict screen_words(const std::string &text, std::string &reason);

constexpr int SCREEN_STABLE_FRAMES = 30;
struct ScreenJudge {
    std::string last;
    int stable = 0;
};
// The words' verdict once the text has stopped changing for SCREEN_STABLE_FRAMES frames.
Verdict screen_judge(ScreenJudge &j, const std::string &text, std::string &reason);

// ---- blargg's $6000 status --------------------------------------------------------------------
// writes: the last value the CPU wrote to each of $6000-$7FFF (8 KB). Valid once $6001-$6003
// hold DE B0 61; $80 means running. An image that finds no RAM at $6000 reports on screen
// only, so while no signature has ever been written the screen rule decides, and only once the
// CPU sits in its final loop (final_loop: a jump-to-self no interrupt can leave), so that the
// "Passed" of a first sub-test is not taken for the end.
struct P6000Judge {
    bool signature_seen = false;
    ScreenJudge screen;
};
Verdict p6000_judge(P6000Judge &j, const u8 *writes, const std::string &screen_text,
                    bool final_loop, std::string &message, std::string &reason);

// ---- expectation lists --------------------------------------------------------------------------
// One line: a manifest path, then options. "align=0,1,3": must pass at those alignments only
// (the readme or an open fault says why, in a comment); "ram=zeros|ones|pattern": run with
// that power-on RAM fill (an image that reads RAM before writing it, documented beside it);
// "region=ntsc|pal": the console the image is written for.
struct ExpectEntry {
    std::string path;
    u8 aligns = 0x0F;  // bit n: must pass at alignment n
    int ram_init = -1; // CycRamInit, -1 the default
    bool pal = false;
};
// False with err for a malformed line; true with an empty path for a blank or comment line.
bool expect_parse_line(const char *line, ExpectEntry &e, std::string &err);
