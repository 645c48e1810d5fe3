// Shared between the audio unit's own files only.
#pragma once
#include "core/apu/apu.h"

constexpr u8 APU_NO_RESET = 255;

extern const u16 apu_noise_periods[2][16];
extern const u16 apu_dmc_rates[2][16];

// Frame counter steps ([pal][five_step], ascending; apu_cycle.cpp): the step at `at` is taken
// on the cycle the counter, before its increment, holds that value.
enum : u8 { FS_Q = 1, FS_H = 2, FS_IRQ = 4, FS_OUT = 8, FS_WRAP = 16 };
struct FrameStep {
    u16 at;
    u8 what;
};
extern const FrameStep apu_frame_steps[2][2][6];

void apu_strobe_write(u8 value);
void apu_ports_cycle(bool get);
// Fetches the next sample byte through the CPU bus into the buffer (a DMC DMA read).
void dmc_dma_get();
