// The batched picture-processor path's quiet lines: runs of dots, whole lines and runs of lines
// in one step while nothing is in flight, leaving exactly what the reference steps (the idle
// and quiet dots of ppu_fast.cpp, the general dot of ppu_render.cpp at the line edges) leave:
//   - rendering off (the idle state, ppu_is_blank): every line but the vertical blank's first
//     dots and, on PAL, the OAM refresh lines. A visible line sends out the backdrop (or the
//     palette entry v points at) through the colour delay line, clears its background flags,
//     counts the sprite counters down and writes its line record at dot 1; the rendering lines
//     (visible and pre-render) read OAM from dot 321 and clear the sprite counters at 339;
//     the bus follows v;
//   - rendering on outside the rendering lines (the quiet state, ppu_quiet_ready): the
//     vertical-blank lines after its first dots, up to the pre-render line.
// With nothing in flight v, the palette, the show flags, greyscale and emphasis stay as they
// are, so a line's pixels are one colour and its half-dots do nothing. The line and frame
// events on the way (observed lines, the flag clears at the pre-render line's dot 1, the odd
// frame's toggle) are set at their dot; the run stops before the wrap into line 241 (vertical
// blank starts, the frame ends, the extra post-render lines), before the pre-render line when
// rendering is on and before PAL's refresh lines, which the reference steps run.
#include "core/ppu/ppu_pipe.h"

namespace {

// The open-bus decay clock over n dots (as ppu_batch.cpp): a deadline inside is met dot by dot.
PQ_INLINE void quiet_decay(int n) {
    if (!ppu.io_bus) return;
    if (ppu.io_decay_clock + (u64)n < ppu.io_next_deadline) {
        ppu.io_decay_clock += (u64)n;
        return;
    }
    for (int i = 0; i < n; i++) ppu_decay_dot();
}

// Whether the run may take the dot that wraps `line` into the next one.
PQ_INLINE bool quiet_wrap_ok(int line, bool shown) {
    if (line == 240) return false; // vertical blank: the reference sets its latches
    if (ppu_pal() && line == 264) return false; // the OAM refresh lines follow
    if (shown && line == ppu_prerender_line() - 1) return false;
    return true;
}

// Dot 0 of the next line (the wrap of ppu_advance, line 240 left out).
PQ_INLINE void quiet_wrap() {
    int line = ppu.scanline;
    ppu.dot = 0;
    if (line == ppu_prerender_line()) {
        // skipped_dot is 0 with rendering off: line 0 begins at dot 0.
        ppu.scanline = 0;
        if (hw_observe_line == 0) hw_frame_done = hw_observe_hit = 1;
    } else {
        ppu.scanline = (u16)(line + 1);
        if (ppu.scanline == hw_observe_line) hw_frame_done = hw_observe_hit = 1;
    }
}

// Dots a..b (0 <= a <= b <= 340; a == 0 after the wrap) of the current line.
void quiet_line(int a, int b, bool shown) {
    const int line = ppu.scanline;
    const bool visible = line < 240 && !shown;
    u8 *c = ppu.color;
    const u8 old0 = c[0], old1 = c[1], old2 = c[2];
    u8 backdrop = 0;
    if (visible) {
        backdrop = (u8)(ppu.palette[ppu_backdrop_index()] & 0x3F);
        int p0 = a < 1 ? 1 : a, p1 = b > 256 ? 256 : b;
        if (p0 <= p1) {
            // The pixel dots: no background, the counters count down (planes stay).
            u8 *bg = &hw_frame_bg[line * 256 + p0 - 1];
            if (p1 - p0 == 255) {
                const u64 zero[2] = {0, 0};
#pragma GCC unroll 16
                for (int k = 0; k < 256; k += 16) memcpy(bg + k, zero, 16);
            } else memset(bg, 0, (size_t)(p1 - p0 + 1));
            if (ppu_load8(ppu.spr_x)) {
                int n = p1 - p0 + 1;
                for (int s = 0; s < 8; s++) ppu.spr_x[s] = (u8)(ppu.spr_x[s] > n ? ppu.spr_x[s] - n : 0);
            }
        }
        int o0 = a < 4 ? 4 : a, o1 = b > 259 ? 259 : b;
        if (o0 <= o1) {
            // Dot o sends out what dot o - 3 took in: before a, the delay line as it stood.
            u16 e = ppu.emphasis;
            if (ppu_pal()) e = (u16)((e & 4) | (e & 1) << 1 | (e >> 1 & 1));
            e = (u16)(e << 6);
            u8 grey = ppu.greyscale ? 0x30 : 0x3F;
            u16 *out = &hw_frame_index[line * 256 - 4];
            const u8 old[3] = {old0, old1, old2};
            int o = o0;
            for (; o <= o1 && o - 3 < a; o++) out[o] = (u16)((old[a + 2 - o] & grey) | e);
            // The rest is one colour, eight pixels a store.
            u64 px4 = (u64)((backdrop & grey) | e) * 0x0001000100010001ull;
            const u64 px8[2] = {px4, px4};
            if (o == 4 && o1 == 259) {
                // The whole line's pixels (the common case), unrolled.
#pragma GCC unroll 32
                for (int k = 0; k < 256; k += 8) memcpy(&out[4 + k], px8, 16);
                o = 260;
            }
            for (; o + 7 <= o1; o += 8) memcpy(&out[o], px8, 16);
            for (; o <= o1; o++) out[o] = (u16)px4;
        }
        if (a <= 1 && b >= 1) {
            FrameLine &l = hw_frame_lines[line];
            l.v = ppu.v;
            l.fine_x = ppu.fine_x;
            l.control = (u8)(ppu.sprite_table << 3 | ppu.bg_table << 4 | ppu.sprite16 << 5);
            l.mask = (u8)(ppu.greyscale | ppu.show_bg8 << 1 | ppu.show_spr8 << 2 | ppu.show_bg << 3 |
                          ppu.show_spr << 4 | ppu.emphasis << 5);
        }
    }
    if (!shown && (line < 240 || line == ppu_prerender_line())) {
        // The rendering lines' sprite work with rendering off.
        if (b >= 321) ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (a <= 339 && b >= 339) memset(ppu.spr_x, 0, 8);
    }
    // The delay line takes in the backdrop at a visible line's pixel dots; every other dot
    // passes color[0] on unchanged. After dot b it holds what dots b, b-1, b-2, b-3 took in.
    const u8 old[3] = {old0, old1, old2};
    for (int k = 0; k < 4; k++) {
        int d = b - k;
        u8 x;
        if (d < a) x = old[a - 1 - d];
        else if (visible && a <= 256 && d >= 1) x = backdrop;
        else x = old0;
        c[k] = x;
    }
    if (a <= 1 && b >= 1) {
        if (line == 241) hw_frame_end_hit = hw_frame_done = 1;
        else if (line == ppu_prerender_line()) {
            ppu.vblank = 0;
            ppu.s0hit = 0;
            ppu.s0hit_late = 0;
            ppu.can_s0hit = 1;
            ppu.overflow = 0;
        }
    }
    if (b == 340 && line == (ppu_pal() ? 310 : 260)) ppu.odd_frame ^= 1;
    ppu.overflow_late = ppu.overflow;
    if (!shown) {
        ppu.vbus = (u16)(ppu.v & 0x3FFF);
        ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    }
    quiet_decay(b - a + 1);
    ppu.dot = (u16)b;
}

} // namespace

u32 ppu_batch_quiet(u32 pairs, bool shown) {
    u32 done = 0;
    while (done < pairs) {
        int a = ppu.dot + 1;
        if (a > 340) {
            if (!quiet_wrap_ok(ppu.scanline, shown)) break;
            quiet_wrap();
            a = 0;
        }
        u32 left = pairs - done;
        int b = 340;
        if ((u32)(b - a + 1) > left) b = a + (int)left - 1;
        quiet_line(a, b, shown);
        done += (u32)(b - a + 1);
    }
    if (!done) return 0;
    // The general dot ran the line edges (dots 340, 0, 1, 2) and left the mode to be decided;
    // rendering on, it decides the quiet mode again at once.
    int d = ppu.dot;
    if (!shown) s_dot_kind = (d <= 2 || d >= 340) ? DOT_UNDECIDED : DOT_IDLE;
    return done;
}

// Idle dots a..b (3 <= a <= b <= 339) of a visible or the pre-render line: see ppu_idle_dots.
static __attribute__((noinline)) void idle_dots_rendering_line(int a, int b) {
    const int line = ppu.scanline;
    u8 *c = ppu.color;
    if (line < 240) {
        const u8 backdrop = (u8)(ppu.palette[ppu_backdrop_index()] & 0x3F);
        u16 e = ppu.emphasis;
        if (ppu_pal()) e = (u16)((e & 4) | (e & 1) << 1 | (e >> 1 & 1));
        e = (u16)(e << 6);
        const u8 grey = ppu.greyscale ? 0x30 : 0x3F;
        u8 *bg = &hw_frame_bg[line * 256 - 1];
        u16 *out = &hw_frame_index[line * 256 - 4];
        int pixels = 0;
        for (int d = a; d <= b; d++) {
            c[3] = c[2];
            c[2] = c[1];
            c[1] = c[0];
            if (d <= 256) {
                bg[d] = 0;
                c[0] = backdrop;
                pixels++;
            }
            if (d >= 4 && d <= 259) out[d] = (u16)((c[3] & grey) | e);
        }
        if (pixels && ppu_load8(ppu.spr_x))
            for (int s = 0; s < 8; s++)
                ppu.spr_x[s] = (u8)(ppu.spr_x[s] > pixels ? ppu.spr_x[s] - pixels : 0);
    } else {
        for (int d = a; d <= b; d++) {
            c[3] = c[2];
            c[2] = c[1];
            c[1] = c[0];
        }
    }
    if (b >= 321) {
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (a <= 339 && b >= 339) memset(ppu.spr_x, 0, 8);
    }
}

// n (1-3) idle dots inside a line (the next dot 3 or later, the last 339 at most) as the
// lockstep clock's CPU-cycle tail runs them one by one (ppu_idle_dot of ppu_fast.cpp with
// rendering off): the same work without the per-dot line tests, the light gun and the
// background capture (the caller runs those dot by dot). Outside the rendering lines only the
// delay line moves.
void ppu_idle_dots(int n) {
    const int a = ppu.dot + 1, b = a + n - 1;
    const int line = ppu.scanline;
    if (line >= 240 && line != ppu_prerender_line()) {
        u8 *c = ppu.color;
        if (n >= 3) c[3] = c[2] = c[1] = c[0];
        else if (n == 2) {
            c[3] = c[1];
            c[2] = c[1] = c[0];
        } else ppu_color_shift();
    } else idle_dots_rendering_line(a, b);
    ppu.overflow_late = ppu.overflow;
    ppu.vbus = (u16)(ppu.v & 0x3FFF);
    ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    quiet_decay(n);
    ppu.dot = (u16)b;
}
