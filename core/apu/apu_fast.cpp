// The audio unit's fast path beside its reference step (apu_cycle.cpp). Between events every
// counter of the unit only counts: the frame counter up, the DMC timer down by 2 on get
// cycles, and with audio output on the pulse timers on get cycles, triangle and noise timers
// on every cycle. A stretch adds or subtracts the whole count at once; the cycle that holds an
// event (a frame counter step, a pending $4015/$4017 or length effect, a fetch request, the
// ports while they move, an audible channel's timer running out) goes through apu_cycle itself,
// so every rule of the reference holds there unchanged. The DMC's output steps inside a stretch
// run here as dmc_output_step takes them (audio output off: all of them up to the byte start
// that asks for a fetch; on: those inside one byte with the noise silent). The mixer's sums are
// exact on a grid its values lie on, and its position is counted as the integer it always is,
// so a stretch at one mix adds its cycles at once and the samples come out bit-identical; an
// audible noise channel is mixed cycle by cycle.
//
// Owns apu_fast_on; reads and writes the `apu` and `audio` records as apu_cycle does.
#include "core/apu/apu_fast.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"
#include <cstdlib>

// PELQUIN_APU_REFERENCE=1 keeps the per-cycle step inside the catch-up scheduler (for
// comparisons; PELQUIN_LOCKSTEP=1 keeps the whole clock in step).
static u8 fast_from_env() {
    const char *e = getenv("PELQUIN_APU_REFERENCE");
    return !(e && *e && *e != '0');
}

u8 apu_fast_on = fast_from_env();

// Boards whose expansion sound the mixer reads every cycle (MMC5, Namco 163, Disk System,
// VRC6, Sunsoft 5B, VRC7): their level moves with the board's own clock, so the output runs
// through the reference step while one of them is in.
static bool cart_has_audio() {
    switch (hw_cart.board) {
    case 5: case 19: case 20: case 24: case 26: case 69: case 85: return true;
    default: return false;
    }
}

// An effect of a write or of a frame counter step still to come in the next cycles.
static PQ_INLINE bool effects_pending() {
    u8 busy = (u8)(apu.frame_irq_clear | apu.quarter | apu.half | apu.len[0].pending |
                   apu.len[1].pending | apu.len[2].pending | apu.len[3].pending |
                   apu.dmc_enable_delay | apu.dmc_start_delay | apu.shift_delay[0] |
                   apu.shift_delay[1] | apu.strobe | apu.strobed);
    return busy || apu.reset_delay != APU_NO_RESET;
}

// Nothing short-lived pending but perhaps a fetch's cooldown, and no fetch about to be requested.
static PQ_INLINE bool settled_but_cooldown() {
    if (effects_pending() || apu.dmc_dma) return false;
    return !(apu.dmc_playing && !apu.dmc_have_buffer && apu.dmc_bytes);
}

// Nothing short-lived pending and no fetch about to be requested: the next cycles only count.
static PQ_INLINE bool settled() {
    return !apu.dmc_dma_cooldown && settled_but_cooldown();
}

// A fetch asked for and waiting for its get cycles (not an aborted one, no stop on its way):
// the unit's request stands, so up to the DMC's next expiry the next cycles only count.
static PQ_INLINE bool fetch_waits() {
    return apu.dmc_dma && !apu.implicit_abort && !apu.dmc_dma_cooldown && !effects_pending();
}

// Cycles before the frame counter's next step (the counter value a step sits at); with the
// counter past every step of its mode it runs up to its 16-bit wrap first. The interval of
// counter values that share the answer's step is kept, so a run of calls costs a compare.
static u32 s_room_key = 0xFFFFFFFFu, s_room_lo, s_room_at;

static __attribute__((noinline)) u32 frame_room_find(u32 key, u32 c) {
    const FrameStep *t = apu_frame_steps[key >> 1][key & 1];
    u32 lo = 0, at = 0x10000;
    for (int i = 0; i < 6 && t[i].what; i++) {
        if (t[i].at >= c) {
            at = t[i].at;
            break;
        }
        lo = t[i].at + 1u;
    }
    s_room_key = key;
    s_room_lo = lo;
    s_room_at = at;
    return at - c;
}

static PQ_INLINE u32 frame_room(u32 c) {
    const u32 key = (hw_region_timing.pal ? 2u : 0u) | apu.five_step;
    if (key == s_room_key && c - s_room_lo <= s_room_at - s_room_lo) return s_room_at - c;
    return frame_room_find(key, c);
}

// A stretch starting on parity `put` holds at most s get cycles when it is this long.
static PQ_INLINE u32 room_for_gets(u32 s, u8 put) {
    return 2 * s + put;
}

// Get cycles on which the DMC timer only falls by 2 (it runs out on the first that sees <= 2).
static PQ_INLINE u32 dmc_safe_gets() {
    return apu.dmc_timer > 2 ? (u32)(apu.dmc_timer - 1) / 2 : 0;
}

static PQ_INLINE u32 min32(u32 a, u32 b) {
    return a < b ? a : b;
}

// A countdown that reloads `reload` when it is clocked at 0, clocked `ticks` times: the new
// count, and how many times it ran out.
static PQ_INLINE u32 countdown(u16 &timer, u32 reload, u32 ticks) {
    if (ticks <= timer) {
        timer = (u16)(timer - ticks);
        return 0;
    }
    u32 after = ticks - timer - 1;
    timer = (u16)(reload - after % (reload + 1));
    return 1 + after / (reload + 1);
}

// The channels whose output level cannot move however often their timers run out; their
// timers then run through a stretch in closed form, the others end it at their next expiry.
static PQ_INLINE u8 channel_volume(u8 reg, u8 decay) {
    return (reg & 0x10) ? (reg & 15) : decay;
}

static PQ_INLINE bool pulse_fixed(int ch) {
    const ApuPulse &p = apu.pulse[ch];
    if (!apu.len[ch].counter || p.period < 8) return true;
    if (!channel_volume(apu.reg[ch * 4], p.env_decay)) return true;
    // The sweep's target period past $7FF mutes the channel.
    u8 r = apu.reg[ch * 4 + 1];
    int change = p.period >> (r & 7);
    return !(r & 8) && p.period + change >= 0x800;
}

static PQ_INLINE u16 triangle_period() {
    return (u16)(apu.reg[10] | (apu.reg[11] & 7) << 8);
}

// The sequencer steps only with both counters running and a period of 2 or more.
static PQ_INLINE bool triangle_fixed() {
    return !(apu.tri_linear && apu.len[2].counter && triangle_period() >= 2);
}

static PQ_INLINE bool noise_fixed() {
    return !apu.len[3].counter || !channel_volume(apu.reg[12], apu.noise_env_decay);
}

// An output unit that is silent with an empty buffer stays so through its expiries: the level
// holds, the shifter only shifts, and each byte boundary chooses silence again.
static PQ_INLINE bool dmc_fixed() {
    return apu.dmc_silent && !apu.dmc_have_buffer && !(apu.dmc_timer & 1) && apu.dmc_timer >= 2 &&
           !(apu.dmc_rate & 1) && apu.dmc_rate >= 2;
}

// Gets until the DMC timer's next expiry (the get that finds it at 2 or less); from a reload
// to the rate, the gets between two expiries.
static PQ_INLINE u32 dmc_gets_to_expiry(u16 timer) {
    return timer <= 2 ? 1u : (u32)(timer - 1) / 2 + 1;
}

struct Fixed {
    bool p0, p1, tri, noise, dmc;
};

// The longest stretch (at most n) in which no cycle holds an event.
static PQ_INLINE u32 stretch_room(u32 n, bool on, const Fixed &fx) {
    const u8 put = apu.put;
    u32 k = min32(n, frame_room(apu.counter));
    if (!fx.dmc) {
        // With the noise silent the output steps inside a byte run in the stretch (mix_dmc); it
        // ends before the one that takes the shifter's last bit.
        u32 before = apu.dmc_bits - 1;
        if (!fx.noise) before = 0;
        k = min32(k, 2 * (dmc_gets_to_expiry(apu.dmc_timer) - 1 +
                          before * dmc_gets_to_expiry(apu.dmc_rate)) + put);
    }
    if (on) {
        if (!fx.p0) k = min32(k, room_for_gets(apu.pulse[0].timer, put));
        if (!fx.p1) k = min32(k, room_for_gets(apu.pulse[1].timer, put));
        if (!fx.tri) k = min32(k, apu.tri_timer);
    }
    return k;
}

static PQ_INLINE u16 noise_step(u16 s, int tap) {
    return (u16)(s >> 1 | ((s ^ (s >> tap)) & 1) << 14);
}

// e steps of the shift register. Each step shifts right and feeds bit 0 ^ bit tap into bit 14,
// so the register holds 15 consecutive bits of one sequence, and up to 15 - tap steps at once
// take the new bits from the old ones: x >> n with (x ^ x >> tap)'s low n bits on top.
static void noise_steps(u32 e) {
    u32 s = apu.noise_shift;
    const int tap = (apu.reg[14] & 0x80) ? 6 : 1;
    const u32 most = (u32)(15 - tap);
    for (; e && (s & 0x8000); e--) s = noise_step((u16)s, tap); // a restored stray bit 15
    while (e) {
        const u32 n = e < most ? e : most;
        const u32 fb = (s ^ s >> tap) & ((1u << n) - 1);
        s = (s >> n) | fb << (15 - n);
        e -= n;
    }
    apu.noise_shift = (u16)s;
}

// k cycles of output with an audible noise channel (the one timer fast enough to make events
// dense): audio_cycle's arithmetic, cycle by cycle, on locals, the mix following the shift
// register's bit 0 between two values and the noise timer and register stepping here as
// noise_timer steps them.
static void mix_noise(u32 k) {
    audio_mix_update();
    const float cart = hw_cart_audio_level();
    u16 nt = apu.noise_timer, ns = apu.noise_shift;
    const u16 reload = (u16)(apu.noise_period - 1);
    const int tap = (apu.reg[14] & 0x80) ? 6 : 1;
    u8 l[5];
    apu_channel_levels(l);
    l[3] = channel_volume(apu.reg[12], apu.noise_env_decay);
    const float mix_on = audio_mix_of(l);
    l[3] = 0;
    const float mix_off = audio_mix_of(l);
    const double add_on = mix_on + cart, add_off = mix_off + cart;
    double add = audio.mix + cart;
    const double step = audio.cycles_per_sample;
    double sum = audio.sum;
    double position = audio.position;
    u32 count = audio.count;
    while (k--) {
        if (nt) {
            nt--;
        } else {
            nt = reload;
            ns = noise_step(ns, tap);
            add = (ns & 1) ? add_off : add_on;
        }
        sum += add;
        count++;
        if (position + 1.0 >= step) {
            position = position + 1.0 - step;
            double avg = sum / count;
            sum = 0;
            count = 0;
            audio_emit(avg);
        } else {
            position += 1.0;
        }
    }
    audio.sum = sum;
    audio.position = position;
    audio.count = count;
    apu.noise_timer = nt;
    apu.noise_shift = ns;
    audio.mix = (ns & 1) ? mix_off : mix_on;
}

// On the grid of 2^-31 and below 2^20: sums of such values, a few hundred at a time, are exact
// in a double. The mixer's values are floats that are 0 or at least 2^-8 (its tables' smallest
// entries are above 0.0066), so they lie on it.
static PQ_INLINE bool on_grid(double v) {
    const double t = v * 2147483648.0;
    return v < 1048576.0 && v > -1048576.0 && t == (double)(i64)t;
}

// The output position counts CPU cycles in a double: each cycle adds 1.0, and the cycle that
// reaches the sample length emits and subtracts it. An addition below the length's power-of-two
// range's top is exact while the position is a multiple of that range's step: it starts at 0
// and stays one, as the length is one and every subtraction is exact. Such a position is an
// integer P of 2^-52 units with those low bits clear, and m cycles add m units of 2^52 to it;
// only the emitting addition may land above the top and round.
constexpr u64 POS_ONE = 1ull << 52;

// The output integrator in the integer form below, between mix_begin and mix_end.
struct MixPos {
    u64 P, S, half, top;
    double sum;
    u32 count;
};

// The length and the position as integers, the sum on the grid; false where they are not.
static bool mix_begin(MixPos &m) {
    const double step = audio.cycles_per_sample;
    const double pu = audio.position * 4503599627370496.0;
    const double su = step * 4503599627370496.0;
    if (!(su >= 2.0 * 4503599627370496.0 && su < 4503599627370496.0 * 256.0) || !on_grid(audio.sum))
        return false;
    m.S = (u64)su;
    m.half = 1ull << (63 - __builtin_clzll(m.S) - 52); // the length's range step
    m.top = m.half << 53;                               // the range above the length's
    if (!(pu >= 0 && pu < su) || pu != (double)(u64)pu || ((u64)pu & (m.half - 1))) return false;
    m.P = (u64)pu;
    m.sum = audio.sum;
    m.count = audio.count;
    return true;
}

static void mix_end(const MixPos &m) {
    audio.sum = m.sum;
    audio.position = (double)m.P / 4503599627370496.0;
    audio.count = m.count;
}

// A value the exact sums take (mixer values are).
static PQ_INLINE bool mix_value_ok(double add) {
    return on_grid(add) && add < 256.0 && add > -256.0;
}

// k cycles at one value. The reference adds the value once per cycle; with the value and the
// running sum on the grid every partial sum is exact, so m cycles add m * value at once.
static void mix_add(MixPos &m, u32 k, double add) {
    u64 P = m.P;
    double sum = m.sum;
    u32 count = m.count;
    while (k) {
        // Cycles up to the one that emits.
        const u64 i = (m.S - P + POS_ONE - 1) >> 52;
        if (i > k) {
            P += (u64)k * POS_ONE;
            sum += (double)k * add;
            count += k;
            break;
        }
        u64 q = P + i * POS_ONE;
        // Into the range above the length's (a length just below a power of two): the double
        // rounds to its coarser step, to even on a tie.
        if (q >= m.top && (q & m.half)) q = (q & (m.half << 1)) ? q + m.half : q - m.half;
        P = q - m.S;
        sum += (double)i * add;
        count += (u32)i;
        k -= (u32)i;
        double avg = sum / count;
        sum = 0;
        count = 0;
        audio_emit(avg);
    }
    m.P = P;
    m.sum = sum;
    m.count = count;
}

// k cycles of output at one value, in the exact form where it holds, else with the reference's
// own arithmetic.
static void mix_run(u32 k, double add) {
    MixPos m;
    if (mix_value_ok(add) && mix_begin(m)) {
        mix_add(m, k, add);
        mix_end(m);
        return;
    }
    const double step = audio.cycles_per_sample;
    double position = audio.position, sum = audio.sum;
    u32 count = audio.count;
    while (k--) {
        sum += add;
        count++;
        if (position + 1.0 >= step) {
            position = position + 1.0 - step;
            double avg = sum / count;
            sum = 0;
            count = 0;
            audio_emit(avg);
        } else {
            position += 1.0;
        }
    }
    audio.sum = sum;
    audio.position = position;
    audio.count = count;
}

static void mix_constant(u32 k) {
    audio_mix_update();
    mix_run(k, audio.mix + hw_cart_audio_level());
}

// k cycles of output holding the DMC's output steps inside one byte (none takes the shifter's
// last bit), the other channels at levels that cannot move: the mix changes only where a step
// moves the level, as the reference mixes afresh there. Steps the DMC as dmc_output_step does.
static void mix_dmc(u32 k, u32 gets) {
    audio_mix_update();
    const float cart = hw_cart_audio_level();
    u8 l[5];
    apu_channel_levels(l);
    const u8 put = apu.put;
    const u16 rate = apu.dmc_rate;
    const u32 period = dmc_gets_to_expiry(rate);
    u32 g = dmc_gets_to_expiry(apu.dmc_timer);
    u8 level = apu.dmc_level, shifter = apu.dmc_shifter, bits = apu.dmc_bits;
    const u8 silent = apu.dmc_silent;
    u32 at = 0;
    MixPos m;
    bool exact = mix_value_ok(audio.mix + cart) && mix_begin(m);
    for (;;) {
        const u32 c = 2 * (g - 1) + put; // the step's cycle
        if (exact)
            mix_add(m, c - at, audio.mix + cart);
        else
            mix_run(c - at, audio.mix + cart);
        at = c;
        if (!silent) {
            const u8 was = level;
            if (shifter & 1) {
                if (level <= 125) level += 2;
            } else if (level >= 2) {
                level -= 2;
            }
            if (level != was) {
                l[4] = level;
                audio.mix = audio_mix_of(l);
                audio.last_dmc = level;
                if (exact && !mix_value_ok(audio.mix + cart)) {
                    mix_end(m);
                    exact = false;
                }
            }
        }
        shifter >>= 1;
        bits--;
        if (gets - g < period) break;
        g += period;
    }
    if (exact) {
        mix_add(m, k - at, audio.mix + cart);
        mix_end(m);
    } else {
        mix_run(k - at, audio.mix + cart);
    }
    apu.dmc_timer = (u16)(rate - 2 * (gets - g));
    apu.dmc_level = level;
    apu.dmc_shifter = shifter;
    apu.dmc_bits = bits;
    apu.dmc_out_silent = silent;
}

static void dmc_idle_steps(u32 gets) {
    // The timer as a countdown of safe get cycles.
    u16 t = (u16)(apu.dmc_timer / 2 - 1);
    u32 e = countdown(t, apu.dmc_rate / 2u - 1, gets);
    apu.dmc_timer = (u16)(2 * (t + 1));
    if (!e) return;
    apu.dmc_out_silent = 1;
    apu.dmc_shifter = e >= 8 ? 0 : (u8)(apu.dmc_shifter >> e);
    if (e >= apu.dmc_bits) apu.implicit_abort_armed = 0;
    apu.dmc_bits = (u8)((apu.dmc_bits + 8 - 1 - e % 8) % 8 + 1);
}

static void run_stretch(u32 k, bool on, const Fixed &fx) {
    const u8 put = apu.put;
    const u32 gets = (k + 1 - put) / 2;
    apu.counter = (u16)(apu.counter + k);
    const bool dmc_steps = !fx.dmc && gets >= dmc_gets_to_expiry(apu.dmc_timer);
    if (fx.dmc)
        dmc_idle_steps(gets);
    else if (!dmc_steps)
        apu.dmc_timer = (u16)(apu.dmc_timer - 2 * gets);
    if (on) {
        for (int ch = 0; ch < 2; ch++) {
            ApuPulse &p = apu.pulse[ch];
            u32 e = countdown(p.timer, p.period, gets);
            p.duty_pos = (u8)((p.duty_pos + e) & 7);
        }
        countdown(apu.tri_timer, triangle_period(), k);
        if (fx.noise) {
            noise_steps(countdown(apu.noise_timer, (u32)(apu.noise_period - 1), k));
            if (dmc_steps)
                mix_dmc(k, gets);
            else
                mix_constant(k);
        } else {
            mix_noise(k);
        }
    }
    apu.put = (u8)(put ^ (k & 1));
}

// The DMC's output steps of a quiet stretch, the first on get g0 (counted from 1) and one every
// period gets up to get `gets`, each as dmc_output_step takes it and followed by dmc_request:
// a silent unit with an empty buffer in closed form, the others step by step. A step that ends
// with a fetch request ends the stretch on its own cycle; returns the cycles run (k when none).
static u32 dmc_expiries(u32 k, u32 gets, u32 g, u8 put) {
    const u16 rate = apu.dmc_rate;
    const u32 period = dmc_gets_to_expiry(rate);
    u8 level = apu.dmc_level, shifter = apu.dmc_shifter, bits = apu.dmc_bits;
    u8 silent = apu.dmc_silent, out_silent = apu.dmc_out_silent;
    bool moved = false;
    u32 ran = k;
    for (;;) {
        if (silent && !apu.dmc_have_buffer) {
            // The level holds, the shifter only shifts, and each byte chooses silence again.
            const u32 e = 1 + (gets - g) / period;
            out_silent = 1;
            shifter = e >= 8 ? 0 : (u8)(shifter >> e);
            if (e >= bits) apu.implicit_abort_armed = 0;
            bits = (u8)((bits + 8 - 1 - e % 8) % 8 + 1);
            g += (e - 1) * period;
            break;
        }
        out_silent = silent;
        if (!silent) {
            const u8 was = level;
            if (shifter & 1) {
                if (level <= 125) level += 2;
            } else if (level >= 2) {
                level -= 2;
            }
            moved |= level != was;
        }
        shifter >>= 1;
        if (--bits == 0) {
            bits = 8;
            if (apu.dmc_have_buffer) {
                // Settled: no fetch on this cycle, no cooldown.
                shifter = apu.dmc_buffer;
                apu.dmc_have_buffer = 0;
                silent = 0;
                // The finished sample's aborted fetch, else the fetch of the next byte.
                const bool abort = apu.dmc_bytes == 0 && apu.implicit_abort_armed;
                if (abort) apu.implicit_abort = 1;
                apu.implicit_abort_armed = 0;
                if (abort || (apu.dmc_playing && apu.dmc_bytes)) {
                    apu.dmc_dma = 1;
                    apu.dmc_dma_halt = 1;
                    ran = 2 * (g - 1) + put + 1;
                    gets = g;
                    break;
                }
            } else {
                silent = 1;
                apu.implicit_abort_armed = 0;
            }
        }
        if (gets - g < period) break;
        g += period;
    }
    apu.dmc_timer = (u16)(rate - 2 * (gets - g));
    apu.dmc_level = level;
    apu.dmc_shifter = shifter;
    apu.dmc_bits = bits;
    apu.dmc_silent = silent;
    apu.dmc_out_silent = out_silent;
    if (moved) audio_mark_dirty();
    return ran;
}

// Audio output off and the unit settled: of the whole unit only the frame counter and the DMC
// move. k cycles that hold no frame counter step; returns the cycles run.
static u32 quiet_stretch(u32 k) {
    const u8 put = apu.put;
    const u32 gets = (k + 1 - put) / 2;
    const u32 g0 = dmc_gets_to_expiry(apu.dmc_timer);
    u32 ran = k;
    if (gets < g0)
        apu.dmc_timer = (u16)(apu.dmc_timer - 2 * gets);
    else
        ran = dmc_expiries(k, gets, g0, put);
    apu.counter = (u16)(apu.counter + ran);
    apu.put = (u8)(put ^ (ran & 1));
    return ran;
}

template <bool Sample> static void run_quiet(u64 n) {
    while (n) {
        u32 k = 0;
        if (settled()) {
            k = (u32)min32(frame_room(apu.counter), n < 0x10000 ? (u32)n : 0x10000);
        } else if (fetch_waits()) {
            // Cycles whose gets all leave the DMC timer above its expiry: only the frame
            // counter, the timer and the parity count (a fetch's few cycles, at once).
            const u8 put = apu.put;
            const u32 most = 2 * (dmc_gets_to_expiry(apu.dmc_timer) - 1) + put;
            k = min32(min32(frame_room(apu.counter), most), n < 0x10000 ? (u32)n : 0x10000);
            if (k) {
                apu.dmc_timer = (u16)(apu.dmc_timer - 2 * ((k + 1 - put) / 2));
                apu.counter = (u16)(apu.counter + k);
                apu.put = (u8)(put ^ (k & 1));
                if (Sample && apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
                n -= k;
                continue;
            }
        }
        if (k == 0) {
            apu_cycle();
            k = 1;
        } else {
            k = quiet_stretch(k);
        }
        if (Sample && apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
        n -= k;
    }
}

// With Sample, each cycle is followed by the clock's IRQ sample raising the frame output from
// the flag (apu_catch_up's unit of a cycle). Inside a stretch flag and inhibit hold and nothing
// reads the output, so one raise at its end is the same.
template <bool Sample> static void run_cycles(u64 n) {
    const bool on = audio.enabled != 0;
    if (!apu_fast_on || (on && cart_has_audio())) {
        while (n--) {
            apu_cycle();
            if (Sample && apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
        }
        return;
    }
    if (!on) {
        run_quiet<Sample>(n);
        return;
    }
    while (n) {
        u32 k = 0;
        Fixed fx;
        if (settled()) {
            fx.dmc = dmc_fixed();
            if (on) {
                fx.p0 = pulse_fixed(0);
                fx.p1 = pulse_fixed(1);
                fx.tri = triangle_fixed();
                fx.noise = noise_fixed();
            } else {
                fx.p0 = fx.p1 = fx.tri = fx.noise = true;
            }
            k = stretch_room(n < 0xFFFFFFFFu ? (u32)n : 0xFFFFFFFFu, on, fx);
        }
        if (k == 0) {
            apu_cycle();
            k = 1;
        } else {
            run_stretch(k, on, fx);
        }
        if (Sample && apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
        n -= k;
    }
}

void apu_run_cycles(u32 n) {
    run_cycles<false>(n);
}

void apu_fast_catch_up(u64 n) {
    run_cycles<true>(n);
}

// Cycles from counter value c to the frame counter's next step that raises the flag or its
// output, through the 16-bit wrap; ~0 for a mode without such steps.
static u32 irq_room_find(const FrameStep *t, u32 c) {
    u32 first = 0xFFFFFFFFu;
    for (int i = 0; i < 6; i++) {
        if (!(t[i].what & (FS_IRQ | FS_OUT))) continue;
        if (t[i].at >= c) return t[i].at - c;
        if (first == 0xFFFFFFFFu) first = t[i].at;
    }
    return first == 0xFFFFFFFFu ? first : 0x10000 - c + first;
}

// The first such step of each region and mode ([pal][five_step]; 0xFFFF for none).
static u16 s_irq_first[2][2];
static const bool s_irq_first_set = [] {
    for (int r = 0; r < 2; r++)
        for (int m = 0; m < 2; m++) {
            s_irq_first[r][m] = 0xFFFF;
            for (int i = 0; i < 6; i++)
                if (apu_frame_steps[r][m][i].what & (FS_IRQ | FS_OUT)) {
                    s_irq_first[r][m] = apu_frame_steps[r][m][i].at;
                    break;
                }
        }
    return true;
}();

static PQ_INLINE u32 irq_room(u32 c) {
    const int r = hw_region_timing.pal ? 1 : 0;
    const u32 first = s_irq_first[r][apu.five_step];
    if (c <= first && first != 0xFFFF) return first - c;
    return irq_room_find(apu_frame_steps[r][apu.five_step], c);
}

u32 apu_quiet_cycles() {
    // A fetch's cooldown holds back only the next request and, fresh, the next get's byte start
    // (which then leaves the buffer full): with the buffer full no request comes before the
    // byte start named below, so the cooldown may run inside the stretch.
    const bool calm = apu.dmc_have_buffer ? settled_but_cooldown() : settled();
    if (!calm || apu.oam_dma || apu.implicit_abort) return 0;
    u32 q = 0xFFFFFFFFu;
    // The flag steps reach the line only with interrupts allowed and the output still low
    // (inhibited, the flag rises unseen but by a $4015 read, which catches up first). A flag
    // already up reaches the output at the clock's next IRQ sample.
    if (!apu.irq_inhibit && !apu.frame_irq_out) {
        if (apu.frame_irq) return 0;
        q = irq_room(apu.counter);
    }
    // The DMC asks for a fetch (or an aborted one) only as its output unit starts a byte: the
    // expiry that takes the shifter's last bit.
    if (apu.dmc_playing || apu.dmc_have_buffer || apu.implicit_abort_armed) {
        u32 first = room_for_gets(dmc_safe_gets(), apu.put);
        u32 d = first + (u32)(apu.dmc_bits - 1) * apu.dmc_rate;
        q = min32(q, d);
    }
    return q;
}
