// The short form of the fused cycle helpers of runtime/native_cycles.cpp (the per-cycle code
// there is the reference it mirrors). While the chips lag the CPU (core/clock.cpp) a helper's
// cycles at the instruction's own bytes change nothing but the bus and the cycle count, as long
// as none of them is the deadline's cycle: it stores what its last cycle leaves and adds its
// count once, instead of opening, reading and closing each cycle with its checks. The bytes are
// the compiled ones while PRG data is unmodified and no read override exists; a trace or a
// snooping board keeps the chips in step, but both are asked once here too. The room asked is
// the helper's own cycles, so that the instructions just before a deadline (a wait loop's last
// iterations) take it too; cpu_fast is set as cpu_fast_begin sets it, so the instruction's other
// cycles run as they would after the per-cycle fetch. cpu_fast_enabled = 0
// (PELQUIN_CPU_REFERENCE=1) runs the per-cycle code.
#pragma once
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles.h"

// True when the next k cycles may take the short form.
PQ_INLINE bool ncf_room(u32 k) {
    return (cpu_fast_enabled & hw_lazy) && hw.tick == 1 && hw.cycles + k < hw_deadline_cycle &&
           !(hw_prg_data_modified | hw_board_snoop | cyc_trace_enabled) &&
           cyc_mod_rom_read_overrides == nullptr;
}

// At an opcode fetch: cpu_fast as cpu_fast_begin sets it, and ncf_room(k).
PQ_INLINE bool ncf_begin(u32 k) {
    cpu_fast_begin();
    return ncf_room(k);
}

// The bus as k ROM cycles whose last read v at a leave it (fetch: that cycle is the opcode
// fetch). Lagging cycles steal nothing: the fetch's stall count stays 0.
PQ_INLINE void ncf_rom_end(u16 a, u8 v, bool fetch, u32 k) {
    hw_dma_stalls = 0;
    hw.cpu_addr = a;
    hw.cpu_reading = 1;
    cpu_opcode_fetch = fetch;
    hw.data_driven = 1;
    hw.data_bus = v;
    hw.internal_bus = v;
    hw.cycles += k;
}

// The short fetch when an interrupt is due after it (the helper then performs nothing more).
PQ_INLINE bool ncf_fetch_due(u16 a, u8 compiled) {
    if (!cpu_interrupt_due()) return false;
    ncf_rom_end(a, compiled, true, 1);
    return true;
}
