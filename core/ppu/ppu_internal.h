// Picture processor internals shared by its files: module statics, line predicates and the
// PPU bus (address/data multiplexing, nametable mapping, pattern memory). Only the ppu_*
// files include this.
#pragma once
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"
#include <cstring>

// Dot modes: what the next dot needs. Quiet: rendering on outside the rendering lines (the
// post-render and vertical-blank lines) with nothing pending, a dot as cheap as an idle one.
enum : u8 { DOT_UNDECIDED = 0, DOT_IDLE = 1, DOT_FULL = 2, DOT_SPAN = 3, DOT_QUIET = 4 };

extern u8 s_dot_kind;
extern u8 s_sm_rest; // the $2007 access state machine is at rest
extern PpuWriteHook s_content_write_hook;

// The $2001 write's delay in dots before OAM evaluation sees rendering stop, by NTSC CPU/PPU
// alignment: where the CPU's write edge falls within the dot decides whether it is seen one
// dot earlier or later (AccuracyCoin "OAM Corruption": 2, 3, 3, 2 dots).
extern const u8 ppu_oam_delay[4];

constexpr u64 PPU_DECAY_DOTS = 1786830; // about a third of a second of dots
constexpr u64 PPU_NO_DEADLINE = ~0ull;

PQ_INLINE bool ppu_pal() { return hw_region_timing.pal != 0; }
PQ_INLINE int ppu_prerender_line() { return ppu_pal() ? 311 : 261; }
PQ_INLINE bool ppu_is_prerender() { return ppu.scanline == ppu_prerender_line(); }
PQ_INLINE bool ppu_rendering_line() { return ppu.scanline < 240 || ppu_is_prerender(); }
// PAL keeps refreshing OAM through lines 265-310 whatever the show flags.
PQ_INLINE bool ppu_pal_refresh_line() {
    return ppu_pal() && ppu.scanline >= 265 && ppu.scanline <= 310;
}
PQ_INLINE bool ppu_show_any() { return (ppu.show_bg | ppu.show_spr) != 0; }
// The picture processor walks OAM itself: a $2004 write only bumps the address.
PQ_INLINE bool ppu_oam_busy() {
    return (ppu_show_any() && ppu_rendering_line()) || ppu_pal_refresh_line();
}
PQ_INLINE bool ppu_eval_any() { return (ppu.eval_bg | ppu.eval_spr) != 0; }
// The alignment that the alignment tables use; PAL behaves as alignment 0.
PQ_INLINE int ppu_align() { return ppu_pal() ? 0 : (hw.align & 3); }

PQ_INLINE u8 ppu_palette_index(u16 a) { return (u8)(a & ((a & 3) ? 0x1F : 0x0F)); }

// Nametable address to CIRAM index.
PQ_INLINE u32 ppu_ciram_index(u16 a) {
    u32 page;
    switch (hw_cart.board) {
    case 19: case 24: case 26: case 95: case 118: case 158: case 207:
        page = hw_cart_nt_a10(a) & 0x400;
        break;
    default:
        if (hw_cart.info.four_screen) page = a & 0xC00;
        else {
            switch (hw_cart.mirroring) {
            case 0: page = (a >> 1) & 0x400; break; // horizontal: A11 selects the page
            case 1: page = a & 0x400; break;        // vertical
            case 2: page = 0; break;
            default: page = 0x400; break;
            }
        }
        break;
    }
    return (a & 0x3FF) | page;
}

PQ_INLINE u32 ppu_chr_offset(int slot, u16 a) {
    return (u32)hw_cart.chr_off[slot] + (a & 0x3FF);
}

// A nametable-range read through the board ($3000-$3FFF mirror the nametables).
PQ_INLINE u8 ppu_nt_fetch_board(u16 a, int kind) {
    u16 na = (u16)(0x2000 | (a & 0xFFF));
    u8 b;
    if (hw_cart_nt_read(na, kind, &b)) return b;
    return ppu.ciram[ppu_ciram_index(na)];
}
u8 ppu_nt_fetch_refill(u16 a, int kind);

// One read strobe on the PPU bus at address a (14 bits): through the fetch pages while they
// hold (core/cart/cart.h), else through the board.
PQ_INLINE u8 ppu_vram_fetch(u16 a, int kind) {
    a &= 0x3FFF;
    if (a >= 0x2000) {
        if (PQ_LIKELY(hw_cart_fetch.nt_key == hw_cart.mirroring))
            return hw_cart_fetch.nt[(a >> 10) & 3][a & 0x3FF];
        return ppu_nt_fetch_refill(a, kind);
    }
    int slot = a >> 10;
    if (PQ_LIKELY(hw_cart_fetch.chr_key[slot] == hw_cart.chr_off[slot]))
        return hw_cart_fetch.chr[slot][a & 0x3FF];
    return cart_fetch_refill_chr(a);
}

// A write strobe on the PPU bus (the palette is internal and handled by the caller).
PQ_INLINE void ppu_vram_store(u16 a, u8 value) {
    a &= 0x3FFF;
    if (a >= 0x2000) {
        u16 na = (u16)(0x2000 | (a & 0xFFF));
        if (!hw_cart_nt_write(na, value)) ppu.ciram[ppu_ciram_index(na)] = value;
        return;
    }
    int slot = a >> 10;
    if ((hw_cart.ciram_map >> slot) & 1) {
        ppu.ciram[ppu_chr_offset(slot, a) & 0x7FF] = value;
        return;
    }
    if (hw_cart.chr_writable[slot] && hw_cart.chr && hw_cart.chr_size) {
        // CHR RAM wraps at its size; the CHR RAM of 77/119 lies behind the CHR ROM.
        u32 off = ppu_chr_offset(slot, a);
        if (hw_cart.chr_is_ram) off %= hw_cart.chr_size;
        if (off < cart_chr_buffer_bytes()) hw_cart.chr[off] = value;
    }
}

// Address phase: the address goes on the bus and the octal latch keeps its low byte.
PQ_INLINE void ppu_bus_address(u16 a) {
    ppu.vbus = (u16)(a & 0x3FFF);
    ppu.ale = 1;
    ppu.octal_latch = (u8)a;
    ppu.rd = 0;
}

// Read phase: the latched low byte with the bus's high bits; the data replaces the low byte.
PQ_INLINE u8 ppu_bus_read(int kind) {
    u16 a = (u16)(ppu.octal_latch | (ppu.vbus & 0x3F00));
    u8 b = ppu_vram_fetch(a, kind);
    ppu.vbus = (u16)((ppu.vbus & 0x3F00) | b);
    ppu.ale = 0;
    ppu.rd = 1;
    ppu.fetch_data = b;
    // Boards with pattern-fetch latches (MMC2/MMC4) and MMC5 want the end of each read.
    switch (hw_cart.board) {
    case 5: case 9: case 10: hw_cart_ppu_rd(a < 0x2000 ? 0 : 1); break;
    default: break;
    }
    return b;
}

// v's coarse X increment (wrapping into the horizontal nametable bit).
PQ_INLINE void ppu_inc_coarse_x() {
    if ((ppu.v & 0x1F) == 31) ppu.v = (u16)((ppu.v & ~0x1F) ^ 0x400);
    else ppu.v++;
}

PQ_INLINE void ppu_inc_y() {
    if (ppu.copy_v) {
        // A $2006 copy landing on the increment: both drive the v latches at once.
        ppu.v = (u16)(ppu.w2006_old_v & ppu.w2006_value);
        return;
    }
    u16 v = ppu.v;
    if ((v & 0x7000) != 0x7000) v += 0x1000;
    else {
        v &= ~0x7000;
        int y = (v >> 5) & 31;
        if (y == 29) {
            y = 0;
            v ^= 0x800;
        } else if (y == 31) y = 0;
        else y++;
        v = (u16)((v & ~0x3E0) | (y << 5));
    }
    ppu.v = v;
}

// Open-bus decay: each bit of io_bus falls to 0 at its own deadline.
void ppu_decay_recompute();
PQ_INLINE void ppu_decay_dot() {
    if (!ppu.io_bus) return;
    if (++ppu.io_decay_clock != ppu.io_next_deadline) return;
    for (int b = 0; b < 8; b++)
        if (ppu.io_decay_deadline[b] == ppu.io_decay_clock) ppu.io_bus &= (u8)~(1 << b);
    ppu_decay_recompute();
}

// Steps shared by the general and fast paths.
void ppu_full_dot();
void ppu_full_half_dot();
bool ppu_is_blank();
// The sprite DMA's 256 $2004 writes of bytes[0..255] at once (core/ppu/ppu_regs_oam.cpp),
// leaving what ppu_write leaves after each in turn; false, nothing written, where OAM is busy:
// the caller writes through ppu_write.
bool ppu_oam_dma_write(const u8 *bytes);
// No register effect, $2007 access or flag latch is in flight: the dot is the plain sequence.
bool ppu_render_settled();
bool ppu_span_ready();
bool ppu_quiet_ready();
void ppu_sm_step();
void ppu_apply_2005(u8 value);
void ppu_sprite_step_off(); // rendering-line sprite work while rendering is off
void ppu_oam_corrupt_apply();
void ppu_palette_corrupt();
// Per visible line, LINE_FILL | the output index when the quiet lines wrote the whole line in
// one colour and no dot of the line ran elsewhere since (a wrap into the line by the general
// dot or a partial quiet line clears it), else 0: such a line's pixels and background flags
// are already what a whole quiet line of that colour writes.
constexpr u16 LINE_FILL = 0x8000;
extern u16 ppu_line_fill[240];
// The batched path's quiet lines (ppu_batch_quiet.cpp): from an idle (rendering off) or, when
// shown, a quiet dot, runs at most `pairs` dot + half-dot pairs through whole lines and their
// edges; returns how many, 0 when the next dot is an event it leaves to the reference.
u32 ppu_batch_quiet(u32 pairs, bool shown);
// Two or three idle dots within a line, the next at least dot 3 and the last at most 339,
// without the light gun's or the background capture's per-dot work.
void ppu_idle_dots2();
void ppu_idle_dots3();
