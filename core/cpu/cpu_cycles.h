// CPU bus cycles as the interpreter, the interrupt sequences and the generated native code
// perform them: open / (poll) / access / close. Shared by all three so that every path
// performs exactly the same cycles.
//
// Names: *_poll polls interrupts after opening and before the access and closes with done
// (the last cycle of an instruction); *_poll_nd polls but does not close with done (a taken
// branch's operand read); *_done closes with done without polling.
#pragma once
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"

// The interrupt poll: an NMI edge or IRQ level produced in the ticks before the access is seen.
PQ_INLINE void cpu_poll() {
    if (cpu.nmi_pending) cpu.nmi_take = 1;
    cpu.irq_take = (u8)(hw_irq_line() && !cpu.i);
}

// The second poll of a taken branch that crosses a page: an IRQ seen in cycle 2 is kept.
PQ_INLINE void cpu_poll_branch_late() {
    if (cpu.nmi_pending) cpu.nmi_take = 1;
    if (!cpu.irq_take) cpu.irq_take = (u8)(hw_irq_line() && !cpu.i);
}

PQ_INLINE u8 cpu_p() {
    return (u8)(cpu.n << 7 | cpu.v << 6 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | cpu.c);
}

// Every cycle below opens on the short path when it qualifies (cpu_cycles_fast.h) and in full
// otherwise, and closes the way it opened.
PQ_INLINE bool cpu_cycle_open(u16 a, int kind, bool fast) {
    if (fast) cpu_fast_open(a, kind);
    else hw_cycle_start(a, kind);
    return fast;
}
PQ_INLINE void cpu_cycle_close(bool fast, bool done) {
    if (fast) cpu_fast_close();
    else hw_cycle_finish(done);
}

template <int POLL> PQ_INLINE void cpu_poll_of() {
    if constexpr (POLL == 1) cpu_poll();
    if constexpr (POLL == 2) cpu_poll_branch_late();
}

// POLL: 0 none, 1 cpu_poll, 2 the branch's late poll. DONE: closes the instruction.
template <int POLL, bool DONE> PQ_INLINE u8 cpu_read_cycle_of(u16 a) {
    u8 v;
    if (PQ_LIKELY(cpu_fast) && cpu_fast_load(a, v)) {
        cpu_fast_open(a, CYCLE_READ);
        cpu_poll_of<POLL>();
        cpu_fast_close();
        return v;
    }
    cpu_fast = 0;
    hw_cycle_start(a, CYCLE_READ);
    cpu_poll_of<POLL>();
    v = hw_read(a);
    hw_cycle_finish(DONE);
    return v;
}
template <bool POLL, bool DONE> PQ_INLINE void cpu_write_cycle_of(u16 a, u8 v) {
    bool f = cpu_cycle_open(a, CYCLE_WRITE, cpu_fast_write_at(a));
    if constexpr (POLL) cpu_poll();
    hw_write(a, v);
    cpu_cycle_close(f, DONE);
}
// Native code's ROM operand reads at fixed addresses (compiled byte unless PRG data changed).
template <int POLL, bool DONE> PQ_INLINE u8 cpu_rom_cycle_of(u16 a, u8 compiled) {
    bool f = cpu_cycle_open(a, CYCLE_READ, PQ_LIKELY(cpu_fast));
    cpu_poll_of<POLL>();
    u8 v = hw_read_rom(a, compiled);
    cpu_cycle_close(f, DONE);
    return v;
}

PQ_INLINE u8 cpu_read_cycle(u16 a) { return cpu_read_cycle_of<0, false>(a); }
PQ_INLINE u8 cpu_read_cycle_poll(u16 a) { return cpu_read_cycle_of<1, true>(a); }
PQ_INLINE u8 cpu_read_cycle_poll_nd(u16 a) { return cpu_read_cycle_of<1, false>(a); }
PQ_INLINE u8 cpu_read_cycle_done(u16 a) { return cpu_read_cycle_of<0, true>(a); }
// Cycle 4 of a taken branch across a page.
PQ_INLINE void cpu_read_cycle_branch_fix(u16 a) { cpu_read_cycle_of<2, true>(a); }

PQ_INLINE void cpu_write_cycle(u16 a, u8 v) { cpu_write_cycle_of<false, false>(a, v); }
PQ_INLINE void cpu_write_cycle_poll(u16 a, u8 v) { cpu_write_cycle_of<true, true>(a, v); }
// A write that polls but is not the instruction's last cycle (the P push of an interrupt).
PQ_INLINE void cpu_write_cycle_poll_nd(u16 a, u8 v) { cpu_write_cycle_of<true, false>(a, v); }

PQ_INLINE u8 cpu_rom_cycle(u16 a, u8 c) { return cpu_rom_cycle_of<0, false>(a, c); }
PQ_INLINE u8 cpu_rom_cycle_poll(u16 a, u8 c) { return cpu_rom_cycle_of<1, true>(a, c); }
PQ_INLINE u8 cpu_rom_cycle_poll_nd(u16 a, u8 c) { return cpu_rom_cycle_of<1, false>(a, c); }
PQ_INLINE u8 cpu_rom_cycle_done(u16 a, u8 c) { return cpu_rom_cycle_of<0, true>(a, c); }
PQ_INLINE void cpu_rom_cycle_branch_fix(u16 a, u8 c) { cpu_rom_cycle_of<2, true>(a, c); }

PQ_INLINE bool cpu_interrupt_due() { return cpu.nmi_take | cpu.irq_take | cpu.reset_pending; }

// Opcode fetch of native code at A: returns true when an interrupt is due, in which case the
// caller stores A in cpu.pc and runs cpu_interrupt(false).
PQ_INLINE bool cpu_fetch_rom(u16 address, u8 compiled) {
    cpu_fast_begin();
    if (PQ_LIKELY(cpu_fast)) {
        hw_dma_stalls = 0;
        cpu_fast_open(address, CYCLE_FETCH);
        hw_read_rom(address, compiled);
        cpu_fast_close();
        return cpu_interrupt_due();
    }
    hw_cycle_start(address, CYCLE_FETCH);
    if (PQ_UNLIKELY(cyc_trace_enabled))
        cyc_trace_instruction(address, cpu.a, cpu.x, cpu.y, cpu.s, cpu_p());
    hw_read_rom(address, compiled);
    hw_cycle_finish(false);
    return cpu_interrupt_due();
}

// The interpreter's opcode fetch at cpu.pc.
PQ_INLINE u8 cpu_fetch() {
    u16 pc = cpu.pc;
    u8 op;
    cpu_fast_begin();
    if (PQ_LIKELY(cpu_fast) && cpu_fast_load(pc, op)) {
        hw_dma_stalls = 0;
        cpu_fast_open(pc, CYCLE_FETCH);
        cpu_fast_close();
        return op;
    }
    cpu_fast = 0;
    hw_cycle_start(pc, CYCLE_FETCH);
    if (PQ_UNLIKELY(cyc_trace_enabled))
        cyc_trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, cpu_p());
    op = hw_read(pc);
    hw_cycle_finish(false);
    return op;
}

// Data read of $0000-$1FFF by an instruction that reads its operand without writing it back.
PQ_INLINE u8 cpu_ram_policy(u16 insn_pc, u16 address, u8 value) {
    if (PQ_UNLIKELY(cyc_cpu_ram_read_policy != nullptr) && address < 0x2000)
        return cyc_cpu_ram_read_policy(insn_pc, address & 0x7FF, value);
    return value;
}

PQ_INLINE void cpu_set_p(u8 p) {
    cpu.c = p & 1;
    cpu.z = (p >> 1) & 1;
    cpu.i = (p >> 2) & 1;
    cpu.d = (p >> 3) & 1;
    cpu.v = (p >> 6) & 1;
    cpu.n = p >> 7;
}
PQ_INLINE void cpu_set_zn(u8 v) {
    cpu.z = v == 0;
    cpu.n = v >> 7;
}
