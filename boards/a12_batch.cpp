// The batched path's counter clock for MMC3 (boards/a12_batch.h).
#include "boards/a12_batch.h"
#include "boards/board_internal.h"
#include "core/ppu/ppu.h"

void a12_batch_clock(u64 cycle, int dot, u16 address) {
    const u64 cycles = hw.cycles;
    const u16 d = ppu.dot;
    hw.cycles = cycle;
    ppu.dot = (u16)dot;
    mmc3_irq_edge(address);
    ppu.dot = d;
    hw.cycles = cycles;
}
