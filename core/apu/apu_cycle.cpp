// The audio unit's per-CPU-cycle step (apu_cycle, run at tick 0 by the master clock): frame
// counter, length counters, channel timers, the DMC output unit and its fetch requests, the
// delayed $4015/$4017 effects, and the IRQ sampling. apu_cycle ends the cycle whose parity is
// in `put`, then flips it for the next one.
//
// Only the length counters, frame counter, DMC, DMA and ports run while audio output is off:
// the status register and the IRQs depend on them, the waveforms do not.
#include "core/apu/apu.h"
#include "core/apu/apu_internal.h"
#include "boards/board.h"
#include "core/bus.h"

// Frame counter steps by region and mode, in CPU cycles of `counter`.
const FrameStep apu_frame_steps[2][2][6] = {
    // NTSC four-step, five-step
    {{{7456, FS_Q},
      {14912, FS_Q | FS_H},
      {22370, FS_Q},
      {29827, FS_IRQ},
      {29828, FS_Q | FS_H | FS_IRQ | FS_OUT},
      {29829, FS_IRQ | FS_OUT | FS_WRAP}},
     {{7456, FS_Q},
      {14912, FS_Q | FS_H},
      {22370, FS_Q},
      {37280, FS_Q | FS_H},
      {37281, FS_WRAP},
      {0xFFFF, 0}}},
    // PAL
    {{{8312, FS_Q},
      {16626, FS_Q | FS_H},
      {24938, FS_Q},
      {33251, FS_IRQ},
      {33252, FS_Q | FS_H | FS_IRQ | FS_OUT},
      {33253, FS_IRQ | FS_OUT | FS_WRAP}},
     {{8312, FS_Q},
      {16626, FS_Q | FS_H},
      {24938, FS_Q},
      {41564, FS_Q | FS_H},
      {41565, FS_WRAP},
      {0xFFFF, 0}}}};

// Counter values from s_quiet_lo for s_quiet_span cycles hold no step in any region or mode,
// so a counter inside them only advances. The range depends on the tables alone, never on the
// state, so restores, restarts and mode changes need no care.
static u32 s_quiet_lo, s_quiet_span;

// The step that matches the counter's value c (already advanced past it) is taken; after the
// last step the counter moves on to 0.
static __attribute__((noinline)) u8 frame_counter_at(u16 c) {
    u8 what = 0;
    const FrameStep *t = apu_frame_steps[hw_region_timing.pal ? 1 : 0][apu.five_step];
    for (int i = 0; i < 6 && t[i].at <= c; i++) {
        if (t[i].at != c) continue;
        u8 w = t[i].what;
        what |= w & (FS_Q | FS_H);
        // The flag rises for two cycles even with interrupts inhibited; the third step
        // leaves it only when they are allowed (AccuracyCoin Frame Counter IRQ I-M).
        if (w & FS_IRQ) apu.frame_irq = (w & FS_WRAP) ? !apu.irq_inhibit : 1;
        if ((w & FS_OUT) && !apu.irq_inhibit) apu.frame_irq_out = 1;
        if (w & FS_WRAP) apu.counter = 0;
        break;
    }
    u32 next = 0x10000;
    for (int r = 0; r < 2; r++)
        for (int m = 0; m < 2; m++)
            for (int i = 0; i < 6; i++) {
                u32 at = apu_frame_steps[r][m][i].at;
                if (apu_frame_steps[r][m][i].what && at > c && at < next) next = at;
            }
    s_quiet_lo = (u32)c + 1;
    s_quiet_span = next - s_quiet_lo;
    return what;
}

// A $4017 write's immediate clocks and its delayed restart. A restart leaves the counter at 1
// and takes no step that cycle.
static __attribute__((noinline)) u8 frame_counter_write_effects() {
    u8 what = 0;
    if (apu.quarter) what |= FS_Q;
    if (apu.half) what |= FS_H;
    apu.quarter = apu.half = 0;
    if (apu.reset_delay != APU_NO_RESET && --apu.reset_delay == 0) {
        apu.reset_delay = APU_NO_RESET;
        apu.counter = 1;
        return what;
    }
    u16 c = apu.counter;
    apu.counter = (u16)(c + 1);
    return (u8)(what | frame_counter_at(c));
}

static PQ_INLINE u8 frame_counter_step() {
    if ((apu.quarter | apu.half) || apu.reset_delay != APU_NO_RESET)
        return frame_counter_write_effects();
    u16 c = apu.counter;
    apu.counter = (u16)(c + 1);
    if ((u32)c - s_quiet_lo < s_quiet_span) return 0;
    return frame_counter_at(c);
}

static PQ_INLINE void envelope_clock(u8 &start, u8 &divider, u8 &decay, u8 reg) {
    u8 period = reg & 15;
    if (start) {
        start = 0;
        decay = 15;
        divider = period;
        return;
    }
    if (divider) {
        divider--;
        return;
    }
    divider = period;
    if (decay)
        decay--;
    else if (reg & 0x20)
        decay = 15;
}

static void quarter_clock() {
    for (int ch = 0; ch < 2; ch++) {
        ApuPulse &p = apu.pulse[ch];
        envelope_clock(p.env_start, p.env_divider, p.env_decay, apu.reg[ch * 4]);
    }
    envelope_clock(apu.noise_env_start, apu.noise_env_divider, apu.noise_env_decay, apu.reg[12]);
    if (apu.tri_linear_reload)
        apu.tri_linear = apu.reg[8] & 0x7F;
    else if (apu.tri_linear)
        apu.tri_linear--;
    if (!(apu.reg[8] & 0x80)) apu.tri_linear_reload = 0;
}

// Target period of a pulse's sweep; pulse 1 negates in ones' complement.
static PQ_INLINE int sweep_target(int ch) {
    const ApuPulse &p = apu.pulse[ch];
    u8 r = apu.reg[ch * 4 + 1];
    int change = p.period >> (r & 7);
    if (r & 8) return p.period - change - (ch == 0 ? 1 : 0);
    return p.period + change;
}

static void sweep_clock() {
    for (int ch = 0; ch < 2; ch++) {
        ApuPulse &p = apu.pulse[ch];
        u8 r = apu.reg[ch * 4 + 1];
        int target = sweep_target(ch);
        if (p.sweep_divider == 0 && (r & 0x80) && (r & 7) && p.period >= 8 && target < 0x800 &&
            target >= 0)
            p.period = (u16)target;
        if (p.sweep_divider == 0 || p.sweep_reload) {
            p.sweep_divider = (r >> 4) & 7;
            p.sweep_reload = 0;
        } else {
            p.sweep_divider--;
        }
    }
}

// The halt write of this cycle, after its clock.
static PQ_INLINE void length_end_of_cycle(ApuLength &l) {
    if (l.pending & LEN_HALT_WRITE) l.halt = (l.pending & LEN_HALT_VALUE) ? 1 : 0;
    l.pending = 0;
}

// Half clock of the length counters with the halt flags as they stood, then the writes of
// this cycle: a load on a clocking cycle takes only on a counter that is 0, and that counter is
// then left unclocked.
static __attribute__((noinline)) void length_half_clock() {
    for (int ch = 0; ch < 4; ch++) {
        ApuLength &l = apu.len[ch];
        if ((l.pending & LEN_LOAD) && l.counter == 0)
            l.counter = l.value;
        else if (l.counter && !l.halt && --l.counter == 0)
            audio_mark_dirty();
        length_end_of_cycle(l);
    }
}

static __attribute__((noinline)) void length_loads() {
    for (int ch = 0; ch < 4; ch++) {
        ApuLength &l = apu.len[ch];
        if (l.pending & LEN_LOAD) l.counter = l.value;
        length_end_of_cycle(l);
    }
}

static PQ_INLINE void length_step(bool half) {
    if (half)
        length_half_clock();
    else if (apu.len[0].pending | apu.len[1].pending | apu.len[2].pending | apu.len[3].pending)
        length_loads();
}

static const u8 s_duty[4] = {64, 96, 120, 159};

// A step that leaves the duty bit alone, or a channel silenced by its length counter, keeps
// the output as it was.
static PQ_INLINE void pulse_timer(int ch) {
    ApuPulse &p = apu.pulse[ch];
    if (p.timer) {
        p.timer--;
        return;
    }
    p.timer = p.period;
    u8 was = p.duty_pos;
    p.duty_pos = (was + 1) & 7;
    u8 d = s_duty[apu.reg[ch * 4] >> 6];
    if (apu.len[ch].counter && (((d << was) ^ (d << p.duty_pos)) & 0x80)) audio_mark_dirty();
}

static PQ_INLINE void triangle_timer() {
    if (apu.tri_timer) {
        apu.tri_timer--;
        return;
    }
    u16 period = (u16)(apu.reg[10] | (apu.reg[11] & 7) << 8);
    apu.tri_timer = period;
    // Ultrasonic periods hold the output rather than alias.
    if (apu.tri_linear && apu.len[2].counter && period >= 2) {
        apu.tri_step = (apu.tri_step + 1) & 31;
        audio_mark_dirty();
    }
}

static PQ_INLINE void noise_timer() {
    if (apu.noise_timer) {
        apu.noise_timer--;
        return;
    }
    apu.noise_timer = (u16)(apu.noise_period - 1);
    u16 s = apu.noise_shift;
    u16 fb = (s ^ (s >> ((apu.reg[14] & 0x80) ? 6 : 1))) & 1;
    apu.noise_shift = (u16)(s >> 1 | fb << 14);
    // The output follows bit 0, and only while the length counter runs.
    if (apu.len[3].counter && ((s ^ apu.noise_shift) & 1)) audio_mark_dirty();
}

// One output step of the DMC (its timer expired).
static __attribute__((noinline)) void dmc_output_step() {
    apu.dmc_out_silent = apu.dmc_silent;
    if (!apu.dmc_silent) {
        if (apu.dmc_shifter & 1) {
            if (apu.dmc_level <= 125) apu.dmc_level += 2;
        } else if (apu.dmc_level >= 2) {
            apu.dmc_level -= 2;
        }
    }
    apu.dmc_shifter >>= 1;
    if (--apu.dmc_bits) return;
    apu.dmc_bits = 8;
    // A fetch on this same get cycle fills the buffer only after the unit has looked at it
    // (the cooldown still holds its fresh 2 then).
    if (apu.dmc_have_buffer && apu.dmc_dma_cooldown != 2) {
        apu.dmc_shifter = apu.dmc_buffer;
        apu.dmc_have_buffer = 0;
        apu.dmc_silent = 0;
        if (apu.dmc_bytes == 0 && apu.implicit_abort_armed && !apu.dmc_dma) {
            apu.dmc_dma = 1;
            apu.dmc_dma_halt = 1;
            apu.implicit_abort = 1;
        }
    } else {
        apu.dmc_silent = 1;
    }
    apu.implicit_abort_armed = 0;
}

// The fetch unit asks whenever the buffer is empty and bytes remain.
static PQ_INLINE void dmc_request() {
    if (apu.dmc_playing && !apu.dmc_dma && !apu.dmc_have_buffer && apu.dmc_bytes &&
        !apu.dmc_start_delay && !apu.dmc_dma_cooldown) {
        apu.dmc_dma = 1;
        apu.dmc_dma_halt = 1;
    }
}

static __attribute__((noinline)) void dmc_delays(u8 put) {
    if (apu.dmc_enable_delay && --apu.dmc_enable_delay == 0 && !apu.dmc_enable) {
        // The stop: a fetch that has not read yet is abandoned.
        apu.dmc_bytes = 0;
        apu.dmc_playing = 0;
        if (!apu.implicit_abort) apu.dmc_dma = 0;
    }
    if (apu.dmc_start_delay && put) apu.dmc_start_delay--;
    if (apu.dmc_dma_cooldown) apu.dmc_dma_cooldown--;
    dmc_request();
}

// The waveform side of a cycle, run only while audio output is enabled.
static void channels_cycle(u8 fs, bool get) {
    if (fs) {
        if (fs & FS_Q) quarter_clock();
        if (fs & FS_H) sweep_clock();
        audio_mark_dirty();
    }
    if (get) {
        pulse_timer(0);
        pulse_timer(1);
    }
    triangle_timer();
    noise_timer();
}

void apu_cycle() {
    const u8 put = apu.put;
    const bool get = put == 0;
    // A $4015 read clears the frame flag as the next get cycle after it begins: a read on a
    // put cycle is seen on the following cycle, one on a get cycle two cycles later
    // (AccuracyCoin Frame Counter IRQ 6 and 7). A flag the frame counter raises at that
    // moment stays.
    if (apu.frame_irq_clear && put) {
        apu.frame_irq = 0;
        apu.frame_irq_out = 0;
        apu.frame_irq_clear = 0;
    }
    u8 fs = frame_counter_step();
    // The length counters neither read nor feed the envelopes and sweeps, so they may step
    // before the channels.
    length_step(fs & FS_H);
    const bool on = audio.enabled;
    if (on) channels_cycle(fs, get);
    if (get) {
        if (apu.dmc_timer <= 2) {
            apu.dmc_timer = apu.dmc_rate;
            u8 level = apu.dmc_level;
            dmc_output_step();
            if (level != apu.dmc_level) audio_mark_dirty();
        } else {
            apu.dmc_timer -= 2;
        }
    }
    if (apu.dmc_enable_delay | apu.dmc_start_delay | apu.dmc_dma_cooldown)
        dmc_delays(put);
    else
        dmc_request();
    if (apu.shift_delay[0] | apu.shift_delay[1] | apu.strobe | apu.strobed) apu_ports_cycle(get);
    apu.put = put ^ 1;
    if (on) audio_cycle();
}

// The line sees the frame output as it stood before this sample; the flag reaches the
// output here, so a flag raised at tick 0 is on the line one cycle later.
void apu_sample_irq() {
    hw.irq_line = (u8)(apu.frame_irq_out || apu.dmc_irq || (hw_board_irq && hw_cart_irq()));
    if (apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
}

// Channel output levels as the mixer sees them.
void apu_channel_levels(u8 out[5]) {
    for (int ch = 0; ch < 2; ch++) {
        const ApuPulse &p = apu.pulse[ch];
        u8 r = apu.reg[ch * 4];
        u8 level = 0;
        if (apu.len[ch].counter && p.period >= 8 && sweep_target(ch) < 0x800 &&
            ((s_duty[r >> 6] >> (7 - p.duty_pos)) & 1))
            level = (r & 0x10) ? (r & 15) : p.env_decay;
        out[ch] = level;
    }
    u8 s = apu.tri_step & 31;
    out[2] = s < 16 ? (u8)(15 - s) : (u8)(s - 16);
    u8 n = 0;
    if (apu.len[3].counter && !(apu.noise_shift & 1))
        n = (apu.reg[12] & 0x10) ? (apu.reg[12] & 15) : apu.noise_env_decay;
    out[3] = n;
    out[4] = apu.dmc_level & 0x7F;
}
