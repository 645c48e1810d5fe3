// The CPU record and its non-instruction sequences: power-on, the seven-cycle interrupt
// sequence shared by BRK, IRQ, NMI and reset (with NMI hijacking), the jam, the NMI edge
// detector. Every step is an ordinary bus cycle.
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles.h"
#include <cstdlib>
#include <cstring>

CpuState cpu;
RtsObserverFn cyc_cpu_rts_observer;
RamReadPolicyFn cyc_cpu_ram_read_policy;

static u8 fast_from_env() {
    const char *e = getenv("PELQUIN_CPU_REFERENCE");
    return !(e && *e && *e != '0');
}
u8 cpu_fast;
u8 cpu_fast_clean;
u8 cpu_fast_enabled = fast_from_env();

void cpu_power_on() {
    memset(&cpu, 0, sizeof cpu);
    cpu_fast_end();
    cpu.reset_pending = 1;
    cpu.power_on = 1;
}

void cpu_power_on_sequence() {
    cpu.power_on = 0;
    cpu_fast_end();
    hw_cycle_start(0x0000, CYCLE_IDLE);
    hw_cycle_finish(false);
    cpu_interrupt(false);
}

void cpu_nmi_input(bool level) {
    if (level && !cpu.nmi_line) cpu.nmi_pending = 1;
    cpu.nmi_line = level;
}

// Cycles 2-7; cycle 1 (the opcode fetch at pc) was performed by the caller.
void cpu_interrupt(bool brk) {
    u16 ret;
    if (brk) {
        cpu_read_cycle((u16)(cpu.pc + 1));
        ret = (u16)(cpu.pc + 2);
    } else {
        cpu_read_cycle(cpu.pc);
        ret = cpu.pc;
    }
    if (cpu.reset_pending) {
        // Reset drives the stack cycles as reads: nothing is written.
        cpu_read_cycle((u16)(0x100 | cpu.s));
        cpu.s--;
        cpu_read_cycle((u16)(0x100 | cpu.s));
        cpu.s--;
        cpu_read_cycle_poll_nd((u16)(0x100 | cpu.s));
        cpu.s--;
    } else {
        cpu_write_cycle((u16)(0x100 | cpu.s), (u8)(ret >> 8));
        cpu.s--;
        cpu_write_cycle((u16)(0x100 | cpu.s), (u8)ret);
        cpu.s--;
        // The poll of the P push can turn a running BRK or IRQ into an NMI (hijack); the B
        // bit keeps the value it was pushed with.
        cpu_write_cycle_poll_nd((u16)(0x100 | cpu.s), (u8)(cpu_p() | 0x20 | (brk ? 0x10 : 0)));
        cpu.s--;
    }
    u16 vec;
    if (cpu.nmi_take) {
        vec = 0xFFFA;
        cpu.nmi_pending = 0;
    } else if (cpu.reset_pending) {
        vec = 0xFFFC;
    } else {
        vec = 0xFFFE;
    }
    u8 lo = cpu_read_cycle(vec);
    u8 hi = cpu_read_cycle_done((u16)(vec + 1));
    cpu.reset_pending = 0;
    cpu.nmi_take = 0;
    cpu.irq_take = 0;
    cpu.pc = (u16)(hi << 8 | lo);
    cpu.i = 1;
}

void cpu_jam() {
    cpu_read_cycle((u16)(cpu.pc + 1));
    cpu_read_cycle(0xFFFF);
    cpu_read_cycle(0xFFFE);
    cpu_read_cycle(0xFFFE);
    cpu.jammed = 1;
}

void cpu_jam_cycle() {
    cpu_fast_end();
    cpu_read_cycle(0xFFFF);
}
