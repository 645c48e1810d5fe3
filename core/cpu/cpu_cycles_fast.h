// The short cycle of cpu_cycles.h: while the chips lag the CPU (core/clock.cpp) and the next
// deadline is more than an instruction away, a cycle at CPU RAM or PRG ROM is its access and
// the cycle count, nothing else. Opening and closing it would only store the tick 0 and 1 that
// no RAM or ROM access reads and compare the count with the deadline, which the opcode fetch
// compared once for the whole instruction (a lagging cycle has no DMA, trace, isolated run or
// PAL phase to keep: the scheduler lags only without them). cpu_fast is set by that test at
// each opcode fetch and holds for the instruction's cycles (an interrupt sequence included,
// eight at most); the first access elsewhere clears it and runs in full, as does every cycle
// after it. Whoever runs cycles outside an instruction clears it first (cpu_fast_end).
// cpu_fast_enabled = 0 (PELQUIN_CPU_REFERENCE=1) keeps every cycle in full.
//
// A short write leaves cpu_fast at 2, so that the instruction's end can tell a run of short
// reads alone: cpu_fast_clean stays 1 while every instruction since the run loop set it was
// nothing but short reads (the wait-loop run of runtime/run_loop_wait.cpp); any cycle run in
// full, any write and anything run outside the interpreter clears it.
#pragma once
#include "core/bus.h"
#include "core/cpu/cpu.h"

extern u8 cpu_fast;
extern u8 cpu_fast_enabled;
extern u8 cpu_fast_clean;

// At an opcode fetch, before its cycle is opened.
PQ_INLINE void cpu_fast_begin() {
    cpu_fast = (u8)(cpu_fast_enabled & hw_lazy && hw.tick == 1 && hw.cycles + 8 < hw_deadline_cycle);
}

PQ_INLINE void cpu_fast_end() {
    cpu_fast = 0;
    cpu_fast_clean = 0;
}
// The end of an interpreted instruction.
PQ_INLINE void cpu_fast_step_end() {
    cpu_fast_clean &= cpu_fast;
    cpu_fast = 0;
}

// The cycle's bookkeeping as hw_cycle_start and hw_cycle_finish leave it (the tick back at 1).
PQ_INLINE void cpu_fast_open(u16 a, int kind) {
    hw.cpu_addr = a;
    hw.cpu_reading = (u8)(kind & 1);
    cpu_opcode_fetch = kind == CYCLE_FETCH;
}
PQ_INLINE void cpu_fast_close() { hw.cycles++; }

// The short read: CPU RAM, or PRG ROM through a plain slot word (hw_prg_decode's common case),
// with the bus as hw_read leaves it. No board snoop or trace exists while the chips lag (the
// snooping boards never lag), and the CPU address is the one just opened. False for any other
// address: the caller runs the cycle in full.
PQ_INLINE bool cpu_fast_load(u16 a, u8 &v) {
    if (PQ_LIKELY(a < 0x2000)) {
        v = hw.ram[a & 0x7FF];
    } else {
        if (a < 0x8000) return false;
        u32 word = (u32)hw_cart.prg_off[(a >> 12) & 7] | (a & 0xFFFu);
        if (PQ_UNLIKELY(word >= hw_cart.prg_size)) return false;
        v = hw_cart.prg[word];
        if (PQ_UNLIKELY(cyc_mod_rom_read_overrides != nullptr) && hw_rom_read_override_rows)
            v = hw_rom_overrides_apply(a, v);
    }
    hw.data_driven = 1;
    hw.data_bus = v;
    hw.internal_bus = v;
    return true;
}
PQ_INLINE bool cpu_fast_write_at(u16 a) {
    if (PQ_LIKELY(cpu_fast) && a < 0x2000) {
        cpu_fast = 2;
        return true;
    }
    cpu_fast = 0;
    return false;
}
