// Names the machine interface uses from the other console modules: trace, event ring,
// palette, audio output and the Disk System.
#pragma once
#include "core/ppu/palette.h"
#include "core/ring.h"
#include "core/trace.h"
#include "core/types.h"
#include "fds/fds_entry.h"
#include <cstdio>

// The audio output and the audio unit's dump, referenced weakly until that unit is in the
// tree: a build without it has no sound and no "apu." lines.
bool apu_audio_enable(bool enable, int rate) __attribute__((weak));
int apu_audio_read(i16 *buffer, int count) __attribute__((weak));
void apu_set_console(int model) __attribute__((weak));
int apu_console() __attribute__((weak));
void apu_state_dump(FILE *f) __attribute__((weak));
