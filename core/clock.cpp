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
// The picture processor's part of the deadline: it holds while the lagging picture processor is
// left alone (an access that catches up the audio unit alone names a new deadline from it).
static u64 s_ppu_deadline_cycle;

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

// The tick of a cycle at which the CPU samples its NMI and IRQ inputs.
static PQ_INLINE u32 sample_tick() { return hw_region_timing.pal ? 6 : 4; }

// The IRQ line as the next sample reads it.
static PQ_INLINE u8 irq_sources() {
    return (u8)(apu.frame_irq_out || apu.dmc_irq || (hw_board_irq && hw_cart_irq()));
}

// A lag shorter than this many cycles costs more in catch-ups than its cycles in step.
constexpr u64 LAG_MIN = 2;

enum LagResult { LAG_ON, LAG_REFUSED, LAG_AT_ACCESS };

// Tracing, the isolated run, extra lines, the light gun, DMA, a board that sees CPU reads (the
// CPU's short reads do not call it) and a frame end waiting for the run loop keep the clock in
// step.
static PQ_INLINE bool lag_barred() {
    return hw_isolated || cyc_trace_enabled || hw_frame_done || apu.oam_dma || apu.dmc_dma ||
           cpu.jammed || hw_board_snoop || hw_zapper.port || hw_extra_timing.count;
}

// The chips lag from master tick k of CPU cycle m on (every tick before it run; with k > 0 that
// includes tick 0 of m and its audio cycle) if nothing they do before the deadline can be seen.
// The deadline's cycle must come after m: its tick 0 runs in step. A source raised after the
// last sample reaches the line at the next one; from inside a cycle before its sample tick the
// sample is taken as done, so it must change nothing: the IRQ line at the sources' level, no
// frame flag reaching the output, and the NMI input at its line's level (the picture
// processor's deadline is now otherwise). LAG_AT_ACCESS: refused only for what that cycle's own
// sample may settle.
static LagResult lag_from(u64 m, u32 k) {
    if (lag_barred()) return LAG_REFUSED;
    const bool before_sample = k && k <= sample_tick();
    if (hw.irq_line != irq_sources()) return before_sample ? LAG_AT_ACCESS : LAG_REFUSED;
    if (before_sample && apu.frame_irq && !apu.irq_inhibit && !apu.frame_irq_out) return LAG_AT_ACCESS;
    const u64 n = ticks_per_cycle();
    hw_ppu_pos = m * n + k;
    apu_pos = k ? m + 1 : m;
    // PAL: hw_region_timing.phase is cycle m's.
    if (hw_region_timing.pal) hw_pal_k = (u8)((hw_region_timing.phase + 5 - m % 5) % 5);
    u64 d = ppu_next_deadline() / n;
    if (d > m + LAG_MIN) {
        s_ppu_deadline_cycle = d;
        u64 da = apu_next_deadline();
        if (da < d) d = da;
        if (d > m + LAG_MIN) {
            hw_deadline_cycle = d;
            hw_lazy = 1;
            return LAG_ON;
        }
    }
    return LAG_REFUSED;
}

// A whole cycle about to run from tick 1 lags at once unless its own sample must run first
// (LAG_AT_ACCESS: asked again at the cycle's access).
static PQ_INLINE LagResult lag_in_cycle() {
    if (lag_barred()) return LAG_REFUSED;
    return lag_from(hw.cycles, 1);
}

// Runs the ticks from hw.tick to the cycle's last one; the clock then stands at tick 0. A whole
// cycle (from tick 1) may lag at once; one that may not, and a cycle begun elsewhere, may hand
// over to the lagging mode at its access.
void hw_clock_run_to_access() {
    const bool sched = hw_board_lazy && !hw_lockstep;
    if (PQ_LIKELY(!hw_region_timing.pal)) {
        if (PQ_LIKELY(hw.tick == 1)) {
            LagResult r = LAG_REFUSED;
            if (PQ_UNLIKELY(sched)) {
                r = lag_in_cycle();
                if (r == LAG_ON) {
                    hw.tick = 0;
                    return;
                }
            }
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
            if (PQ_UNLIKELY(r == LAG_AT_ACCESS)) hw_sched_try_lazy();
            return;
        }
        for (int t = hw.tick; t <= 11; t++) hw_run_tick(t);
        hw.tick = 0;
        if (sched) hw_sched_try_lazy();
        return;
    }
    LagResult r = sched ? LAG_AT_ACCESS : LAG_REFUSED;
    if (sched && hw.tick == 1) {
        r = lag_in_cycle();
        if (r == LAG_ON) {
            hw.tick = 0;
            return;
        }
    }
    for (int t = hw.tick; t <= 15; t++) hw_run_tick(t);
    hw.tick = 0;
    hw_region_timing.phase = hw_region_timing.phase >= 4 ? 0 : (u8)(hw_region_timing.phase + 1);
    if (r == LAG_AT_ACCESS) hw_sched_try_lazy();
}

// At the access point of cycle c, every tick up to it run: the chips may lag from tick 0 of
// c + 1 on. The PAL phase already belongs to cycle c + 1 there.
void hw_sched_try_lazy() { lag_from(hw.cycles + 1, 0); }

// At the access point of lagging cycle c, the audio unit caught up and accessed, the picture
// processor still lagging: the lag goes on from tick 0 of c + 1 where nothing the access
// started forbids it.
bool hw_sched_keep_lag() {
    const u64 m = hw.cycles + 1;
    if (hw_frame_done || apu.oam_dma || apu.dmc_dma || hw.irq_line != irq_sources()) return false;
    u64 d = s_ppu_deadline_cycle;
    u64 da = apu_next_deadline();
    if (da < d) d = da;
    if (d <= m) return false;
    hw_deadline_cycle = d;
    return true;
}

// A lag begun outside lag_from (core/apu/apu_dma_dmc.cpp) with the picture processor's deadline
// it found, for hw_sched_keep_lag.
void hw_sched_lag_begun(u64 ppu_deadline_cycle) { s_ppu_deadline_cycle = ppu_deadline_cycle; }

// Just after an access that caught the chips up, at the tick it left the clock at (0, or past
// the ticks it ran of cycle c + 1): they may lag again from there.
void hw_sched_after_access() {
    if (hw_board_lazy && !hw_lockstep) lag_from(hw.cycles + 1, hw.tick);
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

