// The disk sound unit. The wave channel steps through its 64 samples when the 16-bit phase
// accumulator carries; the modulator bends its pitch by a 7-bit signed counter driven from a
// table of 3-bit steps. "mesen2" and "hardware" halt the wave without forcing sample 0 and
// hold the output while the table is writable.
#include "fds/sound.h"
#include "core/cart/cart.h"
#include "core/ring.h"
#include "fds/fds_entry.h"
#include <cmath>
#include <cstring>

namespace {

const u8 MASTER[4] = {36, 24, 17, 14};
constexpr i8 STEP_RESET = 99;
const i8 STEP[8] = {0, 1, 2, 4, STEP_RESET, -4, -2, -1};

bool s_mesen2;
bool s_hardware_out;
double s_filter;
double s_filter_k;
u32 s_wave_steps;
u32 s_mod_steps;

void mod_output(FdsSound &s) {
    i32 c = s.mod_counter;
    i32 t = c * s.mod.gain;
    i32 r = t >> 4;
    if ((t & 0xF) && !(r & 0x80)) r += c >= 0 ? 2 : -1;
    if (r >= 192) r -= 256;
    else if (r < -64) r += 256;
    i32 p = (i32)s.wave_freq * r;
    s.mod_out = (p >> 6) + ((p >> 5) & 1);
}

inline u32 env_period(const FdsSound &s, const FdsEnvelope &e) {
    return (e.speed + 1u) * s.master_speed * 8u;
}

// One envelope's cycle; true when its timer fired.
bool envelope(FdsSound &s, FdsEnvelope &e, u32 &timer, u16 which) {
    if (e.off) return false;
    if (timer != 1) {
        timer--;
        return false;
    }
    timer = env_period(s, e);
    u8 g = e.gain;
    if (e.inc) {
        if (g < 32) g++;
    } else if (g > 0) {
        g--;
    }
    if (g != e.gain) {
        e.gain = g;
        cyc_ring_push(RING_FDS_ENV, which, g);
    }
    return true;
}

inline u8 sample_out(const FdsSound &s, u8 sample) {
    u32 g = s.vol.gain < 32 ? s.vol.gain : 32;
    return (u8)(g * MASTER[s.master_vol & 3] * sample / 1152);
}

void advance_wave(FdsSound &s, i32 pitch) {
    u32 acc = (u32)s.wave_acc + (u32)pitch;
    if (acc > 0xFFFF) {
        s_wave_steps++;
        s.wave_pos = (u8)((s.wave_pos + 1) & 63);
    }
    s.wave_acc = (u16)acc;
}

} // namespace

FdsSound &fds_sound() {
    static_assert(sizeof(FdsSound) == CART_FDS_SOUND_BYTES);
    return *reinterpret_cast<FdsSound *>(hw_cart.regs.fds_sound);
}

void fds_audio_set_profile(i32 profile) {
    s_mesen2 = profile == 1 || profile == 2;
    s_hardware_out = profile == 2;
}

void fds_audio_power_on() {
    s_wave_steps = s_mod_steps = 0;
    s_filter = 0;
    s_filter_k = 1.0 - std::exp(-2.0 * M_PI * 2000.0 / (21477272.0 / 12.0));
    fds_sound().master_speed = 0xE8;
}

void fds_audio_write(u16 address, u8 value) {
    FdsSound &s = fds_sound();
    if (address < 0x4080) {
        if (s.wave_write) s.wave[address & 63] = value & 63;
        return;
    }
    if (address > 0x408A) return;
    s.regs[address - 0x4080] = value;
    switch (address) {
    case 0x4080:
        s.vol.speed = value & 63;
        s.vol.inc = (value >> 6) & 1;
        s.vol.off = value >> 7;
        s.vol_timer = env_period(s, s.vol);
        if (value & 0x80) s.vol.gain = value & 63;
        if (s_mesen2) mod_output(s);
        break;
    case 0x4082:
        s.wave_freq = (u16)((s.wave_freq & 0xF00) | value);
        if (s_mesen2) mod_output(s);
        break;
    case 0x4083:
        s.env_disabled = (value >> 6) & 1;
        s.halt = value >> 7;
        if (s_mesen2 && s.halt) s.wave_pos = 0;
        if (value & 0x40) {
            s.vol_timer = env_period(s, s.vol);
            s.mod_timer = env_period(s, s.mod);
        }
        s.wave_freq = (u16)((s.wave_freq & 0xFF) | (value & 0x0F) << 8);
        if (s_mesen2) mod_output(s);
        break;
    case 0x4084:
        s.mod.speed = value & 63;
        s.mod.inc = (value >> 6) & 1;
        s.mod.off = value >> 7;
        s.mod_timer = env_period(s, s.mod);
        if (value & 0x80) s.mod.gain = value & 63;
        mod_output(s);
        break;
    case 0x4085:
        s.mod_counter = (i8)((value & 0x7F) << 1) >> 1;
        mod_output(s);
        break;
    case 0x4086: s.mod_freq = (u16)((s.mod_freq & 0xF00) | value); break;
    case 0x4087:
        s.mod_freq = (u16)((s.mod_freq & 0xFF) | (value & 0x0F) << 8);
        s.mod_disabled = value >> 7;
        if (value & 0x80) s.mod_acc = 0;
        break;
    case 0x4088:
        if (s.mod_disabled) {
            s.mod_table[s.mod_pos & 63] = value & 7;
            s.mod_table[(s.mod_pos + 1) & 63] = value & 7;
            s.mod_pos = (u8)((s.mod_pos + 2) & 63);
        }
        break;
    case 0x4089:
        s.wave_write = value >> 7;
        s.master_vol = value & 3;
        break;
    case 0x408A: s.master_speed = value; break;
    default: break;
    }
}

bool fds_audio_read(u16 address, u8 *bus) {
    const FdsSound &s = fds_sound();
    u8 v;
    if (address >= 0x4040 && address < 0x4080) v = s.wave_write ? s.wave[address & 63] : s.wave[s.wave_pos & 63];
    else if (address == 0x4090) v = s.vol.gain;
    else if (address == 0x4092) v = s.mod.gain;
    else return false;
    *bus = (u8)((*bus & 0xC0) | (v & 0x3F));
    return true;
}

void fds_audio_clock() {
    FdsSound &s = fds_sound();
    if (!s.env_disabled && !s.halt && s.master_speed) {
        envelope(s, s.vol, s.vol_timer, 0);
        if (envelope(s, s.mod, s.mod_timer, 1)) mod_output(s);
    }
    if (!s.mod_disabled && s.mod_freq) {
        u32 acc = (u32)s.mod_acc + s.mod_freq;
        s.mod_acc = (u16)acc;
        if (acc > 0xFFFF) {
            i8 step = STEP[s.mod_table[s.mod_pos & 63] & 7];
            s_mod_steps++;
            s.mod_pos = (u8)((s.mod_pos + 1) & 63);
            if (step == STEP_RESET) {
                s.mod_counter = 0;
                s.mod_out = 0;
            } else {
                s.mod_counter = (i8)(((s.mod_counter + step) & 0x7F) << 1) >> 1;
                mod_output(s);
            }
        }
    }
    i32 pitch = (i32)s.wave_freq + s.mod_out;
    if (s_mesen2) {
        if (!s.wave_write) s.output = sample_out(s, s.wave[s.wave_pos & 63]);
        if (!s.halt && pitch > 0) advance_wave(s, pitch);
    } else if (s.halt) {
        s.wave_pos = 0;
        s.output = sample_out(s, s.wave[0]);
    } else {
        s.output = sample_out(s, s.wave[s.wave_pos & 63]);
        if (pitch > 0 && !s.wave_write) advance_wave(s, pitch);
    }
}

double fds_audio_level() {
    const FdsSound &s = fds_sound();
    if (!s_hardware_out) return s.output * 0.004;
    s_filter += (s.output * 0.00566917917977328 - s_filter) * s_filter_k;
    return s_filter;
}

void fds_audio_frame_end() {
    if (s_mod_steps || s_wave_steps)
        cyc_ring_push(RING_FDS_AUDIO, (u16)(s_mod_steps < 0xFFFF ? s_mod_steps : 0xFFFF), s_wave_steps);
    s_mod_steps = s_wave_steps = 0;
}

u32 cyc_fds_audio_state(u8 *out) {
    const FdsSound &s = fds_sound();
    memset(out, 0, FDS_AUDIO_SNAPSHOT_SIZE);
    auto le16 = [&](u32 at, u16 v) { out[at] = (u8)v, out[at + 1] = (u8)(v >> 8); };
    auto le32 = [&](u32 at, u32 v) {
        for (int i = 0; i < 4; i++) out[at + i] = (u8)(v >> (8 * i));
    };
    memcpy(out + 0, &s.vol, 4);
    le16(4, s.wave_freq);
    le32(6, s.vol_timer);
    out[10] = s.master_speed;
    memcpy(out + 11, &s.mod, 4);
    le16(15, s.mod_freq);
    le32(17, s.mod_timer);
    out[21] = s.master_speed;
    out[22] = (u8)s.mod_counter;
    out[23] = s.mod_disabled;
    out[24] = s.mod_pos;
    le16(25, s.mod_acc);
    memcpy(out + 27, s.mod_table, 64);
    le32(91, (u32)s.mod_out);
    out[95] = s.wave_write;
    out[96] = s.env_disabled;
    out[97] = s.halt;
    out[98] = s.master_vol;
    le16(99, s.wave_acc);
    out[105] = s.wave_pos;
    out[106] = s.output;
    memcpy(out + 107, s.wave, 64);
    return FDS_AUDIO_SNAPSHOT_SIZE;
}

void fds_audio_state_dump(FILE *f) {
    const FdsSound &s = fds_sound();
    fprintf(f, "fds.vol speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u\n", s.vol.speed, s.vol.gain,
            s.vol.off, s.vol.inc, s.wave_freq, s.vol_timer);
    fprintf(f,
            "fds.mod speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u counter=%d disabled=%u pos=%u "
            "acc=%04X out=%d\n",
            s.mod.speed, s.mod.gain, s.mod.off, s.mod.inc, s.mod_freq, s.mod_timer, s.mod_counter,
            s.mod_disabled, s.mod_pos, s.mod_acc, s.mod_out);
    fprintf(f,
            "fds.sound master_speed=%02X env_disabled=%u halt=%u master_vol=%u wave_write=%u pos=%u "
            "acc=%04X out=%u\n",
            s.master_speed, s.env_disabled, s.halt, s.master_vol, s.wave_write, s.wave_pos, s.wave_acc,
            s.output);
    fputs("fds.wave", f);
    for (u8 w : s.wave) fprintf(f, " %02X", w);
    fputs("\nfds.mod_table ", f);
    for (u8 m : s.mod_table) fprintf(f, "%u", m);
    fputs("\n", f);
}
