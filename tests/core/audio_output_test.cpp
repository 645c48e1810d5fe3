// Audio output: sample count per frame time, the enable rules, a square wave from a pulse, the
// DMC step through the console filters, and the ring's overflow rule.
#include "apu_rig.h"
#include "core/apu/audio.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs audio-unit cycles, draining the ring into `out` when given.
void run_cycles(long cycles, std::vector<i16> *out) {
    i16 buf[4096];
    for (long i = 0; i < cycles; i++) {
        apu_cycle();
        if (out && (i & 1023) == 1023) {
            int n = apu_audio_read(buf, 4096);
            out->insert(out->end(), buf, buf + n);
        }
    }
    if (out) {
        int n;
        while ((n = apu_audio_read(buf, 4096)) > 0)
            out->insert(out->end(), buf, buf + n);
    }
}

// Pulse 1: 50% duty, constant volume 15, period 253 (about 440 Hz), long length.
void start_pulse() {
    apu_write(0x4015, 0x01);
    apu_write(0x4000, 0x9F);
    apu_write(0x4001, 0x00);
    apu_write(0x4002, 0xFD);
    apu_write(0x4003, 0x08);
}

TEST(AudioOutput, SixtyFramesAt48kHzGiveTheExactSampleCount) {
    rig_power_on();
    ASSERT_TRUE(apu_audio_enable(true, 48000));
    std::vector<i16> s;
    const long cycles = 60L * 29780 + 30; // 60 x 29780.5 CPU cycles
    run_cycles(cycles, &s);
    double expected = 60 * 29780.5 * 48000 / 1789772.67;
    EXPECT_NEAR((double)s.size(), expected, 1.0);
}

TEST(AudioOutput, RatesOutsideTheRangeAreRefusedAndChangeNothing) {
    struct Case {
        int rate;
        bool accepted;
    };
    const Case cases[] = {{7999, false},  {8000, true},    {44100, true},
                          {192000, true}, {192001, false}, {1000000, false}};
    for (const Case &c : cases) {
        rig_power_on();
        ASSERT_TRUE(apu_audio_enable(true, 22050));
        double before = audio.cycles_per_sample;
        EXPECT_EQ(apu_audio_enable(true, c.rate), c.accepted) << c.rate;
        EXPECT_TRUE(audio.enabled) << c.rate;
        if (!c.accepted)
            EXPECT_EQ(audio.cycles_per_sample, before) << c.rate;
        else
            EXPECT_NEAR(audio.cycles_per_sample, 1789772.6666666667 / c.rate, 1e-9) << c.rate;
    }
    EXPECT_TRUE(apu_audio_enable(false, 0));
    EXPECT_FALSE(audio.enabled);
}

TEST(AudioOutput, DisabledOutputProducesNothingAndFreezesTheWaveforms) {
    rig_power_on();
    start_pulse();
    run_cycles(1000, nullptr);
    ApuPulse frozen = apu.pulse[0];
    u16 lfsr = apu.noise_shift;
    std::vector<i16> s;
    run_cycles(100000, &s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(apu.pulse[0].timer, frozen.timer);
    EXPECT_EQ(apu.pulse[0].duty_pos, frozen.duty_pos);
    EXPECT_EQ(apu.noise_shift, lfsr);
    // The length counters still run: they feed $4015.
    EXPECT_LT(apu.len[0].counter, 254);
    ASSERT_TRUE(apu_audio_enable(true, 48000));
    run_cycles(1000, &s);
    EXPECT_FALSE(s.empty());
    EXPECT_NE(apu.pulse[0].timer, frozen.timer);
}

TEST(AudioOutput, PulseAtAFixedPeriodIsASquareWave) {
    rig_power_on();
    ASSERT_TRUE(apu_audio_enable(true, 48000));
    start_pulse();
    // Channel level: runs of (253 + 1) x 2 x 4 CPU cycles alternating 15 and 0.
    u8 l[5];
    apu_channel_levels(l);
    u8 last = l[0];
    long since = 0;
    std::vector<long> runs;
    std::vector<u8> levels;
    for (long i = 0; i < 40000; i++) {
        apu_cycle();
        apu_channel_levels(l);
        since++;
        if (l[0] != last) {
            runs.push_back(since);
            levels.push_back(l[0]);
            last = l[0];
            since = 0;
        }
    }
    ASSERT_GE(runs.size(), 10u);
    for (size_t i = 1; i < runs.size(); i++) {
        EXPECT_EQ(runs[i], 2032) << i;
        EXPECT_EQ(levels[i], levels[i - 1] == 15 ? 0 : 15) << i;
    }
    // The filtered samples cross zero twice per period: 1789772.67 / 4064 per second.
    std::vector<i16> s;
    run_cycles(1789773, &s);
    int crossings = 0;
    for (size_t i = 1000; i < s.size(); i++)
        if ((s[i - 1] < 0) != (s[i] < 0)) crossings++;
    double expected = 2.0 * 1789772.67 / 4064 * (double)(s.size() - 1000) / 48000;
    EXPECT_NEAR(crossings, expected, 4.0);
}

TEST(AudioOutput, DmcStepDecaysThroughTheHighPass) {
    for (int model : {1, 2}) {
        rig_power_on();
        apu_set_console(model);
        ASSERT_TRUE(apu_audio_enable(true, 48000));
        EXPECT_EQ(audio.model, model);
        // The triangle's resting level is a constant offset the high-pass removes first.
        std::vector<i16> s;
        run_cycles(1789773 / 4, &s);
        for (size_t i = s.size() - 100; i < s.size(); i++)
            ASSERT_EQ(s[i], 0) << model;
        size_t step = s.size();
        apu_write(0x4011, 0x7F);
        run_cycles(1789773 / 10, &s); // 100 ms
        int peak = 0;
        size_t peak_at = step;
        for (size_t i = step; i < s.size(); i++)
            if (s[i] > peak) peak = s[i], peak_at = i;
        EXPECT_GT(peak, 8000) << model;
        EXPECT_LT(peak_at - step, 5u) << model;
        // 60 ms after the step it has died away.
        for (size_t i = step + 48 * 60; i < s.size(); i++)
            ASSERT_LT(std::abs(s[i]), peak / 50) << model << " sample " << i - step;
        apu_set_console(0);
    }
}

TEST(AudioOutput, AnUnreadRingKeepsTheNewest32768Samples) {
    // The same run twice: once drained as it goes, once left unread.
    auto run = [](bool drain, std::vector<i16> *out) {
        rig_power_on();
        ASSERT_TRUE(apu_audio_enable(true, 48000));
        start_pulse();
        apu_write(0x400C, 0x3F);
        apu_write(0x400E, 0x03);
        apu_write(0x400F, 0x08);
        apu_write(0x4015, 0x09);
        i16 buf[1024];
        while (audio.fill + (u32)out->size() < 40000) {
            apu_cycle();
            if (drain && audio.fill >= 1024) {
                int n = apu_audio_read(buf, 1024);
                out->insert(out->end(), buf, buf + n);
            }
            if (!drain && audio.fill == AUDIO_RING_SIZE) break;
        }
        // Finish the unread run at exactly 40000 produced samples.
        if (!drain) {
            long produced = AUDIO_RING_SIZE;
            while (produced < 40000) {
                u32 w = audio.write_index;
                apu_cycle();
                if (audio.write_index != w) produced++;
            }
        }
        int n;
        while ((n = apu_audio_read(buf, 1024)) > 0)
            out->insert(out->end(), buf, buf + n);
    };
    std::vector<i16> all, kept;
    run(true, &all);
    run(false, &kept);
    ASSERT_EQ(all.size(), 40000u);
    ASSERT_EQ(kept.size(), (size_t)AUDIO_RING_SIZE);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.end() - AUDIO_RING_SIZE));
}

} // namespace
