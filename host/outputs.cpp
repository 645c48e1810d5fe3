// Headless outputs. Every file format here is little-endian and written field by field, so
// the files do not depend on the compiler's record layout.
#include "host/outputs.h"
#include "fds/fds_entry.h"
#include "fds/sound.h"
#include "host/disk_events.h"
#include <vector>
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"
#include "host/deps.h"
#include "host/png.h"
#include "platform/platform.h"
#include <cstdlib>
#include <cstring>

static void le16(u8 *p, u32 v) { p[0] = (u8)v, p[1] = (u8)(v >> 8); }
static void le32(u8 *p, u32 v) {
    for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
static void le64(u8 *p, u64 v) {
    for (int i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i));
}

bool wav_header(FILE *f, int rate, u64 samples) {
    u8 h[44];
    u32 data = (u32)(2 * samples);
    memcpy(h, "RIFF", 4);
    le32(h + 4, 36 + data);
    memcpy(h + 8, "WAVEfmt ", 8);
    le32(h + 16, 16);
    le16(h + 20, 1); // PCM
    le16(h + 22, 1); // mono
    le32(h + 24, (u32)rate);
    le32(h + 28, (u32)(2 * rate));
    le16(h + 32, 2);
    le16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    le32(h + 40, data);
    return fwrite(h, 1, sizeof h, f) == sizeof h;
}

bool frame_log_file_header(FILE *f) {
    u8 h[FRAME_LOG_FILE_HEADER];
    memcpy(h, "CYCFRAME", 8);
    le32(h + 8, FRAME_LOG_VERSION);
    return fwrite(h, 1, sizeof h, f) == sizeof h;
}

static const u32 FRAME_INDEX_BYTES = 256 * 240 * 2;

size_t frame_log_record_size() {
    u32 nt = 0, wram = 0, chr = 0;
    cyc_ppu_ciram(&nt);
    cyc_cart_ram(&wram);
    cyc_chr_ram(&chr);
    return FRAME_LOG_RECORD_HEADER + 32 + 256 + 2048 + nt + wram + chr + FRAME_INDEX_BYTES +
           (cyc_is_fds() ? FDS_AUDIO_SNAPSHOT_SIZE : 0);
}

bool write_frame_log(FILE *f, long frame) {
    u32 nt = 0, wram = 0, chr = 0;
    const u8 *ciram = cyc_ppu_ciram(&nt);
    const u8 *cart = cyc_cart_ram(&wram);
    const u8 *chr_ram = cyc_chr_ram(&chr);
    if (!ciram) nt = 0;
    if (!cart) wram = 0;
    if (!chr_ram) chr = 0;
    // A disk run ends each record with the RAM adapter's sound unit (its size in the header).
    u8 audio[FDS_AUDIO_SNAPSHOT_SIZE];
    u32 audio_size = cyc_is_fds() ? cyc_fds_audio_state(audio) : 0;
    u8 h[FRAME_LOG_RECORD_HEADER];
    le32(h, (u32)(i32)frame);
    le64(h + 4, cyc_cycle_count());
    le32(h + 12, 2048);
    le32(h + 16, nt);
    le32(h + 20, wram);
    le32(h + 24, chr);
    le32(h + 28, FRAME_INDEX_BYTES);
    le32(h + 32, audio_size);
    bool ok = fwrite(h, 1, sizeof h, f) == sizeof h;
    ok = ok && fwrite(cyc_ppu_palette(), 1, 32, f) == 32;
    ok = ok && fwrite(cyc_ppu_oam(), 1, 256, f) == 256;
    ok = ok && fwrite(cyc_cpu_ram(), 1, 2048, f) == 2048;
    if (nt) ok = ok && fwrite(ciram, 1, nt, f) == nt;
    if (wram) ok = ok && fwrite(cart, 1, wram, f) == wram;
    if (chr) ok = ok && fwrite(chr_ram, 1, chr, f) == chr;
    static u8 pic[FRAME_INDEX_BYTES];
    const u16 *index = cyc_frame_index();
    for (u32 i = 0; i < 256 * 240; i++) le16(pic + 2 * i, index[i]);
    ok = ok && fwrite(pic, 1, sizeof pic, f) == sizeof pic;
    if (audio_size) ok = ok && fwrite(audio, 1, audio_size, f) == audio_size;
    return ok;
}

void print_interp_line(FILE *f, u64 total, const InterpCycles &c, bool disk) {
    auto pct = [total](u64 part) { return total ? 100.0 * (double)part / (double)total : 0.0; };
    fprintf(f,
            "  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM "
            "code no view covers: --capture-log)",
            (unsigned long long)c.rom, pct(c.rom), (unsigned long long)c.ram, pct(c.ram));
    if (c.prg_ram && disk)
        fprintf(f, "  PRG RAM %llu (%.1f%%, disk code no view covers: --capture-log)",
                (unsigned long long)c.prg_ram, pct(c.prg_ram));
    else if (c.prg_ram)
        fprintf(f, "  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)",
                (unsigned long long)c.prg_ram, pct(c.prg_ram));
    if (c.other)
        fprintf(f, "  $2000-$5FFF %llu (%.1f%%)", (unsigned long long)c.other, pct(c.other));
    fputc('\n', f);
}

FrameLogObserver host_frame_log;

void observe_frame_log() {
    FrameLogObserver *o = &host_frame_log;
    if (!o->file || o->failed) return;
    if (o->frame >= o->first && (o->last < 0 || o->frame <= o->last))
        if (!write_frame_log(o->file, o->frame)) o->failed = true;
}

void numbered_name(const char *path, long frame, char *out, size_t cap) {
    const char *sep = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\') sep = p + 1;
    const char *dot = strrchr(sep, '.');
    int base = dot ? (int)(dot - path) : (int)strlen(path);
    snprintf(out, cap, "%.*s_%05ld%s", base, path, frame, dot ? dot : ".png");
}

const u32 *host_present_picture(int *width, int *height) {
    const CycHostExtras *x = cyc_session_extras();
    if (x && x->present) {
        int w = 0, h = 0;
        const u32 *pic = x->present(x->user, &w, &h);
        if (pic && w >= 1 && w <= 8192 && h >= 1 && h <= 8192) {
            *width = w, *height = h;
            return pic;
        }
    }
    return cyc_render_present(width, height);
}

void print_present_summary() {
    static const char *const modes[] = {"stock", "16:9", "21:9", "32:9", "fit"};
    unsigned mode = cyc_video_mode();
    PresentStats st = {};
    cyc_render_stats(&st);
    printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n",
           cyc_video_width(), mode < 5 ? modes[mode] : "?", (unsigned long long)st.composed,
           (unsigned long long)st.pillarboxed, (unsigned long long)st.native);
}

bool write_presentation(const char *path, long frame, long time_ms, bool numbered) {
    int w = 0, h = 0;
    const u32 *pic = host_present_picture(&w, &h);
    // A disk toast is drawn on a copy, so the game's picture stays as it was.
    static std::vector<u32> copy;
    DiskToast toast;
    if (pic && cyc_is_fds() && w >= 1 && h >= 1 && w <= 8192 && h <= 8192 &&
        cyc_disk_action_toast(cyc_host_disk_action(), (u64)time_ms, &toast)) {
        copy.assign(pic, pic + (size_t)w * h);
        char title[64], body[256];
        cyc_disk_toast_text(&toast, "DISK", title, sizeof title, body, sizeof body);
        cyc_overlay_toast(copy.data(), w, h, title, body);
        pic = copy.data();
    }
    char name[4200];
    if (numbered) numbered_name(path, frame, name, sizeof name);
    else snprintf(name, sizeof name, "%s", path);
    if (!pic || w < 1 || h < 1 || w > 8192 || h > 8192 || !cyc_write_png(name, pic, w, h)) {
        fprintf(stderr, "cannot write %s\n", name);
        return false;
    }
    return true;
}

bool write_hash_line(FILE *f, long frame) {
    CycCpuSnapshot s;
    cyc_cpu_state(&s);
    return fprintf(f,
                   "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X "
                   "int=%u%u cycles=%llu hw=%016llX\n",
                   frame, (unsigned long long)cyc_trace_hash,
                   (unsigned long long)cyc_mem_state_hash(), s.pc, s.a, s.x, s.y, s.s, s.p,
                   s.nmi_take, s.irq_take, (unsigned long long)cyc_cycle_count(),
                   (unsigned long long)cyc_hw_state_hash()) > 0;
}

// ---- miss log

static void add_count(u32 *slot, unsigned long n) {
    u64 v = (u64)*slot + n;
    *slot = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)v;
}

// Adds the counts of an existing log (any of its three line forms) to the live counters.
static void merge_miss_file(const char *path, size_t slots) {
    FILE *f = fopen(path, "r");
    if (!f) return;
    u32 banks = (u32)(slots >> 15);
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        unsigned bank = 0, addr = 0, count = 1;
        u32 bank4;
        if (sscanf(line, "4k:%x:%x %u", &bank, &addr, &count) >= 2) {
            bank4 = bank;
        } else if ((count = 1, sscanf(line, "%x:%x %u", &bank, &addr, &count)) >= 2) {
            bank4 = bank * 4 + ((addr >> 12) & 3); // a 16 KB bank
        } else if ((count = 1, sscanf(line, "%x %u", &addr, &count)) >= 1) {
            if (addr < 0x8000 || addr > 0xFFFF) continue;
            bank4 = hw_prg_bank4((u16)addr); // the bank mapped there now
        } else {
            continue;
        }
        if (addr < 0x8000 || addr > 0xFFFF || bank4 >= banks) continue;
        add_count(&cyc_run_miss[bank4 << 15 | (addr & 0x7FFF)], count);
    }
    fclose(f);
}

bool write_miss_log(const char *path, const char *program) {
    if (!cyc_run_miss) return false;
    size_t slots = cyc_run_miss_slots();
    unsigned this_run = 0;
    for (size_t i = 0; i < slots; i++) this_run += cyc_run_miss[i] != 0;
    merge_miss_file(path, slots);
    char *text = nullptr;
    size_t size = 0;
    FILE *m = open_memstream(&text, &size);
    if (!m) return false;
    fprintf(m,
            "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
            "# Written by %s --miss-log (merged across runs).\n",
            program);
    for (size_t i = 0; i < slots; i++) {
        if (!cyc_run_miss[i]) continue;
        u32 bank;
        u16 addr;
        cyc_run_miss_decode((u32)i, &bank, &addr);
        fprintf(m, "4k:%02X:%04X %u\n", bank, addr, cyc_run_miss[i]);
    }
    if (cyc_run_ram_miss) {
        unsigned ram_addrs = 0, one = 0, several = 0;
        for (u32 a = 0; a < 65536; a++) ram_addrs += cyc_run_ram_miss[a] != 0;
        if (ram_addrs) {
            fprintf(m,
                    "#\n# %u RAM addresses also started an instruction this run (not seedable).\n"
                    "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                    "# there; 1 means only operands change at that address.\n"
                    "# address count opcodes\n",
                    ram_addrs);
            for (u32 a = 0; a < 65536; a++) {
                if (!cyc_run_ram_miss[a]) continue;
                unsigned ops = 0;
                if (cyc_run_ram_opcodes)
                    for (int b = 0; b < 32; b++)
                        ops += (unsigned)__builtin_popcount(cyc_run_ram_opcodes[a * 32 + b]);
                fprintf(m, "# %04X %u %u\n", a, cyc_run_ram_miss[a], ops);
                if (ops > 1) several++;
                else one++;
            }
            fprintf(m, "# %u addresses with one opcode, %u with several\n", one, several);
        }
    }
    bool ok = fclose(m) == 0;
    char err[512];
    ok = ok && pq_write_file_atomic(path, text, size, false, err, sizeof err);
    free(text);
    if (ok)
        printf("miss-log: %u ROM addresses started an instruction on the interpreter this run -> "
               "%s\n",
               this_run, path);
    return ok;
}
