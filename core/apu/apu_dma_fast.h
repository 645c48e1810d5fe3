// Shared by the fast DMA forms beside the per-cycle DMA of apu_dma.cpp: the sprite DMA at once
// (apu_dma_fast.cpp) and the forms with sample fetches that leave the picture processor lagging
// (apu_dma_dmc.cpp).
#pragma once
#include "core/apu/apu.h"
#include "core/bus.h"

// The longest sprite DMA with sample fetches inside: 514 cycles, two more for each sample get
// that displaces a sprite get, four for a fetch after the last put. Fetches of one sample come
// at least 432 cycles apart; an aborted fetch may follow a real one closely.
constexpr u32 DMA_SPRITE_MAX_CYCLES = 540;

// The run conditions every fast form asks: NTSC, a board that neither sees CPU reads nor clocks
// per cycle nor serves PRG itself (MMC5), no ROM read overrides, trace, isolated run, extra
// lines or light gun.
bool dma_fast_allowed();

// A read without side effects and with data driven: CPU RAM, or a PRG ROM slot word in range.
bool dma_plain_page(u8 page);

// A sprite DMA at its start whose cycles nothing but the $2004 writes reach: rendering off, or
// settled in lines 240-260, from a plain page, the halted CPU at a plain address.
bool dma_sprite_start_quiet();

// A DMA read at RAM or PRG space ($8000-$FFFF), as hw_bus_read performs it there when no board
// watches reads and no ROM read override is installed.
PQ_INLINE u8 dma_plain_read(u16 a) {
    u8 v;
    if (a < 0x2000) {
        v = hw.ram[a & 0x7FF];
        hw.data_driven = 1;
    } else {
        v = hw_prg_decode(a);
    }
    hw.data_bus = v;
    hw.internal_bus = v;
    return v;
}

// The sprite DMA with sample fetches inside (apu_dma_dmc.cpp).
bool dma_sprite_dmc_fast();
