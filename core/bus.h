// The machine record, the master clock and the CPU bus cycle: open (hw_cycle_start), access
// (hw_read / hw_write / hw_read_rom), close (hw_cycle_finish). Every CPU cycle of the
// interpreter, the interrupt sequences, native code and DMA passes through these. The cycle
// functions themselves are inline (core/bus_inline.h) so that the interpreter and the
// generated native code share one hot path.
#pragma once
#include "core/types.h"

struct MachineState {
    u8 tick;  // master tick within the CPU cycle (0-11 NTSC, 0-15 PAL)
    u8 align; // NTSC CPU/PPU alignment 0-3
    u8 pad0[6];
    u64 cycles; // CPU cycles since power-on, DMA included
    u16 cpu_addr;
    u8 cpu_reading;
    u8 data_bus;     // external data bus (open bus)
    u8 internal_bus; // last value read or written through the decoder
    u8 data_driven;
    u8 irq_line;
    u8 ram[2048];
    u8 pad1;
};
static_assert(sizeof(MachineState) == 2072);
static_assert(offsetof(MachineState, align) == 1 && offsetof(MachineState, cycles) == 8);
static_assert(offsetof(MachineState, cpu_addr) == 16 && offsetof(MachineState, cpu_reading) == 18);
static_assert(offsetof(MachineState, data_bus) == 19 && offsetof(MachineState, internal_bus) == 20);
static_assert(offsetof(MachineState, data_driven) == 21);
static_assert(offsetof(MachineState, irq_line) == 22 && offsetof(MachineState, ram) == 23);

struct RegionTiming {
    u8 pal;   // 1 for PAL timing
    u8 phase; // PAL clock phase 0-4
    u8 pad[6];
};
static_assert(sizeof(RegionTiming) == 8);
static_assert(offsetof(RegionTiming, phase) == 1);

struct ExtraScanlineTiming {
    u16 count; // configured extra lines after line 240 (0..262)
    u16 line;  // current extra line
    u8 active; // an extra line is being run (the audio unit's cycle is withheld)
};

struct ZapperState {
    u64 dot_clock;
    u64 light_until;
    i16 aim_x, aim_y; // -1 off-screen
    u8 port;          // 0 none, 1, 2
    u8 trigger;
};

// One ROM read override row (the mod interface fills the table).
struct RomReadOverride {
    u16 address;  // CPU address $8000-$FFFF (kind 0)
    u8 value;     // replacement
    u8 expected;  // ROM byte that must be read (kind 1)
    u8 kind;      // 0 by CPU address, 1 by PRG offset
    u8 pad[3];
    u32 prg_offset;
};
static_assert(sizeof(RomReadOverride) == 12);

enum CycleKind : int { CYCLE_IDLE = 0, CYCLE_READ = 1, CYCLE_WRITE = 2, CYCLE_FETCH = 3 };

extern MachineState hw;
extern RegionTiming hw_region_timing;
extern ExtraScanlineTiming hw_extra_timing;
extern ZapperState hw_zapper;

extern u8 hw_frame_done;
extern u8 hw_frame_end_hit;
extern u8 hw_observe_hit;
extern int hw_observe_line;
extern u32 hw_dma_stalls;
extern u8 hw_prg_modified;
extern u8 hw_prg_data_modified;
extern u8 hw_code_watch[0x8800];
using CodeWriteFn = void (*)(u16 index, u8 value, MachineState *m);
extern CodeWriteFn hw_code_write;
void no_code_write(u16 index, u8 value, MachineState *m);

extern u8 hw_isolated;
extern u64 hw_isolated_budget;
extern u64 hw_isolated_cycles;
extern u64 hw_isolated_io_writes;

// The cycle being opened is an opcode fetch (sample DMA on PAL waits for one).
extern u8 cpu_opcode_fetch;

// Mod ROM read overrides: the mod interface points this at its table while it holds rows and
// keeps hw_rom_read_override_rows equal to the row count; null otherwise.
extern const RomReadOverride *cyc_mod_rom_read_overrides;
extern u32 hw_rom_read_override_rows;

// The catch-up scheduler (core/clock.cpp). With hw_lazy set the picture processor and the
// audio unit lag the CPU: the clock only counts cycles, and they catch up (hw_ppu_pos,
// apu_pos) when something can observe them: an access to their registers or to a board
// register they depend on, a DMA, or the first CPU cycle (hw_deadline_cycle) whose ticks could
// change a line the CPU samples or end the frame. hw_lockstep (process-wide, the
// PELQUIN_LOCKSTEP environment variable, or hw_set_lockstep) keeps the reference: every chip
// stepped tick by tick.
extern u8 hw_lockstep;
extern u64 hw_ppu_access_cycle; // CPU cycle of the last $2000-$3FFF access
// hw_lazy: 0 in step, 1 lagging, 2 lagging with the audio unit run cycle by cycle towards a
// sample fetch (core/apu/apu_dma_dmc.cpp: every cycle must open through hw_cycle_start, so the
// short cycles and fast blocks test hw_lazy & 1).
extern u8 hw_lazy;
extern u64 hw_deadline_cycle;
void hw_set_lockstep(bool on);
void hw_sched_wake();        // lazy, closing a cycle: chips caught up to the next tick 0
void hw_sched_sync_access(); // lazy, at the access point: chips caught up to it
void hw_sched_try_lazy();    // lockstep, at the access point: lag from here if nothing is due
void hw_sched_after_access(); // just after an access that caught them up: likewise
bool hw_sched_keep_lag();    // lazy, the audio unit alone caught up and accessed: lag on if it may
void hw_sched_lag_begun(u64 ppu_deadline_cycle); // a lag begun elsewhere: the picture processor's deadline
// Outside a cycle (between instructions, before a state is read or saved): every chip caught
// up to the clock. hw_sched_reset drops the lag without running it (a restored state).
void hw_sched_sync();
void hw_sched_reset();

// Inline (core/bus_inline.h): hw_cycle_start, hw_cycle_finish, hw_read, hw_write, hw_read_rom,
// hw_irq_line. Out of line (core/bus.cpp): the rest.
u8 hw_bus_read(u16 address);
void hw_bus_write(u16 address, u8 value);
void hw_clock_run_ticks(int n);
void hw_clock_run_to_access();
u32 hw_prg_bank(u16 address);
u32 hw_prg_bank4(u16 address);

// Out-of-line parts of the inline paths.
u8 hw_rom_overrides_apply(u16 address, u8 value);
void hw_dma_steal();
void hw_write_slow(u16 address, u8 value);

#include "core/bus_inline.h"
