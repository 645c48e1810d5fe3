// The audio unit's fast path (apu_fast.cpp): whole stretches of CPU cycles in closed form, to
// the same state and output samples as one apu_cycle() per cycle.
#pragma once
#include "core/types.h"

// 1: apu_run_cycles takes the stretches; 0: it steps apu_cycle() once per cycle (the reference).
extern u8 apu_fast_on;

// Runs the audio unit n CPU cycles forward, exactly as n calls of apu_cycle(). The clock's IRQ
// sample (apu_sample_irq) between the cycles is not part of it.
void apu_run_cycles(u32 n);

// apu_catch_up's body: n cycles as apu_run_cycles, each followed by the IRQ sample's raise of
// the frame output from the flag.
void apu_fast_catch_up(u64 n);

// How many of the next cycles change nothing the CPU sees without an access: the IRQ line's
// sources (the frame output, the flag about to reach it, the DMC IRQ), a sample fetch request,
// the DMA units. Cycle q (0 = the next one) is the first that may; 0 while anything
// short-lived is pending. Never late.
u32 apu_quiet_cycles();
