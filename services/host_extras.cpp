// Host entry points that forward to the game build's table: seats, per-frame calls, audio
// rate and mix, state-loaded, and the mod-plugin interface of a runtime built without plugins.
// Game options live in game_options.cpp. A missing table or slot makes each call do its plain
// job only.
#include "services/host_extras.h"
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/machine_ext.h"
#include "services/mod_api.h"
#include "services/render.h"
#include <cstring>

// The diagnostics session log belongs to the host; a build without it simply has no heartbeat.
void cyc_diagnostics_frame(u64 frame, u64 cycles, u16 pc) __attribute__((weak));
void cyc_diagnostics_sync() __attribute__((weak));
void cyc_diagnostics_note(const char *format, ...) __attribute__((weak));

static const CycHostExtras *s_extras;
static bool s_asked;
static u8 s_seats[4];

const CycHostExtras *cyc_session_extras() {
    if (!s_asked) {
        s_extras = cyc_host_extras();
        s_asked = true;
    }
    return s_extras;
}

void game_options_reset();

void cyc_session_reset() {
    s_extras = nullptr;
    s_asked = false;
    memset(s_seats, 0, sizeof s_seats);
    game_options_reset();
}

void cyc_session_logical_input(const u8 *bytes, unsigned len) {
    memset(s_seats, 0, sizeof s_seats);
    if (bytes) memcpy(s_seats, bytes, len < 4 ? len : 4);
}

void cyc_session_input(u8 pads[2]) {
    s_seats[0] = pads[0];
    s_seats[1] = pads[1];
    const CycHostExtras *t = cyc_session_extras();
    if (t && t->input) t->input(t->user, pads);
}

u8 nes_input_seat(unsigned seat) { return seat >= 1 && seat <= 4 ? s_seats[seat - 1] : 0; }

void cyc_session_event(const void *event, u32 tag) {
    const CycHostExtras *t = cyc_session_extras();
    if (t && t->event) t->event(t->user, event, tag);
}

void cyc_session_frame_begin() {
    const CycHostExtras *t = cyc_session_extras();
    if (t && t->frame_begin) t->frame_begin(t->user);
}

void cyc_session_frame_end() {
    if (cyc_diagnostics_frame) cyc_diagnostics_frame(cyc_ring_frame, hw.cycles, cpu.pc);
    cyc_render_frame_done();
    const CycHostExtras *t = cyc_session_extras();
    if (t && t->frame_end) t->frame_end(t->user);
    cyc_mod_frame_end();
}

void cyc_session_state_loaded() {
    const CycHostExtras *t = cyc_session_extras();
    if (t && t->state_loaded) t->state_loaded(t->user);
    cyc_render_frame_done();
}

int cyc_session_audio_rate(int proposed) {
    const CycHostExtras *t = cyc_session_extras();
    return t && t->audio_rate ? (int)t->audio_rate : proposed;
}

void cyc_session_audio_mix(i16 *samples, u64 count) {
    const CycHostExtras *t = cyc_session_extras();
    if (t && t->audio_mix) t->audio_mix(t->user, samples, count);
}

bool cyc_session_mods_init(const char *root, char *, size_t) {
    if (root)
        fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n",
                root);
    return true;
}

bool cyc_session_mods_start(const char *, char *, size_t) {
    if (cyc_diagnostics_sync) cyc_diagnostics_sync();
    if (cyc_diagnostics_note) cyc_diagnostics_note("starting selected mod plugins");
    return true;
}

void cyc_session_mods_reapply() {
    if (cyc_diagnostics_sync) cyc_diagnostics_sync();
}
int cyc_session_mods_enabled() { return 0; }
const void *cyc_session_mods_provider() { return nullptr; }
