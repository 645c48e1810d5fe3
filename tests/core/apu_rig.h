// A bare console for the audio unit's tests: the machine records cleared, 32 KB of PRG ROM
// mapped at $8000 (a counting pattern, so sample fetches are recognisable), the audio unit
// powered on the way the machine does it, and CPU cycles run through the real bus cycle.
#pragma once
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <cstdlib>
#include <cstring>

// Allocated like a loaded image's PRG, so the cartridge code may free it later.
inline u8 *g_rig_prg;
constexpr u32 RIG_PRG_SIZE = 0x8000;

inline void rig_power_on(bool pal = false) {
    memset(&hw, 0, sizeof hw);
    memset(&hw_region_timing, 0, sizeof hw_region_timing);
    memset(&hw_extra_timing, 0, sizeof hw_extra_timing);
    hw_region_timing.pal = pal ? 1 : 0;
    if (!g_rig_prg || hw_cart.prg != g_rig_prg) g_rig_prg = (u8 *)malloc(RIG_PRG_SIZE);
    for (u32 i = 0; i < RIG_PRG_SIZE; i++)
        g_rig_prg[i] = (u8)(i * 7 + (i >> 8));
    hw_cart.prg = g_rig_prg;
    hw_cart.prg_size = RIG_PRG_SIZE;
    for (int s = 0; s < 8; s++)
        hw_cart.prg_off[s] = s * 0x1000;
    apu_audio_enable(false, 0);
    apu_power_on();
    apu_cycle();
    hw.tick = 1;
}

// One CPU cycle of each kind; each returns the DMA cycles stolen while it was opened.
inline u32 rig_read(u16 address, u8 *value = nullptr) {
    hw_cycle_start(address, CYCLE_READ);
    u32 stalls = hw_dma_stalls;
    u8 v = hw_read(address);
    if (value) *value = v;
    hw_cycle_finish(false);
    return stalls;
}

inline u32 rig_write(u16 address, u8 value) {
    hw_cycle_start(address, CYCLE_WRITE);
    u32 stalls = hw_dma_stalls;
    hw_write(address, value);
    hw_cycle_finish(false);
    return stalls;
}

// Idle CPU reads of a harmless address (RAM); returns the total stolen cycles.
inline u32 rig_idle(int cycles) {
    u32 stalls = 0;
    for (int i = 0; i < cycles; i++)
        stalls += rig_read(0x0000);
    return stalls;
}

// Runs reads until the given parity (put 0 or 1) is the next cycle's.
inline void rig_align(int put) {
    if (apu.put != put) rig_idle(1);
}
