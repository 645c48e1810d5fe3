// Lookup of native code under the current PRG mapping and the inner native run. The chunks
// re-enter here at every return (bank switch, target outside the chunk, RTS), so the mapping,
// the frame end, a pending hook, a jam or a run-time switch to the interpreter hand control
// back within one instruction.
#include "runtime/native.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"
#include "runtime/native_block.h"
#include "runtime/run_loop.h"
#include <cstdio>
#include <cstdlib>
#include "services/hooks.h"
#include <cstring>

static u8 blocks_from_env() {
    const char *e = getenv("PELQUIN_NATIVE_BLOCKS");
    return !(e && *e == '0');
}
u8 nb_enabled = blocks_from_env();
u64 nb_block_cycles;
u64 nb_deadline_refusals;

static u8 s_reported[8192]; // one bit per CPU address: fallback already reported
static const CycNativeView *s_views = VIEWS;

// The view row of each 4 KB ROM slot ($8000-$FFFF) under the PRG mapping it was looked up
// for: a bank switch changes the slot's prg_off word, which no longer matches its key, so
// the run loop's per-instruction lookup is one compare and one bitmap test.
static u32 s_slot_key[8];
static u8 s_slot_known; // bit per slot: key and row filled
static const CycNativeView *s_slot_view[8];
u8 cyc_native_any;

static bool any_entries(const CycNativeView *views) {
    for (int i = 0; i < 256; i++)
        if (views[i].bits) return true;
    return false;
}
[[maybe_unused]] static const bool s_any_init = (cyc_native_any = any_entries(VIEWS), true);

void cyc_native_set_views(const CycNativeView *views) {
    s_views = views ? views : VIEWS;
    cyc_native_any = any_entries(s_views);
    s_slot_known = 0;
    memset(s_reported, 0, sizeof s_reported);
}

__attribute__((noinline)) static void slot_fill(int slot, u32 off) {
    s_slot_key[slot] = off;
    s_slot_known |= (u8)(1u << slot);
    u32 bank = off >> 12;
    bool rom = !(off & (PRG_OFF_RAM | PRG_OFF_OPEN));
    const CycNativeView *v = rom && bank <= 31 ? &s_views[bank * 8 + slot] : nullptr;
    s_slot_view[slot] = v && v->bits ? v : nullptr;
}

static PQ_INLINE const CycNativeView *view_for(u16 address) {
    if (address < 0x8000) return nullptr;
    int slot = (address >> 12) & 7;
    u32 off = (u32)hw_cart.prg_off[slot];
    if (PQ_UNLIKELY(!((s_slot_known >> slot) & 1) || s_slot_key[slot] != off)) slot_fill(slot, off);
    const CycNativeView *v = s_slot_view[slot];
    if (!v || !((v->bits[(address & 0xFFF) >> 3] >> (address & 7)) & 1)) return nullptr;
    if (!hw_prg_is_stable()) return nullptr;
    return v;
}

bool cyc_native_has(u16 address) { return view_for(address) != nullptr; }

static PQ_INLINE CycChunkFn chunk_for(u16 address) {
    const CycNativeView *v = view_for(address);
    if (!v || !v->chunks) return nullptr;
    return v->chunks[(address >> 10) & 3];
}

CycChunkFn cyc_native_chunk_at(u16 address) { return chunk_for(address); }

int cyc_native_prg_code_byte(u32 offset) {
    if (offset > 0x1FFFF) return 0;
    return (PRG_CODE_BYTES[offset >> 3] >> (offset & 7)) & 1;
}

// A chunk that returns without running a cycle and without moving pc (an entry bit whose
// label is missing) would make the run loop spin: that instruction runs on the interpreter,
// and the address is reported once.
static void no_progress(u16 pc) {
    if (!((s_reported[pc >> 3] >> (pc & 7)) & 1)) {
        s_reported[pc >> 3] |= (u8)(1 << (pc & 7));
        fprintf(stderr, "[cyc native] $%04X (PRG bank %02X) has an entry but no native code; interpreting it\n",
                pc, hw_prg_bank4(pc));
    }
    cpu_interp_step();
}

void cyc_native_run() {
    for (bool first = true;; first = false) {
        if (hw_frame_done || cyc_hook_hit || cpu.jammed) return;
        // An RTS observer or a mod may switch to the interpreter or modify PRG mid-run.
        if (!cyc_run_native || hw_prg_modified) return;
        u16 pc = cpu.pc;
        CycChunkFn fn = chunk_for(pc);
        if (!fn) {
            // Only the first lookup can have an entry bit without a chunk (the run loop saw
            // the bit); later ones come from chunk returns and may simply leave native code.
            if (first && cyc_native_has(pc)) no_progress(pc);
            return;
        }
        u64 before = hw.cycles + hw_isolated_cycles;
        fn();
        cpu_fast_end();
        if (cpu.pc == pc && hw.cycles + hw_isolated_cycles == before && !hw_frame_done) no_progress(pc);
        // Hook sites end chunks; the run loop tests them before the next instruction.
        if (cyc_hooks_armed) return;
    }
}
