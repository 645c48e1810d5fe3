// Sprite DMA at once, beside the per-cycle DMA of apu_dma.cpp. When nothing can watch its run
// cycle by cycle, a sprite DMA is its bus effects plus 513 or 514 cycles in which the chips
// may lag (core/clock.cpp): the halt and alignment cycles are dummy reads of a RAM or plain ROM
// address, the gets read RAM or plain PRG ROM, and the puts are $2004 writes that land in OAM
// at once (ppu_oam_dma_write) as they would anywhere in the span because the picture processor does not use OAM there
// (rendering off outside the rendering lines' OAM latch at dots 321-340, or lines 240-260,
// with no register effect in flight). A sample DMA due or pending, or any deadline inside the
// span, hands over to the form that steps the audio unit through it (apu_dma_dmc.cpp). Refused,
// so that the per-cycle DMA runs: PAL (its refresh lines and 3.2-dot cycles), a board that sees
// CPU reads or clocks per cycle, MMC5, ROM read overrides, trace, isolated run, extra lines,
// the light gun. dma_fast_enabled = 0 (PELQUIN_DMA_REFERENCE=1) always runs the per-cycle DMA.
#include "core/apu/apu.h"
#include "core/apu/apu_dma_fast.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"
#include "core/ppu/ppu_internal.h"
#include <cstdlib>

static u8 dma_fast_from_env() {
    const char *e = getenv("PELQUIN_DMA_REFERENCE");
    return !(e && *e && *e != '0');
}
u8 dma_fast_enabled = dma_fast_from_env();
u64 dma_fast_runs;

bool dma_plain_page(u8 page) {
    if (page < 0x20) return true;
    if (page < 0x80) return false;
    u32 word = (u32)hw_cart.prg_off[(page >> 4) & 7] | ((u32)(page & 0x0F) << 8);
    return (word & 0xC0000000u) == 0 && word + 0xFFu < hw_cart.prg_size;
}

bool dma_fast_allowed() {
    if (!dma_fast_enabled || hw_lockstep || !hw_board_lazy || hw_board_snoop || hw_isolated ||
        cyc_trace_enabled || hw_extra_timing.active || hw_extra_timing.count || hw_zapper.port ||
        hw_region_timing.pal || hw_cart.board == 5 || hw_cart.cpu_clock_on || hw_cart.late_clock)
        return false;
    return !(cyc_mod_rom_read_overrides != nullptr && hw_rom_read_override_rows);
}

// With rendering off the rendering lines still latch OAM at the OAM address over dots 321-340;
// the DMA's writes move both, so a span that reaches that window (from the picture processor's
// position, dots ahead) must run cycle by cycle.
static bool span_meets_oam_latch(u32 dots) {
    u32 line = ppu.scanline, d0 = ppu.dot;
    u64 end = (u64)d0 + dots;
    for (;;) {
        const u64 d1 = end < 340 ? end : 340;
        if ((line < 240 || (int)line == ppu_prerender_line()) && d1 >= 321 && d0 <= 340) return true;
        if (end <= 340) return false;
        end -= 341;
        d0 = 0;
        line = (int)line == ppu_prerender_line() ? 0 : line + 1;
    }
}

bool dma_sprite_start_quiet() {
    if (!apu.oam_dma_first || apu.oam_dma_index || apu.oam_dma_aligned || apu.oam_dma_halt)
        return false;
    if (!dma_plain_page(apu.oam_dma_page) || !dma_plain_page((u8)(hw.cpu_addr >> 8))) return false;
    // Rendering off with nothing in flight, or on and settled in lines 240-260 (the deadline
    // ends the span before the pre-render line).
    if (ppu_is_blank()) return !span_meets_oam_latch(3 * DMA_SPRITE_MAX_CYCLES + 3);
    return ppu_render_settled() && ppu.scanline >= 240 && !ppu_is_prerender();
}

bool dma_sprite_fast() {
    if (!dma_fast_allowed() || !dma_sprite_start_quiet()) return false;
    // A sample fetch due or pending: the form that steps the audio unit through the span.
    if (apu.dmc_dma || apu.dmc_dma_halt || apu.implicit_abort) return dma_sprite_dmc_fast();
    const u64 c = hw.cycles;
    const u32 n = apu.put == 0 ? 514 : 513; // halt, alignment when the halt is a get, 256 pairs
    const u64 span = 3ull * n;              // NTSC: 12 ticks, three dots a cycle
    // Open-bus decay: no bit falls inside the span, and the clock rebuilt below stays positive.
    if (ppu.io_decay_clock < span || ppu.io_next_deadline <= ppu.io_decay_clock + span) return false;

    // The DMA's end state, so that the scheduler's deadlines are asked as after it.
    const ApuState saved = apu;
    apu.oam_dma = 0;
    apu.oam_dma_first = 0;
    apu.oam_dma_halt = 0;
    apu.oam_dma_aligned = 0;
    apu.oam_dma_index = 0;
    hw_sched_try_lazy();
    if (!hw_lazy || hw_deadline_cycle < c + n + 1) {
        hw_lazy = 0;
        apu = saved;
        return dma_sprite_dmc_fast();
    }

    // The puts: put j at cycle w0 + 2j of the span, the span's end (the CPU's own access) three
    // dots after the last. The decay clock counts dots while the io bus is non-zero.
    const u32 w0 = n - 511;
    const u16 base = (u16)(apu.oam_dma_page << 8);
    const u64 clock0 = ppu.io_decay_clock;
    u64 counted = ppu.io_bus ? 3ull * w0 : 0;
    // The page is one run of RAM or PRG ROM (dma_plain_page).
    const u8 *src = base < 0x2000 ? &hw.ram[base & 0x7FF]
                                  : &hw_cart.prg[(u32)hw_cart.prg_off[(base >> 12) & 7] | (base & 0xFFFu)];
    for (u32 i = 0; i < 255; i++) counted += src[i] ? 6 : 0;
    const u8 v = src[255];
    if (!ppu_oam_dma_write(src))
        for (u32 i = 0; i < 256; i++) ppu_write(0x2004, src[i]);
    const u64 d = clock0 + counted + PPU_DECAY_DOTS;
    for (int b = 0; b < 8; b++) ppu.io_decay_deadline[b] = d;
    ppu.io_next_deadline = d;
    // At the span's end the clock stands at clock0 + counted (+3 for a non-zero last byte);
    // catching up over the span will add every dot of it while the last byte is non-zero.
    ppu.io_decay_clock = v ? clock0 + counted + 3 - span : clock0 + counted;

    apu.oam_dma_value = v;
    hw.data_driven = 1;
    hw.data_bus = v;
    hw.internal_bus = v;
    hw_ppu_access_cycle = c + n - 1;
    hw_dma_stalls += n;
    hw.cycles = c + n;
    dma_fast_runs++;
    return true;
}
