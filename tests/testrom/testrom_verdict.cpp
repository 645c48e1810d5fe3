// The harness's verdict rules (see testrom_verdict.h). No machine state is read here.
#include "tests/testrom/testrom_verdict.h"
#include "core/machine.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- zero-page result byte --------------------------------------------------------------------

Verdict zp_judge(ZpJudge &j, const ZpFrame &f, u16 at, std::string &reason) {
    // Frame ends in a row that find the same final loop and the same result byte.
    bool final_loop = f.self_loop && !f.interruptible;
    if (final_loop && j.stable && f.pc == j.last_pc && f.result == j.last_result)
        j.stable++;
    else
        j.stable = final_loop ? 1 : 0;
    j.last_pc = f.pc;
    j.last_result = f.result;
    j.last = f;
    j.seen = true;
    if (j.stable < ZP_STABLE_FRAMES) return Verdict::none;
    if (f.result == 1) return Verdict::pass;
    char buf[80];
    if (f.result == 0)
        snprintf(buf, sizeof buf, "internal error (result byte $%02X = 0)", at);
    else
        snprintf(buf, sizeof buf, "sub-test %u failed", f.result);
    reason = buf;
    return Verdict::fail;
}

std::string zp_timeout_reason(const ZpJudge &j, int frames, u16 at) {
    std::string r = "no final loop within " + std::to_string(frames) + " frames";
    if (!j.seen) return r;
    char buf[160];
    const ZpFrame &f = j.last;
    if (f.self_loop && f.interruptible)
        snprintf(
            buf, sizeof buf,
            " (PC $%04X jumps to itself but an interrupt can still leave it; result byte $%02X = "
            "$%02X)",
            f.pc, at, f.result);
    else if (f.self_loop)
        snprintf(buf, sizeof buf,
                 " (final loop at PC $%04X; result byte $%02X = $%02X, not yet stable)", f.pc, at,
                 f.result);
    else
        snprintf(buf, sizeof buf, " (PC $%04X; result byte $%02X = $%02X)", f.pc, at, f.result);
    return r + buf;
}

// ---- text on screen ---------------------------------------------------------------------------

std::string screen_decode(const u8 *const pages[], int count) {
    std::string s;
    for (int p = 0; p < count; p++) {
        for (int row = 0; row < 30; row++) {
            std::string line;
            for (int col = 0; col < 32; col++) {
                u8 c = pages[p][row * 32 + col];
                line += (c >= 32 && c < 127) ? (char)c : ' ';
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!line.empty()) s += line + "\n";
        }
    }
    return s;
}

int screen_pages(u8 mirroring, bool four_screen, u32 out[4]) {
    int n = 0;
    u32 seen = 0;
    for (u32 nt = 0; nt < 4; nt++) {
        u32 page;
        if (four_screen)
            page = nt;
        else if (mirroring == 0)
            page = nt >> 1; // horizontal: $2800 is the second page
        else if (mirroring == 1)
            page = nt & 1; // vertical: $2400 is
        else
            page = mirroring == 2 ? 0 : 1;
        if (seen & (1u << page)) continue;
        seen |= 1u << page;
        out[n++] = page * 0x400;
    }
    return n;
}

static bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether one of the words appears with no letter right before or after it.
static bool has_word(const std::string &t, const char *const words[], int n) {
    for (int w = 0; w < n; w++) {
        size_t len = strlen(words[w]);
        for (size_t at = t.find(words[w]); at != std::string::npos; at = t.find(words[w], at + 1)) {
            bool before = at > 0 && is_letter(t[at - 1]);
            bool after = at + len < t.size() && is_letter(t[at + len]);
            if (!before && !after) return true;
        }
    }
    return false;
}

static std::string one_line(std::string t) {
    for (char &c : t)
        if (c == '\n') c = ' ';
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

Verdict screen_words(const std::string &text, std::string &reason) {
    static const char *const fail[] = {"Failed", "FAILED", "failed", "Error", "ERROR", "error"};
    static const char *const pass[] = {"Passed", "PASSED", "passed"};
    if (has_word(text, fail, 6)) {
        reason = "screen says: " + one_line(text);
        return Verdict::fail;
    }
    return has_word(text, pass, 3) ? Verdict::pass : Verdict::none;
}

Verdict screen_judge(ScreenJudge &j, const std::string &text, std::string &reason) {
    j.stable = text == j.last ? j.stable + 1 : 0;
    j.last = text;
    if (j.stable < SCREEN_STABLE_FRAMES) return Verdict::none;
    return screen_words(text, reason);
}

// ---- blargg's $6000 status --------------------------------------------------------------------

Verdict p6000_judge(P6000Judge &j, const u8 *m, const std::string &screen_text, bool final_loop,
                    std::string &message, std::string &reason) {
    if (m[1] == 0xDE && m[2] == 0xB0 && m[3] == 0x61) j.signature_seen = true;
    if (!j.signature_seen) {
        Verdict v = screen_judge(j.screen, screen_text, reason);
        if (v == Verdict::none || !final_loop) return Verdict::none;
        message =
            "no $6000 signature was ever written; judged by the screen: " + one_line(screen_text);
        return v;
    }
    if (m[1] != 0xDE || m[2] != 0xB0 || m[3] != 0x61) return Verdict::none;
    u8 status = m[0];
    if (status == 0x80) return Verdict::none;
    std::string text;
    for (int i = 4; i < 0x2000 && m[i]; i++)
        text += (m[i] >= 32 && m[i] < 127) || m[i] == '\n' ? (char)m[i] : '?';
    text = one_line(text);
    if (status == 0x00) {
        message = text;
        return Verdict::pass;
    }
    if (status == 0x81) {
        reason = "asks for a reset, which this console cannot give (not runnable here)";
        return Verdict::fail;
    }
    char buf[64];
    snprintf(buf, sizeof buf, "status $%02X: ", status);
    reason = buf + text;
    return Verdict::fail;
}

// ---- expectation lists --------------------------------------------------------------------------

bool expect_parse_line(const char *line, ExpectEntry &e, std::string &err) {
    e = ExpectEntry{};
    std::string s = line;
    size_t hash = s.find('#');
    if (hash != std::string::npos) s.resize(hash);
    size_t i = 0;
    auto next_token = [&](std::string &tok) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            i++;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n')
            i++;
        tok = s.substr(start, i - start);
        return !tok.empty();
    };
    if (!next_token(e.path)) return true;
    std::string tok;
    while (next_token(tok)) {
        if (tok.rfind("align=", 0) == 0) {
            u8 mask = 0;
            std::string v = tok.substr(6) + ",";
            for (size_t k = 0; k < v.size(); k += 2) {
                if (v[k] < '0' || v[k] > '3' || k + 1 >= v.size() || v[k + 1] != ',') {
                    err = "\"" + tok + "\": alignments are 0-3, separated by commas";
                    return false;
                }
                mask |= (u8)(1 << (v[k] - '0'));
            }
            if (!mask) {
                err = "\"" + tok + "\": no alignment given";
                return false;
            }
            e.aligns = mask;
        } else if (tok.rfind("ram=", 0) == 0) {
            std::string v = tok.substr(4);
            if (v == "pattern")
                e.ram_init = CYC_RAM_PATTERN;
            else if (v == "zeros")
                e.ram_init = CYC_RAM_ZEROS;
            else if (v == "ones")
                e.ram_init = CYC_RAM_ONES;
            else {
                err = "\"" + tok + "\": the RAM fill is zeros, ones or pattern";
                return false;
            }
        } else if (tok == "region=pal" || tok == "region=ntsc") {
            e.pal = tok == "region=pal";
        } else {
            err = "unknown option \"" + tok + "\" (align=..., ram=... or region=...)";
            return false;
        }
    }
    return true;
}
