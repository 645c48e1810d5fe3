// Addressing modes and ALU operations of the interpreter. Each mode performs the operand and
// pointer cycles (dummy reads included), leaves cpu.pc at the next instruction and returns
// the effective address; the caller performs the data access.
#pragma once
#include "core/cpu/cpu_cycles.h"

enum AddrMode { AM_ZP, AM_ZPX, AM_ZPY, AM_ABS, AM_ABX, AM_ABY, AM_IZX, AM_IZY };

// Indexing across a page: reads dummy-read the unfixed address only on a carry; stores and
// read-modify-write always do.
template <bool ALWAYS> PQ_INLINE u16 am_index(u16 base, u8 index) {
    u16 t = (u16)(base + index);
    if (ALWAYS || ((base ^ t) & 0x100)) cpu_read_cycle((u16)((base & 0xFF00) | (t & 0xFF)));
    return t;
}

// Base address of the indexed modes, before indexing (operand and pointer cycles only).
template <AddrMode M> PQ_INLINE u16 am_base() {
    u16 pc = cpu.pc;
    if constexpr (M == AM_IZY) {
        u8 zp = cpu_read_cycle((u16)(pc + 1));
        cpu.pc = (u16)(pc + 2);
        u8 lo = cpu_read_cycle(zp);
        u8 hi = cpu_read_cycle((u8)(zp + 1));
        return (u16)(hi << 8 | lo);
    } else {
        u8 lo = cpu_read_cycle((u16)(pc + 1));
        u8 hi = cpu_read_cycle((u16)(pc + 2));
        cpu.pc = (u16)(pc + 3);
        return (u16)(hi << 8 | lo);
    }
}

template <AddrMode M, bool ALWAYS> PQ_INLINE u16 am_addr() {
    u16 pc = cpu.pc;
    if constexpr (M == AM_ZP) {
        u8 a = cpu_read_cycle((u16)(pc + 1));
        cpu.pc = (u16)(pc + 2);
        return a;
    } else if constexpr (M == AM_ZPX || M == AM_ZPY) {
        u8 a = cpu_read_cycle((u16)(pc + 1));
        cpu.pc = (u16)(pc + 2);
        cpu_read_cycle(a);
        return (u8)(a + (M == AM_ZPX ? cpu.x : cpu.y));
    } else if constexpr (M == AM_ABS) {
        return am_base<AM_ABS>();
    } else if constexpr (M == AM_ABX) {
        u16 base = am_base<AM_ABS>();
        return am_index<ALWAYS>(base, cpu.x);
    } else if constexpr (M == AM_ABY) {
        u16 base = am_base<AM_ABS>();
        return am_index<ALWAYS>(base, cpu.y);
    } else if constexpr (M == AM_IZX) {
        u8 zp = cpu_read_cycle((u16)(pc + 1));
        cpu.pc = (u16)(pc + 2);
        cpu_read_cycle(zp);
        u8 p = (u8)(zp + cpu.x);
        u8 lo = cpu_read_cycle(p);
        u8 hi = cpu_read_cycle((u8)(p + 1));
        return (u16)(hi << 8 | lo);
    } else {
        u16 base = am_base<AM_IZY>();
        return am_index<ALWAYS>(base, cpu.y);
    }
}

// ALU
PQ_INLINE void op_lda(u8 v) { cpu_set_zn(cpu.a = v); }
PQ_INLINE void op_ldx(u8 v) { cpu_set_zn(cpu.x = v); }
PQ_INLINE void op_ldy(u8 v) { cpu_set_zn(cpu.y = v); }
PQ_INLINE void op_lax(u8 v) { cpu_set_zn(cpu.a = cpu.x = v); }
PQ_INLINE void op_ora(u8 v) { cpu_set_zn(cpu.a |= v); }
PQ_INLINE void op_and(u8 v) { cpu_set_zn(cpu.a &= v); }
PQ_INLINE void op_eor(u8 v) { cpu_set_zn(cpu.a ^= v); }
PQ_INLINE void op_adc(u8 v) {
    unsigned s = cpu.a + v + cpu.c;
    cpu.v = (u8)((~(cpu.a ^ v) & (cpu.a ^ s) & 0x80) >> 7);
    cpu.c = s > 0xFF;
    cpu_set_zn(cpu.a = (u8)s);
}
// A - M - (1 - C) is A + NOT M + C, with the same carry and overflow.
PQ_INLINE void op_sbc(u8 v) { op_adc((u8)~v); }
PQ_INLINE void op_cmp_reg(u8 r, u8 v) {
    cpu.c = r >= v;
    cpu_set_zn((u8)(r - v));
}
PQ_INLINE void op_cmp(u8 v) { op_cmp_reg(cpu.a, v); }
PQ_INLINE void op_cpx(u8 v) { op_cmp_reg(cpu.x, v); }
PQ_INLINE void op_cpy(u8 v) { op_cmp_reg(cpu.y, v); }
PQ_INLINE void op_bit(u8 v) {
    cpu.z = (cpu.a & v) == 0;
    cpu.v = (v >> 6) & 1;
    cpu.n = v >> 7;
}
PQ_INLINE void op_nop(u8) {}
PQ_INLINE void op_las(u8 v) { cpu_set_zn(cpu.a = cpu.x = cpu.s = (u8)(v & cpu.s)); }

PQ_INLINE u8 op_asl(u8 v) {
    cpu.c = v >> 7;
    v = (u8)(v << 1);
    cpu_set_zn(v);
    return v;
}
PQ_INLINE u8 op_lsr(u8 v) {
    cpu.c = v & 1;
    v = (u8)(v >> 1);
    cpu_set_zn(v);
    return v;
}
PQ_INLINE u8 op_rol(u8 v) {
    u8 c = cpu.c;
    cpu.c = v >> 7;
    v = (u8)(v << 1 | c);
    cpu_set_zn(v);
    return v;
}
PQ_INLINE u8 op_ror(u8 v) {
    u8 c = cpu.c;
    cpu.c = v & 1;
    v = (u8)(v >> 1 | c << 7);
    cpu_set_zn(v);
    return v;
}
PQ_INLINE u8 op_inc(u8 v) {
    cpu_set_zn(++v);
    return v;
}
PQ_INLINE u8 op_dec(u8 v) {
    cpu_set_zn(--v);
    return v;
}
PQ_INLINE u8 op_slo(u8 v) {
    v = op_asl(v);
    op_ora(v);
    return v;
}
PQ_INLINE u8 op_rla(u8 v) {
    v = op_rol(v);
    op_and(v);
    return v;
}
PQ_INLINE u8 op_sre(u8 v) {
    v = op_lsr(v);
    op_eor(v);
    return v;
}
PQ_INLINE u8 op_rra(u8 v) {
    v = op_ror(v);
    op_adc(v);
    return v;
}
PQ_INLINE u8 op_dcp(u8 v) {
    v = (u8)(v - 1);
    op_cmp(v);
    return v;
}
PQ_INLINE u8 op_isc(u8 v) {
    v = (u8)(v + 1);
    op_sbc(v);
    return v;
}

// Immediate-only unofficial operations.
PQ_INLINE void op_anc(u8 v) {
    op_and(v);
    cpu.c = cpu.n;
}
PQ_INLINE void op_alr(u8 v) {
    u8 t = cpu.a & v;
    cpu.c = t & 1;
    cpu_set_zn(cpu.a = (u8)(t >> 1));
}
PQ_INLINE void op_arr(u8 v) {
    cpu.a = (u8)(cpu.c << 7 | (cpu.a & v) >> 1);
    cpu_set_zn(cpu.a);
    cpu.c = (cpu.a >> 6) & 1;
    cpu.v = ((cpu.a >> 6) ^ (cpu.a >> 5)) & 1;
}
PQ_INLINE void op_ane(u8 v) { cpu_set_zn(cpu.a = (u8)(cpu.x & v)); }
PQ_INLINE void op_lxa(u8 v) { cpu_set_zn(cpu.a = cpu.x = v); }
PQ_INLINE void op_sbx(u8 v) {
    u8 t = cpu.a & cpu.x;
    cpu.c = t >= v;
    cpu_set_zn(cpu.x = (u8)(t - v));
}
