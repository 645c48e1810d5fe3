// Sprite DMA at once, beside the per-cycle DMA of apu_dma.cpp. When nothing can watch its run
// cycle by cycle, a sprite DMA is its bus effects plus 513 or 514 cycles in which the chips
// may lag (core/clock.cpp): the halt and alignment cycles are dummy reads of a RAM or plain ROM
// address, the gets read RAM or plain PRG ROM, and the puts are $2004 writes that land in OAM
// as they would anywhere in the span because the picture processor does not use OAM there
// (rendering off, or lines 240-260, with no register effect in flight). Refused, so that the
// per-cycle DMA runs: PAL (its refresh lines and 3.2-dot cycles), a sample DMA due or pending,
// a board that sees CPU reads or clocks per cycle, MMC5, ROM read overrides, trace, isolated
// run, extra lines, and a scheduler deadline (NMI, frame end, IRQ, DMC fetch) inside the span.
// dma_fast_enabled = 0 (PELQUIN_DMA_REFERENCE=1) always runs the per-cycle DMA.
#include "core/apu/apu.h"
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

// A read without side effects and with data driven: CPU RAM, or a PRG ROM slot word in range.
static bool plain_page(u8 page) {
    if (page < 0x20) return true;
    if (page < 0x80) return false;
    u32 word = (u32)hw_cart.prg_off[(page >> 4) & 7] | ((u32)(page & 0x0F) << 8);
    return (word & 0xC0000000u) == 0 && word + 0xFFu < hw_cart.prg_size;
}

bool dma_sprite_fast() {
    if (!dma_fast_enabled || hw_lockstep || !hw_board_lazy || hw_board_snoop || hw_isolated ||
        cyc_trace_enabled || hw_extra_timing.active || hw_extra_timing.count ||
        hw_region_timing.pal || hw_cart.board == 5 || hw_cart.cpu_clock_on || hw_cart.late_clock)
        return false;
    if (cyc_mod_rom_read_overrides != nullptr && hw_rom_read_override_rows) return false;
    if (!apu.oam_dma_first || apu.oam_dma_index || apu.oam_dma_aligned || apu.oam_dma_halt ||
        apu.dmc_dma || apu.dmc_dma_halt || apu.implicit_abort)
        return false;
    if (!plain_page(apu.oam_dma_page) || !plain_page((u8)(hw.cpu_addr >> 8))) return false;
    // Rendering off with nothing in flight, or on and settled in lines 240-260 (the deadline
    // below ends the span before the pre-render line).
    if (!ppu_is_blank() &&
        (!ppu_render_settled() || ppu.scanline < 240 || ppu_is_prerender()))
        return false;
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
        return false;
    }

    // The puts: put j at cycle w0 + 2j of the span, the span's end (the CPU's own access) three
    // dots after the last. The decay clock counts dots while the io bus is non-zero.
    const u32 w0 = n - 511;
    const u16 base = (u16)(apu.oam_dma_page << 8);
    const u64 clock0 = ppu.io_decay_clock;
    u64 counted = ppu.io_bus ? 3ull * w0 : 0;
    u8 v = 0;
    for (u32 i = 0; i < 256; i++) {
        u16 a = (u16)(base | i);
        if (a < 0x2000) v = hw.ram[a & 0x7FF];
        else v = hw_cart.prg[(u32)hw_cart.prg_off[(a >> 12) & 7] | (a & 0xFFFu)];
        ppu_write(0x2004, v);
        if (i < 255 && v) counted += 6;
    }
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
