// Small console for the CPU and bus tests: a 32 KB PRG image on board 0 with the reset vector
// at $8000, power-on as the machine does it, and a record of every bus cycle (address, kind,
// value, done) taken from the trace's per-cycle hook.
#pragma once
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/trace.h"
#include <initializer_list>
#include <vector>

namespace cpu_test {

struct Cycle {
    u16 address;
    int kind; // CycleKind
    u8 value;
    bool done;
    bool dma;
};

extern std::vector<Cycle> cycles;
extern u8 *prg; // 32 KB at $8000
// Called at the end of every recorded cycle with its index (tests drive inputs from it).
extern void (*on_cycle_end)(size_t index);

// Power-on at the alignment and region; PRG filled with NOP ($EA), vectors NMI $9000,
// reset $8000, IRQ $A000. The power-on sequence is not run (cpu.power_on stays set).
void reset(int align = 0, bool pal = false);
// Runs the power-on sequence and clears the cycle record.
void start();
// Writes bytes at a CPU address in RAM ($0000-$07FF) or PRG ($8000-$FFFF).
void put(u16 address, std::initializer_list<u8> bytes);
// One interpreter step; returns the cycles it performed.
std::vector<Cycle> step();
// Asserts the board's IRQ output (seen by the IRQ sample tick when the audio unit passes the
// board source through). Returns false when the IRQ line does not follow it in this build.
bool board_irq(bool level);
bool irq_line_follows_board();

} // namespace cpu_test
