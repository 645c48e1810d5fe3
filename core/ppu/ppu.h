// The picture processor (2C02 / 2C07), modelled at half-dot level: its process-wide record,
// the dot and half-dot steps the master clock calls, the register ports, the frame outputs,
// and the field table behind its state hash and text dump.
#pragma once
#include "core/types.h"
#include <cstdio>

// Stored whole in save states and machine snapshots: offsets and widths are fixed, multi-byte
// values little-endian, flags one byte 0/1. The first 272 bytes are the fields of ppu_fields.
struct PpuState {
    u16 scanline; // 0-239 visible, 240 post-render, 241 vblank start, 261/311 pre-render
    u16 dot;      // 0..340
    u8 odd_frame;
    u8 skipped_dot;
    // $2000
    u8 nmi_enable, inc32, sprite16, sprite_table, bg_table;
    // $2001 bits in effect
    u8 greyscale, emphasis, show_bg8, show_spr8, show_bg, show_spr;
    u8 eval_bg, eval_spr;       // show flags as the fetch and evaluation logic sees them
    u8 instant_bg, instant_spr; // show flags before a pending $2001 change
    u8 render_count;            // dots since rendering was enabled, saturating at 5
    u8 w2001_value, w2001_delay, w2001_emph_delay, w2001_oam_delay, w2001_was_rendering;
    u8 w2005_value, w2005_delay;
    u8 w2006_delay;
    u8 copy_v;
    u8 pad31;
    u16 w2006_value, w2006_old_v;
    u16 v, t;
    u8 fine_x;
    u8 addr_latch;
    u8 vblank, s0hit, s0hit_late;
    u8 s0hit_pending1, s0hit_pending2, can_s0hit;
    u8 overflow, overflow_late;
    u8 vset, vset_latch1, vset_latch2, vblank_pending, read2002;
    u8 io_bus;                // register-port data latch (open bus)
    u64 io_decay_clock;       // dots counted while io_bus is non-zero
    u64 io_decay_deadline[8]; // per bit, the clock value at which it falls to 0
    u64 io_next_deadline;     // smallest pending deadline, or all ones (not in ppu_fields)
    u8 read_buffer;           // $2007 read buffer
    u8 oam_addr;
    u16 vbus; // PPU address bus; the low byte doubles as the data bus
    u8 octal_latch, ale;
    u8 rd, wr;
    u8 rd_sr, wr_sr; // a CPU $2007 read / write waits for the access state machine
    u8 rl[5], wl[5];
    u8 pd_rb, rd_ale, wr_ale, db_par, tstep_latch, blnk_latch;
    u8 pal_enable;
    u8 write_data;
    u16 par_chr;
    u8 fetch_data, commit, lo_plane, hi_plane, attribute, attr_latch;
    u16 bg_lo, bg_hi, attr_lo, attr_hi;
    u8 oam2[32];
    u8 oam2_addr, oam2_full; // as one u16, 256 means address 0 and full
    u8 oam2_reset;
    u8 eval_tick, eval_wrapped, eval_nine, eval_odd_corrupt;
    u8 pad219;
    u16 sprite_row;
    u8 oam_buffer_in, oam_buffer, oam_latch;
    u8 spr_lo[8], spr_hi[8], spr_attr[8], spr_x[8];
    u8 load_tile, load_attr;
    u8 next_has_s0, cur_has_s0;
    u8 oamc_disabled, oamc_disabled_now, oamc_pending, oamc_index, oamc_reenabled;
    u8 palc_disabled, palc_v_left;
    u8 color[4]; // output delay line: 0 computed this dot, 3 written out
    u8 oam[256];
    u8 palette[32];
    u8 ciram[4096];
};
static_assert(sizeof(PpuState) == 4656);
static_assert(offsetof(PpuState, odd_frame) == 4 && offsetof(PpuState, nmi_enable) == 6);
static_assert(offsetof(PpuState, greyscale) == 11 && offsetof(PpuState, eval_bg) == 17);
static_assert(offsetof(PpuState, instant_bg) == 19 && offsetof(PpuState, render_count) == 21);
static_assert(offsetof(PpuState, w2001_value) == 22 && offsetof(PpuState, w2005_value) == 27);
static_assert(offsetof(PpuState, w2006_delay) == 29 && offsetof(PpuState, copy_v) == 30);
static_assert(offsetof(PpuState, w2006_value) == 32 && offsetof(PpuState, w2006_old_v) == 34);
static_assert(offsetof(PpuState, v) == 36 && offsetof(PpuState, t) == 38);
static_assert(offsetof(PpuState, fine_x) == 40 && offsetof(PpuState, vblank) == 42);
static_assert(offsetof(PpuState, s0hit_pending1) == 45 && offsetof(PpuState, overflow) == 48);
static_assert(offsetof(PpuState, vset) == 50 && offsetof(PpuState, io_bus) == 55);
static_assert(offsetof(PpuState, io_decay_clock) == 56);
static_assert(offsetof(PpuState, io_decay_deadline) == 64);
static_assert(offsetof(PpuState, io_next_deadline) == 128);
static_assert(offsetof(PpuState, read_buffer) == 136 && offsetof(PpuState, vbus) == 138);
static_assert(offsetof(PpuState, octal_latch) == 140 && offsetof(PpuState, rd) == 142);
static_assert(offsetof(PpuState, rd_sr) == 144 && offsetof(PpuState, rl) == 146);
static_assert(offsetof(PpuState, wl) == 151 && offsetof(PpuState, pd_rb) == 156);
static_assert(offsetof(PpuState, blnk_latch) == 161 && offsetof(PpuState, pal_enable) == 162);
static_assert(offsetof(PpuState, write_data) == 163 && offsetof(PpuState, par_chr) == 164);
static_assert(offsetof(PpuState, fetch_data) == 166 && offsetof(PpuState, bg_lo) == 172);
static_assert(offsetof(PpuState, attr_hi) == 178 && offsetof(PpuState, oam2) == 180);
static_assert(offsetof(PpuState, oam2_addr) == 212 && offsetof(PpuState, oam2_full) == 213);
static_assert(offsetof(PpuState, eval_odd_corrupt) == 218);
static_assert(offsetof(PpuState, sprite_row) == 220 && offsetof(PpuState, oam_latch) == 224);
static_assert(offsetof(PpuState, spr_lo) == 225 && offsetof(PpuState, spr_x) == 249);
static_assert(offsetof(PpuState, load_tile) == 257 && offsetof(PpuState, cur_has_s0) == 260);
static_assert(offsetof(PpuState, oamc_disabled) == 261 && offsetof(PpuState, palc_v_left) == 267);
static_assert(offsetof(PpuState, color) == 268 && offsetof(PpuState, oam) == 272);
static_assert(offsetof(PpuState, palette) == 528 && offsetof(PpuState, ciram) == 560);

// One per visible line, written at dot 1.
struct FrameLine {
    u16 v;      // VRAM address at dot 1
    u8 fine_x;  // 0..7
    u8 control; // bit 3 sprite table, 4 background table, 5 8x16 sprites
    u8 mask;    // bit 0 greyscale, 1/2 left columns, 3 background, 4 sprites, 5-7 emphasis
};
static_assert(sizeof(FrameLine) == 6);

extern PpuState ppu;
// The picture: written by the picture processor line by line. Code that writes hw_frame_index
// or hw_frame_bg itself (a state load) calls ppu_state_reloaded afterwards: the quiet lines
// keep which lines hold one colour (ppu_line_fill) and leave those as they are.
extern u16 hw_frame_index[256 * 240]; // 6-bit colour | emphasis << 6
extern u8 hw_frame_bg[256 * 240];     // 1 where the background pixel was opaque
extern FrameLine hw_frame_lines[240];

extern const StateField ppu_fields[];
extern const int ppu_field_count; // 109

// Content writes seen by mods: kind 6 second $2006 write (t), kind 7 $2007 write (v).
using PpuWriteHook = void (*)(int kind, u16 address, u8 value, int increment);

// Process-wide switch of the fast paths (idle dots, span dots, three-dot CPU tail). On by
// default; turning it off runs every dot on the general path, for equivalence checks and
// benchmarks. The results must be identical either way.
extern u8 ppu_fast_paths;

// The batched path (ppu_batch.cpp): runs `steps` picture steps, alternating dot and half-dot
// and beginning with a half-dot when half_first, leaving exactly what as many ppu_dot /
// ppu_half_dot calls leave. It does not know the master tick, so boards that watch the pattern
// bus run the reference steps there. ppu_batch_catch_up does know it: MMC1 and MMC3 get the
// A12 levels of its bulk steps with each dot's CPU cycle, and hw.cycles is set for its
// reference steps. Where nothing may run in bulk (ppu_batch_ready false: the light gun, the
// background capture, boards that see every address) ppu_catch_up keeps its own loop.
// ppu_batch_paths (on unless PELQUIN_PPU_REFERENCE=1) or ppu_fast_paths off runs the
// reference steps.
void ppu_batch_run(u32 steps, bool half_first);
bool ppu_batch_ready();
// The steps at master ticks [from, to) through ppu_batch_run (hw_ppu_pos is the caller's).
void ppu_batch_catch_up(u64 from, u64 to);
extern u8 ppu_batch_paths;

// Fetch kinds passed to hw_cart_nt_read: what the nametable-range read is for.
enum PpuFetchKind : int { PPU_FETCH_TILE = 0, PPU_FETCH_ATTR = 1, PPU_FETCH_CPU = 2 };

void ppu_power_on();
void ppu_dot();
void ppu_half_dot();
int ppu_clock_cpu_tail(int alignment);
// Catch-up (core/ppu/ppu_catchup.cpp): hw_ppu_pos is the master tick whose step runs next
// while the scheduler lets the picture processor lag (12 ticks a CPU cycle NTSC, 16 PAL; a dot
// where (tick + hw.align) % 4 == 0 and a half-dot at 2 NTSC, (tick + hw_pal_k) % 5 on PAL).
// ppu_catch_up runs every step at ticks below the target, as the lockstep clock would, and
// leaves hw_ppu_pos there; ppu_next_deadline names the earliest tick at which the picture
// processor could change what the CPU samples without an access (the NMI input, the frame's
// end or an observed line, a board IRQ counted from pattern fetches). It may be early, never
// late.
extern u64 hw_ppu_pos;
extern u8 hw_pal_k;
void ppu_catch_up(u64 master_target);
u64 ppu_next_deadline();
u8 ppu_read(u16 address);
// A $2002 read at the access point read_tick while the picture processor lags
// (core/ppu/ppu_regs_fast.cpp): false where it must catch up first, else the value, the read's
// effects applied as they stand once its dots run.
bool ppu_read_status_lagging(u64 read_tick, u8 *value);
// The last read it answered: its read_tick and hw_ppu_pos then (a wait loop run ahead
// tells from them that no catch-up ran since).
extern u64 ppu_status_lagging_tick, ppu_status_lagging_from;
void ppu_write(u16 address, u8 value);
void ppu_state_reloaded();
u64 ppu_state_hash(u64 h);
void ppu_state_dump(FILE *f);
const char *cyc_ppu_implementation();
void cyc_mod_set_ppu_write_hook(PpuWriteHook fn);
const FrameLine *cyc_frame_lines();
const u8 *cyc_frame_bg_opaque();

// Light-gun sensing for each output pixel; called only while a Zapper is attached
// (hw_zapper.port != 0). Defined by the machine interface.
void hw_zapper_pixel(int x, int y, u16 index);
