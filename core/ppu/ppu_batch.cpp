// The batched picture-processor path: runs a stretch of picture steps (dot, half-dot, dot, ...)
// with code made for whole stretches, leaving exactly the state the reference steps (ppu_dot /
// ppu_half_dot and their dispatch, ppu_render.cpp and ppu_fast.cpp) would leave after the same
// steps. What it runs in bulk:
//   - runs of whole tiles of a visible line (dots 8k+1..8k+8 up to 256, rendering on and
//     settled): the sprite-evaluation chain, the background-fetch chain and the pixel chain
//     touch disjoint fields (but for what the commits load), so each runs over the whole run
//     as its own loop (ppu_batch_tile.cpp); the fetches reach the board in the same order as
//     dot by dot;
//   - the sprite-fetch dots 257-320 a slot at a time;
//   - the next line's two prefetch tiles (dots 321-336, settled as above) and the line's end
//     (dots 337-340);
//   - the tiles from dot 1 when rendering is settled at dot 0 (the span path's settled test,
//     asked two dots before the span path itself would start);
//   - quiet lines (rendering off, vertical blank) in ppu_batch_quiet.cpp.
// Anything else (line and frame events, register effects in flight, the light gun, the
// background capture, boards that watch every address the bus carries) runs the reference
// step. Boards that watch only A12 (MMC1, MMC3) get the A12 levels of the bulk steps with
// each dot's CPU cycle (boards/a12_batch.h); the catch-up gives the master tick of the first
// dot, and hw.cycles is set only for the reference steps.
#include "boards/a12_batch.h"
#include "core/ppu/ppu_batch_tile.h"
#include "core/ppu/ppu_pipe.h"

#include <cstdlib>

// PELQUIN_PPU_REFERENCE=1 keeps the reference steps inside the catch-up (for comparisons).
static u8 batch_from_env() {
    const char *e = getenv("PELQUIN_PPU_REFERENCE");
    return !(e && *e && *e != '0');
}

u8 ppu_batch_paths = batch_from_env();

namespace {

// The A12 watch of the run (A12_BATCH_*); with a watch, the master tick of the run's first dot
// (known only in a catch-up) and its pairs, the ticks per dot and per CPU cycle, and the tick
// and dot number at which the current stretch began.
u8 s_watch;
u64 s_run_tick;
u32 s_run_pairs;
u32 s_tick_dot = 4, s_tick_cycle = 12;
u64 s_stretch_tick;
int s_stretch_dot;

PQ_INLINE u64 watch_cycle(int dot) {
    return (s_stretch_tick + (u64)(dot - s_stretch_dot) * s_tick_dot) / s_tick_cycle;
}

// After dot `dot` of the stretch: the watch sees the bus as the dot leaves it.
PQ_INLINE void watch_dot(int dot) {
    if (PQ_LIKELY(!s_watch)) return;
    u8 level = (u8)(ppu.vbus >> 12 & 1);
    if (level != hw_cart.regs.a12) a12_batch_change(s_watch, level, watch_cycle(dot), dot, ppu.vbus);
}

// A fetch group of dots d0..d0+7: A12 low on dots d0..d0+3 (nametable and attribute or the
// sprite slot's garbage fetches, `low` the first address), the pattern table's bit 12 on
// d0+4..d0+7 (`pattern`). A fall and a rise four dots apart never pass the three-cycle filter.
PQ_INLINE void watch_group(int d0, u16 low, u16 pattern) {
    if (PQ_LIKELY(!s_watch)) return;
    u8 p = (u8)(pattern >> 12 & 1);
    BoardRegisters &r = hw_cart.regs;
    if (r.a12) {
        if (p && s_watch == A12_BATCH_MMC3) {
            r.a12_low_cycle = watch_cycle(d0);
            return;
        }
        a12_batch_change(s_watch, 0, watch_cycle(d0), d0, low);
    }
    if (p) a12_batch_change(s_watch, 1, watch_cycle(d0 + 4), d0 + 4, pattern);
}

// The open-bus decay clock over n dots at once: each dot counts only while io_bus is non-zero,
// and a deadline inside the stretch is met dot by dot.
PQ_INLINE void batch_decay(int n) {
    if (!ppu.io_bus) return;
    if (ppu.io_decay_clock + (u64)n < ppu.io_next_deadline) {
        ppu.io_decay_clock += (u64)n;
        return;
    }
    for (int i = 0; i < n; i++) ppu_decay_dot();
}

// The span half-dot's sprite-0 hit latches: a hit is in s0hit at the half-dot after its pixel.
PQ_INLINE void batch_s0_half() {
    ppu.s0hit_late = ppu.s0hit;
    if (ppu.s0hit_pending2) {
        ppu.s0hit = 1;
        ppu.s0hit_pending2 = 0;
    }
    if (ppu.s0hit_pending1) {
        ppu.s0hit = 1;
        ppu.s0hit_pending1 = 0;
    }
}

PQ_INLINE void batch_oam2_reset_half() {
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
}

// The eight background-fetch dots d0..d0+7 of a tile (ppu_bg_fetch / ppu_commit unrolled, with
// the commits of their half-dots): the four reads in their order, the bus as the last phase
// leaves it, the shifters loaded and coarse X stepped (after the line's Y step at dot 256).
PQ_INLINE void batch_bg_fetches(int d0) {
    if (hw_cart.board != 5 && hw_cart.board != 9 && hw_cart.board != 10) {
        // No board sees the end of each read (ppu_bus_read): the four reads in their order,
        // and the bus as the last phase leaves it.
        u16 v = ppu.v;
        u8 tile = ppu_vram_fetch((u16)(0x2000 | (v & 0xFFF)), PPU_FETCH_TILE);
        u8 at = ppu_vram_fetch((u16)(0x23C0 | (v & 0xC00) | ((v >> 4) & 0x38) | ((v >> 2) & 7)),
                               PPU_FETCH_ATTR);
        u16 pa = (u16)(ppu.bg_table << 12 | tile << 4 | (v >> 12));
        u8 lo = ppu_vram_fetch(pa, PPU_FETCH_TILE);
        u8 hi = ppu_vram_fetch((u16)(pa | 8), PPU_FETCH_TILE);
        ppu.par_chr = pa;
        ppu.attribute = (u8)((at >> (((v & 0x40) ? 4 : 0) + ((v & 2) ? 2 : 0))) & 3);
        ppu.lo_plane = lo;
        ppu.hi_plane = hi;
        ppu.octal_latch = (u8)(pa | 8);
        ppu.vbus = (u16)(((pa | 8) & 0x3F00) | hi);
        ppu.ale = 0;
        ppu.rd = 1;
        ppu.fetch_data = hi;
        ppu.dot = (u16)(d0 + 7);
        if (d0 + 7 == 256) ppu_inc_y();
        ppu.bg_lo = (u16)((ppu.bg_lo & 0xFF00) | lo);
        ppu.bg_hi = (u16)((ppu.bg_hi & 0xFF00) | hi);
        ppu.attr_latch = ppu.attribute;
        ppu_inc_coarse_x();
        ppu.commit = 0;
        watch_group(d0, (u16)(0x2000 | (v & 0xFFF)), pa);
        return;
    }
    // Fetch phases 0-7 with their half-dots' commits (ppu_bg_fetch / ppu_commit unrolled).
    ppu.dot = (u16)d0;
    ppu_nt_address();
    const u16 low = ppu.vbus;
    ppu.dot = (u16)(d0 + 1);
    ppu.par_chr = (u16)((ppu.par_chr & 0x100F) | ppu_bus_read(PPU_FETCH_TILE) << 4);
    ppu.dot = (u16)(d0 + 2);
    u16 v = ppu.v;
    ppu_bus_address((u16)(0x23C0 | (v & 0xC00) | ((v >> 4) & 0x38) | ((v >> 2) & 7)));
    ppu.dot = (u16)(d0 + 3);
    {
        u8 b = ppu_bus_read(PPU_FETCH_ATTR);
        int sh = ((ppu.v & 0x40) ? 4 : 0) + ((ppu.v & 2) ? 2 : 0);
        ppu.attribute = (u8)((b >> sh) & 3);
    }
    ppu.dot = (u16)(d0 + 4);
    ppu.par_chr = (u16)(ppu.bg_table << 12 | (ppu.par_chr & 0x0FF0) | (ppu.v >> 12));
    ppu_bus_address(ppu.par_chr);
    ppu.dot = (u16)(d0 + 5);
    ppu.lo_plane = ppu_bus_read(PPU_FETCH_TILE);
    ppu.dot = (u16)(d0 + 6);
    ppu_bus_address((u16)(ppu.par_chr | 8));
    ppu.dot = (u16)(d0 + 7);
    ppu.hi_plane = ppu_bus_read(PPU_FETCH_TILE);
    if (d0 + 7 == 256) ppu_inc_y();
    ppu.bg_lo = (u16)((ppu.bg_lo & 0xFF00) | ppu.lo_plane);
    ppu.bg_hi = (u16)((ppu.bg_hi & 0xFF00) | ppu.hi_plane);
    ppu.attr_latch = ppu.attribute;
    ppu_inc_coarse_x();
    ppu.commit = 0;
    watch_group(d0, low, ppu.par_chr);
}

// n tiles from dot d0 (d0 = 8k + 1, d0 + 8n - 8 <= 249) of a visible line on the span
// path, each dot with its half-dot. The three chains, in the reference's per-dot order within
// each (ppu_batch_tile.cpp):
//   evaluation: overflow_late, secondary-OAM clear / evaluation, the oam2 reset countdown and
//     the OAM buffer copy of the half-dot;
//   pixels: colour delay line, pixel, sprite units, output, the sprite-0 latches and the
//     background shift of the half-dot (the shifters move eight times before the tile's
//     commit, which comes last);
//   fetches: the eight bus phases with the commits of their half-dots, ending with the commit
//     that loads the shifters and steps coarse X (after the line's Y step at dot 256).
// They share no field but the shifters, which the pixels see before each commit: so the
// evaluation of all n tiles runs first, then the fetches (keeping what each commit loads),
// then the pixels of all n tiles, and the open-bus decay of all the dots last.
void batch_tiles(int d0, int n) {
    batch_eval_run(d0, d0 + 8 * n - 1);
    BatchBgBytes b;
    b.shifters = ppu_bg_shifters();
    b.latch = ppu.attr_latch;
    if (hw_cart.board != 5 && hw_cart.board != 9 && hw_cart.board != 10) {
        // The A12 watch sees each tile's two address groups after the run's reads: what it
        // counts changes nothing that the fetches or the pixels read.
        batch_fetch_run(d0, n, b);
        if (s_watch)
            for (int k = 0; k < n; k++) watch_group(d0 + 8 * k, b.nt[k], b.pattern[k]);
    } else {
        for (int k = 0; k < n; k++) {
            batch_bg_fetches(d0 + 8 * k);
            b.commit[k] = batch_commit_word(ppu.lo_plane, ppu.hi_plane, ppu.attr_latch);
        }
    }
    batch_pixel_run(d0, n, b);
    batch_decay(8 * n);
}

// Rendering on with no register effect in flight (the settled state of the span path, asked
// at dot 0, where the dispatch runs dots 1 and 2 as general dots).
bool batch_settled() { return ppu_render_settled() && (ppu.show_bg | ppu.show_spr); }

// The n tiles from dot 1 of a visible line, settled (batch_settled at dot 0, NTSC): what the
// general dots 1 and 2 do beyond the span dots is the line record and the secondary-OAM
// clear's start, and with nothing in flight their latches stay as they are. The evaluation
// chain runs dots 1 and 2 as the span path does (dot 1 restarts the clear), the first tile's
// pixels clip the left eight and send out nothing before dot 4.
void batch_first_tiles(int n) {
    FrameLine &l = hw_frame_lines[ppu.scanline];
    l.v = ppu.v;
    l.fine_x = ppu.fine_x;
    l.control = (u8)(ppu.sprite_table << 3 | ppu.bg_table << 4 | ppu.sprite16 << 5);
    l.mask = (u8)(ppu.greyscale | ppu.show_bg8 << 1 | ppu.show_spr8 << 2 | ppu.show_bg << 3 |
                  ppu.show_spr << 4 | ppu.emphasis << 5);
    ppu.pal_enable = 0;
    batch_tiles(1, n);
    s_dot_kind = DOT_SPAN;
}

// Dots d0..d0+7 (d0 = 321 or 329) of a visible line on the span path: the next line's first
// two tiles. Each dot copies secondary OAM's byte (the address is 0 from dot 321 on) into the
// OAM latches and moves the colour delay line; each half-dot shifts the background and
// commits the fetch. With no sprite-0 latch or secondary-OAM reset in flight nothing else
// moves; no pixel goes out.
void batch_prefetch_tile(int d0) {
    ppu.overflow_late = ppu.overflow;
    if (d0 == 321) ppu.oam2_addr = 0;
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = ppu.oam2[ppu.oam2_addr];
    u8 *c = ppu.color;
    c[3] = c[2] = c[1] = c[0];
    // Eight shifts at once (as in batch_tile), before the commit that ends the tile.
    u64 w = ppu_bg_shifters() << 8 & 0xFF00FF00FF00FF00ull;
    w |= 0xFFull << 16 | (u64)((ppu.attr_latch & 1) ? 0xFF : 0) << 32 |
         (u64)((ppu.attr_latch & 2) ? 0xFF : 0) << 48;
    memcpy(&ppu.bg_lo, &w, 8);
    batch_bg_fetches(d0);
    batch_decay(8);
}

// The eight dots of sprite slot s (dots 257 + 8s .. 264 + 8s) at once, when no board sees the
// end of each read and none of the half-dot's latches moves but the secondary-OAM reset's
// last count (at dot 257's half-dot, after the line's evaluation: it clears the full flag and
// the address, which the slot's later dots set again) (ppu_sprite_fetch unrolled: the four
// reads in their order, the bus and the OAM latches as the last dot leaves them).
void batch_sprite_slot(int s) {
    int d0 = 257 + s * 8;
    const u8 *e = &ppu.oam2[s * 4];
    if (ppu.oam2_reset) {
        ppu.oam2_reset = 0;
        ppu.oam2_full = 0;
    }
    ppu.overflow_late = ppu.overflow;
    ppu.oam_addr = 0;
    if (s == 0) ppu.cur_has_s0 = ppu.next_has_s0;
    // Dot 257 puts v's nametable address on the bus before the horizontal copy.
    u16 v0 = ppu.v;
    const u16 low = (u16)(0x2000 | (v0 & 0xFFF));
    if (s == 0) ppu.v = (u16)((ppu.v & ~0x041F) | (ppu.t & 0x041F));
    u16 row = (u16)(ppu_eval_line() - e[0]);
    ppu.sprite_row = row;
    ppu_vram_fetch((u16)(0x2000 | (v0 & 0xFFF)), PPU_FETCH_TILE);
    ppu_vram_fetch((u16)(0x2000 | (ppu.v & 0xFFF)), PPU_FETCH_TILE);
    u8 tile = e[1], attr = e[2];
    ppu.load_tile = tile;
    ppu.load_attr = attr;
    ppu.spr_attr[s] = attr;
    ppu.spr_x[s] = e[3];
    u16 pa = ppu_sprite_pattern_address(tile, attr, row);
    ppu.par_chr = pa;
    ppu.spr_lo[s] = ppu_sprite_plane(ppu_vram_fetch(pa, PPU_FETCH_TILE), s);
    u8 hi = ppu_vram_fetch((u16)(pa | 8), PPU_FETCH_TILE);
    ppu.spr_hi[s] = ppu_sprite_plane(hi, s);
    ppu.octal_latch = (u8)(pa | 8);
    ppu.vbus = (u16)(((pa | 8) & 0x3F00) | hi);
    ppu.ale = 0;
    ppu.rd = 1;
    ppu.fetch_data = hi;
    ppu.commit = 0;
    ppu.oam2_addr = (u8)(s * 4 + 3);
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = e[3];
    u8 *c = ppu.color;
    if (s == 0) {
        // Dots 257-259 send out the last three pixels of the line.
        int line = ppu.scanline * 256;
        u16 em = (u16)(ppu.emphasis << 6);
        u8 grey = ppu.greyscale ? 0x30 : 0x3F;
        hw_frame_index[line + 253] = (u16)((c[2] & grey) | em);
        hw_frame_index[line + 254] = (u16)((c[1] & grey) | em);
        hw_frame_index[line + 255] = (u16)((c[0] & grey) | em);
        ppu_bg_shift(); // the half-dot of 257
    }
    c[3] = c[2] = c[1] = c[0];
    ppu.dot = (u16)(d0 + 7);
    batch_decay(8);
    watch_group(d0, low, pa);
}

// Dots from ppu.dot + 1 through `last` (257 <= first, last <= 320) of a visible line on the
// span path: the sprite fetches, the span dot and half-dot without the dispatch.
void batch_sprite_fetches(int last) {
    bool slots = hw_cart.board != 5 && hw_cart.board != 9 && hw_cart.board != 10;
    for (int d = ppu.dot + 1; d <= last; d++) {
        if (slots && !((d - 257) & 7) && d + 7 <= last && ppu.oam2_reset <= 1 &&
            !ppu.s0hit_pending1 && !ppu.s0hit_pending2 && ppu.s0hit_late == ppu.s0hit &&
            !ppu.commit) {
            batch_sprite_slot((d - 257) >> 3);
            d += 7;
            continue;
        }
        ppu.dot = (u16)d;
        ppu.overflow_late = ppu.overflow;
        ppu_sprite_fetch(d);
        watch_dot(d);
        if (d == 257) ppu.v = (u16)((ppu.v & ~0x041F) | (ppu.t & 0x041F));
        ppu_color_shift();
        if (d <= 259) ppu_output(d, false);
        ppu_decay_dot();
        batch_s0_half();
        if (d == 257) ppu_bg_shift();
        batch_oam2_reset_half();
        ppu_commit(d);
        ppu.oam_buffer = ppu.oam_buffer_in;
    }
}

// Dots 337-340 of a visible line on the span path, when no board sees the end of each read or
// watches the bus and nothing counts down: the two nametable fetches of the line's end (the
// first's byte committed into the pattern address), the OAM latches following secondary OAM
// (the address is 0 from dot 321 on), the reset count-down started at dot 339, the delay line.
// The next dot wraps the line: the general path runs it.
void batch_line_end() {
    ppu.overflow_late = ppu.overflow;
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = ppu.oam2[ppu.oam2_addr];
    const u16 a = (u16)(0x2000 | (ppu.v & 0xFFF));
    u8 b = ppu_vram_fetch(a, PPU_FETCH_TILE);
    ppu.par_chr = (u16)((ppu.par_chr & 0x100F) | b << 4);
    b = ppu_vram_fetch(a, PPU_FETCH_TILE);
    ppu.vbus = (u16)((a & 0x3F00) | b);
    ppu.octal_latch = (u8)a;
    ppu.ale = 0;
    ppu.rd = 1;
    ppu.fetch_data = b;
    ppu.oam2_reset = 1;
    // Four half-dots of the sprite-0 latches: what is pending is in both.
    u8 s0 = (u8)(ppu.s0hit | ppu.s0hit_pending1 | ppu.s0hit_pending2);
    ppu.s0hit = ppu.s0hit_late = s0;
    ppu.s0hit_pending1 = ppu.s0hit_pending2 = 0;
    u8 *c = ppu.color;
    c[3] = c[2] = c[1] = c[0];
    ppu.dot = 340;
    batch_decay(4);
    s_dot_kind = DOT_FULL;
}

// The mode of the next dot, decided as the dispatch decides it.
u8 batch_kind() {
    u8 k = s_dot_kind;
    if (k == DOT_UNDECIDED) {
        if (ppu_show_any()) k = ppu_span_ready() ? DOT_SPAN : ppu_quiet_ready() ? DOT_QUIET : DOT_FULL;
        else k = ppu_is_blank() ? DOT_IDLE : DOT_FULL;
        s_dot_kind = k;
    }
    return k;
}

// Runs at least one and at most `pairs` dot + half-dot pairs; returns how many.
u32 batch_stretch(u32 pairs) {
    u8 k = batch_kind();
    int dot = ppu.dot;
    if (s_watch) {
        s_stretch_tick = s_run_tick + (u64)(s_run_pairs - pairs) * s_tick_dot;
        s_stretch_dot = dot + 1;
    }
    if (k == DOT_SPAN) {
        int next = dot + 1;
        if (next <= 249 && !((next - 1) & 7) && pairs >= 8) {
            u32 n = (u32)(249 - next) / 8 + 1;
            if (n > pairs / 8) n = pairs / 8;
            batch_tiles(next, (int)n);
            return 8 * n;
        }
        if ((next == 321 || next == 329) && pairs >= 8 && !ppu.commit && !ppu.oam2_reset &&
            !ppu.s0hit_pending1 && !ppu.s0hit_pending2 && ppu.s0hit_late == ppu.s0hit) {
            batch_prefetch_tile(next);
            if (next == 321 && pairs >= 16) {
                batch_prefetch_tile(329);
                return 16;
            }
            return 8;
        }
        if (next == 337 && pairs >= 4 && !s_watch && !ppu.oam2_reset && !ppu.commit &&
            hw_cart.board != 5 && hw_cart.board != 9 && hw_cart.board != 10) {
            batch_line_end();
            return 4;
        }
        if (next >= 257 && next <= 320) {
            int last = 320;
            if ((u32)(last - dot) > pairs) last = dot + (int)pairs;
            batch_sprite_fetches(last);
            return (u32)(last - dot);
        }
    } else if (k == DOT_QUIET || k == DOT_IDLE) {
        if (u32 n = ppu_batch_quiet(pairs, k == DOT_QUIET)) {
            watch_dot(s_stretch_dot); // the bus holds one value over the stretch
            return n;
        }
    }
    if (dot == 0 && pairs >= 8 && ppu.scanline < 240 && !hw_region_timing.pal && batch_settled()) {
        u32 n = pairs / 8 < 32 ? pairs / 8 : 32;
        batch_first_tiles((int)n);
        return 8 * n;
    }
    if (s_watch == A12_BATCH_MMC3) hw.cycles = s_stretch_tick / s_tick_cycle;
    ppu_dot();
    ppu_half_dot();
    return 1;
}

} // namespace

// Runs the steps; a run that knows the tick of its first dot (first_dot_tick, else ~0) feeds an
// A12 watch, one that does not leaves watching boards to the reference steps.
static void batch_run(u32 steps, bool half_first, u64 first_dot_tick) {
    if (!steps) return;
    if (half_first) {
        ppu_half_dot();
        steps--;
    }
    u32 pairs = steps >> 1;
    if (!ppu_batch_ready() || (s_watch && first_dot_tick == ~0ull)) {
        for (; pairs; pairs--) {
            ppu_dot();
            ppu_half_dot();
        }
        if (steps & 1) ppu_dot();
        return;
    }
    s_run_tick = first_dot_tick;
    s_run_pairs = pairs;
    while (pairs) pairs -= batch_stretch(pairs);
    if (steps & 1) {
        if (s_watch == A12_BATCH_MMC3)
            hw.cycles = (first_dot_tick + (u64)s_run_pairs * s_tick_dot) / s_tick_cycle;
        ppu_dot();
    }
}

// The bulk code leaves out the light gun's per-pixel sensing, the background capture and the
// address watch of boards that see more than A12 (or, on SUROM-style MMC1, whose PRG follows
// it): those run the reference steps.
bool ppu_batch_ready() {
    if (!(ppu_fast_paths && ppu_batch_paths && !hw_zapper.port && !cyc_bg_capture_on)) return false;
    s_watch = hw_cart.ppu_watch ? hw_cart_a12_batch_mode() : (u8)A12_BATCH_NONE;
    return s_watch != A12_BATCH_REFERENCE;
}

// Steps at master ticks [from, to): NTSC a dot where (tick + align) % 4 is 0 and a half-dot at
// 2, PAL the same at (tick + hw_pal_k) % 5 (ppu_catchup.cpp).
void ppu_batch_catch_up(u64 from, u64 to) {
    u64 steps, first_dot;
    bool half;
    if (!hw_region_timing.pal) {
        const u64 a = hw.align & 3;
        steps = ((to + a + 1) >> 1) - ((from + a + 1) >> 1);
        u64 first = from + ((from + a) & 1);
        half = ((first + a) & 3) == 2;
        first_dot = from + ((4 - ((from + a) & 3)) & 3);
        s_tick_dot = 4;
        s_tick_cycle = 12;
    } else {
        const u64 k = hw_pal_k;
        // Two steps in every five ticks, at phases 0 and 2.
        auto below = [k](u64 x) {
            u64 y = x + k;
            u64 r = y % 5;
            return 2 * (y / 5) + (r > 0) + (r > 2);
        };
        steps = below(to) - below(from);
        u64 r = (from + k) % 5;
        half = r == 1 || r == 2;
        first_dot = from + (5 - r) % 5;
        s_tick_dot = 5;
        s_tick_cycle = 16;
    }
    const u64 cycles = hw.cycles;
    while (steps) {
        u32 n = steps > 0x40000000u ? 0x40000000u : (u32)steps;
        batch_run(n, half, first_dot);
        // n steps from a half-dot hold (n + 1) / 2 half-dots and n / 2 dots, else the reverse.
        first_dot += (u64)(half ? n / 2 : (n + 1) / 2) * s_tick_dot;
        if (n & 1) half = !half;
        steps -= n;
    }
    hw.cycles = cycles;
}

void ppu_batch_run(u32 steps, bool half_first) { batch_run(steps, half_first, ~0ull); }
