// Save states. Records are stored raw at their pinned sizes; the reader validates the whole
// file (header, section table, every index-like field it applies) before touching the
// machine, then applies everything at once.
#include "services/savestate.h"
#include "boards/boards2.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/crc.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "core/ring.h"
#include "core/trace.h"
#include "fds/fds_state.h"
#include "platform/platform.h"
#include "runtime/native.h"
#include "runtime/ramview.h"
#include "services/hooks.h"
#include "services/mod_sections.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(hw_frame_index) == 122880 && sizeof(hw_frame_bg) == 61440);
static_assert(sizeof(hw_frame_lines) == 1440);
static_assert(sizeof(ZapperState) == 24 && offsetof(ZapperState, aim_x) == 16);

namespace {

constexpr u32 kRingState = 31;
constexpr int kMaxSections = 256;

HostStateHooks s_host;
bool s_host_set;

constexpr u32 tag(const char (&t)[5]) {
    return (u32)(u8)t[0] | (u32)(u8)t[1] << 8 | (u32)(u8)t[2] << 16 | (u32)(u8)t[3] << 24;
}

void put_err(char *err, size_t cap, const char *msg) {
    if (err && cap) snprintf(err, cap, "%s", msg);
}

void le16(u8 *p, u16 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}
void le32(u8 *p, u32 v) {
    for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
void le64(u8 *p, u64 v) {
    for (int i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i));
}
u16 rd16(const u8 *p) { return (u16)(p[0] | p[1] << 8); }
u32 rd32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
u64 rd64(const u8 *p) { return (u64)rd32(p) | (u64)rd32(p + 4) << 32; }

u32 apu_size() {
    u32 size = 0;
    apu_state_ptr(&size);
    return size;
}

u32 hle_size() {
    u32 size = 0;
    fds_hle_state_ptr(&size);
    return size;
}

u32 program_name_crc() {
    const char *name = cyc_native_program_name;
    return name && name[0] ? cyc_crc32((const u8 *)name, strlen(name)) : 0;
}

// The header's version: 4 on PAL timing, else 3 with a Zapper attached, else 2.
u32 current_version() { return hw_region_timing.pal ? 4 : hw_zapper.port ? 3 : 2; }

struct Writer {
    u8 *buf = nullptr;
    u64 len = 0, cap = 0;
    bool failed = false;
    bool reserve(u64 extra) {
        if (failed) return false;
        if (len + extra <= cap) return true;
        u64 n = cap ? cap : 1u << 20;
        while (n < len + extra) n *= 2;
        u8 *p = (u8 *)realloc(buf, (size_t)n);
        if (!p) {
            failed = true;
            return false;
        }
        buf = p;
        cap = n;
        return true;
    }
    void section(u32 t, const void *payload, u64 size) {
        if (!reserve(8 + size)) return;
        le32(buf + len, t);
        le32(buf + len + 4, (u32)size);
        if (size) memcpy(buf + len + 8, payload, (size_t)size);
        len += 8 + size;
    }
};

void encode_time(u8 out[8]) {
    memset(out, 0, 8);
    le16(out, hw_extra_timing.count);
    le16(out + 2, hw_extra_timing.line);
    out[4] = hw_extra_timing.active;
}

void encode_zapper(u8 out[24]) {
    memset(out, 0, 24);
    le64(out, hw_zapper.dot_clock);
    le64(out + 8, hw_zapper.light_until);
    le16(out + 16, (u16)hw_zapper.aim_x);
    le16(out + 18, (u16)hw_zapper.aim_y);
    out[20] = hw_zapper.port;
    out[21] = hw_zapper.trigger;
}

struct Section {
    u32 tag;
    u32 length;
    const u8 *payload;
};

struct SectionTable {
    Section s[kMaxSections];
    int count = 0;
    const Section *find(u32 t) const {
        for (int i = 0; i < count; i++)
            if (s[i].tag == t) return &s[i];
        return nullptr;
    }
};

bool all_zero(const u8 *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i]) return false;
    return true;
}

void refuse_event(u32 frame) { cyc_ring_push_len(kRingState, 2, frame, 0); }

// Field by field: the record's padding bytes carry nothing.
bool same_info(const CartImageInfo &a, const CartImageInfo &b) {
    return a.prg_rom_size == b.prg_rom_size && a.chr_rom_size == b.chr_rom_size &&
           a.prg_ram_size == b.prg_ram_size && a.prg_nvram_size == b.prg_nvram_size &&
           a.chr_ram_size == b.chr_ram_size && a.chr_nvram_size == b.chr_nvram_size &&
           a.mapper == b.mapper && a.submapper == b.submapper && a.nes2 == b.nes2 &&
           a.four_screen == b.four_screen && a.vertical == b.vertical &&
           a.battery == b.battery && a.trainer == b.trainer && a.timing == b.timing &&
           a.console_type == b.console_type && a.header_size == b.header_size;
}

// The cartridge fields that come from the image itself must be those of the running one, and
// the board's own indexes must lie in range, before the record may replace the live one.
bool cart_matches(const CartState &c) {
    const CartState &h = hw_cart;
    if (c.prg_size != h.prg_size || c.prg_pages != h.prg_pages || c.chr_size != h.chr_size ||
        c.chr_pages != h.chr_pages || c.chr_is_ram != h.chr_is_ram ||
        c.chr_ram_offset != h.chr_ram_offset || c.chr_ram_size != h.chr_ram_size ||
        !same_info(c.info, h.info) || c.wram_size != h.wram_size ||
        c.board != h.board)
        return false;
    return c.mirroring <= 3;
}

const Section *find_mod(const SectionTable &t, const char *id) {
    const Section *hit = nullptr;
    for (int i = 0; i < t.count; i++) {
        const Section &s = t.s[i];
        if (s.tag != tag("MOD ") || s.length < 64) continue;
        char sid[65];
        memcpy(sid, s.payload, 64);
        sid[64] = 0;
        if (strncmp(sid, id, 64) == 0) hit = &s;
    }
    return hit;
}

} // namespace

u32 cyc_state_layout_fingerprint() {
    u64 values[8] = {sizeof(CpuState), sizeof(MachineState), sizeof(CartState), sizeof(PpuState),
                     apu_size(), hle_size(), 6, cyc_native_ram_view_count};
    u32 h = 0x811C9DC5u;
    for (u64 v : values)
        for (int i = 0; i < 8; i++) h = (h ^ (u8)(v >> (8 * i))) * 0x01000193u;
    return h;
}

void cyc_state_set_host(const HostStateHooks *hooks) {
    s_host_set = hooks != nullptr;
    if (hooks) s_host = *hooks;
    else s_host = HostStateHooks{};
}

bool cyc_state_save(void **data, u64 *size, char *err, size_t err_cap) {
    hw_sched_sync();
    Writer w;
    if (!w.reserve(32)) {
        put_err(err, err_cap, "out of memory");
        return false;
    }
    memcpy(w.buf, "CYCSTATE", 8);
    u32 version = current_version();
    le32(w.buf + 8, version);
    le32(w.buf + 12, cyc_prg_hash());
    le32(w.buf + 16, cyc_native_cart_hash);
    le32(w.buf + 20, cyc_state_layout_fingerprint());
    le32(w.buf + 24, program_name_crc());
    le32(w.buf + 28, cyc_ring_frame);
    w.len = 32;

    w.section(tag("CPU "), &cpu, sizeof cpu);
    w.section(tag("HW  "), &hw, sizeof hw);
    u8 time[8];
    encode_time(time);
    w.section(tag("TIME"), time, 8);
    if (version == 4) {
        u8 regn[8] = {hw_region_timing.pal, hw_region_timing.phase};
        w.section(tag("REGN"), regn, 8);
    }
    if (hw_zapper.port) {
        u8 zapp[24];
        encode_zapper(zapp);
        w.section(tag("ZAPP"), zapp, 24);
    }
    CartState *cart = (CartState *)malloc(sizeof(CartState));
    if (!cart) w.failed = true;
    else {
        memcpy(cart, &hw_cart, sizeof *cart);
        cart->prg = nullptr;
        cart->chr = nullptr;
        w.section(tag("CART"), cart, sizeof *cart);
        free(cart);
    }
    u32 chr_ram_size = 0;
    u8 *chr_ram = cyc_chr_ram(&chr_ram_size);
    if (chr_ram && chr_ram_size) w.section(tag("CHRR"), chr_ram, chr_ram_size);
    w.section(tag("PPU "), &ppu, sizeof ppu);
    w.section(tag("PICI"), hw_frame_index, sizeof hw_frame_index);
    w.section(tag("PICL"), hw_frame_lines, sizeof hw_frame_lines);
    w.section(tag("PICB"), hw_frame_bg, sizeof hw_frame_bg);
    u32 apu_len = 0;
    void *apu_block = apu_state_ptr(&apu_len);
    w.section(tag("APU "), apu_block, apu_len);
    u8 trac[12];
    le64(trac, cyc_trace_hash);
    le32(trac + 8, cyc_trace_cycle);
    w.section(tag("TRAC"), trac, 12);
    if (cyc_is_fds()) {
        u64 n = fds_media_serialize(nullptr, 0);
        u8 *m = (u8 *)malloc(n ? (size_t)n : 1);
        if (!m) w.failed = true;
        else {
            fds_media_serialize(m, n);
            w.section(tag("FDSM"), m, n);
            free(m);
        }
        u32 hn = 0;
        void *hle = fds_hle_state_ptr(&hn);
        w.section(tag("FDSH"), hle, hn);
    }
    if (s_host_set && s_host.save) {
        size_t want = s_host.save(nullptr, 0);
        u8 *p = (u8 *)malloc(want ? want : 1);
        size_t got = p ? s_host.save(p, want) : (size_t)-1;
        if (!p || got != want) {
            free(p);
            free(w.buf);
            put_err(err, err_cap, "host section failed");
            return false;
        }
        w.section(tag("HOST"), p, want);
        free(p);
    }
    u8 *mod = nullptr;
    for (int i = 0; i < nes_mod_savestate_hook_count(); i++) {
        const char *id = nes_mod_savestate_hook_id_at(i);
        ModStateSaveFn save = nes_mod_savestate_hook_get_at(i);
        if (!id || !id[0] || !save) continue;
        if (!mod && !(mod = (u8 *)malloc(64 + MOD_STATE_CAPACITY))) {
            w.failed = true;
            break;
        }
        memset(mod, 0, 64);
        snprintf((char *)mod, 64, "%s", id);
        size_t n = save(mod + 64, MOD_STATE_CAPACITY);
        if (n > MOD_STATE_CAPACITY) {
            char msg[160];
            snprintf(msg, sizeof msg, "mod state '%s' does not fit; nothing saved", id);
            free(mod);
            free(w.buf);
            put_err(err, err_cap, msg);
            return false;
        }
        w.section(tag("MOD "), mod, 64 + n);
    }
    free(mod);
    w.section(tag("END "), nullptr, 0);
    if (w.failed) {
        free(w.buf);
        put_err(err, err_cap, "out of memory");
        return false;
    }
    *data = w.buf;
    *size = w.len;
    cyc_ring_push_len(kRingState, 0, cyc_ring_frame, (u32)w.len);
    return true;
}

namespace {

// A state file read and checked, waiting to be applied: the sections it holds and the records
// decoded from them. Nothing here touches the machine until apply_machine.
struct LoadedState {
    const u8 *bytes;
    u64 size;
    u32 version, frame;
    SectionTable table;
    const Section *cpu, *hw, *cart, *ppu, *pici, *picl, *picb, *trac, *apu, *chrr, *fdsm, *fdsh,
        *host;
    u8 *chr_ram; // the live CHR RAM (null without one)
    u32 chr_ram_size;
    CartState cart_state;
    MachineState machine;
    PpuState picture;
    ExtraScanlineTiming time;
    ZapperState zapper;
    RegionTiming region;
    u8 *hle_live;
    u32 hle_len;
    char message[160]; // a refusal that names something
};

// Each check returns null, or the refusal's message.
const char *check_header(LoadedState *L) {
    const u8 *b = L->bytes;
    if (!b || L->size < 32 || memcmp(b, "CYCSTATE", 8) != 0) return "not a save state";
    L->version = rd32(b + 8);
    if (L->version < 1 || L->version > 4) return "save state of another version";
    if (rd32(b + 12) != cyc_prg_hash() || rd32(b + 16) != cyc_native_cart_hash)
        return "save state of another program";
    if (rd32(b + 24) != program_name_crc()) return "save state of another program";
    if (rd32(b + 20) != cyc_state_layout_fingerprint()) return "save state of another build";
    return nullptr;
}

// The sections from offset 32 up to END, which must close the file exactly.
const char *read_section_table(LoadedState *L) {
    SectionTable *t = &L->table;
    const u8 *b = L->bytes;
    u64 size = L->size, off = 32;
    bool ended = false;
    while (size - off >= 8 && t->count < kMaxSections) {
        Section s{rd32(b + off), rd32(b + off + 4), b + off + 8};
        if (s.length > size - off - 8) break;
        t->s[t->count++] = s;
        off += 8 + (u64)s.length;
        if (s.tag == tag("END ")) {
            ended = true;
            break;
        }
    }
    if (!ended) return "truncated save state";
    if (off != size) return "trailing bytes after the save state";
    return nullptr;
}

// The machine's records, each of exactly its size, and the cartridge of the running image.
const char *take_machine_sections(LoadedState *L) {
    auto exact = [&](const char(&name)[5], u32 len) {
        const Section *s = L->table.find(tag(name));
        return s && s->length == len ? s : nullptr;
    };
    L->cpu = exact("CPU ", sizeof(CpuState));
    L->hw = exact("HW  ", sizeof(MachineState));
    L->cart = exact("CART", sizeof(CartState));
    L->ppu = exact("PPU ", sizeof(PpuState));
    L->pici = exact("PICI", sizeof hw_frame_index);
    L->picl = exact("PICL", sizeof hw_frame_lines);
    L->picb = exact("PICB", sizeof hw_frame_bg);
    L->trac = exact("TRAC", 12);
    L->apu = exact("APU ", apu_size());
    L->chr_ram = cyc_chr_ram(&L->chr_ram_size);
    if (!L->chr_ram_size) L->chr_ram = nullptr;
    L->chrr = L->table.find(tag("CHRR"));
    bool chrr_ok = L->chr_ram ? L->chrr && L->chrr->length == L->chr_ram_size : !L->chrr;
    if (!L->cpu || !L->hw || !L->cart || !L->ppu || !L->pici || !L->picl || !L->picb || !L->trac ||
        !L->apu || !chrr_ok)
        return "save state sections do not match this machine";
    memcpy(&L->cart_state, L->cart->payload, sizeof L->cart_state);
    memcpy(&L->machine, L->hw->payload, sizeof L->machine);
    memcpy(&L->picture, L->ppu->payload, sizeof L->picture);
    if (!cart_matches(L->cart_state)) return "save state sections do not match this machine";
    return nullptr;
}

const char *check_extra_scanlines(LoadedState *L) {
    const Section *s = L->table.find(tag("TIME"));
    const char *msg = "invalid CPU budget enhancement state";
    if (L->version == 1) return s ? msg : nullptr;
    if (!s || s->length != 8) return msg;
    const u8 *q = s->payload;
    ExtraScanlineTiming &time = L->time;
    time.count = rd16(q);
    time.line = rd16(q + 2);
    time.active = q[4];
    bool ok = time.count <= 262 && time.line <= 262 && time.active <= 1 &&
              (time.count == 0 || cyc_extra_scanlines_supported()) &&
              (time.active ? time.line != 0 : time.line == 0) && all_zero(q + 5, 3);
    return ok ? nullptr : msg;
}

const char *check_zapper(LoadedState *L) {
    const Section *s = L->table.find(tag("ZAPP"));
    const char *msg = "invalid Zapper state";
    bool allowed = L->version >= 3, required = L->version == 3;
    if ((s && !allowed) || (!s && required) || (s && s->length != 24)) return msg;
    if (!s) return nullptr;
    const u8 *q = s->payload;
    ZapperState &zap = L->zapper;
    zap.dot_clock = rd64(q);
    zap.light_until = rd64(q + 8);
    zap.aim_x = (i16)rd16(q + 16);
    zap.aim_y = (i16)rd16(q + 18);
    zap.port = q[20];
    zap.trigger = q[21];
    bool aim_ok = (zap.aim_x == -1 && zap.aim_y == -1) ||
                  (zap.aim_x >= 0 && zap.aim_x <= 255 && zap.aim_y >= 0 && zap.aim_y <= 239);
    bool ok = (zap.port == 1 || zap.port == 2) && zap.trigger <= 1 && aim_ok &&
              all_zero(q + 22, 2) &&
              (zap.light_until <= zap.dot_clock || zap.light_until - zap.dot_clock <= 6820);
    return ok ? nullptr : msg;
}

const char *check_region(LoadedState *L) {
    const Section *s = L->table.find(tag("REGN"));
    const char *msg = "save state has incompatible region or invalid clock phase";
    RegionTiming &regn = L->region;
    const MachineState &m = L->machine;
    const PpuState &p = L->picture;
    if ((L->version == 4) != (s != nullptr) || (s && s->length != 8)) return msg;
    if (s) memcpy(&regn, s->payload, 8);
    if (regn.pal != hw_region_timing.pal || regn.phase > (regn.pal ? 4 : 0) ||
        !all_zero(regn.pad, 6))
        return msg;
    if (L->version == 4 && regn.pal &&
        (m.tick > 16 || m.align > 3 || p.scanline > 311 || p.dot > 340))
        return msg;
    // The NTSC clock and picture counters index fixed schedules: keep them inside.
    if (!regn.pal && (m.tick > 11 || m.align > 3 || p.scanline > 261 || p.dot > 340))
        return "save state sections do not match this machine";
    return nullptr;
}

const char *check_disk(LoadedState *L) {
    L->fdsm = L->table.find(tag("FDSM"));
    L->fdsh = L->table.find(tag("FDSH"));
    L->hle_live = (u8 *)fds_hle_state_ptr(&L->hle_len);
    if (cyc_is_fds()) {
        if (!L->fdsm || !L->fdsh || L->fdsh->length != L->hle_len ||
            !fds_media_deserialize(L->fdsm->payload, L->fdsm->length, false))
            return "save state of another disk image or FDS options";
    } else if (L->fdsm || L->fdsh) {
        return "save state of a disk program";
    }
    return nullptr;
}

const char *check_host(LoadedState *L) {
    L->host = L->table.find(tag("HOST"));
    const char *msg = "save state's host section does not match this host";
    if (!s_host_set) return L->host ? msg : nullptr;
    bool ok = L->host && s_host.load &&
              s_host.load(L->host->payload, L->host->length, 0, L->cart->payload);
    return ok ? nullptr : msg;
}

const char *check_mods(LoadedState *L) {
    for (int i = 0; i < nes_mod_savestate_hook_count(); i++) {
        ModStateLoadFn validate = nes_mod_savestate_hook_validate_at(i);
        if (!validate) continue;
        const Section *s = find_mod(L->table, nes_mod_savestate_hook_id_at(i));
        int ok = s ? validate(s->payload + 64, s->length - 64) : validate(nullptr, 0);
        if (!ok) {
            snprintf(L->message, sizeof L->message,
                     "mod state '%s' is incompatible; nothing loaded",
                     nes_mod_savestate_hook_id_at(i));
            return L->message;
        }
    }
    return nullptr;
}

// Every record at once, then the chips told their state was replaced.
void apply_machine(LoadedState *L) {
    memcpy(&cpu, L->cpu->payload, sizeof cpu);
    hw = L->machine;
    hw_extra_timing = L->time;
    hw_zapper = L->zapper;
    hw_region_timing = L->region;
    L->cart_state.prg = hw_cart.prg;
    L->cart_state.chr = hw_cart.chr;
    memcpy(&hw_cart, &L->cart_state, sizeof hw_cart);
    if (L->chr_ram) memcpy(L->chr_ram, L->chrr->payload, L->chr_ram_size);
    ppu = L->picture;
    memcpy(hw_frame_index, L->pici->payload, sizeof hw_frame_index);
    memcpy(hw_frame_lines, L->picl->payload, sizeof hw_frame_lines);
    memcpy(hw_frame_bg, L->picb->payload, sizeof hw_frame_bg);
    u32 apu_len = 0;
    void *apu_block = apu_state_ptr(&apu_len);
    memcpy(apu_block, L->apu->payload, apu_len);
    cyc_trace_hash = rd64(L->trac->payload);
    cyc_trace_cycle = rd32(L->trac->payload + 8);
    if (cyc_is_fds()) {
        fds_media_deserialize(L->fdsm->payload, L->fdsm->length, true);
        // The user's HLE settings (the first two words) stay as they are.
        if (L->hle_len > 8) memcpy(L->hle_live + 8, L->fdsh->payload + 8, L->hle_len - 8);
    }
    ppu_state_reloaded();
    apu_state_reloaded();
    hw_cart_sound_reloaded();
    cyc_ramview_revalidate();
    hw_frame_done = 0;
    hw_observe_hit = 0;
    hw_frame_end_hit = 0;
    cyc_hook_passed = -1;
    cyc_hook_hit = false;
    cyc_ring_frame = L->frame;
}

void apply_host_and_mods(LoadedState *L) {
    if (s_host_set && s_host.load)
        s_host.load(L->host->payload, L->host->length, 1, L->cart->payload);
    for (int i = 0; i < nes_mod_savestate_hook_count(); i++) {
        ModStateLoadFn load = nes_mod_savestate_hook_load_at(i);
        const char *id = nes_mod_savestate_hook_id_at(i);
        if (!load) continue;
        const Section *s = find_mod(L->table, id);
        int ok = s ? load(s->payload + 64, s->length - 64) : load(nullptr, 0);
        if (!ok) fprintf(stderr, "[cyc state] mod '%s' did not take its state\n", id);
    }
}

// The load order: header, section table, then each part of the machine checked before any of
// it is applied.
const char *(*const load_checks[])(LoadedState *) = {
    check_header,
    read_section_table,
    take_machine_sections,
    check_extra_scanlines,
    check_zapper,
    check_region,
    check_disk,
    check_host,
    check_mods,
};

} // namespace

bool cyc_state_load(const void *data, u64 size, char *err, size_t err_cap) {
    LoadedState *L = (LoadedState *)calloc(1, sizeof(LoadedState));
    const u8 *b = (const u8 *)data;
    u32 frame = size >= 32 && b ? rd32(b + 28) : 0;
    const char *why = L ? nullptr : "out of memory";
    if (L) {
        L->bytes = b, L->size = size, L->frame = frame;
        for (auto check : load_checks)
            if ((why = check(L))) break;
    }
    if (why) {
        put_err(err, err_cap, why);
        refuse_event(frame);
        free(L);
        return false;
    }
    apply_machine(L);
    apply_host_and_mods(L);
    free(L);
    cyc_ring_push_len(kRingState, 1, frame, (u32)size);
    return true;
}

bool cyc_state_save_file(const char *path, char *err, size_t err_cap) {
    void *data = nullptr;
    u64 size = 0;
    if (!cyc_state_save(&data, &size, err, err_cap)) return false;
    char why[256];
    bool ok = path && strlen(path) < 1090 &&
              pq_write_file_atomic(path, data, (size_t)size, false, why, sizeof why);
    free(data);
    if (!ok) put_err(err, err_cap, "cannot write the save state file");
    return ok;
}

bool cyc_state_load_file(const char *path, char *err, size_t err_cap) {
    if (pq_is_folder(path)) {
        put_err(err, err_cap, "that is a folder, not a save state file");
        return false;
    }
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        put_err(err, err_cap, "no save state there");
        return false;
    }
    long len = -1;
    if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
    u8 *data = len > 0 ? (u8 *)malloc((size_t)len) : nullptr;
    bool read_ok = data && fseek(f, 0, SEEK_SET) == 0 && fread(data, 1, (size_t)len, f) == (size_t)len;
    fclose(f);
    if (!read_ok) {
        free(data);
        put_err(err, err_cap, "cannot read the save state file");
        return false;
    }
    bool ok = cyc_state_load(data, (u64)len, err, err_cap);
    free(data);
    return ok;
}
