// The audio unit of the CPU chip with the other $4000-$4017 functions: two pulse channels,
// triangle, noise, the delta-modulation channel (DMC) with its sample DMA, the frame counter
// and its IRQ, sprite DMA ($4014) and the two controller ports. The audio output (mixer,
// console filters, sample ring) is core/apu/audio.h.
//
// Files: apu_regs.cpp (power-on, register writes, status read), apu_cycle.cpp (the per-cycle
// step: frame counter, length counters, channel timers, DMC output unit), apu_dma.cpp (DMC
// sample fetch and the cycles DMA steals from the CPU), apu_ports.cpp (controllers),
// apu_state.cpp (field table, hash, dump, inspection), apu_fast.cpp (the same cycles in
// closed-form stretches between events, apu_fast.h). The whole record is saved raw, so every
// field below is a plain byte or 16-bit value and pinned by offset.
#pragma once
#include "core/types.h"
#include "core/apu/audio.h"
#include <cstdio>

// Per channel (pulse 1, pulse 2, triangle, noise) length-counter row.
struct ApuLength {
    u8 counter;
    u8 halt;    // $4000/$4004 bit 5, $4008 bit 7, $400C bit 5
    u8 pending; // LEN_* bits: writes that wait for the end of the cycle
    u8 value;   // the value that load brings
    u8 enabled; // $4015 bits 0-3
};
static_assert(sizeof(ApuLength) == 5);
// ApuLength.pending: a $4003/$4007/$400B/$400F load waits; a halt write waits, its value in
// LEN_HALT_VALUE. Both take effect after the cycle's length clock.
enum : u8 { LEN_LOAD = 1, LEN_HALT_WRITE = 2, LEN_HALT_VALUE = 4 };

struct ApuPulse {
    u16 timer;  // counts down on get cycles, reloads from period
    u16 period; // 11-bit period; writes and the sweep change it
    u8 duty_pos;
    u8 env_start;
    u8 env_divider;
    u8 env_decay;
    u8 sweep_divider;
    u8 sweep_reload;
};
static_assert(sizeof(ApuPulse) == 10);

struct ApuState {
    u8 put;         // CPU-cycle parity: 1 on put cycles, 0 on get cycles
    u8 five_step;   // $4017 bit 7
    u8 irq_inhibit; // $4017 bit 6
    u8 reset_delay; // cycles until the frame counter restarts; 255 = none pending
    u16 counter;    // frame counter position in CPU cycles
    u8 quarter;     // quarter-frame clock requested by a $4017 write
    u8 half;        // half-frame clock requested by a $4017 write
    u8 frame_irq;
    u8 frame_irq_clear; // a $4015 read clears the flag as the next get cycle begins
    u8 frame_irq_out;
    ApuLength len[4];
    u8 reg[16]; // last values written to $4000-$400F
    u8 dmc_irq_enable;
    u8 dmc_loop;
    u8 dmc_irq;
    u16 dmc_rate;  // timer period in CPU cycles
    u16 dmc_timer; // falls by 2 every get cycle
    u8 dmc_level;  // 7-bit output level
    u8 pad55;
    u16 dmc_sample_addr; // $4012
    u16 dmc_sample_len;  // $4013
    u16 dmc_bytes;       // bytes left in the sample
    u16 dmc_addr;        // next sample byte
    u8 dmc_buffer;
    u8 dmc_bits;   // bits left in the output shifter (8..1)
    u8 dmc_silent; // the output unit's silence flag, chosen at each 8-bit cycle start
    u8 dmc_have_buffer;
    u8 dmc_shifter;
    u8 dmc_out_silent; // the last output step left the level alone
    u8 dmc_playing;    // the sample reader is active
    u8 dmc_enable;     // $4015 bit 4 as last written
    u8 dmc_enable_delay;
    u8 dmc_start_delay; // get cycles until the first sample fetch may be requested
    u8 dmc_dma_cooldown;
    u8 implicit_abort;
    u8 implicit_abort_armed;
    u8 dmc_dma;      // a sample fetch is requested
    u8 dmc_dma_halt; // that fetch has not had its halt cycle yet
    u8 oam_dma;
    u8 oam_dma_first;
    u8 oam_dma_halt;
    u8 oam_dma_aligned;
    u8 oam_dma_page; // $4014
    u8 oam_dma_index;
    u8 oam_dma_value;
    u8 strobe;  // $4016 bit 0
    u8 strobed; // the ports' strobe line: $4016 bit 0 as of the last get cycle
    u8 shift[2];
    u8 shift_delay[2];
    u8 buttons[2];
    // Saved with the block, outside the field table.
    ApuPulse pulse[2];
    u16 tri_timer;
    u8 tri_linear;
    u8 tri_linear_reload;
    u8 tri_step;
    u8 noise_env_start;
    u16 noise_timer;
    u16 noise_period;
    u16 noise_shift; // 15-bit LFSR
    u8 noise_env_divider;
    u8 noise_env_decay;
    u8 reserved[4];
};
static_assert(sizeof(ApuState) == 132);
static_assert(offsetof(ApuState, counter) == 4 && offsetof(ApuState, frame_irq_out) == 10);
static_assert(offsetof(ApuState, len) == 11 && offsetof(ApuState, reg) == 31);
static_assert(offsetof(ApuState, dmc_irq_enable) == 47 && offsetof(ApuState, dmc_rate) == 50);
static_assert(offsetof(ApuState, dmc_level) == 54 && offsetof(ApuState, dmc_sample_addr) == 56);
static_assert(offsetof(ApuState, dmc_addr) == 62 && offsetof(ApuState, dmc_buffer) == 64);
static_assert(offsetof(ApuState, dmc_silent) == 66 && offsetof(ApuState, dmc_shifter) == 68);
static_assert(offsetof(ApuState, dmc_dma_cooldown) == 74 && offsetof(ApuState, dmc_dma) == 77);
static_assert(offsetof(ApuState, oam_dma) == 79 && offsetof(ApuState, oam_dma_value) == 85);
static_assert(offsetof(ApuState, strobe) == 86 && offsetof(ApuState, shift) == 88);
static_assert(offsetof(ApuState, shift_delay) == 90 && offsetof(ApuState, buttons) == 92);
static_assert(offsetof(ApuState, pulse) == 94 && offsetof(ApuState, tri_timer) == 114);
static_assert(offsetof(ApuState, noise_timer) == 120 && offsetof(ApuState, noise_shift) == 124);

extern ApuState apu;

// The 49 rows that drive the dump and the hash (the channel internals are not among them).
constexpr int APU_FIELD_COUNT = 49;
extern const StateField apu_fields[APU_FIELD_COUNT];

extern const u8 apu_length_table[32];

void apu_power_on();
void apu_write(u16 address, u8 value);
u8 apu_read_status();
u8 apu_read_controller(int port); // bit 0 of $4016/$4017
// Button byte of port 0 or 1: bit 7 is the first button read (A), then B, Select, Start, Up,
// Down, Left, Right in bit 0.
void hw_set_controller(int port, u8 buttons);
bool hw_oam_dma_active();
void apu_sample_irq();
void apu_cycle();
bool dma_wants_cycle();
void dma_cycle();
void dma_end_of_cycle();
// A whole sprite DMA at once where nothing sees its cycles (core/apu/apu_dma_fast.cpp); false
// leaves everything as it was for the per-cycle DMA. 0 in dma_fast_enabled refuses it always.
bool dma_sprite_fast();
extern u8 dma_fast_enabled;
extern u64 dma_fast_runs; // DMAs run at once, for the tests
// Sample DMA with the picture processor lagging (core/apu/apu_dma_dmc.cpp): at the scheduler's
// wake for the audio unit's deadline, true when the audio unit takes the next cycle alone
// (hw_lazy = 2); dma_lag_cycle opens each such cycle. The counts are for the tests.
bool dma_lag_wake();
void dma_lag_cycle();
extern u64 dma_dmc_fast_runs; // sprite DMAs with sample fetches inside, run at once
extern u64 dma_lag_fetches;   // sample fetches run while the picture processor lagged
bool apu_irq_output();

// Catch-up (core/apu/apu_catchup.cpp): apu_pos is the CPU cycle whose unit runs next while
// the scheduler lets the unit lag; apu_catch_up runs the units of every cycle below the
// target (apu_cycle, then the frame flag reaching the output as at the IRQ sample tick);
// apu_next_deadline names the first cycle whose unit could change the IRQ line, ask for DMA
// or otherwise be seen without an access (~0 for never). It may be early, never late.
extern u64 apu_pos;
void apu_catch_up_run(u64 cpu_cycle_target);
PQ_INLINE void apu_catch_up(u64 cpu_cycle_target) {
    if (apu_pos < cpu_cycle_target) apu_catch_up_run(cpu_cycle_target);
}
u64 apu_next_deadline();

void *apu_state_ptr(u32 *size);
void apu_state_reloaded(); // clamps index-like fields after a raw restore
u64 apu_state_hash(u64 h);
void apu_state_dump(FILE *f);

// Inspection.
u16 apu_noise_lfsr();
void apu_debug_set_dmc_timer(u16 value);
void apu_debug_set_noise(u16 lfsr);
struct ApuDmcDebug {
    u8 level, bits, shifter, buffer, have_buffer, silent, playing, dma;
    u16 addr, bytes, timer, rate;
};
void apu_debug_dmc(ApuDmcDebug *out);
// The five current channel output levels: pulse 1, pulse 2 (0-15), triangle (0-15), noise
// (0-15), DMC (0-127).
void apu_channel_levels(u8 out[5]);
