// Whole tiles of the batched path: the sprite-evaluation chain over a run of dots and the
// pixel chain of eight dots, each leaving exactly what the span dots and half-dots
// (ppu_fast.cpp, with the steps of ppu_pipe.h) leave. The chains touch disjoint fields (the
// evaluation: OAM, secondary OAM and their latches; the pixels: the sprite units, the delay
// line, the sprite-0 latches, the frame outputs and the shifters up to the tile's commit), so
// the caller runs the evaluation of a whole run of tiles at once and then each tile's pixels
// and fetches.
#include "core/ppu/ppu_batch_tile.h"
#include "core/ppu/ppu_pipe.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bit 7 - j of a byte into byte j: a shifter's eight pixels, one per byte.
struct SpreadTable {
    u64 v[256];
    constexpr SpreadTable() : v() {
        for (int b = 0; b < 256; b++)
            for (int j = 0; j < 8; j++)
                if (b >> (7 - j) & 1) v[b] |= 1ull << (8 * j);
    }
};
constexpr SpreadTable s_spread_table;
constexpr const u64 *s_spread = s_spread_table.v;
constexpr u64 LANES_01 = 0x0101010101010101ull;

// One dot of the evaluation chain with its half-dot, as the span path runs it.
PQ_INLINE void eval_dot(int d) {
    ppu.overflow_late = ppu.overflow;
    if (d <= 64) ppu_oam2_clear(d);
    else {
        ppu_sprite_eval(d);
        if (d == 255) ppu.oam2_reset = 3;
    }
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    ppu.oam_buffer = ppu.oam_buffer_in;
}

// n pairs of the secondary-OAM clear (dots 3-62, nothing counting down): each odd dot reads
// $FF, each even one writes it and steps the address until it wraps to full.
PQ_INLINE void clear_pairs(int n) {
    ppu.overflow_late = ppu.overflow;
    ppu.oam_buffer_in = ppu.oam_latch = ppu.oam_buffer = 0xFF;
    u32 a = ppu.oam2_addr;
    if (ppu.oam2_full) {
        ppu.oam2[a] = 0xFF;
        return;
    }
    if (a + (u32)n < 32) {
        memset(&ppu.oam2[a], 0xFF, (size_t)n);
        ppu.oam2_addr = (u8)(a + (u32)n);
        return;
    }
    memset(&ppu.oam2[a], 0xFF, 32 - a);
    if (a + (u32)n > 32) ppu.oam2[0] = 0xFF; // the pairs after the wrap write byte 0
    ppu.oam2_addr = 0;
    ppu.oam2_full = 1;
}

// The first sprite from OAM byte a (a multiple of 4) below lim whose Y has `line` in range, or
// where lim stops the walk: four sprites a step where SSE2 is there.
PQ_INLINE u32 skip_out_of_range(const u8 *oam, u32 a, u32 lim, u16 line, u16 h) {
#ifdef __SSE2__
    // line - Y as signed 32-bit lanes: in range when 0 <= line - Y < h, as the 16-bit
    // difference below h has it (line and Y are both below 512).
    const __m128i vl = _mm_set1_epi32(line), vh = _mm_set1_epi32(h), ym = _mm_set1_epi32(0xFF);
    const __m128i neg = _mm_set1_epi32(-1);
    for (; a + 16 <= lim; a += 16) {
        const __m128i d = _mm_sub_epi32(vl, _mm_and_si128(_mm_loadu_si128((const __m128i *)&oam[a]), ym));
        const int in = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi32(d, neg), _mm_cmplt_epi32(d, vh)));
        if (in) return a + ((u32)__builtin_ctz((u32)in) & ~3u);
    }
#endif
    while (a < lim && (u16)(line - oam[a]) >= h) a += 4;
    return a;
}

// n pairs of the evaluation within dots 67-254 (away from its line events, nothing counting
// down). The odd dot reads a byte of OAM, the even one acts on it; the common states run in
// closed form: the walk is over (OAM steps by whole sprites and the write cycle reads
// secondary OAM), or sprites out of range (each Y goes into the same secondary-OAM byte).
void eval_pairs(int n) {
    const u16 line = (u16)ppu_eval_line();
    const u16 h = ppu.sprite16 ? 16 : 8;
    while (n > 0) {
        if (!ppu.eval_tick) {
            if (ppu.eval_wrapped || (ppu.eval_nine && ppu.oam2_full)) {
                u32 a = ppu.oam_addr + 4u * (u32)(n - 1);
                u8 b = ppu.oam[a & 0xFF];
                ppu.overflow_late = ppu.overflow;
                ppu.oam_buffer_in = ppu.oam_buffer = b;
                ppu.oam_latch = ppu.oam2[ppu.oam2_addr];
                if (a + 4 > 0xFF) ppu.eval_wrapped = 1;
                ppu.oam_addr = (u8)(a + 4);
                return;
            }
            const u8 *oam = ppu.oam;
            u32 a = ppu.oam_addr;
            if (!ppu.eval_nine && !ppu.oam2_full && (u16)(line - oam[a]) >= h) {
                // The first steps to the next whole sprite; from there the sprites out of
                // range are skipped up to the end of OAM or of the run.
                const u32 first = a, start = (a + 4) & 0x1FC;
                u32 lim = start + 4 * (u32)(n - 1);
                if (lim > 256) lim = 256;
                a = skip_out_of_range(oam, start, lim, line, h);
                const u8 b = oam[a == start ? first : a - 4];
                n -= 1 + (int)((a - start) >> 2);
                ppu.overflow_late = ppu.overflow;
                ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = b;
                ppu.sprite_row = (u16)(line - b);
                ppu.oam2[ppu.oam2_addr] = b;
                if (a > 0xFF) ppu.eval_wrapped = 1;
                ppu.oam_addr = (u8)a;
                continue;
            }
        }
        // Any other pair (a sprite in range, its copy, the overflow search): the two dots as
        // the span path runs them (their half-dots only copy the OAM buffer).
        ppu.overflow_late = ppu.overflow;
        ppu_sprite_eval(67);
        ppu.oam_buffer = ppu.oam_buffer_in;
        ppu.overflow_late = ppu.overflow;
        ppu_sprite_eval(68);
        n--;
    }
}

} // namespace

void batch_eval_run(int d, int last) {
    while (d <= last) {
        if (ppu.oam2_reset || d < 3 || (d > 62 && d < 67) || d > 254 || ppu.oam2_addr >= 32) {
            eval_dot(d);
            eval_dot(d + 1);
            d += 2;
            continue;
        }
        int e = d <= 62 ? (last < 62 ? last : 62) : (last < 254 ? last : 254);
        int n = (e - d + 1) >> 1;
        if (d <= 62) clear_pairs(n);
        else eval_pairs(n);
        d += 2 * n;
    }
}

namespace {

// The tile's outputs come from tables of the palette's output values (colour through greyscale,
// emphasis above): s_pairs, entry i | j << 5 the values of palette indexes i and j as two 16-bit
// lanes (any pixels, sprites among them); s_quads, entry q of attribute a the four values of
// four background pixels of that attribute, their low plane bits in q's bits 3-0 and high ones
// in bits 7-4 (pixel 0 in bit 3 and 7). Both are functions of the palette, greyscale and
// emphasis, each rebuilt on its first use after these differ from what it was built for.
u32 s_pairs[1024];
u64 s_quads[4][256];
u32 s_out[32]; // each palette entry's output value
u64 s_pairs_pal[4];
u32 s_pairs_mode = ~0u; // greyscale | emphasis << 1 the tables are for, ~0 none
bool s_pairs_ok, s_quads_ok;

PQ_INLINE void pairs_check() {
    u64 p[4];
    memcpy(p, ppu.palette, 32);
    u32 mode = (u32)(ppu.greyscale | ppu.emphasis << 1);
    if (PQ_LIKELY(mode == s_pairs_mode && !((p[0] ^ s_pairs_pal[0]) | (p[1] ^ s_pairs_pal[1]) |
                                            (p[2] ^ s_pairs_pal[2]) | (p[3] ^ s_pairs_pal[3]))))
        return;
    memcpy(s_pairs_pal, p, 32);
    s_pairs_mode = mode;
    u8 grey = ppu.greyscale ? 0x30 : 0x3F;
    for (int i = 0; i < 32; i++) s_out[i] = (u32)((ppu.palette[i] & grey) | ppu.emphasis << 6);
    s_pairs_ok = s_quads_ok = false;
}

[[gnu::noinline]] void pairs_build() {
    for (int j = 0; j < 32; j++)
        for (int i = 0; i < 32; i++) s_pairs[i | j << 5] = s_out[i] | s_out[j] << 16;
    s_pairs_ok = true;
}

[[gnu::noinline]] void quads_build() {
    for (int a = 0; a < 4; a++) {
        // Two pixels at a time: h[l | h << 2] the values of the pixels whose plane bits are
        // l's and h's bits 1 (first) and 0.
        const u64 e[4] = {s_out[0], s_out[4 * a + 1], s_out[4 * a + 2], s_out[4 * a + 3]};
        u64 two[16];
        for (int x = 0; x < 16; x++) {
            u32 l = (u32)x & 3, h = (u32)x >> 2;
            two[x] = e[(l >> 1) | (h >> 1) << 1] | e[(l & 1) | (h & 1) << 1] << 16;
        }
        for (int q = 0; q < 256; q++) {
            u32 l = (u32)q & 15, h = (u32)q >> 4;
            s_quads[a][q] = two[(l >> 2) | (h >> 2) << 2] | two[(l & 3) | (h & 3) << 2] << 32;
        }
    }
    s_quads_ok = true;
}

// Pixels 0-3 (lo) and 4-7 (hi) of eight palette indexes (one per byte) as output values.
PQ_INLINE void pairs_out(u64 index, u64 &lo, u64 &hi) {
    if (PQ_UNLIKELY(!s_pairs_ok)) pairs_build();
    u64 p = (index & 0x001F001F001F001Full) | (index >> 3 & 0x03E003E003E003E0ull);
    lo = s_pairs[p & 0x3FF] | (u64)s_pairs[p >> 16 & 0x3FF] << 32;
    hi = s_pairs[p >> 32 & 0x3FF] | (u64)s_pairs[p >> 48] << 32;
}

// The palette indexes of eight background pixels (one per byte) from their plane and
// attribute bits (pixel 0 in bit 7 of each).
PQ_INLINE u64 bg_index(u32 lo, u32 hi, u32 alo, u32 ahi) {
    return (s_spread[lo] | s_spread[hi] << 1 | s_spread[alo] << 2 | s_spread[ahi] << 3) &
           (s_spread[lo | hi] * 0xFF);
}

// The planes and attribute bits of the screen pixels of a tile's window (pixel 0 in bit 7):
// the window is the tile's pattern byte above the next one's in each lane, moved by fine X.
struct TileBits {
    u32 lo, hi, alo, ahi;
};

PQ_INLINE TileBits window_bits(u64 t0, u64 t1, u32 fx, bool clip) {
    const u64 wf = (t0 << 8 | t1) << fx;
    TileBits w;
    w.lo = (u32)(wf >> 8) & 0xFF;
    w.hi = (u32)(wf >> 24) & 0xFF;
    w.alo = (u32)(wf >> 40) & 0xFF;
    w.ahi = (u32)(wf >> 56) & 0xFF;
    if (clip) w.lo = w.hi = 0;
    return w;
}

// The sprite units' counters over c pixels where no unit shows: each counts down, eight a
// tile (counters of 8 or more lose 8, the others stop at 0), so by c down to 0.
PQ_INLINE void count_down(u32 c) {
    if (!c || !ppu_load8(ppu.spr_x)) return;
    for (int s = 0; s < 8; s++) ppu.spr_x[s] = (u8)(ppu.spr_x[s] > c ? ppu.spr_x[s] - c : 0);
}

} // namespace

void batch_pixel_run(int d0, int n, const BatchBgBytes &b) {
    // Pixel j of a tile sees the shifters moved j times, so its pattern bits are bit
    // 15 - fine_x - j of the tile's starting bg_lo / bg_hi, its attribute bits the same bit of
    // attr << 8 filled below with attr_latch's bits, which the shifts bring in. So the run's
    // pixels are those of the pattern bytes in the order they reach the shifters (t[0] and t[1]
    // in the shifters at the start, then each commit's), fine X pixels on: the background is
    // drawn tile by tile in that order (four pixels a lookup, the attribute once a tile) and
    // sent out from pixel fine X, then the tiles where a sprite unit shows are drawn again
    // pixel by pixel over it.
    pairs_check();
    if (PQ_UNLIKELY(!s_quads_ok)) quads_build();
    const u32 fx = ppu.fine_x;
    const bool first = d0 == 1;
    const bool clip0 = !ppu.show_bg || (first && !ppu.show_bg8); // the first tile's background
    u64 t[33];
    t[0] = (b.shifters >> 8 & 0x00FF00FFull) | (b.shifters & 0x00FF00FF00000000ull);
    t[1] = (b.shifters & 0xFFFFFFFFull) & 0x00FF00FFull;
    t[1] |= (u64)(-(b.latch & 1u) & 0xFF) << 32 | (u64)(-(b.latch >> 1 & 1u) & 0xFF) << 48;
    for (int k = 0; k + 1 < n; k++) t[k + 2] = b.commit[k];

    // The background of tiles t[0..n] as output values (out) and opaque flags (opq), in the
    // shifters' order.
    alignas(8) u16 out[8 * 33];
    alignas(8) u8 opq[8 * 33];
    const int nt = n + 1;
    if (!ppu.show_bg) {
        const u64 bd = s_out[0] * 0x0001000100010001ull;
        for (int i = 0; i < 2 * nt; i++) memcpy(&out[4 * i], &bd, 8);
        memset(opq, 0, (size_t)(8 * nt));
    } else {
        for (int i = 0; i < nt; i++) {
            const u64 c = t[i];
            const u32 lo = (u32)c & 0xFF, hi = (u32)(c >> 16) & 0xFF;
            const u64 *q = s_quads[(c >> 32 & 1) | (c >> 47 & 2)];
            const u64 p0 = q[(lo >> 4) | (hi & 0xF0)], p1 = q[(lo & 15) | (hi << 4 & 0xF0)];
            memcpy(&out[8 * i], &p0, 8);
            memcpy(&out[8 * i + 4], &p1, 8);
            memcpy(&opq[8 * i], &s_spread[lo | hi], 8);
        }
        // The attribute shifters' byte at the start may hold two attributes.
        const u32 alo = (u32)(t[0] >> 32) & 0xFF, ahi = (u32)(t[0] >> 48) & 0xFF;
        if (PQ_UNLIKELY((alo != 0 && alo != 0xFF) || (ahi != 0 && ahi != 0xFF))) {
            u64 p0, p1;
            pairs_out(bg_index((u32)t[0] & 0xFF, (u32)(t[0] >> 16) & 0xFF, alo, ahi), p0, p1);
            memcpy(&out[0], &p0, 8);
            memcpy(&out[4], &p1, 8);
        }
        if (first && !ppu.show_bg8) {
            // The left eight pixels clipped: the backdrop, transparent.
            for (u32 j = 0; j < 8; j++) out[fx + j] = (u16)s_out[0];
            memset(&opq[fx], 0, 8);
        }
    }

    // The tiles where a sprite unit shows, over the background.
    const u64 *wt = t;
    u64 last_index = 0;
    bool last_drawn = false;
    int hit_at = -1;
    if (ppu_load8(ppu.spr_lo) | ppu_load8(ppu.spr_hi)) {
        // The tiles before the first unit with a pattern comes within eight pixels (its
        // counter over 8) and those after every pattern has shifted out only count down.
        u32 minx = 255;
        for (int s = 0; s < 8; s++)
            if ((ppu.spr_lo[s] | ppu.spr_hi[s]) && ppu.spr_x[s] < minx) minx = ppu.spr_x[s];
        int k = (int)(minx >> 3) < n ? (int)(minx >> 3) : n;
        count_down(8u * (u32)k);
        for (; k < n; k++) {
            if (!(ppu_load8(ppu.spr_lo) | ppu_load8(ppu.spr_hi))) {
                count_down(8u * (u32)(n - k));
                break;
            }
            // The sprite units: a unit whose counter c is below 8 shows its planes shifted
            // right by c (its pixel j is the plane's bit 7 - j + c) and ends the tile shifted
            // left by 8 - c; counters of 8 or more lose 8, the others stop at 0.
            const u64 x = ppu_load8(ppu.spr_x);
            u64 act = ppu_lanes_nonzero(ppu_load8(ppu.spr_lo) | ppu_load8(ppu.spr_hi)) &
                      ~ppu_lanes_nonzero(x & 0xF8F8F8F8F8F8F8F8ull);
            if (act) {
                const bool f = first && k == 0;
                const bool shown = ppu.show_spr && (!f || ppu.show_spr8);
                // One byte per pixel where a unit is opaque: 0x10 | palette << 2 | value,
                // bit 5 the behind-background flag. Lower units go later and win.
                u64 sp = 0;
                u32 s0 = 0;
                do {
                    int bit = 63 - __builtin_clzll(act);
                    int s = bit >> 3;
                    act &= ~(1ull << bit);
                    u32 c = ppu.spr_x[s];
                    u32 l = ppu.spr_lo[s], hh = ppu.spr_hi[s];
                    ppu.spr_lo[s] = (u8)(l << (8 - c));
                    ppu.spr_hi[s] = (u8)(hh << (8 - c));
                    l >>= c;
                    hh >>= c;
                    if (!shown || !(l | hh)) continue;
                    u64 m = s_spread[l | hh] * 0xFF;
                    u32 a = ppu.spr_attr[s];
                    u64 lane = s_spread[l] | s_spread[hh] << 1 |
                               (u64)(0x10 | (a & 3) << 2 | (a & 0x20)) * LANES_01;
                    sp = (sp & ~m) | (lane & m);
                    if (s == 0) s0 = l | hh;
                } while (act);
                if (sp) {
                    const TileBits w = window_bits(wt[k], wt[k + 1], fx, f ? clip0 : !ppu.show_bg);
                    const u32 bg8 = w.lo | w.hi;
                    const u64 bgm = s_spread[bg8] * 0xFF;
                    u64 index = bg_index(w.lo, w.hi, w.alo, w.ahi);
                    u64 spm = (ppu_lanes_nonzero(sp) >> 7) * 0xFF;
                    u64 behind = (sp >> 5 & LANES_01) * 0xFF;
                    u64 win = spm & ~(bgm & behind);
                    index = (sp & win & 0x1F1F1F1F1F1F1F1Full) | (index & ~win);
                    // Unit 0 over an opaque background pixel (not at dot 256) is a sprite-0 hit.
                    if (s0 && ppu.cur_has_s0 && ppu.can_s0hit) {
                        u32 hit = s0 & bg8 & (d0 + 8 * k == 249 ? 0xFEu : 0xFFu);
                        if (hit) {
                            ppu.can_s0hit = 0;
                            hit_at = 8 * k + __builtin_clz(hit) - 24;
                        }
                    }
                    u64 p0, p1;
                    pairs_out(index, p0, p1);
                    memcpy(&out[fx + 8 * k], &p0, 8);
                    memcpy(&out[fx + 8 * k + 4], &p1, 8);
                    if (k == n - 1) {
                        last_index = index;
                        last_drawn = true;
                    }
                }
            }
            if (x) {
                u64 m = (ppu_lanes_nonzero(x & 0xF8F8F8F8F8F8F8F8ull) >> 7) * 0xFF;
                ppu_store8(ppu.spr_x, (x & m) - (0x0808080808080808ull & m));
            }
        }
    } else {
        count_down(8u * (u32)n); // no sprite pattern left
    }

    // The delay line: each dot sends out the value of three dots before, so the run sends
    // out the three values in the line and all its pixels but the last three (the tile of
    // dots 1-8 sends out nothing before dot 4).
    const int x0 = ppu.scanline * 256 + d0 - 1;
    if (!first) {
        const u8 grey = ppu.greyscale ? 0x30 : 0x3F;
        const u16 e = (u16)(ppu.emphasis << 6);
        hw_frame_index[x0 - 3] = (u16)((ppu.color[2] & grey) | e);
        hw_frame_index[x0 - 2] = (u16)((ppu.color[1] & grey) | e);
        hw_frame_index[x0 - 1] = (u16)((ppu.color[0] & grey) | e);
    }
    memcpy(&hw_frame_index[x0], &out[fx], (size_t)(8 * n - 3) * 2);
    memcpy(&hw_frame_bg[x0], &opq[fx], (size_t)(8 * n));

    // The shifters as the last commit leaves them: the attribute shifters hold the last tile's
    // window (its start byte moved up and the latch's fill below).
    const u64 tn1 = b.commit[n - 1];
    const u64 w = ((t[n] << 8 | tn1) & 0xFFFFFFFFull) | ((t[n - 1] << 8 | t[n]) & 0xFFFFFFFF00000000ull);
    memcpy(&ppu.bg_lo, &w, 8);

    // The last four colours stay in the delay line (color[0] the newest).
    if (!last_drawn) {
        const TileBits lw = window_bits(t[n - 1], t[n], fx, n == 1 ? clip0 : !ppu.show_bg);
        last_index = bg_index(lw.lo, lw.hi, lw.alo, lw.ahi);
    }
    const u8 *pal = ppu.palette;
    ppu.color[3] = (u8)(pal[(u8)(last_index >> 32)] & 0x3F);
    ppu.color[2] = (u8)(pal[(u8)(last_index >> 40)] & 0x3F);
    ppu.color[1] = (u8)(pal[(u8)(last_index >> 48)] & 0x3F);
    ppu.color[0] = (u8)(pal[(u8)(last_index >> 56)] & 0x3F);

    // The sprite-0 latches over the half-dots: the first takes what is pending, a hit is in
    // s0hit from the half-dot of its pixel on, s0hit_late copies s0hit each half-dot.
    static_assert(offsetof(PpuState, s0hit_late) == offsetof(PpuState, s0hit) + 1 &&
                      offsetof(PpuState, s0hit_pending1) == offsetof(PpuState, s0hit) + 2 &&
                      offsetof(PpuState, s0hit_pending2) == offsetof(PpuState, s0hit) + 3,
                  "the sprite-0 latches are one word");
    u32 s0w;
    memcpy(&s0w, &ppu.s0hit, 4);
    if (hit_at >= 0 || s0w != (s0w & 0xFF) * 0x101u) {
        u8 base = (u8)(ppu.s0hit | ppu.s0hit_pending1 | ppu.s0hit_pending2);
        ppu.s0hit = (u8)(base | (hit_at >= 0));
        ppu.s0hit_late = (u8)(base | (hit_at >= 0 && hit_at < 8 * n - 1));
        ppu.s0hit_pending1 = ppu.s0hit_pending2 = 0;
    }
}

namespace {

// The commit word's attribute fill (batch_commit_word) of each attribute byte's four quadrants.
struct AttrFillTable {
    u64 v[256][4];
    constexpr AttrFillTable() : v() {
        for (int a = 0; a < 256; a++)
            for (int q = 0; q < 4; q++) {
                const int at = a >> (2 * q) & 3;
                v[a][q] = ((at & 1) ? 0xFFull << 32 : 0) | ((at & 2) ? 0xFFull << 48 : 0);
            }
    }
};
constexpr AttrFillTable s_attr_fill;

} // namespace

void batch_fetch_run(int d0, int n, BatchBgBytes &b) {
    u32 v = ppu.v;
    const u32 table = (u32)ppu.bg_table << 12;
    // ppu_vram_fetch with the address ranges known: the nametable quadrants' pages and the
    // pattern slots' pages while their keys hold (taken once: only a read through the board,
    // which may refill them, changes them), else through the board.
    const u8 *ntp[4] = {}, *cp[4] = {};
    bool nt_ok = hw_cart_fetch.nt_key == hw_cart.mirroring;
    if (nt_ok) memcpy(ntp, hw_cart_fetch.nt, sizeof ntp);
    const int slot0 = (int)(table >> 10);
    for (int i = 0; i < 4; i++)
        if (hw_cart_fetch.chr_key[slot0 + i] == hw_cart.chr_off[slot0 + i])
            cp[i] = hw_cart_fetch.chr[slot0 + i];
    u32 pa = 0, at = 0, hi = 0;
    // The tiles a nametable row at a time up to coarse X's wrap, the row's pointers and fine Y
    // taken once, while the pages are known; any other tile (the tile of dots 249-256, whose
    // Y step may be a $2006 copy that replaces v, among them) as the loop's body below.
    const int m = d0 + 8 * (n - 1) == 249 ? n - 1 : n;
    const u32 fy = v >> 12;
    for (int k = 0; k < n; k++) {
        while (nt_ok && k < m) {
            const u32 cx = v & 31;
            const u8 *page = ntp[v >> 10 & 3];
            const u8 *row = page + (v & 0x3E0);
            const u8 *arow = page + (0x3C0 | (v >> 4 & 0x38));
            const u32 ash = v >> 4 & 4;
            const u16 nbase = (u16)(0x2000 | (v & 0xFE0));
            const u32 end = cx + (u32)(m - k) < 32 ? cx + (u32)(m - k) : 32;
            u32 c = cx;
            for (; c < end; c++, k++) {
                const u32 tile = row[c];
                const u8 *cpg = cp[tile >> 6];
                if (PQ_UNLIKELY(!cpg)) break;
                const u32 po = (tile << 4 & 0x3F0) | fy;
                hi = cpg[po | 8];
                pa = table | tile << 4 | fy;
                b.commit[k] = cpg[po] | hi << 16 | s_attr_fill.v[arow[c >> 2]][(ash | (c & 2)) >> 1];
                b.nt[k] = (u16)(nbase | c);
                b.pattern[k] = (u16)pa;
            }
            v = c == 32 ? (v & ~0x1Fu) ^ 0x400 : v + (c - cx);
            if (c < end) break;
        }
        if (k == n) break;
        const u32 nta = v & 0xFFF, ata = 0x3C0 | (v >> 4 & 0x38) | (v >> 2 & 7);
        u32 tile, atb, lo;
        if (PQ_LIKELY(nt_ok)) {
            const u8 *page = ntp[nta >> 10];
            tile = page[nta & 0x3FF];
            atb = page[ata];
        } else {
            tile = ppu_vram_fetch((u16)(0x2000 | nta), PPU_FETCH_TILE);
            atb = ppu_vram_fetch((u16)(0x2000 | (nta & 0xC00) | ata), PPU_FETCH_ATTR);
            nt_ok = hw_cart_fetch.nt_key == hw_cart.mirroring;
            if (nt_ok) memcpy(ntp, hw_cart_fetch.nt, sizeof ntp);
        }
        pa = table | tile << 4 | v >> 12;
        const u8 *page = cp[tile >> 6];
        if (PQ_LIKELY(page != nullptr)) {
            lo = page[pa & 0x3FF];
            hi = page[(pa & 0x3FF) | 8];
        } else {
            lo = ppu_vram_fetch((u16)pa, PPU_FETCH_TILE);
            hi = ppu_vram_fetch((u16)(pa | 8), PPU_FETCH_TILE);
            const int slot = (int)(pa >> 10);
            if (hw_cart_fetch.chr_key[slot] == hw_cart.chr_off[slot])
                cp[tile >> 6] = hw_cart_fetch.chr[slot];
        }
        at = atb >> ((v >> 4 & 4) | (v & 2)) & 3;
        b.commit[k] = batch_commit_word(lo, hi, at);
        b.nt[k] = (u16)(0x2000 | nta);
        b.pattern[k] = (u16)pa;
        if (d0 + 8 * k + 7 == 256) {
            ppu.v = (u16)v;
            ppu_inc_y();
            v = ppu.v;
        }
        v = (v & 0x1F) == 31 ? (v & ~0x1Fu) ^ 0x400 : v + 1;
    }
    ppu.v = (u16)v;
    ppu.par_chr = (u16)pa;
    at = (u32)(b.commit[n - 1] >> 32 & 1) | (u32)(b.commit[n - 1] >> 47 & 2);
    ppu.attribute = ppu.attr_latch = (u8)at;
    ppu.lo_plane = (u8)b.commit[n - 1];
    ppu.hi_plane = ppu.fetch_data = (u8)hi;
    ppu.octal_latch = (u8)(pa | 8);
    ppu.vbus = (u16)(((pa | 8) & 0x3F00) | hi);
    ppu.ale = 0;
    ppu.rd = 1;
    ppu.dot = (u16)(d0 + 8 * n - 1);
    ppu.commit = 0;
}
