// Lookup of native code under the current PRG mapping and the inner native run. The chunks
// re-enter here at every return (bank switch, target outside the chunk, RTS), so the mapping,
// the frame end, a pending hook, a jam or a run-time switch to the interpreter hand control
// back within one instruction.
#include "runtime/native.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include <cstdio>
#include "runtime/run_loop.h"
#include "services/hooks.h"
#include <cstring>

static u8 s_reported[8192]; // one bit per CPU address: fallback already reported
static const CycNativeView *s_views = VIEWS;

void cyc_native_set_views(const CycNativeView *views) {
    s_views = views ? views : VIEWS;
    memset(s_reported, 0, sizeof s_reported);
}

static PQ_INLINE const CycNativeView *view_for(u16 address) {
    if (!hw_prg_is_rom(address) || !hw_prg_is_stable()) return nullptr;
    u32 bank = hw_prg_bank4(address);
    if (bank > 31) return nullptr;
    const CycNativeView *v = &s_views[bank * 8 + ((address >> 12) & 7)];
    if (!v->bits || !((v->bits[(address & 0xFFF) >> 3] >> (address & 7)) & 1)) return nullptr;
    return v;
}

bool cyc_native_has(u16 address) { return view_for(address) != nullptr; }

CycChunkFn cyc_native_chunk_at(u16 address) {
    const CycNativeView *v = view_for(address);
    if (!v || !v->chunks) return nullptr;
    return v->chunks[(address >> 10) & 3];
}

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
        CycChunkFn fn = cyc_native_chunk_at(pc);
        if (!fn) {
            // Only the first lookup can have an entry bit without a chunk (the run loop saw
            // the bit); later ones come from chunk returns and may simply leave native code.
            if (first && cyc_native_has(pc)) no_progress(pc);
            return;
        }
        u64 before = hw.cycles + hw_isolated_cycles;
        fn();
        if (cpu.pc == pc && hw.cycles + hw_isolated_cycles == before && !hw_frame_done) no_progress(pc);
        // Hook sites end chunks; the run loop tests them before the next instruction.
        if (cyc_hooks_armed) return;
    }
}
