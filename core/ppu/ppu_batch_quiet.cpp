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

u16 ppu_line_fill[240];

namespace {

__attribute__((noinline)) void decay_dots(int n) {
    for (int i = 0; i < n; i++) ppu_decay_dot();
}

// The open-bus decay clock over n dots (as ppu_batch.cpp): a deadline inside is met dot by dot.
PQ_INLINE void quiet_decay(int n) {
    if (!ppu.io_bus) return;
    if (ppu.io_decay_clock + (u64)n < ppu.io_next_deadline) {
        ppu.io_decay_clock += (u64)n;
        return;
    }
    decay_dots(n);
}

// The sprite counters over n pixel dots: each counts down to 0.
__attribute__((noinline)) void count_down_sprites(int n) {
    for (int s = 0; s < 8; s++) ppu.spr_x[s] = (u8)(ppu.spr_x[s] > n ? ppu.spr_x[s] - n : 0);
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

// What a stretch of rendering-off dots sends out: with nothing in flight v, the palette,
// greyscale and emphasis stay as they are over the whole run.
struct QuietColour {
    u8 backdrop; // the colour entering the delay line at the pixel dots
    u8 grey;     // greyscale mask of the output
    u16 e;       // emphasis bits of the output
    u16 px;      // the output of a backdrop pixel
};

PQ_INLINE QuietColour quiet_colour() {
    QuietColour q;
    q.backdrop = (u8)(ppu.palette[ppu_backdrop_index()] & 0x3F);
    u16 e = ppu.emphasis;
    if (ppu_pal()) e = (u16)((e & 4) | (e & 1) << 1 | (e >> 1 & 1));
    q.e = (u16)(e << 6);
    q.grey = ppu.greyscale ? 0x30 : 0x3F;
    q.px = (u16)((q.backdrop & q.grey) | q.e);
    return q;
}

PQ_INLINE FrameLine quiet_line_record() {
    FrameLine l;
    l.v = ppu.v;
    l.fine_x = ppu.fine_x;
    l.control = (u8)(ppu.sprite_table << 3 | ppu.bg_table << 4 | ppu.sprite16 << 5);
    l.mask = (u8)(ppu.greyscale | ppu.show_bg8 << 1 | ppu.show_spr8 << 2 | ppu.show_bg << 3 |
                  ppu.show_spr << 4 | ppu.emphasis << 5);
    return l;
}

// Field by field: the record's padding byte stays as it is (the frame hash reads it).
PQ_INLINE void quiet_store_record(int line, const FrameLine &r) {
    FrameLine &l = hw_frame_lines[line];
    l.v = r.v;
    l.fine_x = r.fine_x;
    l.control = r.control;
    l.mask = r.mask;
}

// n pixels of one value, eight a store, four stores a step (the last store overlapping the
// one before).
PQ_INLINE void fill_pixels(u16 *p, int n, u16 px) {
    const u64 w = (u64)px * 0x0001000100010001ull;
    const u64 w2[2] = {w, w};
    if (n >= 8) {
        int i = 0;
        for (; i + 32 <= n; i += 32) {
            memcpy(p + i, w2, 16);
            memcpy(p + i + 8, w2, 16);
            memcpy(p + i + 16, w2, 16);
            memcpy(p + i + 24, w2, 16);
        }
        for (; i + 8 <= n; i += 8) memcpy(p + i, w2, 16);
        memcpy(p + n - 8, w2, 16);
    } else
        for (int i = 0; i < n; i++) p[i] = px;
}

PQ_INLINE void zero_bytes(u8 *p, int n) {
    const u64 z[2] = {0, 0};
    if (n >= 16) {
        int i = 0;
        for (; i + 64 <= n; i += 64) {
            memcpy(p + i, z, 16);
            memcpy(p + i + 16, z, 16);
            memcpy(p + i + 32, z, 16);
            memcpy(p + i + 48, z, 16);
        }
        for (; i + 16 <= n; i += 16) memcpy(p + i, z, 16);
        memcpy(p + n - 16, z, 16);
    } else if (n >= 4) {
        const u32 z4 = 0;
        for (int i = 0; i + 4 <= n; i += 4) memcpy(p + i, &z4, 4);
        memcpy(p + n - 4, &z4, 4);
    } else
        for (int i = 0; i < n; i++) p[i] = 0;
}

// The colour delay line (color[0] the newest, the low byte of the word) after n dots that each
// take in `in` (a dot without a pixel passes color[0] on: in is color[0] then).
PQ_INLINE u32 delay_after(u32 w, int n, u8 in) {
    const u32 f = in * 0x01010101u;
    if (n >= 4) return f;
    return w << (8 * n) | (f & ((1u << (8 * n)) - 1));
}

// Dots a..b (0 <= a <= b <= 340; a == 0 after the wrap) of the current line; `record` is the
// line record (quiet_line_record) the run writes at dot 1.
void quiet_line(int a, int b, bool shown, const QuietColour &q, const FrameLine &record) {
    const int line = ppu.scanline;
    u8 *c = ppu.color;
    u32 w;
    memcpy(&w, c, 4);
    const u8 old0 = c[0];
    if (line < 240 && !shown) {
        const int p0 = a < 1 ? 1 : a, p1 = b > 256 ? 256 : b;
        if (p0 <= p1) {
            // The pixel dots: no background, the counters count down (planes stay).
            zero_bytes(&hw_frame_bg[line * 256 + p0 - 1], p1 - p0 + 1);
            if (ppu_load8(ppu.spr_x)) count_down_sprites(p1 - p0 + 1);
        }
        const int o0 = a < 4 ? 4 : a, o1 = b > 259 ? 259 : b;
        if (o0 <= o1) {
            // Dot o sends out what dot o - 3 took in: dots a..a+2 the delay line as it stood
            // (color[2], color[1], color[0]), the later ones the backdrop.
            u16 *out = &hw_frame_index[line * 256 - 4];
            int o = o0;
            const int from_old = o1 < a + 2 ? o1 : a + 2;
            for (; o <= from_old; o++) out[o] = (u16)((c[a + 2 - o] & q.grey) | q.e);
            if (o <= o1) fill_pixels(&out[o], o1 - o + 1, q.px);
        }
        if (a <= 1 && b >= 1) quiet_store_record(line, record);
        // The delay line takes in the backdrop at the pixel dots and passes color[0] on at the
        // others (dot 0 before them, the dots after 256 after them).
        if (a <= 256) w = delay_after(delay_after(w, p0 - a, old0), b - p0 + 1, q.backdrop);
        else w = delay_after(w, b - a + 1, old0);
        if (b >= 321) {
            // The rendering lines' sprite work with rendering off.
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            if (a <= 339 && b >= 339) memset(ppu.spr_x, 0, 8);
        }
    } else {
        w = delay_after(w, b - a + 1, old0);
        if (!shown && line == ppu_prerender_line() && b >= 321) {
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            if (a <= 339 && b >= 339) memset(ppu.spr_x, 0, 8);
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
    }
    memcpy(c, &w, 4);
    quiet_decay(b - a + 1);
    ppu.dot = (u16)b;
}

// Up to `most` whole lines, each from its wrap (the line before ran to dot 340) to its dot
// 340: quiet_line(0, 340) in a loop, with what stays the same from line to line taken once.
// After the first line the sprite counters are 0 (cleared at dot 339) and the delay line
// holds one colour, so each further line is its pixels, its background flags and its record;
// a line that holds that colour from a whole quiet line before (ppu_line_fill) keeps its
// pixels and flags. Stops before a wrap the run may not take; returns the lines run.
// A whole visible line's pixels and background flags in one colour (see quiet_lines).
PQ_INLINE void quiet_fill_line(int line, u16 fill, u16 px) {
    if (ppu_line_fill[line] == fill) return;
    const u64 px4 = (u64)px * 0x0001000100010001ull;
    const u64 px8[2] = {px4, px4}, zero[2] = {0, 0};
    u16 *out = &hw_frame_index[line * 256];
    u8 *bg = &hw_frame_bg[line * 256];
#pragma GCC unroll 32
    for (int k = 0; k < 256; k += 8) memcpy(out + k, px8, 16);
#pragma GCC unroll 16
    for (int k = 0; k < 256; k += 16) memcpy(bg + k, zero, 16);
    ppu_line_fill[line] = fill;
}

u32 quiet_lines(u32 most, bool shown, const QuietColour &q, const FrameLine &record) {
    const int pre = ppu_prerender_line(), odd_line = ppu_pal() ? 310 : 260;
    const u32 fill4 = q.backdrop * 0x01010101u;
    const u16 fill = (u16)(LINE_FILL | q.px);
    u8 *c = ppu.color;
    u32 n = 0;
    while (n < most && quiet_wrap_ok(ppu.scanline, shown)) {
        const int next = ppu.scanline == pre ? 0 : ppu.scanline + 1;
        if (!shown && next < 240 && most - n >= 2) {
            // A run of visible lines: per line only its pixels (unless it holds them), its
            // record and the observed line's flags; what each line leaves the same, once.
            const int k = (int)(most - n < (u32)(240 - next) ? most - n : (u32)(240 - next));
            for (int line = next; line < next + k; line++) {
                quiet_fill_line(line, fill, q.px);
                quiet_store_record(line, record);
                if (line == hw_observe_line) hw_frame_done = hw_observe_hit = 1;
            }
            ppu.scanline = (u16)(next + k - 1);
            ppu.dot = 340;
            memcpy(c, &fill4, 4);
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            memset(ppu.spr_x, 0, 8);
            if (ppu.io_bus && ppu.io_decay_clock + 341ull * (u64)k < ppu.io_next_deadline)
                ppu.io_decay_clock += 341ull * (u64)k;
            else
                for (int i = 0; i < k; i++) quiet_decay(341);
            n += (u32)k;
            continue;
        }
        quiet_wrap();
        const int line = ppu.scanline;
        if (line < 240 && !shown) {
            quiet_fill_line(line, fill, q.px);
            quiet_store_record(line, record);
            memcpy(c, &fill4, 4);
        } else
            c[3] = c[2] = c[1] = c[0];
        if (!shown && (line < 240 || line == pre)) {
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            memset(ppu.spr_x, 0, 8);
        }
        if (line == 241) hw_frame_end_hit = hw_frame_done = 1;
        else if (line == pre) {
            ppu.vblank = 0;
            ppu.s0hit = 0;
            ppu.s0hit_late = 0;
            ppu.can_s0hit = 1;
            ppu.overflow = 0;
        } else if (line == odd_line)
            ppu.odd_frame ^= 1;
        quiet_decay(341);
        ppu.dot = 340;
        n++;
    }
    return n;
}

} // namespace

u32 ppu_batch_quiet(u32 pairs, bool shown) {
    const QuietColour q = quiet_colour();
    const FrameLine record = quiet_line_record();
    u32 done = 0;
    while (done < pairs) {
        int a = ppu.dot + 1;
        if (a > 340) {
            if (pairs - done >= 341) {
                u32 n = quiet_lines((pairs - done) / 341, shown, q, record);
                done += n * 341;
                if (n) continue;
            }
            if (!quiet_wrap_ok(ppu.scanline, shown)) break;
            quiet_wrap();
            // Part of the line only: its other dots may run elsewhere.
            if (ppu.scanline < 240) ppu_line_fill[ppu.scanline] = 0;
            a = 0;
        }
        u32 left = pairs - done;
        int b = 340;
        if ((u32)(b - a + 1) > left) b = a + (int)left - 1;
        quiet_line(a, b, shown, q, record);
        done += (u32)(b - a + 1);
    }
    if (!done) return 0;
    ppu.overflow_late = ppu.overflow;
    if (!shown) {
        ppu.vbus = (u16)(ppu.v & 0x3FFF);
        ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    }
    // The general dot ran the line edges (dots 340, 0, 1, 2) and left the mode to be decided;
    // rendering on, it decides the quiet mode again at once.
    int d = ppu.dot;
    if (!shown) s_dot_kind = (d <= 2 || d >= 340) ? DOT_UNDECIDED : DOT_IDLE;
    return done;
}

// Idle dots a..b (3 <= a <= b <= 339) of a visible or the pre-render line at the line's edges
// (a pixel dot and a dot without one in the same stretch, the sprite work from dot 321): see
// idle_dots.
static __attribute__((noinline)) void idle_dots_rendering_line(int a, int b) {
    const int line = ppu.scanline;
    u8 *c = ppu.color;
    if (line < 240) {
        const QuietColour q = quiet_colour();
        u8 *bg = &hw_frame_bg[line * 256 - 1];
        u16 *out = &hw_frame_index[line * 256 - 4];
        int pixels = 0;
        for (int d = a; d <= b; d++) {
            c[3] = c[2];
            c[2] = c[1];
            c[1] = c[0];
            if (d <= 256) {
                bg[d] = 0;
                c[0] = q.backdrop;
                pixels++;
            }
            if (d >= 4 && d <= 259) out[d] = (u16)((c[3] & q.grey) | q.e);
        }
        if (pixels && ppu_load8(ppu.spr_x)) count_down_sprites(pixels);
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

// What idle dots a..b leave beyond the delay line and the pixels: the bus follows v, the open
// bus decays, the dot counter moves on.
template <int N> static PQ_INLINE void idle_dots_end(int b) {
    ppu.overflow_late = ppu.overflow;
    ppu.vbus = (u16)(ppu.v & 0x3FFF);
    ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    ppu.dot = (u16)b;
    quiet_decay(N);
}

// Idle dots at a rendering line's edges (see idle_dots), whole.
template <int N> static __attribute__((noinline)) void idle_dots_edge(int a, int b) {
    idle_dots_rendering_line(a, b);
    idle_dots_end<N>(b);
}

// The sprite counters over N pixel dots and the rest of the dots' work (see idle_dots).
template <int N> static __attribute__((noinline)) void idle_dots_counting(int b) {
    count_down_sprites(N);
    idle_dots_end<N>(b);
}

// Pixel dots only (the common case of idle_dots): each sends out what the delay line held
// three dots before (all of it was there before the stretch) and takes in the backdrop.
template <int N> static __attribute__((noinline)) void idle_dots_pixels(int a, int b, int line) {
    const QuietColour q = quiet_colour();
    u8 *c = ppu.color;
    u32 w;
    memcpy(&w, c, 4);
    u16 *out = &hw_frame_index[line * 256 + a - 4];
    u8 *bg = &hw_frame_bg[line * 256 + a - 1];
    for (int i = 0; i < N; i++) {
        out[i] = (u16)((c[2 - i] & q.grey) | q.e);
        bg[i] = 0;
    }
    w = w << (8 * N) | ((q.backdrop * 0x01010101u) & ((1u << (8 * N)) - 1));
    memcpy(c, &w, 4);
    if (PQ_UNLIKELY(ppu_load8(ppu.spr_x))) {
        idle_dots_counting<N>(b);
        return;
    }
    idle_dots_end<N>(b);
}

// N (2 or 3) idle dots inside a line (the next dot 3 or later, the last 339 at most) as the
// lockstep clock's CPU-cycle tail runs them one by one (ppu_idle_dot of ppu_fast.cpp with
// rendering off): the same work without the per-dot line tests, the light gun and the
// background capture (the caller runs those dot by dot). Outside the rendering lines only the
// delay line moves. Whatever needs a call is left to the end, so that the common dots need no
// stack frame.
template <int N> static PQ_INLINE void idle_dots() {
    const int a = ppu.dot + 1, b = a + N - 1;
    const int line = ppu.scanline;
    u8 *c = ppu.color;
    u32 w;
    memcpy(&w, c, 4);
    if (line < 240 && a >= 4 && b <= 256) {
        idle_dots_pixels<N>(a, b, line);
        return;
    }
    // Only the delay line moves outside the rendering lines and on their dots without a pixel
    // or its output before the OAM reads of dot 321 on (visible lines from dot 260, the
    // pre-render line from its start); from there to dot 338 the OAM buffer reads OAM too.
    const bool rendering = line < 240 || line == ppu_prerender_line();
    if (!rendering || (b <= 320 && (line >= 240 || a >= 260)) || (a >= 321 && b <= 338)) {
        w = w << (8 * N) | ((c[0] * 0x01010101u) & ((1u << (8 * N)) - 1));
        memcpy(c, &w, 4);
        if (rendering && a >= 321) ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        idle_dots_end<N>(b);
        return;
    }
    idle_dots_edge<N>(a, b);
}

void ppu_idle_dots2() { idle_dots<2>(); }
void ppu_idle_dots3() { idle_dots<3>(); }
