// Shared between the audio unit's own files only.
#pragma once
#include "core/apu/apu.h"

constexpr u8 APU_NO_RESET = 255;

extern const u16 apu_noise_periods[2][16];
extern const u16 apu_dmc_rates[2][16];

void apu_strobe_write(u8 value);
void apu_ports_cycle(bool get);
// Fetches the next sample byte through the CPU bus into the buffer (a DMC DMA read).
void dmc_dma_get();
