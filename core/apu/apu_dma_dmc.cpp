// Sample DMA while the picture processor lags, beside the per-cycle DMA of apu_dma.cpp. A
// sample fetch changes the audio unit and reads the bus; the picture processor sees none of its
// cycles, so where nothing it does can be seen before the DMA ends (its own deadline later, no
// register under the DMA's reads) the DMA's cycles run with the audio unit alone:
// - a sprite DMA with sample fetches inside: the cycles of apu_dma.cpp one by one with the
//   sprite side in locals, the audio unit caught up to each cycle whose unit could ask for a
//   fetch (apu_next_deadline), the puts as $2004 writes into OAM as apu_dma_fast.cpp proves,
//   all at the span's end (ppu_oam_dma_write);
// - a sample fetch due while the chips lag: the scheduler's wake at the audio unit's deadline
//   (hw_sched_wake) leaves the picture processor lagging and runs the audio unit cycle by cycle
//   (hw_lazy = 2) until the fetch has had its read cycle, whose halt, dummy and get cycles run
//   as dma_cycle() with the bus reads of RAM and ROM they are; then the chips lag again.
// Anything else (a register under the halted CPU, the picture processor's deadline near) takes
// the reference: the chips caught up, the per-cycle DMA. dma_fast_enabled = 0
// (PELQUIN_DMA_REFERENCE=1) refuses both, as it does the sprite DMA at once.
#include "core/apu/apu.h"
#include "core/apu/apu_dma_fast.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"
#include "core/ppu/ppu_internal.h"

u64 dma_dmc_fast_runs;
u64 dma_lag_fetches;

// NTSC: 12 master ticks, three dots a CPU cycle.
constexpr u64 TICKS = 12;

// The audio unit through cycle k: its units below k, then cycle k's (tick 0) and the IRQ
// sample of that cycle, as the clock in step runs them before k's access.
static PQ_INLINE void apu_through(u64 k) {
    if (apu_pos < k) apu_catch_up(k);
    apu_cycle();
    apu_sample_irq();
    apu_pos = k + 1;
}

// The cycles between a wake and a fetch's end need this many before the picture processor's
// deadline: up to three write cycles, four DMA cycles, the CPU's own and the lag's next.
constexpr u64 LAG_ROOM = 12;
static u64 s_lag_ppu_deadline;

// At the access point of cycle c with the audio unit through c and the picture processor
// lagging (ppu_deadline: its next deadline, in cycles): lag on to the next deadline as
// hw_sched_try_lazy would; with the audio unit busy for the next cycles (a fetch's cooldown, a
// flag reaching the IRQ line) it runs cycle by cycle while the picture processor lags on
// (hw_lazy = 2); with the picture processor's deadline near, it catches up to the access and
// the clock runs in step.
static void settle(u64 c, u64 ppu_deadline) {
    if (!hw_frame_done && !cpu.jammed && c + LAG_ROOM < ppu_deadline) {
        const u8 line = (u8)(apu.frame_irq_out || apu.dmc_irq || (hw_board_irq && hw_cart_irq()));
        // A fetch's cooldown with the buffer still empty keeps the deadline at the next cycle.
        if (hw.irq_line == line && !apu.dmc_dma && !apu.oam_dma) {
            u64 d = apu_next_deadline();
            if (ppu_deadline < d) d = ppu_deadline;
            if (d >= c + 2) {
                hw_sched_lag_begun(ppu_deadline);
                hw_deadline_cycle = d;
                hw_lazy = 1;
                return;
            }
        }
        hw_sched_lag_begun(ppu_deadline);
        s_lag_ppu_deadline = ppu_deadline;
        hw_deadline_cycle = c + 1;
        hw_lazy = 2;
        return;
    }
    ppu_catch_up((c + 1) * TICKS);
    hw_lazy = 0;
}

// The picture processor's next deadline in cycles, from its lagging position.
static u64 ppu_deadline_cycle() { return ppu_next_deadline() / TICKS; }

bool dma_sprite_dmc_fast() {
    const u64 c = hw.cycles;
    // Open-bus decay: no bit falls inside the longest span, the clock rebuilt below stays
    // positive.
    const u64 most = 3ull * DMA_SPRITE_MAX_CYCLES;
    if (ppu.io_decay_clock < most || ppu.io_next_deadline <= ppu.io_decay_clock + most) return false;
    // In step at the access point of c: both chips lag from tick 0 of c + 1.
    hw_ppu_pos = (c + 1) * TICKS;
    apu_pos = c + 1;
    const u64 dp = ppu_deadline_cycle();
    if (dp < c + DMA_SPRITE_MAX_CYCLES + 1) return false;

    const u16 base = (u16)(apu.oam_dma_page << 8);
    u8 first = 1, aligned = 0, index = 0, value = apu.oam_dma_value;
    u8 puts[256]; // the $2004 writes in order, written after the span
    bool sprite = true;
    apu.oam_dma = 0;
    apu.oam_dma_first = 0;
    apu.oam_dma_halt = 0;
    apu.oam_dma_aligned = 0;
    apu.oam_dma_index = 0;
    // The decay clock counts dots while the io bus is non-zero; the puts land at cycles the
    // sample gets move, so the dots are counted from put to put (cycle i's access is 3i dots
    // after the span's start).
    const u64 clock0 = ppu.io_decay_clock;
    u64 counted = 0;
    u32 since = 0, last_put = 0;
    bool nz = ppu.io_bus != 0;
    u64 e = apu_next_deadline();
    u32 i = 0;
    for (;;) {
        const u64 k = c + i;
        // Up to the deadline no unit asks for a fetch or moves one (apu_next_deadline): the
        // unit may lag, only the parity of its cycles is needed.
        if (k >= e) {
            apu_through(k);
            e = apu_next_deadline();
        }
        const bool dmc = apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort);
        if (!sprite && !dmc) break;
        bool get = (apu.put ^ (u8)((k + 1 - apu_pos) & 1)) == 0;
        if (sprite && !first && !dmc && k + 1 < e) {
            // The sprite side alone up to the deadline: its gets, puts and alignment cycles.
            const u32 stop = e - c < DMA_SPRITE_MAX_CYCLES ? (u32)(e - c) : DMA_SPRITE_MAX_CYCLES;
            apu.dmc_dma_halt = 0;
            do {
                if (get) {
                    value = dma_plain_read((u16)(base | index));
                    aligned = 1;
                } else if (aligned) {
                    puts[index] = value;
                    hw.data_bus = value;
                    hw.internal_bus = value;
                    if (nz) counted += 3ull * (i - since);
                    since = last_put = i;
                    nz = value != 0;
                    if (index++ == 255) {
                        sprite = false;
                        aligned = 0;
                    }
                } else {
                    dma_plain_read(hw.cpu_addr);
                }
                get = !get;
                i++;
            } while (i < stop && sprite);
            continue;
        }
        if (sprite) {
            if (first) {
                first = 0;
                if (get && dmc && !apu.dmc_dma_halt) dmc_dma_get();
                else dma_plain_read(hw.cpu_addr);
            } else if (get) {
                if (dmc && !apu.dmc_dma_halt) {
                    // The sample get displaces this sprite get; the put after it aligns.
                    dmc_dma_get();
                    aligned = 0;
                } else {
                    value = dma_plain_read((u16)(base | index));
                    aligned = 1;
                }
            } else if (!aligned) {
                dma_plain_read(hw.cpu_addr);
            } else {
                puts[index] = value;
                hw.data_bus = value;
                hw.internal_bus = value;
                if (nz) counted += 3ull * (i - since);
                since = last_put = i;
                nz = value != 0;
                if (index++ == 255) {
                    sprite = false;
                    aligned = 0;
                }
            }
        } else if (get && !apu.dmc_dma_halt) {
            dmc_dma_get();
        } else {
            dma_plain_read(hw.cpu_addr);
        }
        if (get) apu.dmc_dma_halt = 0;
        if (apu.dmc_dma) dma_end_of_cycle();
        i++;
    }
    // Nothing in the span reads OAM or the io bus: the puts land together.
    if (!ppu_oam_dma_write(puts))
        for (u32 j = 0; j < 256; j++) ppu_write(0x2004, puts[j]);
    const u32 n = i;
    const u64 end = c + n;
    if (apu_pos <= end) apu_through(end);

    // The last put reset every bit's deadline; at the end the clock stands at the count
    // through the span, and catching up over the span adds each of its dots while the last
    // byte is non-zero.
    const u64 d = clock0 + counted + PPU_DECAY_DOTS;
    for (int b = 0; b < 8; b++) ppu.io_decay_deadline[b] = d;
    ppu.io_next_deadline = d;
    const u64 at_end = clock0 + counted + (nz ? 3ull * (n - since) : 0);
    ppu.io_decay_clock = nz ? at_end - 3ull * n : at_end;

    apu.oam_dma_value = value;
    hw_ppu_access_cycle = c + last_put;
    hw_dma_stalls += n;
    hw.cycles = end;
    settle(end, dp);
    dma_dmc_fast_runs++;
    return true;
}

// hw_sched_wake, closing lagging cycle c - 1: true when the audio unit takes cycle c alone.
bool dma_lag_wake() {
    const u64 c = hw.cycles;
    if (hw_lazy == 2) {
        // A write cycle with the fetch waiting: it closes as in step.
        if (apu.dmc_dma) dma_end_of_cycle();
        if (c + LAG_ROOM >= s_lag_ppu_deadline) return false;
        hw_deadline_cycle = c + 1;
        hw.tick = 1;
        return true;
    }
    if (!dma_fast_allowed() || cpu.jammed) return false;
    apu_catch_up(c);
    const u64 dp = ppu_deadline_cycle();
    if (dp < c + LAG_ROOM) return false;
    s_lag_ppu_deadline = dp;
    hw_lazy = 2;
    hw_deadline_cycle = c + 1;
    hw.tick = 1;
    return true;
}

// hw_cycle_start with hw_lazy = 2: cycle c is open, its unit runs now (tick 0, the IRQ sample).
void dma_lag_cycle() {
    const u64 c = hw.cycles;
    apu_through(c);
    // dma_wants_cycle(), no sprite DMA running while the chips lag.
    const bool wants = hw.cpu_reading && apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort);
    if (!wants) {
        // A fetch waits for a read cycle; else the deadline was early and the chips lag on.
        if (!apu.dmc_dma) settle(c, s_lag_ppu_deadline);
        return;
    }
    const u16 a = hw.cpu_addr;
    if ((a >= 0x2000 && a < 0x8000) || c + LAG_ROOM >= s_lag_ppu_deadline ||
        (cyc_mod_rom_read_overrides != nullptr && hw_rom_read_override_rows) || cyc_trace_enabled) {
        // A register under the halted CPU's dummy reads: the per-cycle DMA, in step.
        ppu_catch_up((c + 1) * TICKS);
        hw_lazy = 0;
        hw_dma_steal();
        return;
    }
    if (!apu.implicit_abort && !apu.dmc_enable_delay) {
        // A plain fetch: nothing the unit does before its get withdraws it (only a stop's delay
        // would), and its dummy reads of RAM or ROM neither see nor move the unit; so they run
        // first, counted from the unit's parity at c, and the unit catches up once through the
        // get's cycle (whose IRQ sample the next cycle's overwrites unseen).
        const u32 at = apu.put + (apu.dmc_dma_halt ? 2u : 0u); // the get, cycles after c
        for (u32 i = 0; i < at; i++) {
            hw.cycles = c + i;
            dma_plain_read(a);
        }
        const u64 g = c + at;
        apu_catch_up(g + 1);
        hw.cycles = g;
        dmc_dma_get();
        apu.dmc_dma_halt = apu.oam_dma_halt = 0;
        hw.cycles = g + 1;
        apu_through(g + 1);
        hw_dma_stalls += at + 1;
        dma_lag_fetches++;
        settle(hw.cycles, s_lag_ppu_deadline);
        return;
    }
    do {
        // dma_cycle() without a sprite DMA, its reads at RAM or ROM.
        const bool get = apu.put == 0;
        if (get && !apu.dmc_dma_halt) dmc_dma_get();
        else dma_plain_read(a);
        if (get) apu.dmc_dma_halt = apu.oam_dma_halt = 0;
        if (apu.dmc_dma) dma_end_of_cycle();
        hw.cycles++;
        apu_through(hw.cycles);
        hw_dma_stalls++;
    } while (apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort));
    dma_lag_fetches++;
    settle(hw.cycles, s_lag_ppu_deadline);
}
