// Audio unit power-on, the $4000-$4017 write decode and the $4015 status read. Owns the
// `apu` record; the per-cycle work is apu_cycle.cpp's.
#include "core/apu/apu.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"
#include <cstring>

ApuState apu;

const u8 apu_length_table[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                 12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};

// Indexed [pal][$400E & 15] and [pal][$4010 & 15], in CPU cycles.
const u16 apu_noise_periods[2][16] = {
    {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068},
    {4, 8, 14, 30, 60, 88, 118, 148, 188, 236, 354, 472, 708, 944, 1890, 3778}};
const u16 apu_dmc_rates[2][16] = {
    {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54},
    {398, 354, 316, 298, 276, 236, 210, 198, 176, 148, 132, 118, 98, 78, 66, 50}};

void apu_power_on() {
    memset(&apu, 0, sizeof apu);
    int pal = hw_region_timing.pal ? 1 : 0;
    apu.put = 1;
    apu.reset_delay = APU_NO_RESET;
    apu.dmc_rate = apu_dmc_rates[pal][0];
    apu.dmc_timer = 1022;
    apu.dmc_addr = 0xC000;
    apu.dmc_sample_addr = 0xC000;
    apu.dmc_sample_len = 1;
    apu.dmc_bits = 8;
    apu.dmc_silent = 1;
    apu.dmc_out_silent = 1;
    apu.noise_shift = 1;
    apu.noise_period = apu_noise_periods[pal][0];
    audio_mark_dirty();
}

// A length load from $4003/$4007/$400B/$400F: applied at the end of the cycle (apu_cycle).
static void length_load(int ch, u8 value) {
    ApuLength &l = apu.len[ch];
    if (!l.enabled) return;
    l.pending |= LEN_LOAD;
    l.value = apu_length_table[value >> 3];
}

// A halt write changes the flag only after this cycle's length clock: halting in the clocking
// cycle still counts down, releasing there does not (blargg's len_halt_timing, NTSC and PAL).
static void length_halt_write(int ch, bool halt) {
    ApuLength &l = apu.len[ch];
    l.pending = (u8)((l.pending & LEN_LOAD) | LEN_HALT_WRITE | (halt ? LEN_HALT_VALUE : 0));
}

static void pulse_write(int ch, int reg, u8 v) {
    ApuPulse &p = apu.pulse[ch];
    switch (reg) {
    case 0: length_halt_write(ch, (v >> 5) & 1); break;
    case 1: p.sweep_reload = 1; break;
    case 2: p.period = (u16)((p.period & 0x700) | v); break;
    case 3:
        p.period = (u16)((p.period & 0xFF) | (v & 7) << 8);
        length_load(ch, v);
        p.duty_pos = 0;
        p.env_start = 1;
        break;
    }
}

static void status_write(u8 v) {
    for (int i = 0; i < 4; i++) {
        ApuLength &l = apu.len[i];
        l.enabled = (v >> i) & 1;
        if (!l.enabled) {
            l.counter = 0;
            l.pending &= (u8)~LEN_LOAD;
        }
    }
    apu.dmc_irq = 0;
    u8 enable = (v >> 4) & 1;
    apu.dmc_enable = enable;
    // The enable reaches the DMC at the start of the second APU cycle after the write: three
    // CPU cycles from a put cycle, four from a get cycle. A stop written in the APU cycle whose
    // get half runs the timer out (on that get, or on the put after its reload) lands one APU
    // cycle later.
    u8 delay = apu.put ? 3 : 4;
    const bool expiring = apu.put ? apu.dmc_timer == apu.dmc_rate : apu.dmc_timer == 2;
    if (!enable && expiring) delay += 2;
    apu.dmc_enable_delay = delay;
    if (enable && apu.dmc_bytes == 0) {
        apu.dmc_addr = apu.dmc_sample_addr;
        apu.dmc_bytes = apu.dmc_sample_len;
        apu.dmc_playing = 1;
        // No fetch may halt the CPU before the get cycle of the second APU cycle, whether
        // it is the load of an empty buffer or the output unit empties a full one sooner.
        apu.dmc_start_delay = 2;
    }
}

static void frame_counter_write(u8 v) {
    apu.five_step = v >> 7;
    apu.irq_inhibit = (v >> 6) & 1;
    if (apu.irq_inhibit) {
        apu.frame_irq = 0;
        apu.frame_irq_out = 0;
    }
    if (apu.five_step) {
        apu.quarter = 1;
        apu.half = 1;
    }
    // The restart waits for the APU clock, one cycle longer from a get cycle than from a put
    // cycle (apu_test 4-jitter, 5-len_timing, 6-irq_flag_timing and AccuracyCoin's Frame
    // Counter IRQ A-D pin both).
    apu.reset_delay = apu.put ? 4 : 5;
}

void apu_write(u16 address, u8 value) {
    int r = address & 0x1F;
    if (r < 16) apu.reg[r] = value;
    audio_mark_dirty();
    int pal = hw_region_timing.pal ? 1 : 0;
    switch (r) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03: pulse_write(0, r, value); break;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07: pulse_write(1, r - 4, value); break;
    case 0x08: length_halt_write(2, value >> 7); break;
    case 0x0B:
        length_load(2, value);
        apu.tri_linear_reload = 1;
        break;
    case 0x0C: length_halt_write(3, (value >> 5) & 1); break;
    case 0x0E: apu.noise_period = apu_noise_periods[pal][value & 15]; break;
    case 0x0F:
        length_load(3, value);
        apu.noise_env_start = 1;
        break;
    case 0x10:
        apu.dmc_irq_enable = value >> 7;
        if (!apu.dmc_irq_enable) apu.dmc_irq = 0;
        apu.dmc_loop = (value >> 6) & 1;
        apu.dmc_rate = apu_dmc_rates[pal][value & 15];
        break;
    case 0x11: apu.dmc_level = value & 0x7F; break;
    case 0x12: apu.dmc_sample_addr = (u16)(0xC000 | value << 6); break;
    case 0x13: apu.dmc_sample_len = (u16)(value * 16 + 1); break;
    case 0x14:
        apu.oam_dma_page = value;
        apu.oam_dma_index = 0;
        apu.oam_dma = 1;
        apu.oam_dma_first = 1;
        apu.oam_dma_aligned = 0;
        break;
    case 0x15: status_write(value); break;
    case 0x16: apu_strobe_write(value); break;
    case 0x17: frame_counter_write(value); break;
    default: break;
    }
}

u8 apu_read_status() {
    u8 v = (u8)(apu.dmc_irq << 7 | apu.frame_irq << 6 | (hw.internal_bus & 0x20));
    if (apu.dmc_bytes) v |= 0x10;
    for (int i = 0; i < 4; i++)
        if (apu.len[i].counter) v |= (u8)(1 << i);
    apu.frame_irq_clear = 1;
    return v;
}

bool apu_irq_output() {
    return apu.frame_irq_out || apu.dmc_irq;
}
