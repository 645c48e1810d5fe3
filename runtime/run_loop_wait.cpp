// A wait loop run ahead: while the chips lag, an iteration that is nothing but short reads of
// CPU RAM and PRG ROM (core/cpu/cpu_cycles_fast.h) and leaves the CPU record as it found it
// is a function of that record alone. Nothing else can change RAM or ROM before the deadline
// (no DMA, board or chip runs while they lag), the IRQ line and the NMI latch stand still, and
// no read has a side effect (no board snoop: those boards never lag; no trace, RAM read
// policy, RTS observer, ROM overrides, hook sites or miss counters). So every later iteration
// performs the same accesses with the same values, polls the same lines at the same cycles and
// leaves the bus as the one just run left it: running N more is adding N times its cycles to
// the clock and to the interpreted PRG ROM cycles. The whole iterations that end a margin
// before the deadline are added; the rest run one by one, and the deadline's cycle wakes the
// chips as it would have.
//
// The head is the target of a backward jump or branch: the record there is kept, and when the
// run reaches the same PC again with cpu_fast_clean still set (every instruction since was
// short reads only) and the record unchanged, the loop is a fixed point.
//
// Examples: JMP to itself (AccuracyCoin's menu); LDA flag / BEQ back, waiting for an NMI
// handler to change the flag (the demo). BIT $2002 / BPL back reads a register: not short;
// its own form (run_loop_wait_poll.cpp) runs such polls ahead.
#include "runtime/run_loop_wait.h"
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"
#include "runtime/run_loop.h"
#include "services/hooks.h"
#include <cstring>

namespace {

struct WaitHead {
    CpuState cpu;
    u64 cycle;
};
WaitHead s_head;

// The last cycle of the last whole iteration added closes this far before the deadline: the
// instructions after it see the same short-cycle test they would have.
constexpr u64 MARGIN = 9;

// The CPU record as it was at the head (20 bytes, compared in three words).
PQ_INLINE bool same_record() {
    static_assert(sizeof(CpuState) == 20);
    u64 a[2], b[2];
    u32 c, d;
    memcpy(a, &cpu, 16);
    memcpy(b, &s_head.cpu, 16);
    memcpy(&c, (const u8 *)&cpu + 16, 4);
    memcpy(&d, (const u8 *)&s_head.cpu + 16, 4);
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (u64)(c ^ d)) == 0;
}

} // namespace

void cyc_run_wait_back(u16 pc) {
    if (cyc_hooks_armed || cyc_run_miss || cyc_run_ram_miss || cyc_run_ram_opcodes ||
        cyc_cpu_ram_read_policy || cyc_cpu_rts_observer || cyc_mod_rom_read_overrides) {
        cpu_fast_clean = 0;
        return;
    }
    const u64 k = hw.cycles - s_head.cycle;
    if (cpu_fast_clean) {
        // Every instruction since the head ran as short reads, so the chips still lag and the
        // deadline is ahead.
        const u64 room = hw_deadline_cycle - hw.cycles;
        if (k && room > MARGIN + k && same_record()) {
            // Every instruction of a clean iteration ran from PRG ROM: the run loop clears
            // cpu_fast_clean at a PC in RAM or PRG RAM, and a fetch from $2000-$5FFF is not a
            // short read.
            const u64 n = (room - MARGIN) / k;
            hw.cycles += n * k;
            cyc_run_interp_rom_cycles += n * k;
        }
    } else if (k - WAIT_POLL_MIN_CYCLES <= WAIT_POLL_MAX_CYCLES - WAIT_POLL_MIN_CYCLES &&
               cpu_fast_enabled && same_record()) {
        // A register poll of 7-9 cycles (run_loop_wait_poll.cpp); never under
        // PELQUIN_CPU_REFERENCE=1 (cpu_fast_enabled 0), which runs every iteration.
        cyc_run_wait_poll(pc, s_head.cycle, MARGIN);
    }
    s_head.cpu = cpu;
    s_head.cycle = hw.cycles;
    cpu_fast_clean = 1;
}
