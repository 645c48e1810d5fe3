// Progress on a terminal for long headless runs.
#include "host/progress.h"
#include <cstdio>
#include <unistd.h>

// Short runs stay quiet: the line appears only after this many seconds.
static const double kQuietSeconds = 2.0;

void progress_start(Progress *p, bool terminal, long frame, double now) {
    *p = {};
    p->on = terminal;
    p->start = p->last_time = now;
    p->next = now + kQuietSeconds;
    p->last_frame = frame;
}

void progress_text(long frame, long total, double rate, char *out, size_t cap) {
    if (total < 0) {
        snprintf(out, cap, "frame %ld, %.0f frames/s", frame, rate);
        return;
    }
    long left = total > frame ? total - frame : 0;
    if (rate > 0)
        snprintf(out, cap, "frame %ld of %ld, %.0f frames/s, %.0f s left", frame, total, rate,
                 (double)left / rate);
    else
        snprintf(out, cap, "frame %ld of %ld", frame, total);
}

void progress_frame(Progress *p, long frame, long total, double now) {
    if (!p->on || now < p->next) return;
    double span = now - p->last_time;
    double rate = span > 0 ? (double)(frame - p->last_frame) / span : 0;
    char line[160];
    progress_text(frame, total, rate, line, sizeof line);
    // Carriage return and erase-to-end-of-line rewrite the one line in place.
    fprintf(stderr, "\r\033[K%s", line);
    fflush(stderr);
    p->shown = true;
    p->last_time = now;
    p->last_frame = frame;
    p->next = now + 1.0;
}

void progress_clear(Progress *p) {
    if (!p->shown) return;
    fputs("\r\033[K", stderr);
    fflush(stderr);
    p->shown = false;
}
