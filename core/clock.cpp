// Master clock: the ticks of a CPU cycle from its opening to the access point, and the
// catch-up scheduler that lets the picture processor and the audio unit lag the CPU.
//
// Master ticks: tick t of CPU cycle c is c * 12 + t (PAL c * 16 + t); tick 0 of a cycle runs as
// the previous one closes. While the chips lag, every lagging cycle opens at tick 1 and reaches
// its access at tick 0, so the clock's own position is always c * N + 1 between cycles and
// (c + 1) * N at an access. The audio unit's work of cycle c is apu_cycle (tick 0) and the
// frame flag reaching its output (the IRQ sample tick); neither reads the picture processor
// nor feeds it, so each chip may run its stretch alone.
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include <cstdlib>

static u8 lockstep_from_env() {
    const char *e = getenv("PELQUIN_LOCKSTEP");
    return e && *e && *e != '0';
}

u8 hw_lockstep = lockstep_from_env();
u8 hw_lazy;
u64 hw_deadline_cycle;

static PQ_INLINE u64 ticks_per_cycle() { return hw_region_timing.pal ? 16 : 12; }

// One tick of any number on either region. The CPU's NMI edge detector and IRQ level detector
// poll at the same point of the cycle's second phase, so both lines are sampled on one tick: a
// board IRQ raised by a PPU fetch later in the cycle waits for the next one (mmc3_test_2 4
// times this to the dot against the $2002 read, at every alignment).
void hw_run_tick(int t) {
    if (!hw_region_timing.pal) {
        if (t == 0) {
            hw_tick0_ntsc();
            return;
        }
        if (t == 4) {
            hw_nmi_sample();
            apu_sample_irq();
        }
        hw_ppu_step_ntsc(t);
        if (t == 11 && hw_cart.late_clock) hw_cart_cpu_clock_late();
        return;
    }
    if (t == 0) {
        hw_tick0_pal();
        return;
    }
    if (t == 6) {
        hw_nmi_sample();
        apu_sample_irq();
    }
    int r = (t + hw_region_timing.phase) % 5;
    if (r == 0) ppu_dot();
    else if (r == 2) ppu_half_dot();
    if (t == 15 && hw_cart.late_clock) hw_cart_cpu_clock_late();
}

// Ticks 1-11 of an NTSC cycle for a fixed alignment, unrolled. Tick 0 is not part of it: it
// belongs to hw_cycle_finish.
template <int A, int T> PQ_INLINE void hw_ntsc_tick_fixed() {
    if constexpr (T == 4) {
        hw_nmi_sample();
        apu_sample_irq();
    }
    if constexpr (((T + A) & 3) == 0) ppu_dot();
    if constexpr (((T + A) & 3) == 2) ppu_half_dot();
}
template <int A> PQ_INLINE void hw_ntsc_tail_fixed() {
    hw_ntsc_tick_fixed<A, 1>();
    hw_ntsc_tick_fixed<A, 2>();
    hw_ntsc_tick_fixed<A, 3>();
    hw_ntsc_tick_fixed<A, 4>();
    hw_ntsc_tick_fixed<A, 5>();
    hw_ntsc_tick_fixed<A, 6>();
    hw_ntsc_tick_fixed<A, 7>();
    hw_ntsc_tick_fixed<A, 8>();
    hw_ntsc_tick_fixed<A, 9>();
    hw_ntsc_tick_fixed<A, 10>();
    hw_ntsc_tick_fixed<A, 11>();
}

// Runs the ticks from hw.tick to the cycle's last one; the clock then stands at tick 0. A whole
// cycle run tick by tick from tick 1 may hand over to the lagging mode at its access.
void hw_clock_run_to_access() {
    if (PQ_LIKELY(!hw_region_timing.pal)) {
        if (PQ_LIKELY(hw.tick == 1)) {
            if (!ppu_clock_cpu_tail(hw.align)) {
                switch (hw.align & 3) {
                case 0: hw_ntsc_tail_fixed<0>(); break;
                case 1: hw_ntsc_tail_fixed<1>(); break;
                case 2: hw_ntsc_tail_fixed<2>(); break;
                default: hw_ntsc_tail_fixed<3>(); break;
                }
            }
            if (hw_cart.late_clock) hw_cart_cpu_clock_late();
            hw.tick = 0;
            if (PQ_UNLIKELY(hw_board_lazy) && !hw_lockstep) hw_sched_try_lazy();
            return;
        }
        for (int t = hw.tick; t <= 11; t++) hw_run_tick(t);
        hw.tick = 0;
        return;
    }
    const bool whole = hw.tick == 1;
    for (int t = hw.tick; t <= 15; t++) hw_run_tick(t);
    hw.tick = 0;
    hw_region_timing.phase = hw_region_timing.phase >= 4 ? 0 : (u8)(hw_region_timing.phase + 1);
    if (whole && hw_board_lazy && !hw_lockstep) hw_sched_try_lazy();
}

// At the access point of cycle c, every tick up to it run: the chips may lag from tick 0 of
// c + 1 on if nothing they do before the deadline can be seen. Tracing, the isolated run, extra
// lines, the light gun, DMA and a frame end waiting for the run loop keep the clock in step.
void hw_sched_try_lazy() {
    if (hw_isolated || cyc_trace_enabled || hw_extra_timing.count || hw_zapper.port ||
        hw_frame_done || apu.oam_dma || apu.dmc_dma || cpu.jammed)
        return;
    // A board that sees CPU reads keeps the clock in step: the CPU's short reads do not call it.
    if (hw_board_snoop) return;
    // A source raised after this cycle's sample reaches the line at the next one.
    if (hw.irq_line != (u8)(apu.frame_irq_out || apu.dmc_irq || (hw_board_irq && hw_cart_irq())))
        return;
    const u64 c = hw.cycles, n = ticks_per_cycle();
    hw_ppu_pos = (c + 1) * n;
    apu_pos = c + 1;
    // PAL: the phase already belongs to cycle c + 1.
    if (hw_region_timing.pal) hw_pal_k = (u8)((hw_region_timing.phase + 5 - (c + 1) % 5) % 5);
    u64 d = ppu_next_deadline() / n;
    u64 da = apu_next_deadline();
    if (da < d) d = da;
    if (d < c + 2) return;
    hw_deadline_cycle = d;
    hw_lazy = 1;
}

// The PAL clock phase of cycle c (hw_region_timing.phase), which lagging cycles leave alone.
static void pal_phase_of(u64 c) {
    if (hw_region_timing.pal) hw_region_timing.phase = (u8)((c + hw_pal_k) % 5);
}

// Closing lagging cycle c - 1 (hw.cycles already c) when cycle c is the deadline's: the chips
// reach tick 0 of c, which then runs in step.
void hw_sched_wake() {
    // The audio unit's deadline with the picture processor's far: a sample fetch may run
    // without the picture processor (core/apu/apu_dma_dmc.cpp).
    if (dma_lag_wake()) return;
    const u64 c = hw.cycles;
    pal_phase_of(c);
    ppu_catch_up(c * ticks_per_cycle());
    apu_catch_up(c);
    hw_lazy = 0;
    if (!hw_region_timing.pal) hw_tick0_ntsc();
    else hw_tick0_pal();
    hw.tick = 1;
}

// At the access point of lagging cycle c: its ticks 1-11 (15) and tick 0 are owed. The phase
// already belongs to cycle c + 1 there.
void hw_sched_sync_access() {
    const u64 c = hw.cycles;
    pal_phase_of(c + 1);
    ppu_catch_up((c + 1) * ticks_per_cycle());
    apu_catch_up(c + 1);
    hw_lazy = 0;
}

void hw_sched_sync() {
    if (!hw_lazy) return;
    if (hw.tick == 0) {
        hw_sched_sync_access();
        return;
    }
    // Between cycles: tick 0 of cycle c has run; the audio unit's apu_cycle is part of it.
    const u64 c = hw.cycles;
    pal_phase_of(c);
    ppu_catch_up(c * ticks_per_cycle() + 1);
    apu_catch_up(c);
    apu_cycle();
    hw_lazy = 0;
}

void hw_sched_reset() {
    hw_lazy = 0;
    hw_ppu_access_cycle = hw.cycles; // a restored $2006/$2007 effect may still be on its way
    hw_cart_sched_caps();
}

void hw_set_lockstep(bool on) {
    hw_sched_sync();
    hw_lockstep = on ? 1 : 0;
}

