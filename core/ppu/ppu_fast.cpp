// Dot dispatch and the fast paths. Idle dots (rendering off, nothing pending) and quiet dots
// (rendering on outside the rendering lines, nothing pending) only move the counters and the
// backdrop; span dots (dots 3-340 of visible lines with rendering on and no register effect in
// flight) run the fixed fetch/evaluate/pixel sequence without the general path's checks; the
// CPU tail runs a whole CPU cycle's dots in one call. Each must leave exactly the state the
// general path would.
#include "core/apu/apu.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu_pipe.h"
#include <utility>

u8 ppu_fast_paths = 1;

// Returns false when the dot carries a line or frame event; the general path then runs it.
// Shown: rendering is on (quiet dots), so the bus keeps its value.
template <bool Shown> static PQ_INLINE bool ppu_idle_dot() {
    int nd = ppu.dot + 1;
    if (nd <= 2 || nd >= 340) return false;
    ppu.dot = (u16)nd;
    int line = ppu.scanline;
    if (!Shown && (line < 240 || line == ppu_prerender_line())) {
        if (nd >= 321) {
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            if (nd == 339)
                for (int s = 0; s < 8; s++) ppu.spr_x[s] = 0;
        }
    }
    ppu.overflow_late = ppu.overflow;
    ppu_color_shift();
    if (!Shown && line < 240) {
        if (nd <= 256) {
            hw_frame_bg[line * 256 + nd - 1] = 0;
            ppu.color[0] = (u8)(ppu.palette[ppu_backdrop_index()] & 0x3F);
            ppu_sprite_shift(false);
        }
        if (nd >= 4 && nd <= 259) ppu_output(nd);
        if (PQ_UNLIKELY(cyc_bg_capture_on) && nd <= 259) ppu_bg_capture_step(nd);
    }
    if (!Shown) {
        ppu.vbus = (u16)(ppu.v & 0x3FFF);
        ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    }
    ppu_decay_dot();
    if (hw_zapper.port) hw_zapper.dot_clock++;
    return true;
}

// Visible-line dot with rendering on: the general dot's steps for this dot range, in its order
// (sprite step, background step, pixel, output). Out of line: the tail's copies for every
// alignment would otherwise fill the instruction cache (six times the misses for 1% fewer
// instructions).
static __attribute__((noinline)) void ppu_span_dot() {
    int dot = ++ppu.dot;
    ppu.overflow_late = ppu.overflow;
    if (dot <= 256) {
        if (dot <= 64) ppu_oam2_clear(dot);
        else {
            ppu_sprite_eval(dot);
            if (dot == 255) ppu.oam2_reset = 3;
        }
        ppu_bg_fetch(dot);
        if (dot == 256) ppu_inc_y();
        ppu_color_shift();
        ppu.color[0] = (u8)(ppu.palette[ppu_pixel_index(dot)] & 0x3F);
        ppu_sprite_shift(true);
        if (dot >= 4) ppu_output(dot, false);
        if (PQ_UNLIKELY(cyc_bg_capture_on)) ppu_bg_capture_step(dot);
    } else if (dot <= 320) {
        ppu_sprite_fetch(dot);
        if (dot == 257) ppu.v = (u16)((ppu.v & ~0x041F) | (ppu.t & 0x041F));
        ppu_color_shift();
        if (dot <= 259) {
            ppu_output(dot, false);
            if (PQ_UNLIKELY(cyc_bg_capture_on)) ppu_bg_capture_step(dot);
        }
    } else {
        if (dot == 321) ppu.oam2_addr = 0;
        ppu.oam_buffer_in = ppu.oam2[ppu.oam2_addr];
        ppu.oam_latch = ppu.oam_buffer_in;
        if (dot <= 336) ppu_bg_fetch(dot);
        else if (dot & 1) ppu_nt_address();
        else {
            ppu_bus_read(PPU_FETCH_TILE);
            if (dot == 338) ppu.commit |= 1;
        }
        if (dot == 339) ppu.oam2_reset = 3;
        ppu_color_shift();
    }
    ppu_decay_dot();
    if (hw_zapper.port) hw_zapper.dot_clock++;
    // The next dot wraps the line: the general path runs the line events.
    if (dot >= 340) s_dot_kind = DOT_FULL;
}

static PQ_INLINE void ppu_span_half_dot() {
    ppu.s0hit_late = ppu.s0hit;
    if (ppu.s0hit_pending2) {
        ppu.s0hit = 1;
        ppu.s0hit_pending2 = 0;
    }
    if (ppu.s0hit_pending1) {
        ppu.s0hit = 1;
        ppu.s0hit_pending1 = 0;
    }
    int dot = ppu.dot;
    if (dot <= 257 || (dot >= 321 && dot <= 336)) ppu_bg_shift();
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    ppu_commit(dot);
    ppu.oam_buffer = ppu.oam_buffer_in;
}

static PQ_INLINE void ppu_watch_bus() {
    if (hw_cart.ppu_watch) hw_cart_ppu_addr_watched(ppu.vbus);
}

static PQ_INLINE void ppu_dot_dispatch() {
    u8 k = s_dot_kind;
    if (k == DOT_UNDECIDED) {
        if (!ppu_fast_paths) k = DOT_FULL;
        else if (ppu_show_any()) k = ppu_span_ready() ? DOT_SPAN : ppu_quiet_ready() ? DOT_QUIET : DOT_FULL;
        else k = ppu_is_blank() ? DOT_IDLE : DOT_FULL;
        s_dot_kind = k;
    }
    if (k == DOT_SPAN) ppu_span_dot();
    else if (k == DOT_IDLE) {
        if (!ppu_idle_dot<false>()) ppu_full_dot();
    } else if (k == DOT_QUIET) {
        if (!ppu_idle_dot<true>()) ppu_full_dot();
    } else ppu_full_dot();
    ppu_watch_bus();
}

// Idle and quiet half-dots have nothing to do.
static PQ_INLINE void ppu_half_dispatch() {
    u8 k = s_dot_kind;
    if (k == DOT_SPAN) ppu_span_half_dot();
    else if (k == DOT_FULL || k == DOT_UNDECIDED) ppu_full_half_dot();
}

void ppu_dot() { ppu_dot_dispatch(); }
void ppu_half_dot() { ppu_half_dispatch(); }

// An unchanged input is a no-op for the edge detector: only a change needs the call.
static PQ_INLINE void ppu_nmi_sample() {
    bool level = ppu.nmi_enable && ppu.vblank;
    if (level != (cpu.nmi_line != 0)) cpu_nmi_input(level);
}

// Ticks 1-11 of an NTSC CPU cycle (tick 0 belongs to the cycle's closing) in the clock's tick
// order: the NMI input and the IRQ line are sampled at tick 4 before that tick's picture step;
// a dot runs when (tick + alignment) mod 4 is 0, a half-dot when it is 2.
template <int A, class Mode, int T> static PQ_INLINE void ppu_tail_tick() {
    if constexpr (T == 4) {
        ppu_nmi_sample();
        apu_sample_irq();
    }
    if constexpr (((T + A) & 3) == 0) {
        Mode::dot();
        ppu_watch_bus();
    }
    if constexpr (((T + A) & 3) == 2) Mode::half();
}
template <int A, class Mode, int... T>
static PQ_INLINE void ppu_tail_ticks(std::integer_sequence<int, T...>) {
    (ppu_tail_tick<A, Mode, T + 1>(), ...);
}
template <class Mode> static PQ_INLINE void ppu_tail(int alignment) {
    using Ticks = std::make_integer_sequence<int, 11>;
    switch (alignment & 3) {
    case 0: ppu_tail_ticks<0, Mode>(Ticks{}); break;
    case 1: ppu_tail_ticks<1, Mode>(Ticks{}); break;
    case 2: ppu_tail_ticks<2, Mode>(Ticks{}); break;
    default: ppu_tail_ticks<3, Mode>(Ticks{}); break;
    }
}

// The modes the tail runs without asking the dispatch again: the callers' range checks keep
// every dot of the stretch inside the mode. A span half-dot after the line's dot 340 equals
// the general one there.
struct PpuSpanMode {
    static PQ_INLINE void dot() { ppu_span_dot(); }
    static PQ_INLINE void half() { ppu_span_half_dot(); }
};
template <bool Shown> struct PpuIdleMode {
    static PQ_INLINE void dot() { ppu_idle_dot<Shown>(); }
    static PQ_INLINE void half() {}
};

// The tail in the modes other than idle with nothing watching (ppu_clock_cpu_tail).
static __attribute__((noinline)) int ppu_clock_cpu_tail_modes(int alignment) {
    int dot = ppu.dot;
    // Undecided with rendering off and nothing in flight, the dispatch decides idle at the
    // first dot, and the half-dots before it have nothing to do (a register access leaves the
    // mode undecided: the sprite DMA's writes every other cycle).
    if (s_dot_kind == DOT_UNDECIDED && !ppu_show_any() && ppu_is_blank()) s_dot_kind = DOT_IDLE;
    switch (s_dot_kind) {
    case DOT_SPAN: // at most three dots: the last one is at most dot 340
        if (dot > 337) return 0;
        ppu_tail<PpuSpanMode>(alignment);
        return 1;
    case DOT_IDLE: // idle and quiet dots 3-339 carry no line event
        if (dot < 2 || dot > 336) return 0;
        if (!hw_cart.ppu_watch && !hw_zapper.port && !cyc_bg_capture_on) {
            ppu_nmi_sample();
            apu_sample_irq();
            if (alignment & 3) ppu_idle_dots3();
            else ppu_idle_dots2();
            return 1;
        }
        ppu_tail<PpuIdleMode<false>>(alignment);
        return 1;
    case DOT_QUIET:
        if (dot < 2 || dot > 336) return 0;
        ppu_tail<PpuIdleMode<true>>(alignment);
        return 1;
    default: return 0;
    }
}

int ppu_clock_cpu_tail(int alignment) {
    if (!ppu_fast_paths) return 0;
    if (s_dot_kind == DOT_IDLE && (unsigned)(ppu.dot - 2) <= 334 &&
        !(hw_cart.ppu_watch | hw_zapper.port | cyc_bg_capture_on)) {
        // Idle dots 3-339 carry no line event; the dots run at once after the sampling tick
        // (the half-dots have nothing to do): three at alignments 1-3, where the first comes
        // before the tick, two at 0. An idle dot moves neither the vertical-blank flag nor the
        // NMI enable, and no board IRQ here sees the picture processor, so the sample is the
        // same either side.
        ppu_nmi_sample();
        apu_sample_irq();
        if (alignment & 3) ppu_idle_dots3();
            else ppu_idle_dots2();
        return 1;
    }
    return ppu_clock_cpu_tail_modes(alignment);
}
