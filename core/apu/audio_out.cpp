// Audio output: the nonlinear channel mix, box-average resampling to the host rate, the
// console's analogue filters and the 32768-sample ring. Owns `audio` and console_request;
// reads the audio unit's channel levels and the board's expansion level.
#include "core/apu/audio.h"
#include "core/apu/apu.h"
#include "boards/board.h"
#include "core/bus.h"
#include <cstring>

AudioOutput audio;
int console_request;

// The console's mixer resistor network as two lookup tables (pulse pair; triangle, noise and
// DMC weighted 3 : 2 : 1).
static float s_pulse_table[31];
static float s_tnd_table[203];
static bool s_tables_ready;

static void tables_init() {
    if (s_tables_ready) return;
    s_pulse_table[0] = 0.0f;
    for (int n = 1; n < 31; n++)
        s_pulse_table[n] = (float)(95.52 / (8128.0 / n + 100.0));
    s_tnd_table[0] = 0.0f;
    for (int n = 1; n < 203; n++)
        s_tnd_table[n] = (float)(163.67 / (24329.0 / n + 100.0));
    s_tables_ready = true;
}

// Stand-in for the machine's clock query: CPU clock by region.
static double audio_cpu_hz_by_region() {
    return hw_region_timing.pal ? 1662607.03125 : 1789772.6666666667;
}

static int default_console() {
    return hw_cart_famicom_only() ? 2 : 1;
}

bool apu_audio_enable(bool enable, int rate) {
    if (!enable || rate <= 0) {
        audio.enabled = 0;
        return true;
    }
    if (rate < AUDIO_RATE_MIN || rate > AUDIO_RATE_MAX) return false;
    tables_init();
    audio.cycles_per_sample = audio_cpu_hz_by_region() / rate;
    audio.position = 0;
    audio.sum = 0;
    audio.count = 0;
    audio.write_index = audio.read_index = audio.fill = 0;
    audio.prev_in = audio.y1 = audio.y2 = audio.y3 = 0;
    audio.model = (u8)(console_request ? console_request : default_console());
    double dt = 1.0 / rate;
    auto high = [dt](double rc) { return rc / (rc + dt); };
    audio.a90 = high(0.0017683882565766166);
    audio.a440 = high(0.0003617157797543079);
    audio.a37 = high(0.004301484948429608);
    double rc14k = 0.000011368210220849678;
    audio.b14k = dt / (rc14k + dt);
    audio.mix_dirty = 1;
    audio.enabled = 1;
    return true;
}

int apu_audio_read(i16 *buffer, int count) {
    int n = 0;
    while (n < count && audio.fill) {
        buffer[n++] = audio.ring[audio.read_index];
        audio.read_index = (audio.read_index + 1) & (AUDIO_RING_SIZE - 1);
        audio.fill--;
    }
    return n;
}

int apu_audio_available() {
    return (int)audio.fill;
}

void apu_set_console(int model) {
    console_request = (model == 1 || model == 2) ? model : 0;
}
int apu_console() {
    return console_request ? console_request : default_console();
}

void audio_emit(double avg) {
    double out;
    if (audio.model == 2) {
        audio.y1 = audio.a37 * (audio.y1 + avg - audio.prev_in);
        out = audio.y1;
    } else {
        double y1 = audio.a90 * (audio.y1 + avg - audio.prev_in);
        audio.y2 = audio.a440 * (audio.y2 + y1 - audio.y1);
        audio.y1 = y1;
        audio.y3 += (audio.y2 - audio.y3) * audio.b14k;
        out = audio.y3;
    }
    audio.prev_in = avg;
    double s = out * 30000.0;
    i16 v = s >= 32767.0 ? 32767 : s <= -32768.0 ? -32768 : (i16)s;
    audio.ring[audio.write_index] = v;
    audio.write_index = (audio.write_index + 1) & (AUDIO_RING_SIZE - 1);
    if (audio.fill == AUDIO_RING_SIZE)
        audio.read_index = (audio.read_index + 1) & (AUDIO_RING_SIZE - 1); // oldest dropped
    else
        audio.fill++;
}

float audio_mix_of(const u8 l[5]) {
    return s_pulse_table[l[0] + l[1]] + s_tnd_table[3 * l[2] + 2 * l[3] + l[4]];
}

void audio_mix_update() {
    if (audio.mix_dirty || audio.last_dmc != apu.dmc_level) {
        u8 l[5];
        apu_channel_levels(l);
        audio.mix = audio_mix_of(l);
        audio.last_dmc = l[4];
        audio.mix_dirty = 0;
    }
}

void audio_cycle() {
    audio_mix_update();
    audio.sum += audio.mix + hw_cart_audio_level();
    audio.count++;
    if (audio.position + 1.0 >= audio.cycles_per_sample) {
        audio.position = audio.position + 1.0 - audio.cycles_per_sample;
        double avg = audio.sum / audio.count;
        audio.sum = 0;
        audio.count = 0;
        audio_emit(avg);
    } else {
        audio.position += 1.0;
    }
}
