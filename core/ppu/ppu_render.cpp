// The general dot and half-dot: frame timing, vertical-blank latches, the rendering line's
// fetch and evaluation steps, the pixel and its delay line, the register write delays, and
// the dispatch between the dot modes (idle, full, span; the fast paths are in ppu_fast.cpp).
#include "core/ppu/ppu_pipe.h"

// Frame timing rules of one dot: the counter advances and lines wrap.
static void ppu_advance() {
    if (++ppu.dot > 340) {
        ppu.dot = 0;
        int line = ppu.scanline;
        if (line == 240) {
            if (hw_extra_timing.line < hw_extra_timing.count) {
                // Extra post-render lines (an overclock some boards tolerate): line 240 repeats.
                hw_extra_timing.line++;
                hw_extra_timing.active = 1;
            } else {
                hw_extra_timing.line = 0;
                hw_extra_timing.active = 0;
                ppu.scanline = 241;
                ppu.vblank_pending = 1;
                if (hw_observe_line == 241) hw_frame_done = hw_observe_hit = 1;
            }
        } else if (line == ppu_prerender_line()) {
            ppu.scanline = 0;
            if (hw_observe_line == 0) hw_frame_done = hw_observe_hit = 1;
            // Decided at the pre-render line's last dot: that dot is dropped, line 0 begins at
            // dot 1.
            if (ppu.skipped_dot) ppu.dot = 1;
        } else {
            ppu.scanline = (u16)(line + 1);
            if (ppu.scanline == hw_observe_line) hw_frame_done = hw_observe_hit = 1;
        }
        if (ppu.scanline < 240) ppu_line_fill[ppu.scanline] = 0; // this line's dots run here
    }
    int dot = ppu.dot;
    if (dot == 1) {
        if (ppu.scanline == 241) hw_frame_end_hit = hw_frame_done = 1;
        else if (ppu_is_prerender()) {
            ppu.vblank = 0;
            ppu.s0hit = 0;
            ppu.s0hit_late = 0;
            ppu.can_s0hit = 1;
            ppu.overflow = 0;
            ppu.overflow_late = 0;
        }
    } else if (dot == 2) ppu.skipped_dot = 0;
    else if (dot == 340) {
        if (ppu.scanline == (ppu_pal() ? 310 : 260)) ppu.odd_frame ^= 1;
        // NTSC odd frames with rendering on are one dot shorter (ppu_vbl_nmi 10 times the
        // decision against $2001 writes).
        else if (ppu_is_prerender() && !ppu_pal() && ppu.odd_frame && ppu_show_any())
            ppu.skipped_dot = 1;
    }
}

static void ppu_land_2006(int dot) {
    u16 old = ppu.v;
    ppu.copy_v = 1;
    ppu.v = ppu.t;
    ppu.vbus = (u16)(ppu.t & 0x3FFF);
    // Leaving the palette range mid-line drives a palette entry onto the output.
    if ((old & 0x3F00) == 0x3F00 && (old & 0xF) && (ppu.v & 0x3F00) != 0x3F00 && dot <= 256 &&
        ppu_rendering_line())
        ppu.palc_v_left = 1;
}

static void ppu_eval_copy() {
    ppu.eval_bg = ppu.show_bg;
    ppu.eval_spr = ppu.show_spr;
}

// Sprite work of a rendering line (and PAL's OAM refresh lines).
static void ppu_sprite_step(int dot) {
    bool seeded = ppu.oamc_disabled;
    if (seeded) {
        ppu.oamc_index = ppu.oam2_full ? 32 : ppu.oam2_addr;
        ppu.oamc_pending = 1;
        ppu.oamc_reenabled = 0;
        ppu.oamc_disabled = 0;
    }
    bool refresh = ppu_pal_refresh_line();
    if (!ppu_eval_any() && !refresh) {
        ppu_sprite_step_off();
        return;
    }
    if (ppu.oamc_pending && !seeded && ppu_eval_any()) {
        // The corruption lands at the first rendering dot outside the secondary-OAM clear
        // (dots 1-64; AccuracyCoin's "OAM Corruption": at dot 0 of the pre-render line after
        // switching on in vertical blank). Switched on during the clear, the clear runs first
        // and leaves the address at row 0, so nothing is lost: sprite_overflow_tests
        // 5.Emulator switches rendering off and on again early in lines 126 and 138 and still
        // finds nine sprites on line 230 on the console.
        if (dot >= 1 && dot <= 64) ppu.oamc_reenabled = 1;
        else ppu_oam_corrupt_apply();
    }
    if (dot >= 1 && dot <= 256) {
        if (dot <= 64) ppu_oam2_clear(dot);
        else if (!ppu_is_prerender()) {
            // No evaluation on the pre-render line: sprites at Y 0-5 would otherwise set the
            // overflow flag there (sprite_overflow_tests 3 times the flag on line 0).
            ppu_sprite_eval(dot);
            if (dot == 255) ppu.oam2_reset = 3;
        }
    } else if (dot >= 257 && dot <= 320) {
        if (refresh) ppu.oam_addr = 0;
        else ppu_sprite_fetch(dot);
    } else if (dot >= 321) {
        if (dot == 321) ppu.oam2_addr = 0;
        ppu.oam_buffer_in = ppu.oam2[ppu.oam2_addr];
        ppu.oam_latch = ppu.oam_buffer_in;
        if (dot == 339) ppu.oam2_reset = 3;
    }
}

void ppu_sprite_step_off() {
    int dot = ppu.dot;
    if (dot >= 321) {
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (dot == 339)
            for (int s = 0; s < 8; s++) ppu.spr_x[s] = 0;
    }
}

static void ppu_bg_step(int dot) {
    if ((dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336)) ppu_bg_fetch(dot);
    else if (dot >= 337) {
        if (dot & 1) ppu_nt_address();
        else {
            ppu_bus_read(PPU_FETCH_TILE);
            if (dot == 338) ppu.commit |= 1;
        }
    } else if (dot == 0) {
        ppu.par_chr = (u16)(ppu.bg_table << 12 | (ppu.par_chr & 0x0FF0) | (ppu.v >> 12));
        if (!ppu_is_prerender()) ppu_bus_address(ppu.par_chr);
    }
    if (dot == 256) ppu_inc_y();
    else if (dot == 257) ppu.v = (u16)((ppu.v & ~0x041F) | (ppu.t & 0x041F));
    else if (dot >= 280 && dot <= 304 && ppu_is_prerender())
        ppu.v = (u16)((ppu.v & ~0x7BE0) | (ppu.t & 0x7BE0));
}

static void ppu_delays() {
    if (ppu.w2005_delay && --ppu.w2005_delay == 0) {
        ppu_apply_2005(ppu.w2005_value);
        ppu.addr_latch ^= 1;
    }
    if (ppu.w2001_delay && --ppu.w2001_delay == 0) {
        u8 m = ppu.w2001_value;
        ppu.show_bg8 = (m >> 1) & 1;
        ppu.show_spr8 = (m >> 2) & 1;
        ppu.show_bg = ppu.instant_bg = (m >> 3) & 1;
        ppu.show_spr = ppu.instant_spr = (m >> 4) & 1;
    }
    if (ppu.w2001_oam_delay && --ppu.w2001_oam_delay == 0) {
        ppu.oamc_disabled_now = 0;
        if (ppu.w2001_was_rendering && !(ppu.w2001_value & 0x18) &&
            (ppu.scanline < 240 || ppu_is_prerender()) &&
            (!ppu.oamc_pending || ppu.oamc_reenabled))
            ppu.oamc_disabled = 1;
    }
    if (ppu.w2001_emph_delay && --ppu.w2001_emph_delay == 0) {
        ppu.emphasis = (u8)(ppu.w2001_value >> 5);
        ppu.greyscale = ppu.w2001_value & 1;
    }
}

static void ppu_write_line_record() {
    FrameLine &l = hw_frame_lines[ppu.scanline];
    l.v = ppu.v;
    l.fine_x = ppu.fine_x;
    l.control = (u8)(ppu.sprite_table << 3 | ppu.bg_table << 4 | ppu.sprite16 << 5);
    l.mask = (u8)(ppu.greyscale | ppu.show_bg8 << 1 | ppu.show_spr8 << 2 | ppu.show_bg << 3 |
                  ppu.show_spr << 4 | ppu.emphasis << 5);
}

// Line 0 dot 1 after the pre-render line dropped its last dot: the dot that starts the sprite
// counters was the dropped one, so every unit still outputs and shifts as if its counter had
// run out. Each sprite's first pixel shows at X = 0 and the other seven follow one place left
// of where its X puts them, the counters counting down as on any dot.
static void ppu_skipped_dot_pixel() {
    u8 counters[8];
    memcpy(counters, ppu.spr_x, 8);
    memset(ppu.spr_x, 0, 8);
    ppu_set_color(ppu_pixel_index(1));
    ppu_sprite_shift(true);
    for (int s = 0; s < 8; s++) ppu.spr_x[s] = (u8)(counters[s] ? counters[s] - 1 : 0);
}

void ppu_full_dot() {
    ppu_advance();
    int dot = ppu.dot;
    ppu.copy_v = 0;
    if (ppu.w2006_delay && --ppu.w2006_delay == 0) ppu_land_2006(dot);

    ppu.vset_latch1 = !ppu.vset;
    if (ppu.vset && !ppu.vset_latch2) ppu.vblank = 1;
    if (ppu.read2002) {
        ppu.read2002 = 0;
        ppu.vblank = 0;
    }
    ppu.overflow_late = ppu.overflow;

    bool rline = ppu_rendering_line();
    // Alignment 1 places the CPU's edge so that the evaluation logic sees the new show flags
    // one step later than the fetch logic does.
    bool late_copy = ppu_align() == 1;
    if (!late_copy) ppu_eval_copy();
    if (rline || ppu_pal_refresh_line()) ppu_sprite_step(dot);
    if (late_copy) ppu_eval_copy();
    if (rline && ppu_eval_any()) ppu_bg_step(dot);

    ppu_color_shift();
    if (ppu.scanline < 240) {
        if (PQ_UNLIKELY(ppu.skipped_dot) && dot == 1 && ppu_show_any()) ppu_skipped_dot_pixel();
        else if (dot >= 1 && dot <= 256) {
            if (ppu_show_any()) ppu_set_color(ppu_pixel_index(dot));
            else {
                hw_frame_bg[ppu.scanline * 256 + dot - 1] = 0;
                ppu_set_color(ppu_backdrop_index());
            }
            if (!ppu.skipped_dot) ppu_sprite_shift(ppu_show_any());
        }
        if (dot >= 4 && dot <= 259) ppu_output(dot);
        if (PQ_UNLIKELY(cyc_bg_capture_on) && dot >= 1 && dot <= 259) ppu_bg_capture_step(dot);
        if (dot == 1) ppu_write_line_record();
    }

    ppu_delays();
    if (ppu_show_any()) {
        if (ppu.render_count < 5) ppu.render_count++;
        ppu.pal_enable = 0;
    } else {
        ppu.render_count = 0;
        ppu.vbus = (u16)(ppu.v & 0x3FFF);
        ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    }
    ppu_decay_dot();
    if (hw_zapper.port) hw_zapper.dot_clock++;

    if (!ppu_show_any()) s_dot_kind = DOT_UNDECIDED;
    else if (!ppu_fast_paths) s_dot_kind = DOT_FULL;
    else s_dot_kind = ppu_span_ready() ? DOT_SPAN : ppu_quiet_ready() ? DOT_QUIET : DOT_FULL;
}

void ppu_full_half_dot() {
    ppu.vset = ppu.vblank_pending;
    ppu.vblank_pending = 0;
    ppu.vset_latch2 = !ppu.vset_latch1;
    // A sprite-0 hit is in s0hit at the half-dot after its pixel and in s0hit_late, what a
    // $2002 read returns at the end of the read, a dot later. AccuracyCoin's "$2002 flag
    // timing" reads the flags dot by dot after syncing to their clearing: the hit shows one
    // read before the overflow flag at two alignments and with it at the other two; a dot
    // later it trailed the overflow flag at alignments 2 and 3. (s0hit_pending2 is only ever
    // set by states saved before.)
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
    bool refresh = ppu_pal_refresh_line();
    if (ppu_eval_any() && ppu_rendering_line() &&
        ((dot >= 1 && dot <= 257) || (dot >= 321 && dot <= 336)))
        ppu_bg_shift();
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    ppu_commit(dot);
    if (ppu_eval_any() || ppu_show_any() || refresh) ppu.oam_buffer = ppu.oam_buffer_in;
    if (!s_sm_rest) ppu_sm_step();
}

// Nothing is pending and rendering is off: a dot only moves counters and the backdrop. An
// OAM corruption waiting for rendering to come back (oamc_pending, oamc_reenabled after
// rendering was switched off mid-frame) is only acted on at a rendering dot.
bool ppu_is_blank() {
    const PpuState &p = ppu;
    return !(p.show_bg | p.show_spr | p.eval_bg | p.eval_spr | p.instant_bg | p.instant_spr |
             p.skipped_dot | p.render_count | p.w2001_delay | p.w2001_emph_delay |
             p.w2001_oam_delay | p.w2005_delay | p.w2006_delay | p.copy_v | p.oamc_disabled |
             p.oamc_disabled_now | p.palc_disabled |
             p.palc_v_left | p.commit | p.rd_sr | p.wr_sr | p.vset | p.vblank_pending |
             p.read2002 | p.vset_latch2 | p.s0hit_pending1 | p.s0hit_pending2 | p.oam2_reset) &&
           p.vset_latch1 && s_sm_rest && p.s0hit_late == p.s0hit &&
           p.overflow_late == p.overflow && !ppu_pal_refresh_line();
}

// Rendering on with no register effect in flight: no write delay, corruption, $2007 access,
// $2002 read or vertical-blank latch activity.
bool ppu_render_settled() {
    const PpuState &p = ppu;
    return s_sm_rest && p.render_count == 5 && p.eval_bg == p.show_bg &&
           p.eval_spr == p.show_spr && p.instant_bg == p.show_bg && p.instant_spr == p.show_spr &&
           !(p.w2001_delay | p.w2001_emph_delay | p.w2001_oam_delay | p.w2005_delay |
             p.w2006_delay | p.copy_v | p.oamc_disabled | p.oamc_disabled_now | p.oamc_pending |
             p.oamc_reenabled | p.palc_disabled | p.palc_v_left | p.rd_sr | p.wr_sr | p.vset |
             p.vblank_pending | p.read2002 | p.vset_latch2 | p.skipped_dot) &&
           p.vset_latch1;
}

// The next dot (3-340 of a visible line) can run the fixed visible-line sequence.
bool ppu_span_ready() {
    return !ppu_pal() && ppu.scanline < 240 && ppu.dot >= 2 && ppu.dot <= 339 &&
           ppu_render_settled();
}

// The next dot of a post-render or vertical-blank line changes nothing but the counters: the
// half-dot's copies already agree (s0hit_late, oam_buffer) and the bus is left as it is.
bool ppu_quiet_ready() {
    const PpuState &p = ppu;
    return p.scanline >= 240 && !ppu_is_prerender() && !ppu_pal_refresh_line() &&
           ppu_render_settled() && !(p.commit | p.oam2_reset | p.pal_enable | p.s0hit_pending1 |
                                     p.s0hit_pending2) &&
           p.s0hit_late == p.s0hit && p.oam_buffer == p.oam_buffer_in;
}

// One dot of the background capture (dots 1-259 of visible lines, after the pixel): the
// background-only colour enters the capture's delay line, as the mixed one enters `color`.
void ppu_bg_capture_step(int dot) {
    bool pixel = dot <= 256;
    u8 colour = 0;
    if (pixel) {
        u8 index = ppu_show_any() ? ppu_bg_index(dot) : ppu_backdrop_index();
        colour = (u8)(ppu.palette[index] & 0x3F);
    }
    u16 e = ppu.emphasis;
    if (ppu_pal()) e = (u16)((e & 4) | (e & 1) << 1 | (e >> 1 & 1));
    cyc_render_background_dot(pixel, colour, dot >= 4 ? (u32)(ppu.scanline * 256 + dot - 4) : ~0u,
                              e, ppu.greyscale != 0);
}
