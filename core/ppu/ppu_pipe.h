// The rendering pipeline's per-dot steps, shared by the general dot and the span fast path so
// that both run exactly the same sequence: background fetches over the multiplexed bus, the
// half-dot shift and commit, secondary-OAM clearing, sprite evaluation and fetches, the pixel
// multiplexer and the four-dot colour delay line.
#pragma once
#include "core/ppu/ppu_internal.h"

// ---- background ------------------------------------------------------------------------

PQ_INLINE void ppu_nt_address() { ppu_bus_address((u16)(0x2000 | (ppu.v & 0xFFF))); }

// Dots 1-256 and 321-336: the eight-dot tile fetch, phase (dot - 1) & 7.
PQ_INLINE void ppu_bg_fetch(int dot) {
    u16 v = ppu.v;
    switch ((dot - 1) & 7) {
    case 0: ppu_nt_address(); break;
    case 1:
        ppu_bus_read(PPU_FETCH_TILE);
        ppu.commit |= 1;
        break;
    case 2:
        ppu_bus_address((u16)(0x23C0 | (v & 0xC00) | ((v >> 4) & 0x38) | ((v >> 2) & 7)));
        break;
    case 3:
        ppu_bus_read(PPU_FETCH_ATTR);
        ppu.commit |= 2;
        break;
    case 4:
        ppu.par_chr = (u16)(ppu.bg_table << 12 | (ppu.par_chr & 0x0FF0) | (v >> 12));
        ppu_bus_address(ppu.par_chr);
        break;
    case 5:
        ppu_bus_read(PPU_FETCH_TILE);
        ppu.commit |= 4;
        break;
    case 6: ppu_bus_address((u16)(ppu.par_chr | 8)); break;
    default:
        ppu_bus_read(PPU_FETCH_TILE);
        ppu.commit |= 8;
        break;
    }
}

// The four background shifters bg_lo, bg_hi, attr_lo, attr_hi are adjacent 16-bit fields and
// move as the lanes of one 64-bit word (bg_lo in the low lane).
static_assert(offsetof(PpuState, bg_hi) == offsetof(PpuState, bg_lo) + 2 &&
                  offsetof(PpuState, attr_lo) == offsetof(PpuState, bg_lo) + 4 &&
                  offsetof(PpuState, attr_hi) == offsetof(PpuState, bg_lo) + 6,
              "the background shifters are one packed word");
PQ_INLINE u64 ppu_bg_shifters() {
    u64 w;
    memcpy(&w, &ppu.bg_lo, 8);
    return w;
}

// Half-dot: the shifters move, then what the last fetch brought is committed. bg_hi shifts in
// a 1, the attribute shifters the two bits of attr_latch.
PQ_INLINE void ppu_bg_shift() {
    static constexpr u64 fill[4] = {0x0000000000010000ull, 0x0000000100010000ull,
                                    0x0001000000010000ull, 0x0001000100010000ull};
    u64 w = (ppu_bg_shifters() << 1 & 0xFFFEFFFEFFFEFFFEull) | fill[ppu.attr_latch & 3];
    memcpy(&ppu.bg_lo, &w, 8);
}

PQ_INLINE void ppu_commit(int dot) {
    u8 c = ppu.commit;
    if (!c) return;
    if (c & 1) {
        u8 tile = (dot >= 256 && dot <= 320) ? ppu.load_tile : ppu.fetch_data;
        ppu.par_chr = (u16)((ppu.par_chr & 0x100F) | tile << 4);
    }
    if (c & 2) {
        int sh = ((ppu.v & 0x40) ? 4 : 0) + ((ppu.v & 2) ? 2 : 0);
        ppu.attribute = (u8)((ppu.fetch_data >> sh) & 3);
    }
    if (c & 4) ppu.lo_plane = ppu.fetch_data;
    if (c & 8) {
        ppu.hi_plane = ppu.fetch_data;
        ppu.bg_lo = (u16)((ppu.bg_lo & 0xFF00) | ppu.lo_plane);
        ppu.bg_hi = (u16)((ppu.bg_hi & 0xFF00) | ppu.hi_plane);
        ppu.attr_latch = ppu.attribute;
        ppu_inc_coarse_x();
    }
    ppu.commit = 0;
}

// ---- sprites -----------------------------------------------------------------------------

PQ_INLINE void ppu_oam2_advance() {
    if (ppu.oam2_full) return;
    if (++ppu.oam2_addr >= 32) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 1;
    }
}

// The line number the Y comparison uses.
PQ_INLINE int ppu_eval_line() { return ppu_pal_refresh_line() ? ppu.scanline : (ppu.scanline & 0xFF); }

PQ_INLINE void ppu_oam_step(int n) {
    int a = ppu.oam_addr + n;
    if (a > 0xFF) ppu.eval_wrapped = 1;
    ppu.oam_addr = (u8)a;
}

// Dots 1-64: secondary OAM is filled with $FF (read on odd dots, written on even ones).
PQ_INLINE void ppu_oam2_clear(int dot) {
    bool pre = ppu_is_prerender();
    if (dot == 1) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
        ppu.eval_tick = 0;
    }
    if (dot & 1) {
        ppu.oam_buffer_in = pre ? ppu.oam2[ppu.oam2_addr] : 0xFF;
        ppu.oam_latch = ppu.oam_buffer_in;
    } else {
        if (!pre) ppu.oam2[ppu.oam2_addr] = ppu.oam_buffer;
        ppu_oam2_advance();
    }
    if (dot == 63) ppu.oam2_reset = 3;
}

// Dots 65-256: odd dots read OAM, even dots act on the byte read.
PQ_INLINE void ppu_sprite_eval(int dot) {
    if (dot == 65) ppu.eval_odd_corrupt = ppu.eval_wrapped = ppu.eval_nine = 0;
    if (dot & 1) {
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        ppu.oam_latch = ppu.oam_buffer_in;
        return;
    }
    u8 b = ppu.oam_buffer;
    // With secondary-OAM writes inhibited (eight found, or OAM wrapped) the write cycle reads
    // secondary OAM instead, and that is what $2004 sees.
    if (ppu.oam2_full || ppu.eval_wrapped) ppu.oam_latch = ppu.oam2[ppu.oam2_addr];
    if (ppu.eval_tick) {
        // Bytes 1-3 of an in-range sprite (or of the ninth, whose copy fails).
        if (!ppu.oam2_full && !ppu.eval_nine) {
            ppu.oam2[ppu.oam2_addr] = b;
            ppu_oam2_advance();
        }
        if (ppu.eval_nine && ppu.eval_tick == 3 && (ppu.oam_addr & 3) != 3) {
            // After the ninth's three bytes the byte index is cleared without a carry into
            // the sprite index: a ninth found on a misaligned byte goes back to byte 0 of the
            // sprite its bytes came from, and the walk on from there steps by whole sprites.
            ppu.oam_addr &= 0xFC;
        } else ppu_oam_step(1);
        ppu.eval_tick = (u8)((ppu.eval_tick + 1) & 3);
        return;
    }
    if (ppu.eval_wrapped || ppu.eval_nine) {
        ppu_oam_step(4);
        return;
    }
    int h = ppu.sprite16 ? 16 : 8;
    ppu.sprite_row = (u16)(ppu_eval_line() - b);
    bool in = ppu.sprite_row < h;
    if (dot == 66) ppu.next_has_s0 = in;
    if (!ppu.oam2_full) {
        ppu.oam2[ppu.oam2_addr] = b; // the Y is written even when out of range
        if (in) {
            ppu_oam2_advance();
            ppu_oam_step(1);
            ppu.eval_tick = 1;
        } else {
            int a = ((ppu.oam_addr + 4) & 0x1FC);
            if (a > 0xFF) ppu.eval_wrapped = 1;
            ppu.oam_addr = (u8)a;
        }
        return;
    }
    // Secondary OAM full: the comparison goes on without copying. The hardware steps the
    // byte index along with the sprite index, the diagonal walk that gives false results.
    if (in) {
        ppu.overflow = 1;
        ppu.eval_nine = 1;
        ppu.eval_tick = 1;
        ppu_oam_step(1);
    } else {
        ppu_oam_step((ppu.oam_addr & 3) != 3 ? 5 : 1);
    }
}

PQ_INLINE u8 ppu_reverse8(u8 b) {
    b = (u8)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (u8)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (u8)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

PQ_INLINE u16 ppu_sprite_pattern_address(u8 tile, u8 attr, u16 row) {
    if (ppu.sprite16) {
        u16 r = (u16)(row & 15);
        if (attr & 0x80) r ^= 15;
        return (u16)((tile & 1) << 12 | (tile & 0xFE) << 4 | (r & 8) << 1 | (r & 7));
    }
    u16 r = (u16)(row & 7);
    if (attr & 0x80) r ^= 7;
    return (u16)(ppu.sprite_table << 12 | tile << 4 | r);
}

// The pattern byte of one plane as the shifter takes it.
PQ_INLINE u8 ppu_sprite_plane(u8 b, int s) {
    int h = ppu.sprite16 ? 16 : 8;
    // Out of range: an empty slot. The pre-render line fetches whatever secondary OAM still
    // holds, so a sprite can show on line 0 (AccuracyCoin "Sprites On Scanline 0").
    if (ppu.sprite_row >= h) return 0;
    return (ppu.spr_attr[s] & 0x40) ? ppu_reverse8(b) : b;
}

// Dots 257-320: eight dots per slot; the garbage nametable fetches keep the bus pattern.
PQ_INLINE void ppu_sprite_fetch(int dot) {
    int s = (dot - 257) >> 3;
    int p = (dot - 257) & 7;
    u8 *e = &ppu.oam2[s * 4];
    ppu.oam_addr = 0;
    if (dot == 257) ppu.cur_has_s0 = ppu.next_has_s0;
    ppu.oam2_addr = (u8)(s * 4 + (p < 3 ? p : 3));
    ppu.oam_buffer_in = e[p < 3 ? p : 3];
    ppu.oam_latch = ppu.oam_buffer_in;
    switch (p) {
    case 0: ppu_nt_address(); break;
    case 1:
        ppu.sprite_row = (u16)(ppu_eval_line() - e[0]);
        ppu_bus_read(PPU_FETCH_TILE);
        ppu.commit |= 1;
        break;
    case 2:
        ppu.load_tile = e[1];
        ppu_nt_address();
        break;
    case 3:
        ppu.load_attr = e[2];
        ppu.spr_attr[s] = e[2];
        ppu_bus_read(PPU_FETCH_TILE);
        break;
    case 4:
        ppu.spr_x[s] = e[3];
        ppu.par_chr = ppu_sprite_pattern_address(ppu.load_tile, ppu.load_attr, ppu.sprite_row);
        ppu_bus_address(ppu.par_chr);
        break;
    case 5: ppu.spr_lo[s] = ppu_sprite_plane(ppu_bus_read(PPU_FETCH_TILE), s); break;
    case 6: ppu_bus_address((u16)(ppu.par_chr | 8)); break;
    default: ppu.spr_hi[s] = ppu_sprite_plane(ppu_bus_read(PPU_FETCH_TILE), s); break;
    }
}

// The eight sprite units handled as bytes of one 64-bit word (slot 0 in the low byte).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "sprite slots are packed little-endian");
constexpr u64 PPU_LANES_LO7 = 0x7F7F7F7F7F7F7F7Full;
constexpr u64 PPU_LANES_HI = 0x8080808080808080ull;
PQ_INLINE u64 ppu_load8(const u8 *p) {
    u64 v;
    memcpy(&v, p, 8);
    return v;
}
PQ_INLINE void ppu_store8(u8 *p, u64 v) { memcpy(p, &v, 8); }
// Bit 7 of each byte set where the byte is non-zero.
PQ_INLINE u64 ppu_lanes_nonzero(u64 x) { return (x | ((x & PPU_LANES_LO7) + PPU_LANES_LO7)) & PPU_LANES_HI; }

// The sprite units after the pixel: counters count down (also in forced blank), the planes of
// units whose counter ran out shift only while a layer is shown.
PQ_INLINE void ppu_sprite_shift(bool shown) {
    u64 x = ppu_load8(ppu.spr_x);
    u64 nz = ppu_lanes_nonzero(x);
    if (nz) ppu_store8(ppu.spr_x, x - (nz >> 7));
    if (!shown) return;
    u64 lo = ppu_load8(ppu.spr_lo), hi = ppu_load8(ppu.spr_hi);
    if (!(lo | hi)) return;
    u64 run = ~nz & PPU_LANES_HI;
    u64 keep = (run >> 7) * 0xFF; // all ones in the bytes whose counter is 0
    ppu_store8(ppu.spr_lo, (lo & ~keep) | ((lo << 1) & ~0x0101010101010101ull & keep));
    ppu_store8(ppu.spr_hi, (hi & ~keep) | ((hi << 1) & ~0x0101010101010101ull & keep));
}

// ---- pixel and output --------------------------------------------------------------------

// Dots 1-256 of visible lines with rendering on: background, sprites, priority, sprite-0 hit.
PQ_INLINE u8 ppu_pixel_index(int dot) {
    u8 bgv = 0, bgp = 0;
    if (ppu.show_bg && (dot > 8 || ppu.show_bg8)) {
        // Pattern bit 15 - fine_x and attribute bit 7 - fine_x of each shifter: after the shift
        // they stand at bits 0 (bg_lo), 16 (bg_hi), 24 (attr_lo) and 40 (attr_hi).
        u64 w = ppu_bg_shifters() >> ((15 - ppu.fine_x) & 15);
        bgv = (u8)((w & 1) | (w >> 15 & 2));
        bgp = (u8)((w >> 24 & 1) | (w >> 39 & 2));
    }
    hw_frame_bg[ppu.scanline * 256 + dot - 1] = bgv != 0;
    if (ppu.show_spr && (dot > 8 || ppu.show_spr8)) {
        // The first slot whose counter ran out and whose next pixel is opaque wins.
        u64 cand = ~ppu_lanes_nonzero(ppu_load8(ppu.spr_x)) & PPU_LANES_HI &
                   (ppu_load8(ppu.spr_lo) | ppu_load8(ppu.spr_hi));
        if (cand) {
            int s = __builtin_ctzll(cand) >> 3;
            u8 sp = (u8)((ppu.spr_hi[s] >> 7) << 1 | (ppu.spr_lo[s] >> 7));
            if (s == 0 && ppu.cur_has_s0 && ppu.can_s0hit && bgv && dot <= 255) {
                ppu.s0hit_pending1 = 1;
                ppu.can_s0hit = 0;
            }
            u8 a = ppu.spr_attr[s];
            if (!bgv || !(a & 0x20)) return (u8)((4 + (a & 3)) * 4 + sp);
        }
    }
    return bgv ? (u8)(bgp * 4 + bgv) : 0;
}

// The background layer alone (for the background capture): the same pixel with sprites left out.
PQ_INLINE u8 ppu_bg_index(int dot) {
    if (!ppu.show_bg || !(dot > 8 || ppu.show_bg8)) return 0;
    int bit = 15 - ppu.fine_x;
    u8 bgv = (u8)(((ppu.bg_hi >> bit) & 1) << 1 | ((ppu.bg_lo >> bit) & 1));
    int ab = 7 - ppu.fine_x;
    u8 bgp = (u8)(((ppu.attr_hi >> ab) & 1) << 1 | ((ppu.attr_lo >> ab) & 1));
    return bgv ? (u8)(bgp * 4 + bgv) : 0;
}

// Set while the presentation layer captures the background alone; the capture step is cold.
extern u8 cyc_bg_capture_on;
void ppu_bg_capture_step(int dot);
// The capture layer's side (services): shifts its delay line, takes the new colour when the dot
// has a pixel, and stores the output pixel when pixel_index is not ~0.
void cyc_render_background_dot(bool pixel, u8 colour, u32 pixel_index, u32 emphasis,
                               bool greyscale);

// With rendering off the backdrop shows the colour v points at when v is in $3Fxx.
PQ_INLINE u8 ppu_backdrop_index() {
    u16 v = ppu.v;
    if ((v & 0x3F00) == 0x3F00) return ppu_palette_index(v);
    return 0;
}

PQ_INLINE void ppu_color_shift() {
    ppu.color[3] = ppu.color[2];
    ppu.color[2] = ppu.color[1];
    ppu.color[1] = ppu.color[0];
}

PQ_INLINE void ppu_set_color(u8 index) {
    if (ppu.palc_disabled | ppu.palc_v_left) ppu_palette_corrupt();
    ppu.color[0] = (u8)(ppu.palette[index] & 0x3F);
}

// Dots 4-259 of visible lines: the pixel computed three dots earlier goes out.
PQ_INLINE void ppu_output(int dot, bool pal = ppu_pal()) {
    int x = dot - 4;
    u16 c = ppu.color[3];
    if (ppu.greyscale) c &= 0x30;
    u16 e = ppu.emphasis;
    if (pal) e = (u16)((e & 4) | (e & 1) << 1 | (e >> 1 & 1));
    u16 idx = (u16)(c | e << 6);
    hw_frame_index[ppu.scanline * 256 + x] = idx;
    if (hw_zapper.port) hw_zapper_pixel(x, ppu.scanline, idx);
}
