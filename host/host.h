// The host: process entry, the run's shared record, and the headless loop.
#pragma once
#include "core/cart/cart.h"
#include "core/types.h"
#include "host/options.h"

struct HostRun {
    HostOptions opt;
    u8 *image; // the whole image file, kept for the run
    size_t image_size;
    CartImageInfo info;
    const char *save0; // battery save paths in use (null when none)
    const char *save1;
    const char *save0_owner; // the default save's owner record (null for --save-file)
    const char *program; // the argv[0] the user typed
    bool disk;           // a Disk System image
};

extern bool s_saves_enabled;

int host_main(int argc, char **argv);
int host_headless(HostRun *run);
// Writes the battery saves in use; both are attempted even when the first fails.
bool host_write_battery_saves(const HostRun *run);
// PRG ROM bytes of the loaded image (for the AccuracyCoin table).
const u8 *host_image_prg(const HostRun *run, u32 *size);

// After a headless run that Ctrl-C or SIGTERM stopped (its outputs finished), ends the
// process by that signal, so the caller sees the usual status; returns otherwise.
void host_end_by_stop_signal();

// The length of one frame in seconds, for the window's pacing.
double cyc_host_frame_seconds();
// Monotonic wall-clock seconds.
double wall_seconds();
