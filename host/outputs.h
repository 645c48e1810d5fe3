// The headless run's file outputs: WAV, frame log, hash lines, screenshot names, presentation
// pictures and the miss log.
#pragma once
#include "core/types.h"
#include <cstdio>

constexpr u32 FRAME_LOG_VERSION = 2;
constexpr size_t FRAME_LOG_FILE_HEADER = 12;
constexpr size_t FRAME_LOG_RECORD_HEADER = 36;

// The 44-byte header of a mono 16-bit PCM WAV with `samples` samples. False on a write error.
bool wav_header(FILE *f, int rate, u64 samples);

bool frame_log_file_header(FILE *f);
// One frame-log record for frame `frame` of the current machine. False on a write error.
bool write_frame_log(FILE *f, long frame);
// Bytes one record takes for the loaded cartridge.
size_t frame_log_record_size();

// Frame-log observer for the Mesen mode (the run loop calls it at the observation line).
struct FrameLogObserver {
    FILE *file;
    long first, last; // last < 0: open end
    long frame;       // the frame being run
    bool failed;
};
extern FrameLogObserver host_frame_log;
void observe_frame_log();

// "<base>_<frame:05>.<ext>" for a numbered picture.
void numbered_name(const char *path, long frame, char *out, size_t cap);

// The shown picture: the game build's present callback when it gives one, else the renderer.
const u32 *host_present_picture(int *width, int *height);
// "present: width ..." after a run with presentation output.
void print_present_summary();
// Writes a presentation picture; false (after "cannot write %s") when it could not be written.
bool write_presentation(const char *path, long frame, long time_ms, bool numbered);

// Where the cycles that did not run natively went, as the summary's "  interpreted:" line (with
// its newline): ROM code to seed, CPU RAM code, the $6000+ range (on a disk the RAM adapter's
// RAM, whose code the capture log covers; on a cartridge its RAM or ROM below $8000) and the
// rest. Parts that are 0 are left out, except ROM and RAM.
struct InterpCycles {
    u64 rom, ram, prg_ram, other;
};
void print_interp_line(FILE *f, u64 total, const InterpCycles &c, bool disk);

// One per-frame hash line.
bool write_hash_line(FILE *f, long frame);

// Merges this run's miss counters into the miss log at `path` and rewrites it; false when it
// cannot be written.
bool write_miss_log(const char *path, const char *program);
