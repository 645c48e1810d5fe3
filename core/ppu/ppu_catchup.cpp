// The picture processor's side of the catch-up scheduler (core/clock.cpp): running the steps
// it owes the master clock, and the earliest tick at which it could change a line the CPU
// samples. This body is the reference: one ppu_dot / ppu_half_dot per step, exactly as the
// lockstep clock calls them.
#include "core/bus.h"
#include "core/cpu/cpu.h"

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
    u32 d = dots_to_line(line, dot, 241, lines);
    u32 e = dots_to_line(line, dot, lines - 1, lines);
    if (e < d) d = e;
    if (hw_observe_line >= 0 && (u32)hw_observe_line < lines) {
        e = dots_to_line(line, dot, (u32)hw_observe_line, lines);
        if (e < d) d = e;
    }
    d = d > 4 ? d - 4 : 0;
    u64 deadline = now + (u64)d * per_dot;
    if (hw_board_irq) {
        u32 n = hw_cart_irq_clocks();
        if (n == 0) return now;
        if (n != HW_CART_IRQ_NEVER) {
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
    }
    return deadline;
}
