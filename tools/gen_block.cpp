// Fast blocks (runtime/native_block.h): beside each chunk's per-cycle code (gen_emit.cpp, the
// reference), a straight run of instructions whose every cycle is a CPU RAM or PRG ROM access
// gets a second form that performs the same accesses directly and adds the cycles at its end.
// The run's first instruction asks nb_gate; when it refuses, the per-cycle code runs as before.
// A block ends at a branch or jump (both taken and not taken leave it), before an instruction
// without a fast form, at an address something jumps to (so that loops meet a gate at their
// head), before a hook site, and at the chunk's end.
#include "tools/gen_emit.h"
#include "tools/gen_ops.h"

namespace {

const int BLOCK_MAX = 24; // instructions: a longer block would more often find the deadline near

bool is_shx(const char *n) {
    std::string s = n;
    return s == "SHA" || s == "SHX" || s == "SHY" || s == "TAS";
}

// The data addresses [lo, hi]: 1 all CPU RAM, 2 all PRG space, 0 otherwise.
int data_class(u32 lo, u32 hi) {
    if (hi < 0x2000) return 1;
    if (lo >= 0x8000 && hi <= 0xFFFF) return 2;
    return 0;
}

// A store there may switch banks: the reference leaves the chunk after it.
bool in_window(const GenOptions &o, u32 lo, u32 hi) {
    return o.window_lo >= 0 && (int)lo <= o.window_hi && (int)hi >= o.window_lo;
}

bool entry_at(const GenRegion &r, u32 a) {
    return in_region(r, a) && r.entry[a - r.base];
}

bool ends_block(GenMode m) {
    return m == M_REL || m == M_JMP || m == M_JMPI || m == M_JSR || m == M_RTS;
}

// The longest cycle count of the instruction at a in fast form; 0 when it has none. Every
// byte the form reads as compiled must lie in the region (the instruction's own, A+1 of a
// one-byte instruction, a branch's A+2 and fix-up byte).
int fast_cycles(const GenRegion &r, const GenOptions &opt, u32 a) {
    u8 op = byte_at(r, a);
    const GenOp &g = gen_ops[op];
    int len = gen_op_length(op);
    for (int k = 1; k < (len < 2 ? 2 : len); k++)
        if (!in_region(r, a + k)) return 0;
    u8 b1 = byte_at(r, a + 1);
    u8 b2 = len > 2 ? byte_at(r, a + 2) : 0;
    u32 abs = (u32)(b1 | b2 << 8);
    bool rmw = g.access == A_RMW;
    switch (g.mode) {
    case M_IMP:
    case M_ACC:
    case M_IMM: return 2;
    case M_ZP:
        if (g.access != A_READ && in_window(opt, b1, b1)) return 0;
        return rmw ? 5 : 3;
    case M_ZPX:
    case M_ZPY:
        if (g.access != A_READ && in_window(opt, 0, 0xFF)) return 0;
        return rmw ? 6 : 4;
    case M_ABS: {
        int cl = data_class(abs, abs);
        if (g.access == A_READ ? cl == 0 : cl != 1 || in_window(opt, abs, abs)) return 0;
        return rmw ? 6 : 4;
    }
    case M_ABX:
    case M_ABY: {
        // The unstable stores: the dummy read in the base's page, the store's address (known
        // only at run time: a crossing replaces its high byte) checked before the instruction.
        if (is_shx(g.name))
            return data_class(abs & 0xFF00, abs | 0xFF) && !in_window(opt, 0, 0x1FFF) ? 5 : 0;
        // The dummy read lies in the base's page or at the address less a page.
        int cl = data_class(abs & 0xFF00, abs + 0xFF);
        if (g.access == A_READ ? cl == 0 : cl != 1 || in_window(opt, abs, abs + 0xFF)) return 0;
        return rmw ? 7 : 5;
    }
    case M_REL: {
        u32 next = (a + 2) & 0xFFFF, t = (next + (i8)b1) & 0xFFFF;
        bool cross = ((next ^ t) & 0xFF00) != 0;
        if (!in_region(r, next) || (cross && !in_region(r, (next & 0xFF00) | (t & 0xFF)))) return 0;
        return cross ? 4 : 3;
    }
    case M_JMP: return 3;
    case M_JMPI: {
        u32 hi_at = (abs & 0xFF00) | ((abs + 1) & 0xFF);
        if (!data_class(abs, abs) || !data_class(hi_at, hi_at)) return 0;
        return 5;
    }
    case M_JSR:
    case M_RTS: return 6;
    case M_PUSH: return 3;
    case M_PULL: return 4;
    // The address is known only at run time: the block checks it before the instruction's
    // first cycle and runs the instruction per cycle when it is neither RAM nor PRG space.
    case M_IZX:
        if (g.access != A_READ && in_window(opt, 0, 0x1FFF)) return 0;
        return rmw ? 8 : 6;
    case M_IZY:
        if (g.access != A_READ && in_window(opt, 0, 0x1FFF)) return 0;
        return rmw ? 8 : 6;
    default: return 0; // RTI, BRK, JAM
    }
}

struct Emit {
    std::string &o;
    const GenBlockPlan &p;
    const GenRegion &r;
    const GenOptions &opt;
    u32 start; // the block's first instruction
    bool wait; // a wait loop: back to its start without a write (runtime/native_block.h)
    bool step; // the wait loop's stepping form (W_): one instruction at a time
};

void ln(Emit &e, const std::string &s) {
    e.o += "    ";
    e.o += s;
    e.o += "\n";
}

std::string target(Emit &e, u32 t) {
    return gen_to_target(e.r, e.opt, e.p.lo, e.p.hi, t);
}

// cl: 1 CPU RAM, 2 PRG space, 0 either (checked at run time).
std::string rd_class(int cl, const std::string &addr) {
    return gen_fmt("%s(b, %s)", cl == 1 ? "nb_ram" : cl == 2 ? "nb_prg" : "nb_read", addr.c_str());
}

const char *STACK = "(u16)(0x100 | cpu.s)";

// Leaving for t after the block's cycles are counted (m: the last instruction's, on this path).
// Back to the block's own start: of the gate's conditions only the deadline can have moved (no
// poll ran, the I flag can only have been set, no register was touched); a wait loop adds the
// iterations that repeat this one first.
// A wait loop whose next iteration finds the deadline within reach runs on in its stepping
// form, each instruction in fast form while its own longest count ends before the deadline.
std::string back(Emit &e, u32 t, int m) {
    std::string go = target(e, t);
    if (t != e.start || go[0] != 'g') return go;
    if (e.step) return gen_fmt("goto W_%04X;", t);
    u32 most = e.p.cycles[t - e.p.lo];
    if (e.wait) go = gen_fmt("goto W_%04X;", t);
    go = gen_fmt("if (hw.cycles + %u < hw_deadline_cycle) goto F_%04X; %s", most, t, go.c_str());
    if (e.wait) go = gen_fmt("nb_wait(k0, %u, n + %d); ", most, m) + go;
    return go;
}

// The per-cycle code of the instruction at a, entered from the stepping form (pc is the loop's
// start there).
std::string step_entry(Emit &e, u32 a) {
    if (!e.p.cycles[a - e.p.lo]) return gen_fmt("goto L_%04X;", a);
    if (a == e.start) return gen_fmt("goto R_%04X;", a);
    return gen_fmt("{ cpu.pc = 0x%04X; goto R_%04X; }", a, a);
}

// The data access at t (a C++ expression) of class cl.
void data(Emit &e, const GenOp &g, const std::string &t, int cl) {
    if (g.access == A_READ) {
        ln(e, "u8 v = " + rd_class(cl, t) + "; " + gen_read_op(g.name));
    } else if (g.access == A_WRITE) {
        ln(e, "nb_ram_write(b, " + t + ", " + gen_store_value(g.name) + ");");
    } else {
        // Stores reach this only at RAM (a run-time address was checked first).
        ln(e, "u8 v = nb_ram(b, " + t + "); nb_ram_write(b, " + t + ", v);");
        ln(e, "u8 r; " + gen_rmw_op(g.name) + " nb_ram_write(b, " + t + ", r);");
    }
}

// One instruction of a block; `first` when it is the block's first (nothing performed yet).
void insn(Emit &e, u32 a, bool first) {
    u8 op = byte_at(e.r, a);
    const GenOp &g = gen_ops[op];
    int len = gen_op_length(op);
    u8 b1 = byte_at(e.r, a + 1);
    u8 b2 = len > 2 ? byte_at(e.r, a + 2) : 0;
    u32 abs = (u32)(b1 | b2 << 8);
    u32 next = (a + len) & 0xFFFF;
    e.o += gen_fmt("   { // %s $%04X\n", g.name, a);
    // An address known only at run time, peeked before the instruction's first cycle: when
    // it is neither RAM nor PRG space the instruction runs per cycle (the block's cycles so far
    // counted first). RAM does not change between the peek and the cycles that read it.
    // (An instruction with a gate of its own is entered after it, or the gate would send it
    // back here.)
    std::string bail = e.step ? step_entry(e, a)
                       : first ? gen_fmt("goto R_%04X;", a)
                       : e.p.cycles[a - e.p.lo]
                           ? gen_fmt("{ nb_end(b, n); cpu.pc = 0x%04X; goto R_%04X; }", a, a)
                           : gen_fmt("{ nb_end(b, n); goto L_%04X; }", a);
    if (g.mode == M_RTS) {
        ln(e, "u16 ra = (u16)(hw.ram[0x100 | (u8)(cpu.s + 1)] | hw.ram[0x100 | (u8)(cpu.s + 2)] << "
              "8);");
        ln(e, "if (!nb_plain_read(ra)) " + bail);
    }
    bool wr = g.access != A_READ;
    if (g.mode == M_IZX) {
        ln(e, gen_fmt("u16 t = (u16)(hw.ram[(u8)(0x%02X + cpu.x)] | hw.ram[(u8)(0x%02X + cpu.x + "
                      "1)] << 8);",
                      b1, b1));
        ln(e, std::string(wr ? "if (t >= 0x2000) " : "if (!nb_plain_read(t)) ") + bail);
    }
    // The unstable stores (no DMA while the chips lag: the value is ANDed with the base's high
    // byte plus one, which a crossing also puts in the address).
    const bool shx = is_shx(g.name);
    if (shx && (g.mode == M_ABX || g.mode == M_ABY)) {
        ln(e, gen_fmt("u16 bs = 0x%04X; u16 t = (u16)(bs + %s);", abs,
                      g.mode == M_ABX ? "cpu.x" : "cpu.y"));
    }
    if (g.mode == M_IZY) {
        ln(e,
           gen_fmt(
               "u16 bs = (u16)(hw.ram[0x%02X] | hw.ram[0x%02X] << 8); u16 t = (u16)(bs + cpu.y);",
               b1, (b1 + 1) & 0xFF));
        // The dummy read: at the address less a page when a read crosses one, else in the base's
        // page.
        if (shx)
            ln(e, "u16 d = (u16)((bs & 0xFF00) | (t & 0xFF));");
        else if (wr)
            ln(e, "u16 d = (u16)((bs & 0xFF00) | (t & 0xFF));");
        else
            ln(e, "bool cross = ((t ^ bs) & 0xFF00) != 0; u16 d = (u16)(t - 0x100);");
        if (!shx)
            ln(e, std::string(wr ? "if (t >= 0x2000 || !nb_plain_read(d)) "
                                 : "if (!nb_plain_read(t) || (cross && !nb_plain_read(d))) ") +
                      bail);
    }
    if (shx) {
        const char *reg = std::string(g.name) == "SHY" ? "cpu.y" : "cpu.x";
        const char *w = std::string(g.name) == "SHY"   ? "cpu.y & h"
                        : std::string(g.name) == "SHX" ? "cpu.x & h"
                                                       : "cpu.a & (cpu.x | 0xF5) & h";
        if (g.mode != M_IZY) ln(e, "u16 d = (u16)((bs & 0xFF00) | (t & 0xFF));");
        ln(e, gen_fmt("u8 h = (u8)((bs >> 8) + 1); u8 w = %s;", w));
        ln(e, gen_fmt("if ((t ^ bs) & 0xFF00) t = (u16)((h & %s) << 8 | (t & 0xFF));", reg));
        ln(e, std::string(g.mode == M_IZY ? "if (t >= 0x2000 || !nb_plain_read(d)) "
                                          : "if (t >= 0x2000) ") +
                  bail);
    }
    ln(e,
       gen_fmt("nb_op(b, 0x%04X, 0x%02X); nb_op(b, 0x%04X, 0x%02X);", a, op, (a + 1) & 0xFFFF, b1));
    int cycles = fast_cycles(e.r, e.opt, a);
    switch (g.mode) {
    case M_IMP:
    case M_ACC: ln(e, g.access == A_READ ? gen_read_op(g.name) : gen_implied_op(g.name)); break;
    case M_IMM:
        ln(e, gen_fmt("{ const u8 v = 0x%02X; %s }", b1, gen_read_op(g.name).c_str()));
        break;
    case M_ZP: data(e, g, gen_fmt("0x%04X", b1), 1); break;
    case M_ZPX:
    case M_ZPY:
        ln(e, gen_fmt("nb_ram(b, 0x%04X); u16 t = (u8)(0x%02X + %s);", b1, b1,
                      g.mode == M_ZPX ? "cpu.x" : "cpu.y"));
        data(e, g, "t", 1);
        break;
    case M_ABS:
        ln(e, gen_fmt("nb_op(b, 0x%04X, 0x%02X);", (a + 2) & 0xFFFF, b2));
        data(e, g, gen_fmt("0x%04X", abs), data_class(abs, abs));
        break;
    case M_ABX:
    case M_ABY: {
        if (shx) {
            ln(e, gen_fmt("nb_op(b, 0x%04X, 0x%02X);", (a + 2) & 0xFFFF, b2));
            if (std::string(g.name) == "TAS") ln(e, "cpu.s = cpu.a & cpu.x;");
            ln(e, rd_class(data_class(abs & 0xFF00, abs | 0xFF), "d") + "; nb_ram_write(b, t, w);");
            break;
        }
        int cl = data_class(abs & 0xFF00, abs + 0xFF);
        ln(e, gen_fmt("nb_op(b, 0x%04X, 0x%02X); u16 t = (u16)(0x%04X + %s);", (a + 2) & 0xFFFF, b2,
                      abs, g.mode == M_ABX ? "cpu.x" : "cpu.y"));
        if (g.access == A_READ) {
            ln(e, gen_fmt("if ((t & 0xFF00) != 0x%04X) { %s; n++; }", abs & 0xFF00,
                          rd_class(cl, "(u16)(t - 0x100)").c_str()));
            cycles--; // counted when the page is crossed
        } else {
            ln(e, rd_class(cl, gen_fmt("(u16)(0x%04X | (t & 0xFF))", abs & 0xFF00)) + ";");
        }
        data(e, g, "t", cl);
        break;
    }
    case M_IZX:
        ln(e, gen_fmt("nb_ram(b, 0x%04X); nb_ram(b, (u8)(0x%02X + cpu.x)); nb_ram(b, (u8)(0x%02X + "
                      "cpu.x + 1));",
                      b1, b1, b1));
        data(e, g, "t", 0);
        break;
    case M_IZY:
        ln(e, gen_fmt("nb_ram(b, 0x%04X); nb_ram(b, 0x%04X);", b1, (b1 + 1) & 0xFF));
        if (shx) {
            ln(e, "nb_read(b, d); nb_ram_write(b, t, w);");
            break;
        }
        if (wr) {
            ln(e, "nb_read(b, d);");
        } else {
            ln(e, "if (cross) { nb_read(b, d); n++; }");
            cycles--; // counted when the page is crossed
        }
        data(e, g, "t", 0);
        break;
    case M_REL: {
        u32 t = (next + (i8)b1) & 0xFFFF;
        u32 fix = (next & 0xFF00) | (t & 0xFF);
        bool cross = ((next ^ t) & 0xFF00) != 0;
        std::string taken = gen_fmt("nb_op(b, 0x%04X, 0x%02X);", next, byte_at(e.r, next));
        if (cross) taken += gen_fmt(" nb_op(b, 0x%04X, 0x%02X);", fix, byte_at(e.r, fix));
        ln(e, gen_fmt("if (%s) { %s nb_end(b, n + %d); %s }", gen_branch_cond(op), taken.c_str(),
                      cross ? 4 : 3, back(e, t, cross ? 4 : 3).c_str()));
        ln(e, "nb_end(b, n + 2); " + target(e, next));
        break;
    }
    case M_JMP:
        ln(e, gen_fmt("nb_op(b, 0x%04X, 0x%02X); nb_end(b, n + 3); %s", (a + 2) & 0xFFFF, b2,
                      back(e, abs, 3).c_str()));
        break;
    case M_JMPI: {
        u32 hi_at = (abs & 0xFF00) | ((abs + 1) & 0xFF);
        ln(e, gen_fmt("nb_op(b, 0x%04X, 0x%02X);", (a + 2) & 0xFFFF, b2));
        ln(e, "u8 tl = " + rd_class(data_class(abs, abs), gen_fmt("0x%04X", abs)) + ";");
        ln(e, "u8 th = " + rd_class(data_class(hi_at, hi_at), gen_fmt("0x%04X", hi_at)) + ";");
        ln(e, "cpu.pc = (u16)(tl | th << 8); nb_end(b, n + 5); return;");
        break;
    }
    case M_JSR:
        ln(e, gen_fmt("nb_ram(b, %s); nb_ram_write(b, %s, 0x%02X); cpu.s--;", STACK, STACK,
                      ((a + 2) >> 8) & 0xFF));
        ln(e, gen_fmt("nb_ram_write(b, %s, 0x%02X); cpu.s--;", STACK, (a + 2) & 0xFF));
        ln(e, gen_fmt("nb_op(b, 0x%04X, 0x%02X); nb_end(b, n + 6); %s", (a + 2) & 0xFFFF, b2,
                      target(e, abs).c_str()));
        break;
    case M_RTS:
        ln(e, gen_fmt("nb_ram(b, %s); nb_ram(b, (u16)(0x100 | (u8)(cpu.s + 1))); nb_ram(b, "
                      "(u16)(0x100 | (u8)(cpu.s + 2)));",
                      STACK));
        ln(e, "nb_read(b, ra); cpu.s = (u8)(cpu.s + 2); cpu.pc = (u16)(ra + 1); nb_end(b, n + 6);");
        ln(e, "if (cyc_cpu_rts_observer) cyc_cpu_rts_observer();");
        ln(e, "return;");
        break;
    case M_PUSH:
        ln(e, gen_fmt("nb_ram_write(b, %s, %s); cpu.s--;", STACK,
                      op == 0x48 ? "cpu.a" : "cpu_status(true)"));
        break;
    case M_PULL:
        ln(e, gen_fmt("nb_ram(b, %s); cpu.s++; u8 v = nb_ram(b, %s);", STACK, STACK));
        ln(e, op == 0x68 ? "cpu.a = v; " + gen_nz("cpu.a") : std::string("cpu_set_p(v);"));
        break;
    default: ln(e, "#error no fast form"); break;
    }
    if (!ends_block(g.mode)) ln(e, gen_fmt("n += %d;", cycles));
    e.o += "   }\n";
}

} // namespace

void gen_block_plan(GenBlockPlan &p, const GenRegion &r, const GenOptions &opt, u32 lo, u32 hi) {
    p.lo = lo;
    p.hi = hi;
    p.cycles.assign(hi - lo, 0);
    p.clears_i.assign(hi - lo, 0);
    p.length.assign(hi - lo, 0);
    if (opt.view) return; // RAM code: its bytes may change under it
    // Addresses something in the chunk jumps to: a loop's head must meet a gate.
    std::vector<u8> jumped(hi - lo, 0);
    for (u32 a = lo; a < hi; a++) {
        if (!entry_at(r, a) || !in_region(r, a + 1)) continue;
        u8 op = byte_at(r, a);
        GenMode m = gen_ops[op].mode;
        u32 t = 0x10000;
        if (m == M_REL) t = (a + 2 + (i8)byte_at(r, a + 1)) & 0xFFFF;
        if ((m == M_JMP || m == M_JSR) && in_region(r, a + 2))
            t = (u32)(byte_at(r, a + 1) | byte_at(r, a + 2) << 8);
        if (t >= lo && t < hi) jumped[t - lo] = 1;
    }
    u32 start = 0x10000, falls = 0x10000; // the open block; the address its last one runs on into
    for (u32 a = lo; a < hi; a++) {
        if (!entry_at(r, a)) continue;
        int c = fast_cycles(r, opt, a);
        bool goes_on = start != 0x10000 && falls == a && !jumped[a - lo] && !is_hook(opt, a) &&
                       p.length[start - lo] < BLOCK_MAX;
        if (!c)
            start = 0x10000;
        else if (!goes_on)
            start = a;
        falls = 0x10000;
        if (start == 0x10000) continue;
        u8 op = byte_at(r, a);
        p.cycles[start - lo] = (u16)(p.cycles[start - lo] + c);
        p.length[start - lo]++;
        if (op == 0x58 || op == 0x28) p.clears_i[start - lo] = 1; // CLI, PLP
        if (ends_block(gen_ops[op].mode))
            start = 0x10000;
        else
            falls = a + gen_op_length(op);
    }
    // A second entry at each block's second instruction: a register access just before the
    // block leaves the chips in step, and the block's first fetch is the cycle that lets them
    // lag again, so its first gate refuses where its second would not.
    std::vector<u32> firsts;
    for (u32 a = lo; a < hi; a++)
        if (p.length[a - lo] >= 2) firsts.push_back(a);
    for (u32 s : firsts) {
        u32 s2 = s + (u32)gen_op_length(byte_at(r, s));
        p.cycles[s2 - lo] = (u16)(p.cycles[s - lo] - fast_cycles(r, opt, s));
        p.length[s2 - lo] = (u8)(p.length[s - lo] - 1);
        u32 a = s2;
        for (u32 k = 0; k < p.length[s2 - lo]; k++, a += (u32)gen_op_length(byte_at(r, a)))
            if (byte_at(r, a) == 0x58 || byte_at(r, a) == 0x28) p.clears_i[s2 - lo] = 1;
    }
}

void gen_block_gate(std::string &out, const GenBlockPlan &p, u32 a) {
    if (a < p.lo || a >= p.hi || !p.cycles[a - p.lo]) return;
    out += gen_fmt("    if (nb_gate(%u, %s)) goto F_%04X;\n", p.cycles[a - p.lo],
                   p.clears_i[a - p.lo] ? "true" : "false", a);
    out += gen_fmt("    R_%04X:;\n", a);
}

void gen_block_emit(std::string &out, const GenBlockPlan &p, const GenRegion &r,
                    const GenOptions &opt) {
    for (u32 s = p.lo; s < p.hi; s++) {
        if (!p.cycles[s - p.lo]) continue;
        // A wait loop ends in a branch or jump back to its start and writes nothing.
        bool writes = false;
        u32 last = s;
        for (u32 k = 0, a = s; k < p.length[s - p.lo];
             k++, a += (u32)gen_op_length(byte_at(r, a))) {
            const GenOp &g = gen_ops[byte_at(r, a)];
            writes |=
                g.access == A_WRITE || g.access == A_RMW || g.mode == M_PUSH || g.mode == M_JSR;
            last = a;
        }
        u8 lop = byte_at(r, last);
        u32 to = gen_ops[lop].mode == M_REL ? (last + 2 + (i8)byte_at(r, last + 1)) & 0xFFFF
                 : gen_ops[lop].mode == M_JMP
                     ? (u32)(byte_at(r, last + 1) | byte_at(r, last + 2) << 8)
                     : 0x10000;
        bool wait = !writes && to == s;
        Emit e{out, p, r, opt, s, wait, false};
        out += gen_fmt("  F_%04X: { // fast block: %u instructions, at most %u cycles\n", s,
                       p.length[s - p.lo], p.cycles[s - p.lo]);
        out += "    NbBus b{};\n    u32 n = 0;\n";
        if (wait) out += "    const NbCpuKey k0 = nb_cpu_key();\n";
        u32 a = s;
        for (u32 k = 0; k < p.length[s - p.lo]; k++) {
            insn(e, a, k == 0);
            a += (u32)gen_op_length(byte_at(r, a));
        }
        // A block that does not end in a branch or jump runs on into the next instruction.
        u32 prev = s;
        for (u32 k = 1; k < p.length[s - p.lo]; k++)
            prev += (u32)gen_op_length(byte_at(r, prev));
        if (!ends_block(gen_ops[byte_at(r, prev)].mode))
            ln(e, "nb_end(b, n); " + target(e, a & 0xFFFF));
        out += "  }\n";
        if (!wait) continue;
        // The stepping form: the gate's conditions hold as at the loop's back edge (only the
        // deadline moves), so each instruction asks only its own room.
        Emit w{out, p, r, opt, s, true, true};
        out += gen_fmt("  W_%04X: { // the wait loop's last iterations before the deadline\n", s);
        a = s;
        for (u32 k = 0; k < p.length[s - p.lo]; k++) {
            out += "   {\n";
            ln(w, gen_fmt("if (hw.cycles + %d >= hw_deadline_cycle) %s", fast_cycles(r, opt, a),
                          step_entry(w, a).c_str()));
            ln(w, "NbBus b{};");
            ln(w, "u32 n = 0;");
            insn(w, a, true);
            if (!ends_block(gen_ops[byte_at(r, a)].mode)) ln(w, "nb_end(b, n);");
            out += "   }\n";
            a += (u32)gen_op_length(byte_at(r, a));
        }
        out += "  }\n";
    }
}
