// Whole tiles of the batched path: the sprite-evaluation chain over a run of dots and the
// pixel chain of eight dots, each leaving exactly what the span dots and half-dots
// (ppu_fast.cpp, with the steps of ppu_pipe.h) leave. The chains touch disjoint fields (the
// evaluation: OAM, secondary OAM and their latches; the pixels: the sprite units, the delay
// line, the sprite-0 latches, the frame outputs and the shifters up to the tile's commit), so
// the caller runs the evaluation of a whole run of tiles at once and then each tile's pixels
// and fetches.
#include "core/ppu/ppu_batch_tile.h"
#include "core/ppu/ppu_pipe.h"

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
            if (!ppu.eval_nine && !ppu.oam2_full) {
                u32 a = ppu.oam_addr;
                int k = 0;
                u8 last = 0;
                while (k < n) {
                    u8 b = ppu.oam[a];
                    if ((u16)(line - b) < h) break;
                    last = b;
                    k++;
                    a = (a + 4) & 0x1FC;
                    if (a > 0xFF) break;
                }
                if (k) {
                    ppu.overflow_late = ppu.overflow;
                    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = last;
                    ppu.sprite_row = (u16)(line - last);
                    ppu.oam2[ppu.oam2_addr] = last;
                    if (a > 0xFF) ppu.eval_wrapped = 1;
                    ppu.oam_addr = (u8)a;
                    n -= k;
                    continue;
                }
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

// Eight byte lanes of a 32-bit value's bytes widened to 16-bit lanes.
PQ_INLINE u64 widen4(u64 x) {
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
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

void batch_tile_pixels(int d0, bool first) {
    // Pixel j sees the shifters moved j times, so its pattern bits are bit 15 - fine_x - j of
    // the tile's starting bg_lo / bg_hi; its attribute bits the same bit of attr << 8 filled
    // below with attr_latch, the bits the shifts bring in. Each as one byte, pixel 0 in bit 7.
    const u32 fx = ppu.fine_x;
    const u64 sh = ppu_bg_shifters();
    const u32 afill_lo = -(ppu.attr_latch & 1u) & 0xFF, afill_hi = -(ppu.attr_latch >> 1 & 1u) & 0xFF;
    u32 lo = ((u32)(u16)sh << fx) >> 8 & 0xFF, hi = ((u32)(u16)(sh >> 16) << fx) >> 8 & 0xFF;
    const u32 alo = (((u32)(u16)(sh >> 32) << 8 | afill_lo) << fx) >> 8 & 0xFF;
    const u32 ahi = (((u32)(u16)(sh >> 48) << 8 | afill_hi) << fx) >> 8 & 0xFF;
    if (!ppu.show_bg || (first && !ppu.show_bg8)) lo = hi = 0;
    const u32 bg8 = lo | hi;
    // One byte per pixel: opaque (0/1), and the palette index where it is opaque.
    const u64 opaque = s_spread[bg8];
    const u64 bgm = opaque * 0xFF;
    u64 index = (s_spread[lo] | s_spread[hi] << 1 | s_spread[alo] << 2 | s_spread[ahi] << 3) & bgm;

    // The sprite units: a unit whose counter c is below 8 shows its planes shifted right by c
    // (its pixel j is the plane's bit 7 - j + c) and ends the tile shifted left by 8 - c;
    // counters of 8 or more lose 8, the others stop at 0.
    u64 x = ppu_load8(ppu.spr_x);
    u32 hit = 0;
    if (ppu_load8(ppu.spr_lo) | ppu_load8(ppu.spr_hi)) {
        u64 act = ppu_lanes_nonzero(ppu_load8(ppu.spr_lo) | ppu_load8(ppu.spr_hi)) &
                  ~ppu_lanes_nonzero(x & 0xF8F8F8F8F8F8F8F8ull);
        const bool shown = ppu.show_spr && (!first || ppu.show_spr8);
        // One byte per pixel where a unit is opaque: 0x10 | palette << 2 | value, bit 5 the
        // behind-background flag. Lower units go later and win.
        u64 sp = 0;
        u32 s0 = 0;
        while (act) {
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
            u64 lane = s_spread[l] | s_spread[hh] << 1 | (u64)(0x10 | (a & 3) << 2 | (a & 0x20)) * LANES_01;
            sp = (sp & ~m) | (lane & m);
            if (s == 0) s0 = l | hh;
        }
        if (sp) {
            u64 spm = (ppu_lanes_nonzero(sp) >> 7) * 0xFF;
            u64 behind = (sp >> 5 & LANES_01) * 0xFF;
            u64 win = spm & ~(bgm & behind);
            index = (sp & win & 0x1F1F1F1F1F1F1F1Full) | (index & ~win);
            // Unit 0 over an opaque background pixel (not at dot 256) is a sprite-0 hit.
            if (s0 && ppu.cur_has_s0 && ppu.can_s0hit) {
                hit = s0 & bg8 & (d0 == 249 ? 0xFEu : 0xFFu);
                if (hit) ppu.can_s0hit = 0;
            }
        }
    }
    if (x) {
        u64 m = (ppu_lanes_nonzero(x & 0xF8F8F8F8F8F8F8F8ull) >> 7) * 0xFF;
        ppu_store8(ppu.spr_x, (x & m) - (0x0808080808080808ull & m));
    }
    // The sprite-0 latches over the eight half-dots: the first takes what is pending, a hit at
    // pixel j is in s0hit from half-dot j on, s0hit_late copies s0hit each half-dot.
    static_assert(offsetof(PpuState, s0hit_late) == offsetof(PpuState, s0hit) + 1 &&
                      offsetof(PpuState, s0hit_pending1) == offsetof(PpuState, s0hit) + 2 &&
                      offsetof(PpuState, s0hit_pending2) == offsetof(PpuState, s0hit) + 3,
                  "the sprite-0 latches are one word");
    u32 s0w;
    memcpy(&s0w, &ppu.s0hit, 4);
    if (hit || s0w != (s0w & 0xFF) * 0x101u) {
        u8 base = (u8)(ppu.s0hit | ppu.s0hit_pending1 | ppu.s0hit_pending2);
        ppu.s0hit = (u8)(base | (hit != 0));
        ppu.s0hit_late = (u8)(base | ((hit & 0xFE) != 0));
        ppu.s0hit_pending1 = ppu.s0hit_pending2 = 0;
    }

    // The colours, and the delay line: each dot sends out the colour of three dots before, so
    // the tile's outputs are the three colours in the line and its first five pixels; the
    // last four stay in the line (color[0] the newest). Greyscale masks within the palette's
    // six bits.
    const u8 *pal = ppu.palette;
    u32 c0 = (u32)pal[(u8)index] | (u32)pal[(u8)(index >> 8)] << 8 |
             (u32)pal[(u8)(index >> 16)] << 16 | (u32)pal[(u8)(index >> 24)] << 24;
    u32 c1 = (u32)pal[(u8)(index >> 32)] | (u32)pal[(u8)(index >> 40)] << 8 |
             (u32)pal[(u8)(index >> 48)] << 16 | (u32)pal[(u8)(index >> 56)] << 24;
    u64 col = ((u64)c1 << 32 | c0) & 0x3F3F3F3F3F3F3F3Full;
    u32 prev;
    memcpy(&prev, ppu.color, 4);
    u32 keep = __builtin_bswap32((u32)(col >> 32));
    memcpy(ppu.color, &keep, 4);
    u64 o = (col << 24 | __builtin_bswap32(prev) >> 8) &
            (ppu.greyscale ? 0x3030303030303030ull : 0x3F3F3F3F3F3F3F3Full);
    const u64 e = (u64)(ppu.emphasis << 6) * 0x0001000100010001ull;
    const u64 w0 = widen4(o & 0xFFFFFFFFu) | e, w1 = widen4(o >> 32) | e;
    const int line = ppu.scanline * 256;
    if (!first) {
        memcpy(&hw_frame_index[line + d0 - 4], &w0, 8);
        memcpy(&hw_frame_index[line + d0], &w1, 8);
    } else {
        // Dots 4-8 send out the first five pixels.
        hw_frame_index[line] = (u16)(w0 >> 48);
        memcpy(&hw_frame_index[line + 1], &w1, 8);
    }
    memcpy(&hw_frame_bg[line + d0 - 1], &opaque, 8);

    // Eight shifts at once: each lane moves up a byte, bg_hi takes ones, the attribute
    // shifters their latch bit.
    u64 w = sh << 8 & 0xFF00FF00FF00FF00ull;
    w |= 0xFFull << 16 | (u64)afill_lo << 32 | (u64)afill_hi << 48;
    memcpy(&ppu.bg_lo, &w, 8);
}
