// Shared fixture of the picture processor tests: an NROM-like cartridge with 8 KB of CHR RAM
// and a clock that runs the NTSC tick schedule (dot when (tick + alignment) mod 4 = 0,
// half-dot when 2) around register accesses made at tick 0, as the CPU bus cycle does.
#pragma once
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"
#include <gtest/gtest.h>

namespace ppu_test {

void reset(int alignment = 0, bool pal = false);
void run_tick();                     // one master tick
void run_cycles(int n);              // n CPU cycles without an access
void cycle_write(u16 address, u8 value);
u8 cycle_read(u16 address);
void run_dots(int n);                // whole dots (ticks until n dots ran)
void run_to(int line, int dot);      // until ppu.scanline/dot equal the target
void frame_hash_run(int frames, u64 *hashes); // per-frame ppu_state_hash
extern u8 *chr; // the cartridge's 8 KB of CHR RAM

} // namespace ppu_test
