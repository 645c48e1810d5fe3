// The fast form of a generated block (tools/gen_block.cpp emits it; the per-cycle code of
// runtime/native_cycles.cpp is the reference it mirrors). A block is a straight run of
// instructions up to a branch or jump whose every cycle is a CPU RAM or PRG ROM access. While
// the chips lag the CPU (core/clock.cpp) and the deadline is more than the block's longest
// cycle count away, such a cycle is its access and the count, nothing else (the short cycle
// of core/cpu/cpu_cycles_fast.h); the block also needs no interrupt poll when no poll inside
// it can see an interrupt: no NMI latched, and the IRQ line low or masked by an I flag that
// the block cannot clear. Lines do not move while the chips lag before the deadline, so every
// poll of the block would find what the gate finds. nb_gate asks all of this once, at the
// block's start; the block then runs its accesses directly and leaves the clock, the bus and
// the cycle's bookkeeping as its last cycle would have (nb_end). Anything else (a register,
// an address known only at run time that is neither RAM nor ROM) takes the per-cycle path.
// nb_enabled = 0 (PELQUIN_NATIVE_BLOCKS=0) or PELQUIN_CPU_REFERENCE=1 keep every cycle in full.
#pragma once
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"
#include <cstring>

extern u8 nb_enabled;
// Cycles run in fast form, and gates that found the deadline within their block's reach (the
// equivalence tests check that both happen).
extern u64 nb_block_cycles;
extern u64 nb_deadline_refusals;

// The last access of the block so far: what the bus and the cycle's bookkeeping hold after it.
struct NbBus {
    u16 addr;
    u8 reading;
    u8 value;
    u8 driven;
};

// At the block's first instruction, before its fetch. n: the block's longest cycle count;
// clears_i: the block holds CLI or PLP.
PQ_INLINE bool nb_gate(u32 n, bool clears_i) {
    if (!(nb_enabled & cpu_fast_enabled & hw_lazy)) return false;
    if (hw.tick != 1) return false;
    if (hw.cycles + n >= hw_deadline_cycle) {
        nb_deadline_refusals++;
        return false;
    }
    if (cpu.nmi_pending | cpu.nmi_take | cpu.irq_take | cpu.reset_pending) return false;
    if (hw.irq_line && (clears_i || !cpu.i)) return false;
    // What the per-cycle reads and writes ask at every access, asked once: modified PRG
    // data, a board that watches CPU reads, read overrides, the RAM read policy, watched
    // RAM code, and MMC5's own decoder.
    if (hw_prg_data_modified | hw_board_snoop) return false;
    if (cyc_mod_rom_read_overrides != nullptr || cyc_cpu_ram_read_policy != nullptr) return false;
    if (hw_code_write != no_code_write || hw_cart.board == 5) return false;
    return true;
}

// A byte of the instruction itself (opcode, operand, or the dummy read of the next byte):
// the compiled byte, as hw_read_rom returns it while PRG data is unmodified.
PQ_INLINE u8 nb_op(NbBus &b, u16 a, u8 compiled) {
    b = NbBus{a, 1, compiled, 1};
    return compiled;
}

// CPU RAM ($0000-$1FFF).
PQ_INLINE u8 nb_ram(NbBus &b, u16 a) {
    u8 v = hw.ram[a & 0x7FF];
    b = NbBus{a, 1, v, 1};
    return v;
}
PQ_INLINE void nb_ram_write(NbBus &b, u16 a, u8 v) {
    hw.ram[a & 0x7FF] = v;
    b.addr = a;
    b.reading = 0;
    b.value = v;
}

// PRG space ($8000-$FFFF) under the current mapping, as hw_read's inline case decodes it (an
// open-bus slot returns the bus).
PQ_INLINE u8 nb_prg(NbBus &b, u16 a) {
    hw.data_bus = b.value;
    u8 v = hw_prg_decode(a);
    b = NbBus{a, 1, v, hw.data_driven};
    return v;
}

// An address known only at run time: true when its read is RAM or PRG space.
PQ_INLINE bool nb_plain_read(u16 a) { return a < 0x2000 || a >= 0x8000; }
PQ_INLINE u8 nb_read(NbBus &b, u16 a) { return a < 0x2000 ? nb_ram(b, a) : nb_prg(b, a); }

// The block's n cycles as the last of them leaves the machine (core/bus_inline.h: a lagging
// cycle counts itself and leaves the tick at 1; the last cycle of an instruction is no fetch).
PQ_INLINE void nb_end(const NbBus &b, u32 n) {
    hw.cycles += n;
    nb_block_cycles += n;
    hw.cpu_addr = b.addr;
    hw.cpu_reading = b.reading;
    hw.data_bus = b.value;
    hw.internal_bus = b.value;
    hw.data_driven = b.driven;
    cpu_opcode_fetch = 0;
    hw_dma_stalls = 0;
}

// A wait loop: a block that branches or jumps back to its own start and writes nothing. When an
// iteration leaves the CPU record (registers, flags, pc) as it found it, every later one reads
// the same RAM and ROM (nothing else changes them before the deadline), takes the same path and
// leaves the bus as this one did: running them is adding their cycles (JMP to itself:
// AccuracyCoin's menu; CMP flag / BEQ back: the board-80 fixture). nb_wait adds the
// iterations whose start the gate would still let through (the deadline beyond the block's
// longest count n); the per-cycle code then runs on to the deadline.
struct NbCpuKey {
    u64 lo;
    u32 hi;
};
static_assert(offsetof(CpuState, n) == 11, "the key covers pc, the registers and the flags");
PQ_INLINE NbCpuKey nb_cpu_key() {
    NbCpuKey k;
    memcpy(&k.lo, &cpu, 8);
    memcpy(&k.hi, reinterpret_cast<const u8 *>(&cpu) + 8, 4);
    return k;
}
PQ_INLINE void nb_wait(const NbCpuKey &k, u32 n, u32 m) {
    const NbCpuKey now = nb_cpu_key();
    if (now.lo != k.lo || now.hi != k.hi) return;
    const u64 room = hw_deadline_cycle - hw.cycles;
    if (room <= n) return;
    const u64 more = ((room - n - 1) / m + 1) * m;
    hw.cycles += more;
    nb_block_cycles += more;
}
