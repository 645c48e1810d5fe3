// The picture processor's side of the catch-up scheduler (core/clock.cpp): running the steps
// it owes the master clock, and the earliest tick at which it could change a line the CPU
// samples. This body is the reference: one ppu_dot / ppu_half_dot per step, exactly as the
// lockstep clock calls them.
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu_internal.h"

u64 hw_ppu_pos;
u8 hw_pal_k;

// While a step runs, hw.cycles reads as the CPU cycle that step belongs to (the MMC3's A12
// filter counts CPU cycles between fetches).
void ppu_catch_up(u64 master_target) {
    u64 m = hw_ppu_pos;
    if (m >= master_target) return;
    if (ppu_batch_ready()) {
        ppu_batch_catch_up(m, master_target);
        hw_ppu_pos = master_target;
        return;
    }
    const u64 cycles = hw.cycles;
    if (!hw_region_timing.pal) {
        const u32 a = hw.align;
        for (; m < master_target; m++) {
            u32 r = (u32)(m + a) & 3;
            if (r & 1) continue;
            hw.cycles = m / 12;
            if (r == 0) ppu_dot();
            else ppu_half_dot();
        }
    } else {
        for (; m < master_target; m++) {
            u32 r = (u32)((m + hw_pal_k) % 5);
            if (r != 0 && r != 2) continue;
            hw.cycles = m / 16;
            if (r == 0) ppu_dot();
            else ppu_half_dot();
        }
    }
    hw.cycles = cycles;
    hw_ppu_pos = master_target;
}

// Dots from (line, dot) forward to the start of line `to` (dot 0), within one frame's loop.
static u32 dots_to_line(u32 line, u32 dot, u32 to, u32 lines) {
    u32 here = line * 341 + dot, there = to * 341;
    u32 frame = lines * 341;
    return there >= here ? there - here : frame - here + there;
}

constexpr u32 A12_NO_CLOCK = ~0u;

// With rendering on and settled, nothing but a CPU access to the picture processor (which
// catches it up and names a new deadline) changes what goes on the pattern bus, and A12 rises
// after a low long enough for a counter clock (at least seven dots: three CPU cycles) only at
// fixed places of each rendering line:
//   - 8x8 sprites from the other table than the background: once a line, at the first sprite
//     slot's pattern fetch (dot 261, background at $0000) or at the next line's first tile's
//     (dot 325, background at $1000); the same table: the lows are four dots, never;
//   - 8x16 sprites: at most four slots whose tiles alternate between the tables and the first
//     tile after them, dots 261-325;
//   - background at $1000: dot 5 of the pre-render line, after vertical blank's low bus, and
//     of line 0 when the pre-render line's last dot is dropped (an eight-dot low).
// Returns the dots from (line, dot), the dot just run, to the earliest at which the n-th clock
// could come before line 240, or A12_NO_CLOCK.
static u32 a12_clock_dots(u32 n, u32 line, u32 dot, u32 prerender) {
    const bool bg = ppu.bg_table != 0, tall = ppu.sprite16 != 0;
    const u32 per_line = tall ? 5 : (ppu.bg_table != ppu.sprite_table);
    const u32 first = !tall && bg ? 325 : 261, last = tall ? 325 : first;
    u32 off = 0;        // dots from now to dot 0 of line `line`
    bool whole = false; // every dot of `line` is still ahead (else the dots after `dot`)
    if (line == prerender) {
        if (bg && dot < 5 && --n == 0) return 5 - dot;
        if (per_line && dot < last) {
            if (n <= per_line) return (dot < first ? first : dot + 1) - dot;
            n -= per_line;
        }
        off = 341 - dot;
        line = 0;
        whole = true;
    } else if (line >= 240) {
        return A12_NO_CLOCK;
    }
    const u32 here = whole ? 0 : dot;
    if (line == 0 && bg && (whole || dot < 5) && --n == 0) return off + 5 - here;
    if (!per_line) return A12_NO_CLOCK;
    if (whole || dot < last) {
        if (n <= per_line) return off + (whole || dot < first ? first : dot + 1) - here;
        n -= per_line;
    }
    u32 target = line + (n + per_line - 1) / per_line;
    if (target > 239) return A12_NO_CLOCK;
    return off + (target - line) * 341 + first - here;
}

// The board IRQ part of ppu_next_deadline: the earliest tick at which a clock counted from
// pattern fetches could bring the board's IRQ, or `deadline`.
static __attribute__((noinline)) u64 board_irq_deadline(u64 now, u64 deadline, u32 line, u32 dot,
                                                         u32 lines, u32 per_dot) {
    const bool pal = hw_region_timing.pal;
    u32 n = hw_cart_irq_clocks();
    if (n == 0) return now;
    if (n != HW_CART_IRQ_NEVER && ppu_show_any() && ppu_render_settled()) {
        u32 a = a12_clock_dots(n, line, dot, lines - 1);
        if (a != A12_NO_CLOCK) {
            // Four dots early, as the line events: the dropped dot and the half-dot phase.
            u64 b = now + (u64)(a > 4 ? a - 4 : 0) * per_dot;
            if (b < deadline) deadline = b;
        }
    } else if (n != HW_CART_IRQ_NEVER && ppu_is_blank()) {
        // Rendering off with nothing in flight: the bus holds v until an access moves it.
    } else if (n != HW_CART_IRQ_NEVER) {
        // Counted clocks need A12 low for three CPU cycles between them. Outside the
        // rendering lines only a CPU $2006/$2007 access moves A12, a few dots after it
        // (the write delay, the access state machine); the access itself catches up.
        u64 start = now;
        if (line >= 240 && line < lines - 1 && hw.cycles - hw_ppu_access_cycle > 8)
            start = now + (u64)(dots_to_line(line, dot, lines - 1, lines)) * per_dot;
        u64 gap = pal ? 32 : 24;
        u64 b = start + (u64)(n - 1) * gap;
        if (b < deadline) deadline = b;
    }
    return deadline;
}

// Events: the vertical-blank line (flag, NMI input, the frame's end), the pre-render line (flag
// cleared), an observed line's start, the NMI input already differing from the sampled level,
// and a board IRQ counted from pattern fetches. Each is taken a few dots early: the odd
// frame's dropped dot and the half-dot phase only ever make the PPU earlier by one dot.
u64 ppu_next_deadline() {
    const u64 now = hw_ppu_pos;
    if ((ppu.nmi_enable && ppu.vblank) != (cpu.nmi_line != 0)) return now;
    const bool pal = hw_region_timing.pal;
    const u32 lines = pal ? 312 : 262;
    const u32 per_dot = pal ? 5 : 4;
    const u32 line = ppu.scanline, dot = ppu.dot;
    if (line >= lines || dot > 340) return now;
    // The flag's latches settle over the first dots of these lines.
    if ((line == 241 || line == lines - 1) && dot < 16) return now;
    // Of the two lines, the pre-render line comes first from line 241 on, else line 241.
    u32 d = dots_to_line(line, dot, line >= 241 && line < lines - 1 ? lines - 1 : 241, lines);
    if (hw_observe_line >= 0 && (u32)hw_observe_line < lines) {
        u32 e = dots_to_line(line, dot, (u32)hw_observe_line, lines);
        if (e < d) d = e;
    }
    d = d > 4 ? d - 4 : 0;
    u64 deadline = now + (u64)d * per_dot;
    if (hw_board_irq) return board_irq_deadline(now, deadline, line, dot, lines, per_dot);
    return deadline;
}
