// The sprite DMA's $2004 writes at once, beside ppu_write (ppu_regs.cpp) whose $2004 case it
// mirrors for the fast DMA forms (core/apu/apu_dma_fast.cpp, apu_dma_dmc.cpp). Where OAM is free
// each write stores its byte at the OAM address (the attribute byte without its three unused
// bits) and steps the address; 256 of them store every OAM byte once, from the address the DMA
// starts at round to it again. Each write also drives the io bus and refreshes every bit's decay
// deadline from the decay clock, which no write moves; only the last write's show. The dot mode
// stays idle or quiet through OAM writes and is undecided after any other mode. Nothing between
// the writes reads OAM or the io bus (the picture processor lags through the DMA), so the order
// of the stores does not matter, only what they leave.
#include "core/ppu/ppu_internal.h"

bool ppu_oam_dma_write(const u8 *bytes) {
    if (ppu_oam_busy()) return false;
    const u32 a0 = ppu.oam_addr;
    memcpy(&ppu.oam[a0], bytes, 256 - a0);
    memcpy(ppu.oam, bytes + (256 - a0), a0);
    for (u32 i = 2; i < 256; i += 4) ppu.oam[i] &= 0xE3;
    ppu.io_bus = bytes[255];
    const u64 d = ppu.io_decay_clock + PPU_DECAY_DOTS;
    for (int b = 0; b < 8; b++) ppu.io_decay_deadline[b] = d;
    ppu.io_next_deadline = d;
    if (s_dot_kind != DOT_IDLE && s_dot_kind != DOT_QUIET) s_dot_kind = DOT_UNDECIDED;
    return true;
}
