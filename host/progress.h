// The headless run's progress line on a terminal: one line on standard error, rewritten in
// place about once a second once the run has taken a few seconds, cleared at the end. Runs
// whose standard error is a file or a pipe print nothing here.
#pragma once
#include "core/types.h"
#include <cstddef>

struct Progress {
    bool on;          // standard error is a terminal
    bool shown;       // a line is on the screen
    double start;     // seconds (monotonic) at the first frame
    double next;      // when the line is next rewritten
    double last_time; // the previous rewrite, for the recent rate
    long last_frame;
};

void progress_start(Progress *p, bool terminal, long frame, double now);
// After each frame: `frame` is the next frame to run, `total` the run's end (-1 unknown).
void progress_frame(Progress *p, long frame, long total, double now);
// Removes the line when one is shown.
void progress_clear(Progress *p);
// The line's text: "frame N of M, R frames/s, S s left" (without M: "frame N, R frames/s").
void progress_text(long frame, long total, double rate, char *out, size_t cap);
