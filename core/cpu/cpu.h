// The 2A03's 6502 core: the process-wide register record, the interrupt and jam sequences,
// the interpreter entry, and the two hooks the mod interface installs.
#pragma once
#include "core/types.h"

struct CpuState {
    u16 pc;
    u8 a, x, y, s;
    u8 c, z, i, d, v, n;
    u8 nmi_line;
    u8 nmi_pending;
    u8 nmi_take;
    u8 irq_take;
    u8 reset_pending;
    u8 jammed;
    u8 power_on;
    u8 reserved;
};
static_assert(sizeof(CpuState) == 20);
static_assert(offsetof(CpuState, c) == 6 && offsetof(CpuState, n) == 11);
static_assert(offsetof(CpuState, nmi_line) == 12 && offsetof(CpuState, power_on) == 18);

extern CpuState cpu;

using RtsObserverFn = void (*)();
using RamReadPolicyFn = u8 (*)(u16 pc, u16 ram_index, u8 value);
extern RtsObserverFn cyc_cpu_rts_observer;
extern RamReadPolicyFn cyc_cpu_ram_read_policy;

// Instruction lengths (1, 2 or 3; JAM opcodes 1).
extern const u8 cpu6502_op_length[256];

void cpu_power_on();
void cpu_power_on_sequence();
void cpu_nmi_input(bool level);
void cpu_interrupt(bool brk);
void cpu_jam();
void cpu_jam_cycle();
void cpu_interp_step();

// P as pushed (bit 5 set; B as given).
PQ_INLINE u8 cpu_status(bool b) {
    return (u8)(cpu.n << 7 | cpu.v << 6 | 0x20 | (b ? 0x10 : 0) | cpu.d << 3 | cpu.i << 2 |
                cpu.z << 1 | cpu.c);
}
