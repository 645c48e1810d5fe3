// The $2002 read of a lagging picture processor (the reference is ppu_read in ppu_regs.cpp,
// after the scheduler caught it up). Status polling loops (AccuracyCoin waits for vertical
// blank this way before nearly every test) read $2002 every few cycles; catching up for each
// read costs a short stretch of single dots and two CPU cycles in step. Where the status bits
// cannot change between the picture processor's position and the read, the read is answered
// from the lagging state and leaves exactly what the reference read leaves once the dots run:
// - vertical blank is clear: it is set (or cleared) only at a line the deadline stops before,
//   so the read's clear and its race with the flag do nothing;
// - sprite 0 hit cannot change: set already (cleared only on the pre-render line, a
//   deadline), or no sprite pixel can be drawn (sprites off), or no line is rendered before
//   the read (lines 240-260);
// - the overflow flag cannot change: set already, or no line is rendered, or no evaluation
//   can find eight sprites in range (fewer than eight sprites have a Y below 240 and the walk
//   runs on whole sprites);
// - no bit of the open bus decays before the read, and the read does not change whether the
//   bus holds a 1 (the decay clock only runs then): the bits the read drives are refreshed
//   at the read's own decay-clock value.
// With rendering off and nothing in flight (ppu_is_blank) neither flag can change on any line
// until a register write; AccuracyCoin runs most of its tests so.
// The caller guarantees the chips lag and the read's cycle comes before the deadline.
#include "core/ppu/ppu_internal.h"

// Sprites that can be in range on some line (a Y of 240 or more never is). A poll asks many
// times between OAM writes: the count is kept with the OAM it was taken from.
static int sprites_in_range() {
    static u8 seen[256];
    static int count = -1;
    if (count < 0 || memcmp(seen, ppu.oam, sizeof seen) != 0) {
        memcpy(seen, ppu.oam, sizeof seen);
        count = 0;
        for (int i = 0; i < 256; i += 4) count += ppu.oam[i] < 240;
    }
    return count;
}

// No evaluation between the picture processor's position and the read can set the flag.
static bool overflow_fixed() {
    const PpuState &p = ppu;
    if (p.overflow) return true;
    if (!ppu_show_any()) return false; // rendering off: toggles may still run sprite work
    int dot = p.dot;
    // Dots 257-320 set OAMADDR to 0: the next evaluation walks whole sprites from sprite 0.
    bool next_aligned = dot >= 257 && dot <= 320;
    if (!next_aligned && (p.oam_addr & 3)) return false;
    int found = 0;
    if (dot >= 65 && dot <= 256) {
        // An evaluation under way: what it found already and what the rest can find.
        if (p.eval_tick || p.eval_nine || p.oam2_full || p.oam2_reset) return false;
        found = p.oam2_addr >> 2;
    }
    return found + sprites_in_range() < 8;
}

u64 ppu_status_lagging_tick = ~0ull, ppu_status_lagging_from = ~0ull;

// Whether the flags are fixed up to the deadline depends on the picture processor's state
// alone, which nothing changes between two reads of one lag (any other register access
// catches up first, and the lag then restarts at a later hw_ppu_pos); an answered read changes
// only the latch, the bus and its decay deadlines. So a read from the position the last
// answered one lagged from skips the test (ppu_power_on and ppu_state_reloaded forget it).
static bool flags_fixed() {
    const PpuState &p = ppu;
    if (p.vblank | p.vset | p.vset_latch2 | p.vblank_pending | p.read2002) return false;
    if (p.w2005_delay) return false; // its latch toggle still to come: the read's clear after it
    if (!p.vset_latch1) return false;
    if (p.s0hit_pending1 | p.s0hit_pending2) return false;
    if (p.s0hit_late != p.s0hit || p.overflow_late != p.overflow) return false;
    const int line = p.scanline;
    if (line >= 262 || p.dot > 340) return false;
    const bool quiet_lines = line >= 240 && line < 261;
    // Rendering off with nothing in flight (ppu_is_blank) runs no sprite work until a register
    // write, and the loop's next write catches up first.
    if (!quiet_lines && !(!ppu_show_any() && ppu_is_blank())) {
        if (!ppu_render_settled()) return false;
        if (!p.s0hit && (p.show_spr | p.eval_spr | p.instant_spr)) return false;
        if (!overflow_fixed()) return false;
    }
    return true;
}

bool ppu_read_status_lagging(u64 read_tick, u8 *out) {
    const PpuState &p = ppu;
    if (!ppu_batch_paths || !ppu_fast_paths || ppu_pal() || hw_extra_timing.count) return false;
    if (ppu_status_lagging_from != hw_ppu_pos && !flags_fixed()) return false;
    // The decay clock counts the dots at which the bus holds a 1. Dots from the picture
    // processor's position to the read's refresh point: ticks [hw_ppu_pos, read_tick + 7)
    // where (tick + alignment) % 4 == 0. The lagging dots run after the read's bus, so the
    // read must not change whether the bus holds a 1, and no bit may decay on the way.
    const u8 value = (u8)(p.s0hit << 6 | p.overflow << 5 | (p.io_bus & 0x1F));
    if ((p.io_bus != 0) != (value != 0)) return false;
    const u64 a = hw.align & 3;
    const u64 dots = ((read_tick + 7 + a + 3) >> 2) - ((hw_ppu_pos + a + 3) >> 2);
    const u64 at = p.io_decay_clock + (p.io_bus ? dots : 0);
    // The dots step the bits only at io_next_deadline (ppu_decay_dot).
    if (p.io_next_deadline <= at) return false;
    // The refresh and ppu_decay_recompute in one: bits 5-7 move to at + PPU_DECAY_DOTS, the
    // earliest of bits 0-4 still ahead may come first.
    const u64 refreshed = at + PPU_DECAY_DOTS;
    u64 next = refreshed;
    for (int b = 0; b < 5; b++) {
        u64 d = p.io_decay_deadline[b];
        if (d > p.io_decay_clock && d < next) next = d;
    }
    ppu.addr_latch = 0;
    ppu.io_bus = value;
    for (int b = 5; b < 8; b++) ppu.io_decay_deadline[b] = refreshed;
    ppu.io_next_deadline = next;
    ppu_status_lagging_tick = read_tick;
    ppu_status_lagging_from = hw_ppu_pos;
    *out = value;
    return true;
}
