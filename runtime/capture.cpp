// Capture log: RAM code that ran on the interpreter with no view, kept so a later build can
// translate it. Instruction variants per RAM index, 1 KB snapshots of the code with the PCs
// that ran, and stores into guarded bytes that matched no view. Merged with the file of
// earlier runs (only lines that check out) and rewritten through a temporary file.
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ring.h"
#include <unistd.h>
#include "runtime/native_ident.h"
#include "runtime/ramview.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {

constexpr u32 INDEXES = 0x8800;
constexpr u32 CHUNKS = INDEXES / 0x400;
constexpr u32 MAX_SNAPSHOTS = 256;
constexpr u32 MAX_VARIANTS = 32768;
constexpr u32 SNAP_DATA = 1026;

struct Insn {
    u8 length;
    u8 bytes[3];
    u32 count;
};
struct Snapshot {
    u8 data[SNAP_DATA];
    u8 pcs[128]; // one bit per byte of the chunk: an instruction started there
    u32 count;
};
static_assert(sizeof(Snapshot) == 1160);
struct Volatile {
    u32 image, count;
    u16 address;
    u8 value;
};

bool s_on;
std::vector<std::vector<Insn>> s_insns; // per RAM index
std::vector<std::vector<Snapshot>> s_snaps; // per chunk
std::vector<int> s_current; // per chunk: snapshot the last PC went to, -1 none
std::vector<Volatile> s_volatile;
u32 s_dropped;

u32 sat_add(u32 a, u32 b) { return a + b < a ? 0xFFFFFFFFu : a + b; }

u16 index_address(u32 index) { return (u16)(index < 0x800 ? index : index + 0x5800); }

// Disk addresses have an index only while a disk image is loaded.
int address_index(u32 address) { return address > 0xFFFF ? -1 : cyc_ramview_index((u16)address); }

void add_insn(u32 index, u8 len, const u8 *bytes, u32 count) {
    std::vector<Insn> &list = s_insns[index];
    for (Insn &i : list)
        if (i.length == len && memcmp(i.bytes, bytes, len) == 0) {
            i.count = sat_add(i.count, count);
            return;
        }
    if (list.size() >= MAX_VARIANTS) return;
    Insn n{len, {0, 0, 0}, count};
    memcpy(n.bytes, bytes, len);
    list.push_back(n);
}

// Adds to the chunk's snapshot with exactly these bytes, or a new one; -1 when full.
int snapshot_for(u32 chunk, const u8 *data) {
    std::vector<Snapshot> &list = s_snaps[chunk];
    int cur = s_current[chunk];
    if (cur >= 0 && memcmp(list[cur].data, data, SNAP_DATA) == 0) return cur;
    for (size_t k = 0; k < list.size(); k++)
        if (memcmp(list[k].data, data, SNAP_DATA) == 0) return s_current[chunk] = (int)k;
    if (list.size() >= MAX_SNAPSHOTS) {
        s_dropped++;
        return -1;
    }
    list.emplace_back();
    Snapshot &s = list.back();
    memcpy(s.data, data, SNAP_DATA);
    memset(s.pcs, 0, sizeof s.pcs);
    s.count = 0;
    return s_current[chunk] = (int)(list.size() - 1);
}

void add_volatile(u16 address, u8 value, u32 image, u32 count) {
    for (Volatile &v : s_volatile)
        if (v.address == address && v.value == value && v.image == image) {
            v.count = sat_add(v.count, count);
            return;
        }
    s_volatile.push_back({image, count, address, value});
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly n bytes of hex digits, then end of text (trailing newline allowed).
bool parse_hex(const char *s, u8 *out, size_t n) {
    for (size_t i = 0; i < n; i++) {
        int h = hex_digit(s[2 * i]), l = h < 0 ? -1 : hex_digit(s[2 * i + 1]);
        if (h < 0 || l < 0) return false;
        out[i] = (u8)(h << 4 | l);
    }
    const char *rest = s + 2 * n;
    return *rest == 0 || *rest == '\n' || *rest == '\r';
}

// The PC list of a code line: comma-separated hex addresses inside the chunk.
bool parse_pcs(const char *s, u32 chunk_addr, u8 *pcs) {
    memset(pcs, 0, 128);
    while (*s == ' ') s++;
    if (*s == '\n' || *s == 0) return true;
    for (;;) {
        char *end;
        unsigned long pc = strtoul(s, &end, 16);
        if (end == s || pc < chunk_addr || pc >= chunk_addr + 0x400) return false;
        pcs[(pc - chunk_addr) >> 3] |= (u8)(1 << ((pc - chunk_addr) & 7));
        s = end;
        if (*s == ',') {
            s++;
            continue;
        }
        return *s == 0 || *s == '\n' || *s == '\r';
    }
}

void merge_file(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) return;
    // A code line lists up to 1,024 PCs of five characters each; its data line holds the chunk
    // in hexadecimal.
    std::vector<char> line(16384), data(16384);
    while (fgets(line.data(), (int)line.size(), f)) {
        unsigned addr, value, image, count = 1;
        char hash[16];
        int used = 0;
        const char *l = line.data();
        if (strncmp(l, "insn ", 5) == 0) {
            u8 bytes[3];
            if (sscanf(l, "insn %x %15s %u", &addr, hash, &count) < 2) continue;
            int idx = address_index(addr);
            size_t len = strlen(hash) / 2;
            if (idx < 0 || len < 1 || len > 3 || strlen(hash) != len * 2 || !parse_hex(hash, bytes, len)) continue;
            if (cpu6502_op_length[bytes[0]] != len || (idx >= 0x100 && idx <= 0x1FF)) continue;
            add_insn((u32)idx, (u8)len, bytes, count);
        } else if (strncmp(l, "code ", 5) == 0) {
            bool ok = sscanf(l, "code %x %15s %u %n", &addr, hash, &count, &used) >= 3 && used > 0;
            // The data line belongs to this code line whatever its state.
            if (!fgets(data.data(), (int)data.size(), f)) break;
            int idx = ok ? address_index(addr) : -1;
            if (idx < 0 || (idx & 0x3FF) != 0) continue;
            Snapshot s;
            if (strncmp(data.data(), "data ", 5) != 0 || !parse_hex(data.data() + 5, s.data, SNAP_DATA)) continue;
            if (!parse_pcs(l + used, addr, s.pcs)) continue;
            int k = snapshot_for((u32)idx >> 10, s.data);
            if (k < 0) continue;
            Snapshot &d = s_snaps[(u32)idx >> 10][k];
            for (int b = 0; b < 128; b++) d.pcs[b] |= s.pcs[b];
            d.count = sat_add(d.count, count);
        } else if (strncmp(l, "volatile ", 9) == 0) {
            if (sscanf(l, "volatile %x %x %x %u", &addr, &value, &image, &count) != 4) continue;
            if (address_index(addr) < 0 || value > 0xFF) continue;
            add_volatile((u16)addr, (u8)value, image, count);
        }
    }
    fclose(f);
}

// Written beside the target and moved over it, so a failed write keeps the previous file.
bool write_atomic(const char *path, const std::string &text) {
    std::string tmp = std::string(path) + ".tmp" + std::to_string((long)getpid());
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (ok && rename(tmp.c_str(), path) == 0) return true;
    remove(tmp.c_str());
    return false;
}

void clear_tables() {
    for (auto &l : s_insns) l.clear();
    for (auto &l : s_snaps) l.clear();
    s_current.assign(CHUNKS, -1);
    s_volatile.clear();
    s_dropped = 0;
}

} // namespace

void cyc_ramview_capture_start() {
    if (s_on) return;
    s_insns.assign(INDEXES, {});
    s_snaps.assign(CHUNKS, {});
    s_current.assign(CHUNKS, -1);
    s_volatile.clear();
    s_dropped = 0;
    s_on = true;
}

bool cyc_ramview_capturing() { return s_on; }

void cyc_ramview_capture_stop() {
    s_on = false;
    s_insns.clear();
    s_snaps.clear();
    s_current.clear();
    s_volatile.clear();
}

u64 cyc_ramview_capture_variants() {
    u64 n = 0;
    for (auto &l : s_insns) n += l.size();
    return n;
}

void cyc_ramview_capture_volatile(u16 address, u8 value, u32 image) {
    if (s_on) add_volatile(address, value, image, 1);
}

void cyc_ramview_interp(u16 pc) {
    cyc_ramview_stats[RVS_INTERPRETED]++;
    cyc_ring_push(RING_RAM_INTERP, pc, pc & 0xFC00u);
    if (!s_on) return;
    int idx = cyc_ramview_index(pc);
    if (idx < 0 || (idx >= 0x100 && idx <= 0x1FF)) return; // the stack page holds no code worth keeping
    u8 bytes[3];
    if (!cyc_debug_peek(pc, &bytes[0])) return;
    u8 len = cpu6502_op_length[bytes[0]];
    for (u8 k = 1; k < len; k++)
        if (!cyc_debug_peek((u16)(pc + k), &bytes[k])) return;
    add_insn((u32)idx, len, bytes, 1);
    u32 chunk = (u32)idx >> 10;
    u16 base = index_address(chunk << 10);
    u8 data[SNAP_DATA];
    for (u32 k = 0; k < SNAP_DATA; k++)
        if (!cyc_debug_peek((u16)(base + k), &data[k])) data[k] = 0;
    int s = snapshot_for(chunk, data);
    if (s < 0) return;
    Snapshot &snap = s_snaps[chunk][s];
    u32 off = (u32)idx & 0x3FF;
    snap.pcs[off >> 3] |= (u8)(1 << (off & 7));
    snap.count = sat_add(snap.count, 1);
}

int cyc_ramview_capture_write(const char *path, u64 *instructions, long *variants) {
    if (!s_on || !path) return -1;
    merge_file(path);
    std::string out;
    char buf[256];
    out += "# RAM code that ran on the interpreter with no compiled view (cycle backend).\n";
    out += "# Written by cyc_interp --capture-log (merged across runs); game.toml [game] "
           "cycle_capture_file.\n";
    out += "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | volatile ADDR VALUE IMAGE COUNT\n";
    int lines = 0;
    for (u32 i = 0; i < INDEXES; i++)
        for (const Insn &n : s_insns[i]) {
            snprintf(buf, sizeof buf, "insn %04X ", index_address(i));
            out += buf;
            for (u8 k = 0; k < n.length; k++) {
                snprintf(buf, sizeof buf, "%02X", n.bytes[k]);
                out += buf;
            }
            snprintf(buf, sizeof buf, " %u\n", n.count);
            out += buf;
            lines++;
        }
    for (u32 c = 0; c < CHUNKS; c++)
        for (const Snapshot &s : s_snaps[c]) {
            u16 base = index_address(c << 10);
            snprintf(buf, sizeof buf, "code %04X %08X %u ", base, cyc_fnv1a32(s.data, SNAP_DATA), s.count);
            out += buf;
            bool first = true;
            for (u32 k = 0; k < 0x400; k++)
                if ((s.pcs[k >> 3] >> (k & 7)) & 1) {
                    snprintf(buf, sizeof buf, first ? "%04X" : ",%04X", (unsigned)(base + k));
                    out += buf;
                    first = false;
                }
            out += "\ndata ";
            for (u32 k = 0; k < SNAP_DATA; k++) {
                snprintf(buf, sizeof buf, "%02X", s.data[k]);
                out += buf;
            }
            out += "\n";
        }
    for (const Volatile &v : s_volatile) {
        snprintf(buf, sizeof buf, "volatile %04X %02X %08X %u\n", v.address, v.value, v.image, v.count);
        out += buf;
    }
    if (s_dropped) {
        snprintf(buf, sizeof buf, "# %u captures dropped (too many snapshots of one chunk)\n", s_dropped);
        out += buf;
    }
    if (!write_atomic(path, out)) return -1;
    if (instructions) *instructions = cyc_ramview_stats[RVS_INTERPRETED];
    if (variants) *variants = lines;
    // The file now holds everything; a later write merges it again with what follows.
    clear_tables();
    return lines;
}
