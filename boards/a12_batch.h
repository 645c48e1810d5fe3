// The pattern-address watch of MMC1 and MMC3 as the batched picture-processor path feeds it:
// A12 levels of a stretch's dots, each with the CPU cycle of its dot, leaving exactly what
// mmc1_ppu_watch (mmc1.cpp) and mmc3_a12_watch (mmc3.cpp) leave after the same dots one by one.
// Both only act on a change of the level, so a caller feeds the dots where A12 can change.
#pragma once
#include "core/bus.h"
#include "core/cart/cart.h"

// How the batched path may feed the loaded board (hw_cart_a12_batch_mode, asked per catch-up):
//   NONE: no watch; LEVEL: only the last level is kept (MMC1 where PRG A18 does not follow the
//   CHR lines); MMC3: the A12 filter and counter; REFERENCE: every dot through the board.
enum : u8 { A12_BATCH_NONE, A12_BATCH_LEVEL, A12_BATCH_MMC3, A12_BATCH_REFERENCE };
u8 hw_cart_a12_batch_mode();

// A rise that passed the filter: the counter clock (mmc3_irq_edge), with hw.cycles and the
// dot as a step of the reference would have them. Out of line: at most a few per line.
void a12_batch_clock(u64 cycle, int dot, u16 address);

// One dot whose A12 differs from the board's last level (`address` on the bus, CPU cycle
// `cycle`): mmc3_a12_watch's filter, or the level alone.
PQ_INLINE void a12_batch_change(u8 mode, u8 level, u64 cycle, int dot, u16 address) {
    BoardRegisters &r = hw_cart.regs;
    r.a12 = level;
    if (mode != A12_BATCH_MMC3) return;
    if (!level) r.a12_low_cycle = cycle;
    else if (cycle - r.a12_low_cycle > 2) a12_batch_clock(cycle, dot, address);
}
