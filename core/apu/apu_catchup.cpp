// The audio unit's side of the catch-up scheduler (core/clock.cpp). One unit of CPU cycle k is
// what the lockstep clock does to the unit in that cycle: apu_cycle at tick 0, then at the IRQ
// sample tick the frame flag reaching the output. The loop and the deadline below are the
// reference (apu_fast_on = 0): one apu_cycle per cycle, and a deadline that names the next
// cycle whenever anything is under way; apu_fast.cpp runs the same cycles in stretches and
// names the deadline from the unit's timers.
#include "core/apu/apu.h"
#include "core/apu/apu_fast.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"

u64 apu_pos;

// apu_catch_up's body, for a target ahead of apu_pos (apu.h checks that inline).
void apu_catch_up_run(u64 cpu_cycle_target) {
    if (apu_fast_on) {
        apu_fast_catch_up(cpu_cycle_target - apu_pos);
        apu_pos = cpu_cycle_target;
        return;
    }
    for (; apu_pos < cpu_cycle_target; apu_pos++) {
        apu_cycle();
        if (apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
    }
}

// The first cycle whose unit could change the IRQ line or ask for DMA. Everything the CPU sees
// otherwise ($4015, the ports, lengths) is read through an access, which catches up first.
u64 apu_next_deadline() {
    const u64 now = apu_pos;
    if (apu_fast_on) {
        u32 q = apu_quiet_cycles();
        return q == 0xFFFFFFFFu ? ~0ull : now + q;
    }
    if (apu.frame_irq_clear | apu.quarter | apu.half | apu.dmc_enable_delay |
        apu.dmc_start_delay | apu.dmc_dma_cooldown | apu.dmc_dma | apu.oam_dma |
        apu.dmc_playing | apu.implicit_abort | apu.implicit_abort_armed)
        return now;
    if (apu.reset_delay != APU_NO_RESET) return now;
    if (apu.frame_irq && !apu.irq_inhibit && !apu.frame_irq_out) return now;
    if (apu.five_step || apu.irq_inhibit || apu.frame_irq_out) return ~0ull;
    // Four-step mode: the first IRQ step.
    const u32 at = hw_region_timing.pal ? 33251 : 29827;
    if (apu.counter > at) return now;
    return now + (at - apu.counter);
}
