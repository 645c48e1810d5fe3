// Audio output: mixes the audio unit's channel levels and the cartridge's expansion audio into
// mono 16-bit samples at the host's rate, through the filters of the chosen console model
// (NES or Famicom), into a ring the host drains each frame. Runs from apu_cycle, one call per
// CPU cycle, only while enabled.
#pragma once
#include "core/types.h"

constexpr int AUDIO_RING_SIZE = 32768;
constexpr int AUDIO_RATE_MIN = 8000;
constexpr int AUDIO_RATE_MAX = 192000;

struct AudioOutput {
    u8 enabled;
    u8 model;     // 1 NES, 2 Famicom
    u8 mix_dirty; // a channel output changed since the last mix
    u8 last_dmc;  // DMC level of the last mix
    double cycles_per_sample;
    double position;
    double sum;
    u32 count;
    float mix; // last mixed value
    // Filter states: NES 90 Hz and 440 Hz high-pass then 14 kHz low-pass; Famicom 37 Hz.
    double a90, a440, b14k, a37;
    double prev_in, y1, y2, y3;
    i16 ring[AUDIO_RING_SIZE];
    u32 write_index;
    u32 read_index;
    u32 fill;
};

extern AudioOutput audio;
extern int console_request; // 0 default, 1 NES, 2 Famicom

// Enables (rate in AUDIO_RATE_MIN..AUDIO_RATE_MAX) or disables the output. A rate out of range
// is refused: false, nothing changes.
bool apu_audio_enable(bool enable, int rate);
int apu_audio_read(i16 *buffer, int count);
int apu_audio_available();
void apu_set_console(int model);
int apu_console();

// Channel outputs changed: the next cycle mixes afresh.
PQ_INLINE void audio_mark_dirty() {
    audio.mix_dirty = 1;
}
// One CPU cycle of output (called by apu_cycle while audio.enabled).
void audio_cycle();
// The two halves of audio_cycle that the audio unit's fast path (apu_fast.cpp) shares: the mix
// brought up to date with the channel levels, and one averaged sample filtered into the ring.
void audio_mix_update();
float audio_mix_of(const u8 levels[5]); // the mixer's value for the five channel levels
void audio_emit(double avg);
