// What generated native code includes: the cycle helpers it calls (out-of-line copies of the
// CPU's shared inline helpers, so native code performs exactly the interpreter's cycles) and
// the arithmetic the chunks inline.
#pragma once
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles.h"
#include "runtime/native.h"
#include "runtime/native_block.h"
#include "runtime/ramview.h"

// The cycle helpers as generated code calls them: one out-of-line copy of each shared inline
// helper (native_cycles.cpp), so a chunk is a run of calls with compile-time addresses and
// bytes instead of a copy of the whole master clock per bus cycle (which would make the chunks
// megabytes of machine code and slower than the interpreter through the instruction cache).
// The fused helpers perform an instruction's fetch together with the cycles that read only
// its own bytes (and JSR's and RTS's fixed stack cycles), so most instructions make one or
// two calls; they return true when an interrupt is due after the fetch, with only the fetch
// performed.
bool nc_fetch_rom(u16 address, u8 compiled);
bool nc_fetch_bus(u16 address);
bool nc_fetch_last(u16 address, u8 compiled, u8 b1);      // + polled read of A+1 (done)
bool nc_fetch_op1(u16 address, u8 compiled, u8 b1);       // + read of A+1
bool nc_fetch_op2(u16 address, u8 compiled, u8 b1, u8 b2); // + reads of A+1, A+2
bool nc_fetch_jmp(u16 address, u8 compiled, u8 b1, u8 b2); // + A+1, polled A+2 (done)
bool nc_fetch_branch(u16 address, u8 compiled, u8 b1, u8 b2, u8 fix_byte, bool taken);
void nc_jsr_tail(u16 address, u8 b2);
void nc_rts_tail();
u8 nc_read(u16 address);
u8 nc_read_poll(u16 address);
u8 nc_read_poll_nd(u16 address);
u8 nc_read_done(u16 address);
void nc_read_branch_fix(u16 address);
u8 nc_rom(u16 address, u8 compiled);
u8 nc_rom_poll(u16 address, u8 compiled);
u8 nc_rom_poll_nd(u16 address, u8 compiled);
u8 nc_rom_done(u16 address, u8 compiled);
void nc_rom_branch_fix(u16 address, u8 compiled);
void nc_write(u16 address, u8 value);
void nc_write_poll(u16 address, u8 value);
// Cycles at an address known to be CPU RAM ($0000-$1FFF: zero page, stack, RAM operands).
u8 nc_ram(u16 address);
u8 nc_ram_poll(u16 address);
void nc_ram_write(u16 address, u8 value);
void nc_ram_write_poll(u16 address, u8 value);

// Binary ADC (SBC passes the complement); the 2A03 has no decimal mode.
PQ_INLINE void nc_adc(u8 m) {
    unsigned sum = cpu.a + m + cpu.c;
    cpu.v = ((~(cpu.a ^ m) & (cpu.a ^ sum)) >> 7) & 1;
    cpu.c = sum > 0xFF;
    cpu.a = (u8)sum;
    cpu.z = cpu.a == 0;
    cpu.n = cpu.a >> 7;
}

PQ_INLINE void nc_cmp(u8 reg, u8 m) {
    cpu.c = reg >= m;
    cpu.z = reg == m;
    cpu.n = (u8)(reg - m) >> 7;
}
