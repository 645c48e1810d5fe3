// RAM views: lazy validation by comparing guarded bytes, invalidation from the bus's
// code-write hook, and the run of consecutive views. Owns the view states, the entry and
// watch indexes and hw_code_watch; the views' own code is generated (tools/pelquin_gen).
#include "runtime/ramview.h"
#include "runtime/run_loop.h"
#include "services/hooks.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"
#include "core/ring.h"
#include <cstdlib>
#include <cstring>
#include <vector>


u64 cyc_ramview_stats[RVS_COUNT];
u8 cyc_ramview_code_dirty;
u8 cyc_ramview_any;

namespace {

constexpr u32 INDEXES = 0x8800;

const CycRamView *s_views;
u32 s_count;
bool s_table_set; // a test installed its own table
bool s_disk;
std::vector<u8> s_state;
std::vector<u32> s_entry_off, s_entry_list;          // entry index: offsets, view numbers
std::vector<u32> s_watch_off, s_watch_view;          // watch index: offsets, views
std::vector<u8> s_watch_expected;                    //   and the expected byte of each
u32 s_frame_validations, s_frame_runs;

const char *const STATE_WORDS[4] = {"unknown", "valid", "invalid", "unusable"};

bool range_usable(const CycRamRange &r) {
    u32 a = r.address, end = a + r.length; // one past the last byte
    if (r.length == 0 || end > 0x10000) return false;
    if (a < 0x0200 && end > 0x0100) return false; // guarded bytes may not lie in the stack page
    if (end <= 0x800) return true;
    return s_disk && a >= 0x6000 && end <= 0xE000;
}

u8 ram_byte(u16 address) {
    if (address < 0x800) return hw.ram[address];
    return hw_cart.wram[(u32)(address - 0x6000) % sizeof hw_cart.wram];
}

void code_write(u16 index, u8 value, MachineState *) {
    bool matches = false;
    int first = -1;
    for (u32 k = s_watch_off[index]; k < s_watch_off[index + 1]; k++) {
        u32 v = s_watch_view[k];
        if (first < 0) first = (int)v;
        if (s_watch_expected[k] == value) matches = true;
        if (s_state[v] == VIEW_VALID) {
            s_state[v] = VIEW_UNKNOWN;
            cyc_ramview_stats[RVS_INVALIDATIONS]++;
            cyc_ramview_code_dirty = 1;
            cyc_ring_push(RING_VIEW_INVALID, index < 0x800 ? index : index + 0x5800u, v);
        } else if (s_state[v] == VIEW_INVALID) {
            s_state[v] = VIEW_UNKNOWN;
        }
    }
    if (first >= 0 && !matches && cyc_ramview_capturing())
        cyc_ramview_capture_volatile(index < 0x800 ? index : (u16)(index + 0x5800), value, s_views[first].image);
}

void build_index(std::vector<u32> &off, const std::vector<std::pair<u32, u32>> &items,
                 std::vector<u32> &list, std::vector<u8> *expected,
                 const std::vector<u8> &bytes) {
    off.assign(INDEXES + 1, 0);
    for (auto &it : items) off[it.first + 1]++;
    for (u32 i = 0; i < INDEXES; i++) off[i + 1] += off[i];
    list.assign(items.size(), 0);
    if (expected) expected->assign(items.size(), 0);
    std::vector<u32> fill(off.begin(), off.end() - 1);
    for (size_t n = 0; n < items.size(); n++) {
        u32 at = fill[items[n].first]++;
        list[at] = items[n].second;
        if (expected) (*expected)[at] = bytes[n];
    }
}

} // namespace

int cyc_ramview_index(u16 address) {
    if (address < 0x800) return address;
    if (s_disk && address >= 0x6000 && address < 0xE000) return address - 0x5800;
    return -1;
}

void cyc_ramview_set_table(const CycRamView *views, u32 count) {
    s_views = views;
    s_count = count;
    s_table_set = true;
}

void cyc_ramview_power_on() {
    memset(cyc_ramview_stats, 0, sizeof cyc_ramview_stats);
    cyc_ramview_code_dirty = 0;
    s_frame_validations = s_frame_runs = 0;
    s_disk = hw_cart.info.mapper == 20;
    if (!s_table_set) {
        s_views = cyc_native_ram_views;
        s_count = cyc_native_ram_views ? cyc_native_ram_view_count : 0;
    }
    memset(hw_code_watch, 0, sizeof hw_code_watch);
    s_state.assign(s_count, VIEW_UNKNOWN);
    std::vector<std::pair<u32, u32>> entries, watches;
    std::vector<u8> none, expected;
    for (u32 v = 0; v < s_count; v++) {
        const CycRamView &w = s_views[v];
        bool ok = w.run != nullptr;
        for (u32 e = 0; e < w.entry_count && ok; e++) ok = cyc_ramview_index(w.entries[e]) >= 0;
        for (u32 r = 0; r < w.range_count && ok; r++) ok = range_usable(w.ranges[r]);
        if (!ok) {
            s_state[v] = VIEW_UNUSABLE;
            continue;
        }
        for (u32 e = 0; e < w.entry_count; e++) entries.push_back({(u32)cyc_ramview_index(w.entries[e]), v});
        u32 k = 0;
        for (u32 r = 0; r < w.range_count; r++)
            for (u32 b = 0; b < w.ranges[r].length; b++) {
                u32 idx = (u32)cyc_ramview_index((u16)(w.ranges[r].address + b));
                watches.push_back({idx, v});
                expected.push_back(w.expected[k++]);
                hw_code_watch[idx] = 1;
            }
    }
    cyc_ramview_any = !entries.empty();
    none.assign(entries.size(), 0);
    build_index(s_entry_off, entries, s_entry_list, nullptr, none);
    build_index(s_watch_off, watches, s_watch_view, &s_watch_expected, expected);
    hw_code_write = s_count ? code_write : no_code_write;
}

int cyc_ramview_count() { return (int)s_count; }

int cyc_ramview_state(int view) { return view >= 0 && (u32)view < s_count ? s_state[view] : -1; }

int cyc_ramview_find(u16 pc) {
    int idx = cyc_ramview_index(pc);
    if (idx < 0 || s_entry_off.empty()) return -1;
    u32 lo = s_entry_off[idx], hi = s_entry_off[idx + 1];
    for (u32 k = lo; k < hi; k++)
        if (s_state[s_entry_list[k]] == VIEW_VALID) return (int)s_entry_list[k];
    for (u32 k = lo; k < hi; k++) {
        u32 v = s_entry_list[k];
        if (s_state[v] != VIEW_UNKNOWN) continue;
        const CycRamView &w = s_views[v];
        bool same = true;
        u32 e = 0;
        for (u32 r = 0; r < w.range_count && same; r++)
            for (u32 b = 0; b < w.ranges[r].length && same; b++)
                same = ram_byte((u16)(w.ranges[r].address + b)) == w.expected[e++];
        if (same) {
            s_state[v] = VIEW_VALID;
            cyc_ramview_stats[RVS_VALIDATIONS]++;
            s_frame_validations++;
            cyc_ring_push(RING_VIEW_VALID, pc, v);
            return (int)v;
        }
        s_state[v] = VIEW_INVALID;
        cyc_ramview_stats[RVS_REJECTIONS]++;
        cyc_ring_push(RING_VIEW_REJECT, pc, v);
    }
    return -1;
}

void cyc_ramview_run(int view) {
    while (view >= 0) {
        cyc_ramview_stats[RVS_ENTRIES]++;
        s_frame_runs++;
        cyc_ramview_code_dirty = 0;
        u16 pc = cpu.pc;
        u64 before = hw.cycles + hw_isolated_cycles;
        s_views[view].run();
        cpu_fast_end();
        if (cyc_ramview_code_dirty) {
            cyc_ramview_stats[RVS_EXITS]++;
            cyc_ring_push(RING_VIEW_EXIT, cpu.pc, (u32)view);
        }
        // An entry the view's code has no label for: interpret it rather than spin.
        if (cpu.pc == pc && hw.cycles + hw_isolated_cycles == before && !hw_frame_done) cpu_interp_step();
        if (hw_frame_done || cyc_hook_hit || cpu.jammed || !cyc_run_native || hw_prg_modified) return;
        view = cyc_ramview_find(cpu.pc);
    }
}

void cyc_ramview_frame_end() {
    if (s_frame_validations || s_frame_runs)
        cyc_ring_push(RING_VIEW_FRAME, s_frame_validations > 0xFFFFu ? 0xFFFFu : s_frame_validations, s_frame_runs);
    s_frame_validations = s_frame_runs = 0;
}

size_t cyc_ramview_validity_size() { return s_count; }
void cyc_ramview_validity_get(u8 *dst) {
    if (s_count) memcpy(dst, s_state.data(), s_count);
}
void cyc_ramview_validity_set(const u8 *src) {
    // Unusable is a property of the table, never of a snapshot.
    for (u32 v = 0; v < s_count; v++)
        if (s_state[v] != VIEW_UNUSABLE) s_state[v] = src[v] < VIEW_UNUSABLE ? src[v] : (u8)VIEW_UNKNOWN;
}

void cyc_ramview_revalidate() {
    for (u32 v = 0; v < s_count; v++)
        if (s_state[v] != VIEW_UNUSABLE) s_state[v] = VIEW_UNKNOWN;
    cyc_ramview_code_dirty = 0;
}

void cyc_ramview_list(FILE *out) {
    fprintf(out, "# RAM views: index hash first-last entries folded-bytes runs state\n");
    for (u32 v = 0; v < s_count; v++) {
        const CycRamView &w = s_views[v];
        u32 bytes = 0;
        for (u32 r = 0; r < w.range_count; r++) bytes += w.ranges[r].length;
        u16 first = w.entry_count ? w.entries[0] : 0, last = w.entry_count ? w.entries[w.entry_count - 1] : 0;
        fprintf(out, "view %u %08X %04X-%04X %u %u %u %s\n", v, w.hash, first, last, w.entry_count, bytes,
                w.range_count, STATE_WORDS[s_state[v] & 3]);
    }
}
