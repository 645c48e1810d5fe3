// Emits the C++ of chunk functions: one switch per 1 KB chunk, a case label per entry,
// instructions in address order falling through, every bus cycle of the interpreter performed
// through the inline cycle helpers of runtime/native_gen.h with compile-time operands.
#include "tools/gen.h"
#include "tools/gen_emit.h"
#include "tools/gen_ops.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::string gen_fmt(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool in_region(const GenRegion &r, u32 addr) { return addr >= r.base && addr < r.base + r.size; }
u8 byte_at(const GenRegion &r, u32 addr) { return r.bytes[addr - r.base]; }

bool is_hook(const GenOptions &opt, u32 addr) {
    return std::find(opt.hook_sites.begin(), opt.hook_sites.end(), (u16)addr) != opt.hook_sites.end();
}

namespace {

struct Ctx {
    std::string &o;
    const GenRegion &r;
    const GenOptions &opt;
    u32 lo, hi; // chunk range (CPU addresses)
    u16 a;      // instruction address
    u16 next;   // address after the instruction
};

// Names of the cycle helpers (runtime/native_gen.h, out-of-line copies of core/cpu/cpu_cycles.h)
// by poll kind and done flag.
// poll: 0 none, 1 the interrupt poll, 2 the second poll of a taken branch across a page.
const char *cycle_suffix(int poll, int done) {
    if (poll == 2) return "_branch_fix";
    if (poll == 1) return done ? "_poll" : "_poll_nd";
    return done ? "_done" : "";
}

// A read cycle at a fixed address: through the compiled byte when the address holds known
// image bytes (ROM scheme), else through the bus.
std::string rd_fixed(const Ctx &c, u32 addr, int poll, int done) {
    addr &= 0xFFFF;
    if (!c.opt.view && in_region(c.r, addr))
        return gen_fmt("nc_rom%s(0x%04X, 0x%02X)", cycle_suffix(poll, done), addr, byte_at(c.r, addr));
    return gen_fmt("nc_read%s(0x%04X)", cycle_suffix(poll, done), addr);
}
std::string rd(const std::string &addr, int poll, int done) {
    return gen_fmt("nc_read%s(%s)", cycle_suffix(poll, done), addr.c_str());
}
std::string wr(const std::string &addr, const std::string &v, int poll, int done) {
    return gen_fmt("nc_write%s(%s, %s)", cycle_suffix(poll, done), addr.c_str(), v.c_str());
}
// Data cycles whose possible addresses are [lo, hi]: the RAM helpers when every one is CPU
// RAM (the decoder's range test is then known at generation time).
bool all_ram(u32 hi) { return hi < 0x2000; }
std::string mrd(const std::string &addr, u32 hi, int poll, int done) {
    if (all_ram(hi) && poll == done) return gen_fmt("nc_ram%s(%s)", poll ? "_poll" : "", addr.c_str());
    return rd(addr, poll, done);
}
std::string mwr(const std::string &addr, u32 hi, const std::string &v, int poll, int done) {
    if (all_ram(hi) && poll == done)
        return gen_fmt("nc_ram_write%s(%s, %s)", poll ? "_poll" : "", addr.c_str(), v.c_str());
    return wr(addr, v, poll, done);
}
const u32 STACK_HI = 0x1FF;

void line(const Ctx &c, const std::string &s) {
    c.o += "    ";
    c.o += s;
    c.o += "\n";
}

std::string to_target(const Ctx &c, u32 t) { return gen_to_target(c.r, c.opt, c.lo, c.hi, t); }

} // namespace

// Leaves for the target: a goto when the target is an entry of this chunk (and no hook site),
// else pc = target and return to the native run, which looks the target up again.
std::string gen_to_target(const GenRegion &r, const GenOptions &opt, u32 lo, u32 hi, u32 t) {
    t &= 0xFFFF;
    if (t >= lo && t < hi && in_region(r, t) && r.entry[t - r.base] && !is_hook(opt, t))
        return gen_fmt("goto L_%04X;", t);
    return gen_fmt("{ cpu.pc = 0x%04X; return; }", t);
}

std::string gen_nz(const char *reg) { return gen_fmt("cpu.z = %s == 0; cpu.n = %s >> 7;", reg, reg); }

// The read operations on value v.
std::string gen_read_op(const char *name) {
    std::string n = name;
    if (n == "LDA") return "cpu.a = v; " + gen_nz("cpu.a");
    if (n == "LDX") return "cpu.x = v; " + gen_nz("cpu.x");
    if (n == "LDY") return "cpu.y = v; " + gen_nz("cpu.y");
    if (n == "ORA") return "cpu.a |= v; " + gen_nz("cpu.a");
    if (n == "AND") return "cpu.a &= v; " + gen_nz("cpu.a");
    if (n == "EOR") return "cpu.a ^= v; " + gen_nz("cpu.a");
    if (n == "ADC") return "nc_adc(v);";
    if (n == "SBC") return "nc_adc((u8)~v);";
    if (n == "CMP") return "nc_cmp(cpu.a, v);";
    if (n == "CPX") return "nc_cmp(cpu.x, v);";
    if (n == "CPY") return "nc_cmp(cpu.y, v);";
    if (n == "BIT") return "cpu.z = (cpu.a & v) == 0; cpu.v = (v >> 6) & 1; cpu.n = v >> 7;";
    if (n == "LAX") return "cpu.a = cpu.x = v; " + gen_nz("cpu.a");
    if (n == "LAS") return "cpu.a = cpu.x = cpu.s = (u8)(v & cpu.s); " + gen_nz("cpu.a");
    if (n == "NOP") return "(void)v;";
    if (n == "ANC") return "cpu.a &= v; " + gen_nz("cpu.a") + " cpu.c = cpu.n;";
    if (n == "ALR") return "{ u8 t = cpu.a & v; cpu.c = t & 1; cpu.a = t >> 1; cpu.z = cpu.a == 0; cpu.n = 0; }";
    if (n == "ARR")
        return "cpu.a = (u8)(cpu.c << 7 | (cpu.a & v) >> 1); " + gen_nz("cpu.a") +
               " cpu.c = (cpu.a >> 6) & 1; cpu.v = ((cpu.a >> 6) ^ (cpu.a >> 5)) & 1;";
    if (n == "ANE") return "cpu.a = cpu.x & v; " + gen_nz("cpu.a");
    if (n == "LXA") return "cpu.a = cpu.x = v; " + gen_nz("cpu.a");
    if (n == "SBX")
        return "{ u8 t = cpu.a & cpu.x; cpu.c = t >= v; cpu.z = t == v; cpu.x = (u8)(t - v); cpu.n = cpu.x >> 7; }";
    return "#error unknown read op";
}

// Read-modify-write: v in, r out (the value written last).
std::string gen_rmw_op(const char *name) {
    std::string n = name;
    if (n == "ASL") return "cpu.c = v >> 7; r = (u8)(v << 1); " + gen_nz("r");
    if (n == "LSR") return "cpu.c = v & 1; r = v >> 1; " + gen_nz("r");
    if (n == "ROL") return "r = (u8)(v << 1 | cpu.c); cpu.c = v >> 7; " + gen_nz("r");
    if (n == "ROR") return "r = (u8)(v >> 1 | cpu.c << 7); cpu.c = v & 1; " + gen_nz("r");
    if (n == "INC") return "r = (u8)(v + 1); " + gen_nz("r");
    if (n == "DEC") return "r = (u8)(v - 1); " + gen_nz("r");
    if (n == "SLO") return "cpu.c = v >> 7; r = (u8)(v << 1); cpu.a |= r; " + gen_nz("cpu.a");
    if (n == "RLA") return "r = (u8)(v << 1 | cpu.c); cpu.c = v >> 7; cpu.a &= r; " + gen_nz("cpu.a");
    if (n == "SRE") return "cpu.c = v & 1; r = v >> 1; cpu.a ^= r; " + gen_nz("cpu.a");
    if (n == "RRA") return "r = (u8)(v >> 1 | cpu.c << 7); cpu.c = v & 1; nc_adc(r);";
    if (n == "DCP") return "r = (u8)(v - 1); nc_cmp(cpu.a, r);";
    if (n == "ISC") return "r = (u8)(v + 1); nc_adc((u8)~r);";
    return "#error unknown rmw op";
}

std::string gen_implied_op(const char *name) {
    std::string n = name;
    if (n == "CLC") return "cpu.c = 0;";
    if (n == "SEC") return "cpu.c = 1;";
    if (n == "CLI") return "cpu.i = 0;";
    if (n == "SEI") return "cpu.i = 1;";
    if (n == "CLV") return "cpu.v = 0;";
    if (n == "CLD") return "cpu.d = 0;";
    if (n == "SED") return "cpu.d = 1;";
    if (n == "TAX") return "cpu.x = cpu.a; " + gen_nz("cpu.x");
    if (n == "TXA") return "cpu.a = cpu.x; " + gen_nz("cpu.a");
    if (n == "TAY") return "cpu.y = cpu.a; " + gen_nz("cpu.y");
    if (n == "TYA") return "cpu.a = cpu.y; " + gen_nz("cpu.a");
    if (n == "TSX") return "cpu.x = cpu.s; " + gen_nz("cpu.x");
    if (n == "TXS") return "cpu.s = cpu.x;";
    if (n == "INX") return "cpu.x++; " + gen_nz("cpu.x");
    if (n == "INY") return "cpu.y++; " + gen_nz("cpu.y");
    if (n == "DEX") return "cpu.x--; " + gen_nz("cpu.x");
    if (n == "DEY") return "cpu.y--; " + gen_nz("cpu.y");
    if (n == "NOP") return "";
    if (n == "ASL") return "cpu.c = cpu.a >> 7; cpu.a = (u8)(cpu.a << 1); " + gen_nz("cpu.a");
    if (n == "LSR") return "cpu.c = cpu.a & 1; cpu.a >>= 1; " + gen_nz("cpu.a");
    if (n == "ROL") return "{ u8 o = cpu.a; cpu.a = (u8)(o << 1 | cpu.c); cpu.c = o >> 7; } " + gen_nz("cpu.a");
    if (n == "ROR") return "{ u8 o = cpu.a; cpu.a = (u8)(o >> 1 | cpu.c << 7); cpu.c = o & 1; } " + gen_nz("cpu.a");
    return "#error unknown implied op";
}

std::string gen_store_value(const char *name) {
    std::string n = name;
    if (n == "STA") return "cpu.a";
    if (n == "STX") return "cpu.x";
    if (n == "STY") return "cpu.y";
    if (n == "SAX") return "(u8)(cpu.a & cpu.x)";
    return "";
}

const char *gen_branch_cond(u8 op) {
    switch (op) {
    case 0x10: return "!cpu.n";
    case 0x30: return "cpu.n";
    case 0x50: return "!cpu.v";
    case 0x70: return "cpu.v";
    case 0x90: return "!cpu.c";
    case 0xB0: return "cpu.c";
    case 0xD0: return "!cpu.z";
    default: return "cpu.z";
    }
}

namespace {

// After a store or read-modify-write to `addr` (a C++ expression) whose possible addresses are
// [lo, hi]: leave when the store may have switched banks or changed viewed code.
void store_exit(const Ctx &c, const std::string &addr, u32 lo, u32 hi) {
    const GenOptions &o = c.opt;
    if (o.window_lo >= 0 && (int)lo <= o.window_hi && (int)hi >= o.window_lo) {
        if (lo == hi)
            line(c, gen_fmt("cpu.pc = 0x%04X; return; // board register write", c.next));
        else
            line(c, gen_fmt("if (%s >= 0x%04X && %s <= 0x%04X) { cpu.pc = 0x%04X; return; }",
                            addr.c_str(), o.window_lo, addr.c_str(), o.window_hi, c.next));
    }
    if (o.view && (int)lo <= o.ram_hi)
        line(c, gen_fmt("if (cyc_ramview_code_dirty) { cpu.pc = 0x%04X; return; }", c.next));
}

void data_read(const Ctx &c, const GenOp &op, u8 opcode, const std::string &t, u32 hi, bool maybe_ram) {
    line(c, "u8 v = " + mrd(t, hi, 1, 1) + ";");
    if (gen_op_uses_read_policy(opcode) && maybe_ram)
        line(c, gen_fmt("v = cpu_ram_policy(0x%04X, %s, v);", c.a, t.c_str()));
    line(c, gen_read_op(op.name));
}

void data_rmw(const Ctx &c, const GenOp &op, const std::string &t, u32 hi) {
    line(c, "u8 v = " + mrd(t, hi, 0, 0) + ";");
    line(c, mwr(t, hi, "v", 0, 0) + ";");
    line(c, "u8 r; " + gen_rmw_op(op.name));
    line(c, mwr(t, hi, "r", 1, 1) + ";");
}

bool is_shx(const char *n) {
    std::string s = n;
    return s == "SHA" || s == "SHX" || s == "SHY" || s == "TAS";
}

// The unstable stores: value and address depend on the base's high byte and on DMA.
void data_shx(const Ctx &c, const GenOp &op, const std::string &base, const char *index) {
    std::string n = op.name;
    const char *reg = n == "SHY" ? "cpu.y" : "cpu.x";
    if (n == "TAS") line(c, "cpu.s = cpu.a & cpu.x;");
    line(c, gen_fmt("u16 b = %s; u16 t = (u16)(b + %s);", base.c_str(), index));
    line(c, rd("(u16)((b & 0xFF00) | (t & 0xFF))", 0, 0) + ";");
    line(c, "u8 h = hw_dma_stalls ? 0xFF : (u8)((b >> 8) + 1);");
    if (n == "SHY") line(c, "u8 w = cpu.y & h;");
    else if (n == "SHX") line(c, "u8 w = cpu.x & h;");
    else line(c, "u8 w = cpu.a & (cpu.x | 0xF5) & h;");
    line(c, gen_fmt("if ((t ^ b) & 0xFF00) t = (u16)(((u8)((b >> 8) + 1) & %s) << 8 | (t & 0xFF));", reg));
    line(c, wr("t", "w", 1, 1) + ";");
    store_exit(c, "t", 0, 0xFFFF);
}

// The data access of a memory mode once the effective address expression t is formed.
// [lo, hi] bounds the possible addresses.
void data_access(const Ctx &c, const GenOp &op, u8 opcode, const std::string &t, u32 lo, u32 hi) {
    bool maybe_ram = lo < 0x2000;
    if (op.access == A_READ) {
        data_read(c, op, opcode, t, hi, maybe_ram);
    } else if (op.access == A_WRITE) {
        line(c, mwr(t, hi, gen_store_value(op.name), 1, 1) + ";");
        store_exit(c, t, lo, hi);
    } else {
        data_rmw(c, op, t, hi);
        store_exit(c, t, lo, hi);
    }
}

// The instruction's own bytes are compiled in (ROM scheme, address inside the region).
bool rom_ok(const Ctx &c, u32 addr) { return !c.opt.view && in_region(c.r, addr & 0xFFFF); }

// The opcode fetch, fused with the cycles after it when they read only the instruction's
// bytes; an interrupt due after the fetch runs its sequence instead.
void fetch(const Ctx &c, const std::string &call) {
    line(c, "if (" + call + ") { cpu_interrupt(false); return; }");
}
std::string plain_fetch(const Ctx &c, u8 opcode) {
    if (c.opt.view) return gen_fmt("nc_fetch_bus(0x%04X)", c.a);
    return gen_fmt("nc_fetch_rom(0x%04X, 0x%02X)", c.a, opcode);
}
// Fetch plus the read of A+1 (plain, or polled and closing with done when `last`).
void fetch_op1(const Ctx &c, u8 opcode, u8 b1, bool last) {
    if (rom_ok(c, c.a + 1u)) {
        fetch(c, gen_fmt("nc_fetch_%s(0x%04X, 0x%02X, 0x%02X)", last ? "last" : "op1", c.a, opcode, b1));
        return;
    }
    fetch(c, plain_fetch(c, opcode));
    line(c, rd_fixed(c, c.a + 1u, last, last) + ";");
}
// Fetch plus the reads of A+1 and A+2 (the second polled and done when `last`).
void fetch_op2(const Ctx &c, u8 opcode, u8 b1, u8 b2, bool last) {
    if (rom_ok(c, c.a + 1u) && rom_ok(c, c.a + 2u)) {
        fetch(c, gen_fmt("nc_fetch_%s(0x%04X, 0x%02X, 0x%02X, 0x%02X)", last ? "jmp" : "op2", c.a, opcode, b1, b2));
        return;
    }
    fetch(c, plain_fetch(c, opcode));
    line(c, rd_fixed(c, c.a + 1u, 0, 0) + ";");
    line(c, rd_fixed(c, c.a + 2u, last, last) + ";");
}

std::string stack(const char *s) { return gen_fmt("(u16)(0x100 | %s)", s); }

void emit_body(const Ctx &c, u8 opcode) {
    const GenOp &op = gen_ops[opcode];
    u16 a = c.a;
    u8 b1 = in_region(c.r, a + 1u) ? byte_at(c.r, a + 1u) : 0;
    u8 b2 = in_region(c.r, a + 2u) ? byte_at(c.r, a + 2u) : 0;
    u16 abs = (u16)(b1 | b2 << 8);
    switch (op.mode) {
    case M_IMP:
    case M_ACC:
        fetch_op1(c, opcode, b1, true);
        if (op.access == A_READ) line(c, gen_read_op(op.name));
        else line(c, gen_implied_op(op.name));
        break;
    case M_IMM:
        fetch_op1(c, opcode, b1, true);
        line(c, gen_fmt("{ const u8 v = 0x%02X; %s }", b1, gen_read_op(op.name).c_str()));
        break;
    case M_ZP:
        fetch_op1(c, opcode, b1, false);
        data_access(c, op, opcode, gen_fmt("0x%04X", b1), b1, b1);
        break;
    case M_ZPX:
    case M_ZPY:
        fetch_op1(c, opcode, b1, false);
        line(c, mrd(gen_fmt("0x%04X", b1), b1, 0, 0) + ";");
        line(c, gen_fmt("u16 t = (u8)(0x%02X + %s);", b1, op.mode == M_ZPX ? "cpu.x" : "cpu.y"));
        data_access(c, op, opcode, "t", 0, 0xFF);
        break;
    case M_ABS:
        fetch_op2(c, opcode, b1, b2, false);
        data_access(c, op, opcode, gen_fmt("0x%04X", abs), abs, abs);
        break;
    case M_ABX:
    case M_ABY: {
        const char *ix = op.mode == M_ABX ? "cpu.x" : "cpu.y";
        fetch_op2(c, opcode, b1, b2, false);
        if (is_shx(op.name)) {
            data_shx(c, op, gen_fmt("0x%04X", abs), ix);
            break;
        }
        u32 lo = abs, hi = abs + 0xFFu;
        if (hi > 0xFFFF) lo = 0, hi = 0xFFFF;
        line(c, gen_fmt("u16 t = (u16)(0x%04X + %s);", abs, ix));
        if (op.access == A_READ)
            line(c, gen_fmt("if ((t & 0xFF00) != 0x%04X) %s;", abs & 0xFF00,
                            mrd("(u16)(t - 0x100)", hi, 0, 0).c_str()));
        else
            line(c, mrd(gen_fmt("(u16)(0x%04X | (t & 0xFF))", abs & 0xFF00), hi, 0, 0) + ";");
        data_access(c, op, opcode, "t", lo, hi);
        break;
    }
    case M_IZX:
        fetch_op1(c, opcode, b1, false);
        line(c, mrd(gen_fmt("0x%04X", b1), b1, 0, 0) + ";");
        line(c, gen_fmt("u8 pl = %s;", mrd(gen_fmt("(u8)(0x%02X + cpu.x)", b1), 0xFF, 0, 0).c_str()));
        line(c, gen_fmt("u8 ph = %s;", mrd(gen_fmt("(u8)(0x%02X + cpu.x + 1)", b1), 0xFF, 0, 0).c_str()));
        line(c, "u16 t = (u16)(pl | ph << 8);");
        data_access(c, op, opcode, "t", 0, 0xFFFF);
        break;
    case M_IZY:
        fetch_op1(c, opcode, b1, false);
        line(c, gen_fmt("u8 pl = %s;", mrd(gen_fmt("0x%04X", b1), 0xFF, 0, 0).c_str()));
        line(c, gen_fmt("u8 ph = %s;", mrd(gen_fmt("0x%04X", (u8)(b1 + 1)), 0xFF, 0, 0).c_str()));
        if (is_shx(op.name)) {
            data_shx(c, op, "(u16)(pl | ph << 8)", "cpu.y");
            break;
        }
        line(c, "u16 b = (u16)(pl | ph << 8); u16 t = (u16)(b + cpu.y);");
        if (op.access == A_READ)
            line(c, "if ((t ^ b) & 0xFF00) " + rd("(u16)(t - 0x100)", 0, 0) + ";");
        else
            line(c, rd("(u16)((b & 0xFF00) | (t & 0xFF))", 0, 0) + ";");
        data_access(c, op, opcode, "t", 0, 0xFFFF);
        break;
    case M_REL: {
        u16 t = (u16)(a + 2 + (i8)b1);
        u32 fix = ((a + 2u) & 0xFF00) | (t & 0xFF);
        bool cross = ((a + 2) & 0xFF00) != (t & 0xFF00);
        if (rom_ok(c, a + 1u) && rom_ok(c, a + 2u) && (!cross || rom_ok(c, fix))) {
            line(c, gen_fmt("const bool taken = %s;", gen_branch_cond(opcode)));
            fetch(c, gen_fmt("nc_fetch_branch(0x%04X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, taken)", a, opcode, b1,
                             byte_at(c.r, a + 2u), cross ? byte_at(c.r, fix) : 0));
            line(c, "if (taken) " + to_target(c, t));
            break;
        }
        fetch(c, plain_fetch(c, opcode));
        line(c, gen_fmt("if (%s) {", gen_branch_cond(opcode)));
        line(c, "    " + rd_fixed(c, a + 1u, 1, 0) + ";");
        if (!cross) {
            line(c, "    " + rd_fixed(c, a + 2u, 0, 1) + ";");
        } else {
            line(c, "    " + rd_fixed(c, a + 2u, 0, 0) + ";");
            line(c, "    " + rd_fixed(c, fix, 2, 1) + ";");
        }
        line(c, "    " + to_target(c, t));
        line(c, "}");
        line(c, rd_fixed(c, a + 1u, 1, 1) + ";");
        break;
    }
    case M_JMP:
        fetch_op2(c, opcode, b1, b2, true);
        line(c, to_target(c, abs));
        break;
    case M_JMPI: {
        fetch_op2(c, opcode, b1, b2, false);
        u16 hi_at = (u16)((abs & 0xFF00) | ((abs + 1) & 0xFF));
        line(c, gen_fmt("u8 tl = %s;", mrd(gen_fmt("0x%04X", abs), abs, 0, 0).c_str()));
        line(c, gen_fmt("u8 th = %s;", mrd(gen_fmt("0x%04X", hi_at), hi_at, 1, 1).c_str()));
        line(c, "cpu.pc = (u16)(tl | th << 8);");
        line(c, "return;");
        break;
    }
    case M_JSR:
        fetch_op1(c, opcode, b1, false);
        if (rom_ok(c, a + 2u)) {
            line(c, gen_fmt("nc_jsr_tail(0x%04X, 0x%02X);", a, b2));
        } else {
            line(c, mrd(stack("cpu.s"), STACK_HI, 0, 0) + ";");
            line(c, mwr(stack("cpu.s"), STACK_HI, gen_fmt("0x%02X", ((a + 2) >> 8) & 0xFF), 0, 0) + "; cpu.s--;");
            line(c, mwr(stack("cpu.s"), STACK_HI, gen_fmt("0x%02X", (a + 2) & 0xFF), 0, 0) + "; cpu.s--;");
            line(c, rd_fixed(c, a + 2u, 1, 1) + ";");
        }
        line(c, to_target(c, abs));
        break;
    case M_RTS:
        fetch_op1(c, opcode, b1, false);
        line(c, "nc_rts_tail();");
        line(c, "if (cyc_cpu_rts_observer) cyc_cpu_rts_observer();");
        line(c, "return;");
        break;
    case M_RTI:
        fetch_op1(c, opcode, b1, false);
        line(c, mrd(stack("cpu.s"), STACK_HI, 0, 0) + ";");
        line(c, "cpu_set_p(" + mrd(stack("(u8)(cpu.s + 1)"), STACK_HI, 0, 0) + ");");
        line(c, "u8 tl = " + mrd(stack("(u8)(cpu.s + 2)"), STACK_HI, 0, 0) + ";");
        line(c, "u8 th = " + mrd(stack("(u8)(cpu.s + 3)"), STACK_HI, 1, 1) + ";");
        line(c, "cpu.s += 3; cpu.pc = (u16)(tl | th << 8);");
        line(c, "return;");
        break;
    case M_BRK:
        fetch(c, plain_fetch(c, opcode));
        line(c, "cpu_interrupt(true);");
        line(c, "return;");
        break;
    case M_JAM:
        fetch(c, plain_fetch(c, opcode));
        line(c, "cpu_jam();");
        line(c, "return;");
        break;
    case M_PUSH:
        fetch_op1(c, opcode, b1, false);
        line(c, mwr(stack("cpu.s"), STACK_HI, opcode == 0x48 ? "cpu.a" : "cpu_status(true)", 1, 1) + "; cpu.s--;");
        break;
    case M_PULL:
        fetch_op1(c, opcode, b1, false);
        line(c, mrd(stack("cpu.s"), STACK_HI, 0, 0) + "; cpu.s++;");
        if (opcode == 0x68)
            line(c, "cpu.a = " + mrd(stack("cpu.s"), STACK_HI, 1, 1) + "; " + gen_nz("cpu.a"));
        else
            line(c, "cpu_set_p(" + mrd(stack("cpu.s"), STACK_HI, 1, 1) + ");");
        break;
    }
}

bool ends_flow(GenMode m) {
    return m == M_JMP || m == M_JMPI || m == M_JSR || m == M_RTS || m == M_RTI || m == M_BRK ||
           m == M_JAM;
}

} // namespace

void gen_emit_chunk(std::string &out, const char *fn_name, const GenRegion &r, u32 lo, u32 hi,
                    const GenOptions &opt) {
    GenBlockPlan plan;
    gen_block_plan(plan, r, opt, lo, hi);
    out += gen_fmt("static void %s() {\n", fn_name);
    out += "  switch (cpu.pc) {\n";
    u32 falls_into = 0x10000; // the address the previous instruction's code runs on into
    for (u32 a = lo; a < hi; a++) {
        if (!in_region(r, a) || !r.entry[a - r.base]) continue;
        u8 opcode = byte_at(r, a);
        u16 next = (u16)(a + gen_op_length(opcode));
        Ctx c{out, r, opt, lo, hi, (u16)a, next};
        // Code running on into a hook site leaves first, so the run loop fires the site; a
        // site nothing runs on into (the chunk's first, or after a jump) needs no stub.
        if (is_hook(opt, a) && falls_into == a)
            out += gen_fmt("    cpu.pc = 0x%04X; return; // hook site\n", a);
        falls_into = 0x10000;
        out += gen_fmt("  case 0x%04X: L_%04X: { // %s\n", a, a, gen_ops[opcode].name);
        line(c, gen_fmt("cpu.pc = 0x%04X;", a));
        line(c, "if (hw_frame_done) return;");
        gen_block_gate(out, plan, a);
        emit_body(c, opcode);
        out += "  }\n";
        if (ends_flow(gen_ops[opcode].mode)) continue;
        // Falls through: to the next emitted instruction when it is the successor, else on.
        u32 n = a + 1;
        while (n < hi && !(in_region(r, n) && r.entry[n - r.base])) n++;
        if (n != next || n >= hi) out += "    " + to_target(c, next) + "\n";
        else falls_into = n;
    }
    out += "  default:\n    return;\n  }\n";
    gen_block_emit(out, plan, r, opt);
    out += "}\n\n";
}
