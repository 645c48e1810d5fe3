// Harness console and result protocols (see the README of the public test ROM folder).
#include "tests/testrom/testrom_machine.h"
#include "tests/testrom/testrom_verdict.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "core/ring.h"
#include "core/trace.h"
#include "runtime/run_loop.h"
#include <cstdio>
#include <cstring>
#include <vector>

// The machine's own power-on and run loop, interpreter only (test images carry no native
// code).
void testrom_power_on(int align, bool pal, int ram_init) {
    region_request = pal ? 1 : 0;
    if (ram_init >= 0) cyc_ram_init = ram_init;
    cyc_power_on(align);
    cyc_run_native = false;
    cyc_run_power_on();
}

void testrom_run_frame() { cyc_run_frame(); }

static u64 fold(u64 h, const void *p, size_t n) {
    const u8 *b = (const u8 *)p;
    u64 f = 0;
    for (size_t i = 0; i < n; i++) f = f * 131 + b[i];
    return cyc_trace_mix(h, f);
}

static void print_hashes(int frame) {
    u64 h = fold(hw.cycles, &cpu, sizeof cpu);
    h = fold(h, &hw, sizeof hw);
    h = hw_cart_state_hash(h);
    h = ppu_state_hash(h);
    h = apu_state_hash(h);
    printf("frame %d cycles %llu state %016llx trace %016llx\n", frame,
           (unsigned long long)hw.cycles, (unsigned long long)h, (unsigned long long)cyc_trace_hash);
}

// ---- nestest: compare every instruction with the published log --------------------------

static bool field_hex(const char *line, const char *key, unsigned &out) {
    const char *p = strstr(line, key);
    if (!p) return false;
    return sscanf(p + strlen(key), "%x", &out) == 1;
}

static bool run_nestest(const char *image_path, std::string &reason) {
    std::string log_path = image_path;
    size_t slash = log_path.find_last_of('/');
    log_path = (slash == std::string::npos ? std::string() : log_path.substr(0, slash + 1)) + "nestest.log";
    FILE *f = fopen(log_path.c_str(), "r");
    if (!f) {
        reason = "cannot read " + log_path;
        return false;
    }
    testrom_power_on(0, false);
    // The log was made on a console whose RAM powered on clear; the error bytes $02 and $03
    // are only ever written on a failure.
    memset(hw.ram, 0, sizeof hw.ram);
    cpu_power_on_sequence();
    cpu.pc = 0xC000;
    char line[512];
    int n = 0;
    unsigned last_cyc = 0;
    bool ok = true;
    while (fgets(line, sizeof line, f)) {
        unsigned pc, a, x, y, p, s, cyc;
        if (sscanf(line, "%4x", &pc) != 1) continue;
        const char *cp = strstr(line, "CYC:");
        if (!field_hex(line, "A:", a) || !field_hex(line, "X:", x) || !field_hex(line, "Y:", y) ||
            !field_hex(line, "P:", p) || !field_hex(line, "SP:", s) || !cp ||
            sscanf(cp + 4, "%u", &cyc) != 1) {
            reason = "unreadable log line " + std::to_string(n + 1);
            ok = false;
            break;
        }
        n++;
        unsigned mp = (cpu.n << 7 | cpu.v << 6 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | cpu.c);
        if (cpu.pc != pc || cpu.a != a || cpu.x != x || cpu.y != y || cpu.s != s ||
            mp != (p & 0xCF) || hw.cycles != cyc) {
            char buf[512];
            snprintf(buf, sizeof buf,
                     "instruction %d differs: PC=%04X A=%02X X=%02X Y=%02X P=%02X SP=%02X CYC=%llu, "
                     "log PC=%04X A=%02X X=%02X Y=%02X P=%02X SP=%02X CYC=%u",
                     n, cpu.pc, cpu.a, cpu.x, cpu.y, mp, cpu.s, (unsigned long long)hw.cycles, pc, a,
                     x, y, p & 0xCF, s, cyc);
            reason = buf;
            ok = false;
            break;
        }
        last_cyc = cyc;
        if (cpu.pc == 0xC66E) break; // the final RTS ends the run
        cpu_interp_step();
    }
    fclose(f);
    if (!ok) return false;
    if (n != 8991 || last_cyc != 26554) {
        reason = "log ended after " + std::to_string(n) + " instructions at CYC " + std::to_string(last_cyc);
        return false;
    }
    if (hw.ram[2] || hw.ram[3]) {
        char buf[96];
        snprintf(buf, sizeof buf, "error codes $02=%02X $03=%02X", hw.ram[2], hw.ram[3]);
        reason = buf;
        return false;
    }
    return true;
}

// ---- text on screen -----------------------------------------------------------------------

// The nametable pages that $2000-$2FFF show under the mirroring in use, each once, in order:
// both pages for horizontal or vertical mirroring, one for one-screen, four with four-screen
// VRAM. (Boards that map nametables themselves are read as their mirroring byte says.)
static std::string screen_text() {
    u32 off[4];
    int n = screen_pages(hw_cart.mirroring, hw_cart.info.four_screen, off);
    const u8 *pages[4];
    for (int i = 0; i < n; i++)
        pages[i] = ppu.ciram + off[i];
    return screen_decode(pages, n);
}

static std::string one_line(std::string t) {
    for (char &c : t)
        if (c == '\n') c = ' ';
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// ---- the CPU's final loop -----------------------------------------------------------------

static bool self_loop(u16 pc) {
    u8 b[3];
    for (int i = 0; i < 3; i++) {
        u16 a = (u16)(pc + i);
        if (a < 0x2000) b[i] = hw.ram[a & 0x7FF];
        else if (a >= 0x8000) {
            u32 off = (u32)hw_cart.prg_off[(a >> 12) & 7] + (a & 0xFFF);
            if (off & 0xC0000000u || !hw_cart.prg_size) return false;
            b[i] = hw_cart.prg[off % hw_cart.prg_size];
        } else return false;
    }
    return (b[0] == 0x4C && (b[1] | b[2] << 8) == pc) || ((b[0] & 0x1F) == 0x10 && b[1] == 0xFE);
}

// An NMI leaves a loop while $2000 enables it; an IRQ while unmasked and asserted.
static bool interruptible() { return ppu.nmi_enable || (!cpu.i && hw.irq_line); }

static bool in_final_loop() { return self_loop(cpu.pc) && !interruptible(); }

// ---- blargg's $6000 status protocol -------------------------------------------------------

static u8 s_wram_writes[0x2000];
static void record_writes(const CycCycleEvent *e) {
    if (e->kind == 'W' && !e->dma && e->address >= 0x6000 && e->address < 0x8000)
        s_wram_writes[e->address - 0x6000] = e->value;
}

static bool run_p6000(const TestromOptions &o, std::string &reason) {
    memset(s_wram_writes, 0, sizeof s_wram_writes);
    cyc_trace_cycle_hook = record_writes;
    cyc_trace_enabled = 1;
    int frames = o.frames ? o.frames : 900;
    P6000Judge j;
    for (int f = 0; f < frames; f++) {
        testrom_run_frame();
        if (o.hashes) print_hashes(f);
        std::string message;
        Verdict v = p6000_judge(j, s_wram_writes, j.signature_seen ? std::string() : screen_text(),
                                in_final_loop(), message, reason);
        if (v == Verdict::none) continue;
        if (!message.empty()) printf("%s\n", message.c_str());
        return v == Verdict::pass;
    }
    reason = "no result within " + std::to_string(frames) + " frames";
    if (!j.signature_seen)
        reason += " (no $6000 signature, nor a verdict on screen: " + one_line(screen_text()) + ")";
    return false;
}

// ---- the older framework: result byte in zero page once the CPU loops on itself ------------

static bool run_zp(const TestromOptions &o, u16 at, std::string &reason) {
    int frames = o.frames ? o.frames : 300;
    ZpJudge j;
    for (int f = 0; f < frames; f++) {
        testrom_run_frame();
        if (o.hashes) print_hashes(f);
        ZpFrame fr;
        fr.pc = cpu.pc;
        fr.self_loop = self_loop(cpu.pc);
        fr.interruptible = interruptible();
        fr.result = hw.ram[at];
        Verdict v = zp_judge(j, fr, at, reason);
        if (v != Verdict::none) return v == Verdict::pass;
    }
    reason = zp_timeout_reason(j, frames, at);
    return false;
}

static bool run_screen(const TestromOptions &o, std::string &reason) {
    int frames = o.frames ? o.frames : 600;
    ScreenJudge j;
    for (int f = 0; f < frames; f++) {
        testrom_run_frame();
        if (o.hashes) print_hashes(f);
        Verdict v = screen_judge(j, screen_text(), reason);
        if (v != Verdict::none) return v == Verdict::pass;
    }
    std::string one = one_line(j.last);
    reason = "no verdict on screen within " + std::to_string(frames) + " frames" +
             (one.empty() ? std::string() : ": " + one);
    return false;
}

// ---- AccuracyCoin -------------------------------------------------------------------------

static u8 prg_at(u16 a) { return hw_cart.prg_size ? hw_cart.prg[a & (hw_cart.prg_size - 1)] : 0xFF; }

static bool run_accuracycoin(const TestromOptions &o, std::string &reason) {
    int frames = o.frames ? o.frames : 12000;
    int state = 0, ticks = 0, quiet = 0;
    for (int f = 0; f < frames && state < 5; f++) {
        // The driver presses START once the menu is up and waits for the suite to finish.
        hw_set_controller(0, state == 1 ? 0x10 : 0);
        hw_set_controller(1, 0);
        testrom_run_frame();
        if (o.hashes) print_hashes(f);
        const u8 *ram = hw.ram;
        int next = state;
        ticks++;
        if (state == 0 && ram[0xEC] > 9 && ticks > 30) next = 1;
        else if (state == 1 && ticks > 3) next = 2;
        else if (state == 2) {
            if (ram[0x35] == 1) next = 3;
            else if (ticks > 120) next = 1;
        } else if (state == 3) {
            quiet = (ram[0x35] == 0 && ram[0xEC] > 9) ? quiet + 1 : 0;
            if (quiet >= 60) next = 4;
        } else if (state == 4 && ticks > 120) next = 5;
        if (next != state) {
            state = next;
            ticks = 0;
        }
    }
    if (state < 4) {
        reason = "the suite did not finish within " + std::to_string(frames) + " frames";
        return false;
    }
    u16 first = (u16)(prg_at(0x8100) | prg_at(0x8101) << 8);
    int pages = first > 0x8100 ? (first - 0x8100) / 2 : 0;
    int total = 0, failed = 0, notrun = 0;
    std::string names;
    for (int pg = 0; pg < pages; pg++) {
        u16 a = (u16)(prg_at((u16)(0x8100 + 2 * pg)) | prg_at((u16)(0x8101 + 2 * pg)) << 8);
        int guard = 0;
        while (prg_at(a) != 0xFF && guard++ < 256) a++;
        a++;
        for (int e = 0; e < 64 && prg_at(a) != 0xFF; e++) {
            std::string nm;
            while (prg_at(a) != 0xFF && nm.size() < 95) {
                u8 c = prg_at(a++);
                nm += (c >= 32 && c < 127) ? (char)c : '?';
            }
            while (prg_at(a) != 0xFF) a++;
            u16 res = (u16)(prg_at((u16)(a + 1)) | prg_at((u16)(a + 2)) << 8);
            a = (u16)(a + 5);
            if (res == 0x03FF) continue; // unscored drawing entries
            total++;
            u8 v = res < 0x800 ? hw.ram[res] : 0;
            if (v == 0xFF) continue;
            if (v == 0 || v == 3 || !(v & 1)) {
                if (v == 0 || v == 3) notrun++;
                else failed++;
                if (names.size() < 400) names += (names.empty() ? "" : ", ") + nm;
            }
        }
    }
    printf("AccuracyCoin: %d of %d scored tests failed, %d not run\n", failed, total, notrun);
    if (total && !failed && !notrun) return true;
    reason = std::to_string(failed) + " failed and " + std::to_string(notrun) + " not run of " +
             std::to_string(total) + (names.empty() ? std::string() : ": " + names);
    return false;
}

bool testrom_run(const TestromOptions &o, const char *image_path, const u8 *data, size_t size,
                 std::string &reason) {
    char err[256] = "";
    if (!cyc_load_ines(data, size, err, sizeof err)) {
        reason = std::string("cannot load the image: ") + err;
        return false;
    }
    std::string r = o.result;
    if (r == "nestest") return run_nestest(image_path, reason);
    testrom_power_on(o.align, o.pal, o.ram_init);
    if (r == "p6000") return run_p6000(o, reason);
    if (r == "zp_f8") return run_zp(o, 0xF8, reason);
    if (r == "zp_f0") return run_zp(o, 0xF0, reason);
    if (r == "screen") return run_screen(o, reason);
    if (r == "accuracycoin") return run_accuracycoin(o, reason);
    reason = "unknown result protocol \"" + r + "\"";
    return false;
}
