// The instruction interpreter: one NMOS 6502 instruction (or interrupt sequence) per call,
// bus cycle by bus cycle. All 256 opcodes, unofficial ones included; no decimal mode. The
// switch compiles to one jump table; every case inlines its cycles.
#include "core/cpu/interp_modes.h"

static constexpr u8 op_length(int op) {
    int n = op & 0xF, r = op >> 4;
    switch (n) {
    case 0: return op == 0x20 ? 3 : (op == 0x00 || op == 0x40 || op == 0x60) ? 1 : 2;
    case 2: return (op == 0x82 || op == 0xA2 || op == 0xC2 || op == 0xE2) ? 2 : 1;
    case 8:
    case 0xA: return 1;
    case 9:
    case 0xB: return (r & 1) ? 3 : 2;
    case 0xC:
    case 0xD:
    case 0xE:
    case 0xF: return 3;
    default: return 2;
    }
}
const u8 cpu6502_op_length[256] = {
#define L16(b)                                                                                   \
    op_length(b + 0), op_length(b + 1), op_length(b + 2), op_length(b + 3), op_length(b + 4),    \
        op_length(b + 5), op_length(b + 6), op_length(b + 7), op_length(b + 8), op_length(b + 9), \
        op_length(b + 10), op_length(b + 11), op_length(b + 12), op_length(b + 13),              \
        op_length(b + 14), op_length(b + 15)
    L16(0x00), L16(0x10), L16(0x20), L16(0x30), L16(0x40), L16(0x50), L16(0x60), L16(0x70),
    L16(0x80), L16(0x90), L16(0xA0), L16(0xB0), L16(0xC0), L16(0xD0), L16(0xE0), L16(0xF0),
#undef L16
};

static u16 s_insn_pc; // PC of the instruction being executed (for the RAM read policy)

template <AddrMode M, void (*F)(u8)> PQ_INLINE void rd() {
    u16 a = am_addr<M, false>();
    u8 v = cpu_read_cycle_poll(a);
    F(cpu_ram_policy(s_insn_pc, a, v));
}
template <void (*F)(u8)> PQ_INLINE void imm() {
    u8 v = cpu_read_cycle_poll((u16)(cpu.pc + 1));
    cpu.pc = (u16)(cpu.pc + 2);
    F(v);
}
template <AddrMode M> PQ_INLINE void st(u8 v) {
    u16 a = am_addr<M, true>();
    cpu_write_cycle_poll(a, v);
}
template <AddrMode M, u8 (*F)(u8)> PQ_INLINE void rmw() {
    u16 a = am_addr<M, true>();
    u8 v = cpu_read_cycle(a);
    cpu_write_cycle(a, v); // the unmodified value is written back first
    cpu_write_cycle_poll(a, F(v));
}
template <u8 (*F)(u8)> PQ_INLINE void acc() {
    cpu_read_cycle_poll((u16)(cpu.pc + 1));
    cpu.pc = (u16)(cpu.pc + 1);
    cpu.a = F(cpu.a);
}
// Implied: dummy read of the next byte, which is the polling cycle; the effect follows, so
// CLI, SEI (and PLP below) change I only after the poll.
PQ_INLINE void implied() {
    cpu_read_cycle_poll((u16)(cpu.pc + 1));
    cpu.pc = (u16)(cpu.pc + 1);
}

PQ_INLINE void branch(bool take) {
    u16 pc = cpu.pc;
    if (!take) {
        cpu_read_cycle_poll((u16)(pc + 1));
        cpu.pc = (u16)(pc + 2);
        return;
    }
    u8 off = cpu_read_cycle_poll_nd((u16)(pc + 1));
    u16 next = (u16)(pc + 2);
    u16 t = (u16)(next + (i8)off);
    if (((next ^ t) & 0xFF00) == 0) {
        cpu_read_cycle_done(next);
    } else {
        cpu_read_cycle(next);
        cpu_read_cycle_branch_fix((u16)((next & 0xFF00) | (t & 0xFF)));
    }
    cpu.pc = t;
}

// SHY, SHX, SHA, TAS: the stored value is ANDed with H = base high + 1 ($FF when DMA stole
// cycles during the dummy read); on a page carry the high byte of the address is ANDed with
// the register too.
template <AddrMode M> PQ_INLINE void sh_store(u8 index, u8 addr_reg, u8 value) {
    u16 base = am_base<M>();
    u16 t = (u16)(base + index);
    cpu_read_cycle((u16)((base & 0xFF00) | (t & 0xFF)));
    u8 h = hw_dma_stalls ? 0xFF : (u8)((base >> 8) + 1);
    u16 a = t;
    if ((base ^ t) & 0x100) a = (u16)((((u8)((base >> 8) + 1) & addr_reg) << 8) | (t & 0xFF));
    cpu_write_cycle_poll(a, (u8)(value & h));
}

PQ_INLINE u16 stack(u8 s) { return (u16)(0x100 | s); }

PQ_INLINE void push_insn(u8 v) {
    cpu_read_cycle((u16)(cpu.pc + 1));
    cpu.pc = (u16)(cpu.pc + 1);
    cpu_write_cycle_poll(stack(cpu.s), v);
    cpu.s--;
}
PQ_INLINE u8 pull_insn() {
    cpu_read_cycle((u16)(cpu.pc + 1));
    cpu.pc = (u16)(cpu.pc + 1);
    cpu_read_cycle(stack(cpu.s));
    cpu.s++;
    return cpu_read_cycle_poll(stack(cpu.s));
}

static void op_jsr() {
    u16 pc = cpu.pc;
    u8 lo = cpu_read_cycle((u16)(pc + 1));
    cpu_read_cycle(stack(cpu.s));
    u16 ret = (u16)(pc + 2);
    cpu_write_cycle(stack(cpu.s), (u8)(ret >> 8));
    cpu.s--;
    cpu_write_cycle(stack(cpu.s), (u8)ret);
    cpu.s--;
    u8 hi = cpu_read_cycle_poll(ret);
    cpu.pc = (u16)(hi << 8 | lo);
}
static void op_rts() {
    cpu_read_cycle((u16)(cpu.pc + 1));
    cpu_read_cycle(stack(cpu.s));
    u8 lo = cpu_read_cycle(stack((u8)(cpu.s + 1)));
    u8 hi = cpu_read_cycle(stack((u8)(cpu.s + 2)));
    u16 a = (u16)(hi << 8 | lo);
    cpu_read_cycle_poll(a);
    cpu.s = (u8)(cpu.s + 2);
    cpu.pc = (u16)(a + 1);
    if (cyc_cpu_rts_observer) cyc_cpu_rts_observer();
}
static void op_rti() {
    cpu_read_cycle((u16)(cpu.pc + 1));
    cpu_read_cycle(stack(cpu.s));
    cpu_set_p(cpu_read_cycle(stack((u8)(cpu.s + 1))));
    u8 lo = cpu_read_cycle(stack((u8)(cpu.s + 2)));
    u8 hi = cpu_read_cycle_poll(stack((u8)(cpu.s + 3)));
    cpu.s = (u8)(cpu.s + 3);
    cpu.pc = (u16)(hi << 8 | lo);
}
static void op_jmp_abs() {
    u16 pc = cpu.pc;
    u8 lo = cpu_read_cycle((u16)(pc + 1));
    u8 hi = cpu_read_cycle_poll((u16)(pc + 2));
    cpu.pc = (u16)(hi << 8 | lo);
}
static void op_jmp_ind() {
    u16 p = am_base<AM_ABS>();
    u8 lo = cpu_read_cycle(p);
    u8 hi = cpu_read_cycle_poll((u16)((p & 0xFF00) | ((p + 1) & 0xFF)));
    cpu.pc = (u16)(hi << 8 | lo);
}

void cpu_interp_step() {
    s_insn_pc = cpu.pc;
    u8 op = cpu_fetch();
    if (cpu_interrupt_due()) {
        cpu_interrupt(false); // the fetched byte is dropped
        cpu_fast_end();
        return;
    }
    switch (op) {
    // ORA AND EOR ADC LDA CMP SBC
    case 0x09: imm<op_ora>(); break;
    case 0x05: rd<AM_ZP, op_ora>(); break;
    case 0x15: rd<AM_ZPX, op_ora>(); break;
    case 0x0D: rd<AM_ABS, op_ora>(); break;
    case 0x1D: rd<AM_ABX, op_ora>(); break;
    case 0x19: rd<AM_ABY, op_ora>(); break;
    case 0x01: rd<AM_IZX, op_ora>(); break;
    case 0x11: rd<AM_IZY, op_ora>(); break;
    case 0x29: imm<op_and>(); break;
    case 0x25: rd<AM_ZP, op_and>(); break;
    case 0x35: rd<AM_ZPX, op_and>(); break;
    case 0x2D: rd<AM_ABS, op_and>(); break;
    case 0x3D: rd<AM_ABX, op_and>(); break;
    case 0x39: rd<AM_ABY, op_and>(); break;
    case 0x21: rd<AM_IZX, op_and>(); break;
    case 0x31: rd<AM_IZY, op_and>(); break;
    case 0x49: imm<op_eor>(); break;
    case 0x45: rd<AM_ZP, op_eor>(); break;
    case 0x55: rd<AM_ZPX, op_eor>(); break;
    case 0x4D: rd<AM_ABS, op_eor>(); break;
    case 0x5D: rd<AM_ABX, op_eor>(); break;
    case 0x59: rd<AM_ABY, op_eor>(); break;
    case 0x41: rd<AM_IZX, op_eor>(); break;
    case 0x51: rd<AM_IZY, op_eor>(); break;
    case 0x69: imm<op_adc>(); break;
    case 0x65: rd<AM_ZP, op_adc>(); break;
    case 0x75: rd<AM_ZPX, op_adc>(); break;
    case 0x6D: rd<AM_ABS, op_adc>(); break;
    case 0x7D: rd<AM_ABX, op_adc>(); break;
    case 0x79: rd<AM_ABY, op_adc>(); break;
    case 0x61: rd<AM_IZX, op_adc>(); break;
    case 0x71: rd<AM_IZY, op_adc>(); break;
    case 0xA9: imm<op_lda>(); break;
    case 0xA5: rd<AM_ZP, op_lda>(); break;
    case 0xB5: rd<AM_ZPX, op_lda>(); break;
    case 0xAD: rd<AM_ABS, op_lda>(); break;
    case 0xBD: rd<AM_ABX, op_lda>(); break;
    case 0xB9: rd<AM_ABY, op_lda>(); break;
    case 0xA1: rd<AM_IZX, op_lda>(); break;
    case 0xB1: rd<AM_IZY, op_lda>(); break;
    case 0xC9: imm<op_cmp>(); break;
    case 0xC5: rd<AM_ZP, op_cmp>(); break;
    case 0xD5: rd<AM_ZPX, op_cmp>(); break;
    case 0xCD: rd<AM_ABS, op_cmp>(); break;
    case 0xDD: rd<AM_ABX, op_cmp>(); break;
    case 0xD9: rd<AM_ABY, op_cmp>(); break;
    case 0xC1: rd<AM_IZX, op_cmp>(); break;
    case 0xD1: rd<AM_IZY, op_cmp>(); break;
    case 0xE9:
    case 0xEB: imm<op_sbc>(); break;
    case 0xE5: rd<AM_ZP, op_sbc>(); break;
    case 0xF5: rd<AM_ZPX, op_sbc>(); break;
    case 0xED: rd<AM_ABS, op_sbc>(); break;
    case 0xFD: rd<AM_ABX, op_sbc>(); break;
    case 0xF9: rd<AM_ABY, op_sbc>(); break;
    case 0xE1: rd<AM_IZX, op_sbc>(); break;
    case 0xF1: rd<AM_IZY, op_sbc>(); break;
    // STA STX STY SAX
    case 0x85: st<AM_ZP>(cpu.a); break;
    case 0x95: st<AM_ZPX>(cpu.a); break;
    case 0x8D: st<AM_ABS>(cpu.a); break;
    case 0x9D: st<AM_ABX>(cpu.a); break;
    case 0x99: st<AM_ABY>(cpu.a); break;
    case 0x81: st<AM_IZX>(cpu.a); break;
    case 0x91: st<AM_IZY>(cpu.a); break;
    case 0x86: st<AM_ZP>(cpu.x); break;
    case 0x96: st<AM_ZPY>(cpu.x); break;
    case 0x8E: st<AM_ABS>(cpu.x); break;
    case 0x84: st<AM_ZP>(cpu.y); break;
    case 0x94: st<AM_ZPX>(cpu.y); break;
    case 0x8C: st<AM_ABS>(cpu.y); break;
    case 0x87: st<AM_ZP>(cpu.a & cpu.x); break;
    case 0x97: st<AM_ZPY>(cpu.a & cpu.x); break;
    case 0x8F: st<AM_ABS>(cpu.a & cpu.x); break;
    case 0x83: st<AM_IZX>(cpu.a & cpu.x); break;
    // LDX LDY LAX LAS CPX CPY BIT
    case 0xA2: imm<op_ldx>(); break;
    case 0xA6: rd<AM_ZP, op_ldx>(); break;
    case 0xB6: rd<AM_ZPY, op_ldx>(); break;
    case 0xAE: rd<AM_ABS, op_ldx>(); break;
    case 0xBE: rd<AM_ABY, op_ldx>(); break;
    case 0xA0: imm<op_ldy>(); break;
    case 0xA4: rd<AM_ZP, op_ldy>(); break;
    case 0xB4: rd<AM_ZPX, op_ldy>(); break;
    case 0xAC: rd<AM_ABS, op_ldy>(); break;
    case 0xBC: rd<AM_ABX, op_ldy>(); break;
    case 0xA7: rd<AM_ZP, op_lax>(); break;
    case 0xB7: rd<AM_ZPY, op_lax>(); break;
    case 0xAF: rd<AM_ABS, op_lax>(); break;
    case 0xBF: rd<AM_ABY, op_lax>(); break;
    case 0xA3: rd<AM_IZX, op_lax>(); break;
    case 0xB3: rd<AM_IZY, op_lax>(); break;
    case 0xBB: rd<AM_ABY, op_las>(); break;
    case 0xE0: imm<op_cpx>(); break;
    case 0xE4: rd<AM_ZP, op_cpx>(); break;
    case 0xEC: rd<AM_ABS, op_cpx>(); break;
    case 0xC0: imm<op_cpy>(); break;
    case 0xC4: rd<AM_ZP, op_cpy>(); break;
    case 0xCC: rd<AM_ABS, op_cpy>(); break;
    case 0x24: rd<AM_ZP, op_bit>(); break;
    case 0x2C: rd<AM_ABS, op_bit>(); break;
    // Read-modify-write, official and unofficial
    case 0x0A: acc<op_asl>(); break;
    case 0x06: rmw<AM_ZP, op_asl>(); break;
    case 0x16: rmw<AM_ZPX, op_asl>(); break;
    case 0x0E: rmw<AM_ABS, op_asl>(); break;
    case 0x1E: rmw<AM_ABX, op_asl>(); break;
    case 0x2A: acc<op_rol>(); break;
    case 0x26: rmw<AM_ZP, op_rol>(); break;
    case 0x36: rmw<AM_ZPX, op_rol>(); break;
    case 0x2E: rmw<AM_ABS, op_rol>(); break;
    case 0x3E: rmw<AM_ABX, op_rol>(); break;
    case 0x4A: acc<op_lsr>(); break;
    case 0x46: rmw<AM_ZP, op_lsr>(); break;
    case 0x56: rmw<AM_ZPX, op_lsr>(); break;
    case 0x4E: rmw<AM_ABS, op_lsr>(); break;
    case 0x5E: rmw<AM_ABX, op_lsr>(); break;
    case 0x6A: acc<op_ror>(); break;
    case 0x66: rmw<AM_ZP, op_ror>(); break;
    case 0x76: rmw<AM_ZPX, op_ror>(); break;
    case 0x6E: rmw<AM_ABS, op_ror>(); break;
    case 0x7E: rmw<AM_ABX, op_ror>(); break;
    case 0xC6: rmw<AM_ZP, op_dec>(); break;
    case 0xD6: rmw<AM_ZPX, op_dec>(); break;
    case 0xCE: rmw<AM_ABS, op_dec>(); break;
    case 0xDE: rmw<AM_ABX, op_dec>(); break;
    case 0xE6: rmw<AM_ZP, op_inc>(); break;
    case 0xF6: rmw<AM_ZPX, op_inc>(); break;
    case 0xEE: rmw<AM_ABS, op_inc>(); break;
    case 0xFE: rmw<AM_ABX, op_inc>(); break;
#define RMW7(b, F)                                                                               \
    case b + 0x03: rmw<AM_IZX, F>(); break;                                                      \
    case b + 0x07: rmw<AM_ZP, F>(); break;                                                       \
    case b + 0x0F: rmw<AM_ABS, F>(); break;                                                      \
    case b + 0x13: rmw<AM_IZY, F>(); break;                                                      \
    case b + 0x17: rmw<AM_ZPX, F>(); break;                                                      \
    case b + 0x1B: rmw<AM_ABY, F>(); break;                                                      \
    case b + 0x1F: rmw<AM_ABX, F>(); break;
        RMW7(0x00, op_slo)
        RMW7(0x20, op_rla)
        RMW7(0x40, op_sre)
        RMW7(0x60, op_rra)
        RMW7(0xC0, op_dcp)
        RMW7(0xE0, op_isc)
#undef RMW7
    // Immediate-only unofficial
    case 0x0B:
    case 0x2B: imm<op_anc>(); break;
    case 0x4B: imm<op_alr>(); break;
    case 0x6B: imm<op_arr>(); break;
    case 0x8B: imm<op_ane>(); break;
    case 0xAB: imm<op_lxa>(); break;
    case 0xCB: imm<op_sbx>(); break;
    // Unstable stores
    case 0x9C: sh_store<AM_ABS>(cpu.x, cpu.y, cpu.y); break;
    case 0x9E: sh_store<AM_ABS>(cpu.y, cpu.x, cpu.x); break;
    case 0x9F: sh_store<AM_ABS>(cpu.y, cpu.x, (u8)(cpu.a & (cpu.x | 0xF5))); break;
    case 0x93: sh_store<AM_IZY>(cpu.y, cpu.x, (u8)(cpu.a & (cpu.x | 0xF5))); break;
    case 0x9B:
        cpu.s = cpu.a & cpu.x;
        sh_store<AM_ABS>(cpu.y, cpu.x, (u8)(cpu.a & (cpu.x | 0xF5)));
        break;
    // NOPs
    case 0xEA:
    case 0x1A:
    case 0x3A:
    case 0x5A:
    case 0x7A:
    case 0xDA:
    case 0xFA: implied(); break;
    case 0x80:
    case 0x82:
    case 0x89:
    case 0xC2:
    case 0xE2: imm<op_nop>(); break;
    case 0x04:
    case 0x44:
    case 0x64: rd<AM_ZP, op_nop>(); break;
    case 0x0C: rd<AM_ABS, op_nop>(); break;
    case 0x14:
    case 0x34:
    case 0x54:
    case 0x74:
    case 0xD4:
    case 0xF4: rd<AM_ZPX, op_nop>(); break;
    case 0x1C:
    case 0x3C:
    case 0x5C:
    case 0x7C:
    case 0xDC:
    case 0xFC: rd<AM_ABX, op_nop>(); break;
    // Branches
    case 0x10: branch(!cpu.n); break;
    case 0x30: branch(cpu.n); break;
    case 0x50: branch(!cpu.v); break;
    case 0x70: branch(cpu.v); break;
    case 0x90: branch(!cpu.c); break;
    case 0xB0: branch(cpu.c); break;
    case 0xD0: branch(!cpu.z); break;
    case 0xF0: branch(cpu.z); break;
    // Control flow and stack
    case 0x00: cpu_interrupt(true); break;
    case 0x20: op_jsr(); break;
    case 0x40: op_rti(); break;
    case 0x60: op_rts(); break;
    case 0x4C: op_jmp_abs(); break;
    case 0x6C: op_jmp_ind(); break;
    case 0x08: push_insn((u8)(cpu_p() | 0x30)); break;
    case 0x48: push_insn(cpu.a); break;
    case 0x28: cpu_set_p(pull_insn()); break;
    case 0x68: cpu_set_zn(cpu.a = pull_insn()); break;
    // Flags and transfers: the effect follows the polling cycle.
    case 0x18: implied(); cpu.c = 0; break;
    case 0x38: implied(); cpu.c = 1; break;
    case 0x58: implied(); cpu.i = 0; break;
    case 0x78: implied(); cpu.i = 1; break;
    case 0xB8: implied(); cpu.v = 0; break;
    case 0xD8: implied(); cpu.d = 0; break;
    case 0xF8: implied(); cpu.d = 1; break;
    case 0x88: implied(); cpu_set_zn(--cpu.y); break;
    case 0xC8: implied(); cpu_set_zn(++cpu.y); break;
    case 0xCA: implied(); cpu_set_zn(--cpu.x); break;
    case 0xE8: implied(); cpu_set_zn(++cpu.x); break;
    case 0x8A: implied(); cpu_set_zn(cpu.a = cpu.x); break;
    case 0x98: implied(); cpu_set_zn(cpu.a = cpu.y); break;
    case 0xA8: implied(); cpu_set_zn(cpu.y = cpu.a); break;
    case 0xAA: implied(); cpu_set_zn(cpu.x = cpu.a); break;
    case 0xBA: implied(); cpu_set_zn(cpu.x = cpu.s); break;
    case 0x9A: implied(); cpu.s = cpu.x; break;
    // JAM
    default: cpu_jam(); break;
    }
    cpu_fast_step_end();
}
