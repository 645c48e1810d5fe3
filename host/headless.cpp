// The headless frame loop: inputs from scripts and drivers, one run-loop frame at a time, and
// the outputs asked for. An output that cannot be written ends the run with 2; nothing is
// dropped silently.
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "fds/disk_save.h"
#include "fds/fds_entry.h"
#include "fds/drive.h"
#include "fds/hle_host.h"
#include "host/acccoin.h"
#include "host/disk_events.h"
#include "host/deps.h"
#include "host/host.h"
#include "host/host_state.h"
#include "host/input_script.h"
#include "host/outputs.h"
#include "host/png.h"
#include "host/progress.h"
#include "platform/platform.h"
#include "runtime/native.h"
#include "runtime/ramview.h"
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

struct Files {
    FILE *hash, *trace, *wav, *frame_log;
    u64 wav_samples;
    int rate;
    bool failed; // an output could not be written: the run ends with 2
    u64 reported[16]; // hashes of the paths already reported, so each is reported once
    int reported_count;
};

// Frame f's time in milliseconds on the 60.0988 Hz base.
long frame_ms(long f) {
    return (long)((double)f * 1000.0 / 60.0988);
}

// One line per file however many of its writes fail (a WAV fails on its samples, its header
// and its close).
bool cannot_write(Files *fs, const char *path) {
    fs->failed = true;
    u64 h = 0xCBF29CE484222325ull;
    for (const char *p = path; *p; p++) h = (h ^ (u8)*p) * 0x100000001B3ull;
    for (int i = 0; i < fs->reported_count; i++)
        if (fs->reported[i] == h) return false;
    if (fs->reported_count < 16) fs->reported[fs->reported_count++] = h;
    fprintf(stderr, "cannot write %s\n", path);
    return false;
}

FILE *open_out(const char *path, const char *mode) {
    return path ? fopen(path, mode) : nullptr;
}

bool close_out(Files *fs, FILE **f, const char *path) {
    if (!*f) return true;
    bool ok = !ferror(*f);
    if (fclose(*f) != 0) ok = false;
    *f = nullptr;
    return ok || cannot_write(fs, path);
}

double pct(u64 part, u64 whole) {
    return whole ? 100.0 * (double)part / (double)whole : 0.0;
}

void print_mode_line(long frames, bool timed_out) {
    unsigned long long total = cyc_cycle_count();
    unsigned long long native = cyc_run_native_cycles;
    if (!cyc_native_program_name) {
        // A build that carries no native code has nothing to seed or to view.
        printf("mode=interpreter frames=%ld cycles=%llu (this build has no native code: every "
               "instruction ran on the interpreter)%s\n",
               frames, total, timed_out ? " TIMEOUT" : "");
        return;
    }
    printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n",
           cyc_run_native ? "native" : "interp-only", frames, total, native, pct(native, total),
           timed_out ? " TIMEOUT" : "");
    u64 views = cyc_ramview_stats[0];
    if (cyc_ramview_count() > 0 || views > 0)
        printf("  native: ROM %llu (%.1f%%)  RAM views %llu (%.1f%%)\n",
               (unsigned long long)(native - views), pct(native - views, total),
               (unsigned long long)views, pct(views, total));
    if (cyc_run_native && native < total)
        print_interp_line(stdout, total,
                          {cyc_run_interp_rom_cycles, cyc_run_interp_ram_cycles,
                           cyc_run_interp_prg_ram_cycles, cyc_run_interp_other_cycles},
                          cyc_is_fds());
}

// Appends this frame's audio to the WAV file.
bool write_audio(Files *fs, const char *path) {
    static i16 buf[4096];
    for (;;) {
        int n = cyc_audio_read(buf, 4096);
        if (n <= 0) return true;
        cyc_session_audio_mix(buf, (u64)n);
        u8 bytes[8192];
        for (int i = 0; i < n; i++)
            bytes[2 * i] = (u8)buf[i], bytes[2 * i + 1] = (u8)(buf[i] >> 8);
        if (fwrite(bytes, 2, (size_t)n, fs->wav) != (size_t)n) return cannot_write(fs, path);
        fs->wav_samples += (u64)n;
    }
}

bool write_dump(Files *fs, const char *path, void (*dump)(FILE *)) {
    FILE *f = fopen(path, "w");
    if (!f) return cannot_write(fs, path);
    dump(f);
    return close_out(fs, &f, path);
}

bool write_picture(Files *fs, const char *path, long frame, bool numbered) {
    char name[4200];
    if (numbered)
        numbered_name(path, frame, name, sizeof name);
    else
        snprintf(name, sizeof name, "%s", path);
    if (!cyc_write_png(name, cyc_frame_argb(), 256, 240)) return cannot_write(fs, name);
    return true;
}

// The run's state from the first output opened to the exit code.
struct Headless {
    HostRun *run;
    const HostOptions *o;
    Files fs;
    AccDriver acc;
    AccSpam spam;
    bool spamming;
    const u8 *prg;
    u32 prg_size;
    long f;     // the next frame to run
    long start; // the first frame (after a loaded state)
    long jammed_frames;
    bool limited; // the run ends at --frames (an AccuracyCoin run without it ends with the suite)
    double deadline, run_start;
    long load_frames;
    double load_seconds;
    bool disk_saved;
    double run_seconds; // wall time of the frame loop
    Progress progress;
};

// Opens every output file of the run and turns on the recorders they need. Whatever was
// opened is closed by close_on_failure when this or a later start-up step fails.
bool open_outputs(Headless *h) {
    const HostOptions *o = h->o;
    Files *fs = &h->fs;
    if (o->hash_out) {
        if (!(fs->hash = open_out(o->hash_out, "w"))) return cannot_write(fs, o->hash_out);
        cyc_trace_enabled = 1;
    }
    if (o->trace_out && o->trace_frame >= 0) {
        if (!(fs->trace = open_out(o->trace_out, "w"))) return cannot_write(fs, o->trace_out);
        cyc_trace_enabled = 1;
    }
    if (o->capture_log) cyc_ramview_capture_start();
    if (o->miss_log) {
        size_t slots = cyc_run_miss_slots();
        cyc_run_miss = (u32 *)calloc(slots ? slots : 1, sizeof(u32));
        cyc_run_ram_miss = (u32 *)calloc(65536, sizeof(u32));
        cyc_run_ram_opcodes = (u8 *)calloc(65536, 32);
        if (!cyc_run_miss || !cyc_run_ram_miss || !cyc_run_ram_opcodes) {
            fputs("cannot allocate the miss counters\n", stderr);
            return false;
        }
    }
    if (o->frame_log) {
        if (!(fs->frame_log = open_out(o->frame_log, "wb")) ||
            !frame_log_file_header(fs->frame_log))
            return cannot_write(fs, o->frame_log);
        host_frame_log = {fs->frame_log, o->frame_log_first, o->frame_log_last, 0, false};
        if (o->frame_log_mesen) {
            hw_observe_line = 240;
            cyc_run_observer = observe_frame_log;
        }
    }
    fs->rate = cyc_session_audio_rate(48000);
    if (o->wav_out) {
        if (cyc_audio_enable(fs->rate) <= 0) {
            printf("%s has no audio output\n", cyc_hw_name());
        } else {
            if (!(fs->wav = open_out(o->wav_out, "wb")) || !wav_header(fs->wav, fs->rate, 0))
                return cannot_write(fs, o->wav_out);
            // A default console kind lets the board choose the output stage.
            bool board_default = (o->console_given ? o->console_kind : cyc_native_console) == 0;
            printf("audio: %d Hz, %s output stage%s\n", fs->rate, cyc_console_name(cyc_console()),
                   board_default ? " (the board's default)" : "");
        }
    }
    return true;
}

// The drivers and scripts that feed the run its inputs.
bool start_drivers(Headless *h) {
    const HostOptions *o = h->o;
    acccoin_driver_init(&h->acc);
    h->prg = host_image_prg(h->run, &h->prg_size);
    h->spamming = o->spam_page >= 0;
    if (h->spamming) {
        char err[160];
        if (!acccoin_spam_init(&h->spam, h->prg, h->prg_size, o->spam_page, o->spam_row,
                               o->spam_seed, o->spam_dpad, err, sizeof err)) {
            fprintf(stderr, "%s\n", err);
            return false;
        }
    }
    return !o->input_path || load_input(o->input_path);
}

// --load-state: the run goes on from the state's frame.
bool load_start_state(Headless *h) {
    const HostOptions *o = h->o;
    if (!o->load_state) return true;
    char msg[256];
    if (!cyc_state_load_file(o->load_state, msg, sizeof msg)) {
        fprintf(stderr, "--load-state %s: %s\n", o->load_state, msg);
        return false;
    }
    cyc_session_state_loaded();
    h->f = (long)host_state_loaded_frame;
    disk_events_skip_before(h->f);
    printf("state: loaded %s, continuing at frame %ld\n", o->load_state, h->f);
    return true;
}

bool start_zapper_and_board(Headless *h) {
    const HostOptions *o = h->o;
    if (o->zapper_input && !load_zapper(o->zapper_input, o->zapper_port > 0)) return false;
    // Steps before the restored frame belong to the run that made the state.
    if (h->f > 0) zapper_skip_before(h->f);
    if (o->extra_scanlines >= 0 && !cyc_set_extra_scanlines(o->extra_scanlines)) {
        fputs("--extra-scanlines requires an MMC1 or MMC3 cartridge\n", stderr);
        return false;
    }
    return true;
}

void close_on_failure(Headless *h) {
    Files *fs = &h->fs;
    if (fs->hash) fclose(fs->hash);
    if (fs->trace) fclose(fs->trace);
    if (fs->frame_log) fclose(fs->frame_log);
    if (fs->wav) fclose(fs->wav);
    cyc_run_observer = nullptr;
}

// Ctrl-C or SIGTERM ends the run at the next frame boundary, as if the frame limit came.
bool more_frames(const Headless *h) {
    const HostOptions *o = h->o;
    return !(o->acccoin && h->acc.done) && !(h->limited && h->f >= o->frames) && !h->fs.failed &&
           !pq_stop_signal();
}

// This frame's controller bytes from the driver or script in use; false ends the run before
// the frame (the AccuracyCoin suite finished or the CPU jammed).
bool feed_inputs(Headless *h) {
    const HostOptions *o = h->o;
    const u8 *ram = cyc_cpu_ram();
    if (h->spamming) {
        cyc_set_controller(0, acccoin_spam_tick(&h->spam, ram, stdout));
        cyc_set_controller(1, 0);
    } else if (o->acccoin) {
        // A jammed CPU never finishes the suite: give up after ten seconds of it instead of
        // waiting out the driver's long timeout.
        h->jammed_frames = cpu.jammed ? h->jammed_frames + 1 : 0;
        if (h->jammed_frames > 600) {
            printf("AccuracyCoin: the CPU jammed at $%04X during the suite\n", cpu.pc);
            h->acc.done = h->acc.timed_out = 1;
            return false;
        }
        cyc_set_controller(0, acccoin_driver_tick(&h->acc, ram));
        cyc_set_controller(1, 0);
        if (h->acc.done) return false;
    } else {
        input_apply_due(h->f);
        cyc_session_logical_input(input_held, 4);
        u8 pads[2] = {input_held[0], input_held[1]};
        cyc_session_input(pads);
        cyc_set_controller(0, pads[0]);
        cyc_set_controller(1, pads[1]);
    }
    return true;
}

// Runs frame h->f with its scheduled events and the trace when asked; returns its number.
long run_one_frame(Headless *h) {
    const HostOptions *o = h->o;
    long f = h->f;
    cyc_trace_file = f == o->trace_frame ? h->fs.trace : nullptr;
    while (const ZapperStep *z = zapper_next_due(f))
        cyc_set_zapper(z->x, z->y, z->trigger);
    if (disk_event_count()) disk_tick(f);
    cyc_host_disk_frame((u64)frame_ms(f), f);
    host_frame_log.frame = f;
    h->f++;
    const double frame_start = pq_monotonic_seconds();
    cyc_session_frame_begin();
    cyc_run_frame();
    cyc_session_frame_end();
    cyc_trace_file = nullptr;
    if (h->run->disk) {
        cyc_host_frame_done(f);
        if (cyc_fds_hle_loading()) {
            h->load_frames++;
            h->load_seconds += pq_monotonic_seconds() - frame_start;
        }
    }
    return f;
}

// --realtime: waits out the frame's time (a fast disk load runs unpaced).
void pace_frame(Headless *h) {
    if (!h->o->realtime) return;
    if (cyc_host_frame_unpaced()) {
        h->deadline = pq_monotonic_seconds();
        return;
    }
    h->deadline += cyc_frame_seconds();
    for (;;) {
        double left = h->deadline - pq_monotonic_seconds();
        if (left <= 0.002) break;
        pq_sleep_seconds(left - 0.001);
    }
}

// Outputs of frame fr, in a fixed order.
void write_frame_outputs(Headless *h, long fr) {
    const HostOptions *o = h->o;
    Files *fs = &h->fs;
    if (fs->frame_log && !o->frame_log_mesen && fr >= o->frame_log_first &&
        (o->frame_log_last < 0 || fr <= o->frame_log_last) && !write_frame_log(fs->frame_log, fr))
        cannot_write(fs, o->frame_log);
    if (host_frame_log.failed) cannot_write(fs, o->frame_log), host_frame_log.failed = false;
    if (fs->hash && !write_hash_line(fs->hash, fr)) cannot_write(fs, o->hash_out);
    if (fs->wav) write_audio(fs, o->wav_out);
    if (o->state_out && fr == o->state_frame) write_dump(fs, o->state_out, cyc_hw_state_dump);
    if (o->present_out && o->present_every > 0 && fr % o->present_every == 0 &&
        !write_presentation(o->present_out, fr, frame_ms(fr + 1), true))
        fs->failed = true;
    if (o->screenshot && o->shot_every > 0 && fr % o->shot_every == 0)
        write_picture(fs, o->screenshot, fr, true);
    if (o->mem_out && fr == o->mem_frame) write_dump(fs, o->mem_out, cyc_mem_state_dump);
    for (int i = 0; i < o->state_save_count && !fs->failed; i++) {
        if (o->state_saves[i].frame != fr) continue;
        char msg[256];
        if (cyc_state_save_file(o->state_saves[i].path, msg, sizeof msg)) {
            printf("state: saved %s after frame %ld\n", o->state_saves[i].path, fr);
        } else {
            fprintf(stderr, "--save-state %s: %s\n", o->state_saves[i].path, msg);
            fs->failed = true;
        }
    }
}

void run_frames(Headless *h) {
    h->start = h->f;
    h->limited = !(h->o->acccoin && !h->o->frames_given);
    h->deadline = h->run_start = pq_monotonic_seconds();
    progress_start(&h->progress, isatty(STDERR_FILENO), h->f, h->run_start);
    long total = h->limited ? (long)h->o->frames : -1;
    while (more_frames(h)) {
        if (h->o->barcode && h->f == h->o->barcode_frame)
            cyc_scan_barcode(h->o->barcode, h->o->barcode_module_cycles);
        if (!feed_inputs(h)) break;
        long fr = run_one_frame(h);
        pace_frame(h);
        write_frame_outputs(h, fr);
        progress_frame(&h->progress, h->f, total, pq_monotonic_seconds());
    }
    h->run_seconds = pq_monotonic_seconds() - h->run_start;
    progress_clear(&h->progress);
    if (int sig = pq_stop_signal())
        fprintf(stderr, "stopped by %s after frame %ld; finishing every output\n",
                sig == SIGINT ? "SIGINT" : "SIGTERM", h->f - 1);
}

// The summary's last line: the run's wall time and speed (an AccuracyCoin report follows).
void print_time_line(const Headless *h, long frames) {
    double s = h->run_seconds;
    printf("time: %ld frames in %.2f s, %.1f frames/s\n", frames, s,
           s > 0 ? (double)frames / s : 0.0);
}

// The Disk System's end of run: the disk save flushed, then its two summary lines.
void finish_disk(Headless *h) {
    h->disk_saved = fds_save_flush(3);
    u32 saves = fds_save.saves;
    printf("fds: side %d in the drive at exit, %u disk bytes written, %u disk save%s "
           "written%s%s, %llu FDS events recorded\n",
           cyc_fds_side(), cyc_fds_disk_writes(), saves, saves == 1 ? "" : "s",
           fds_save.save_path ? " to " : " (no --save-file: in memory only)",
           fds_save.save_path ? fds_save.save_path : "", (unsigned long long)cyc_ring_total());
    FdsHleStatus s;
    cyc_fds_hle_status(&s);
    auto plural = [](u32 n) { return n == 1 ? "" : "s"; };
    printf("fds hle: %s; %u disk-ID request%s seen, %u auto swap%s, %u disk bump%s, %u "
           "load span%s, %ld load frames (%.2f s at 60 fps) took %.2f s%s; run %.2f s\n",
           cyc_host_hle_text(), s.id_requests, plural(s.id_requests), s.swaps, plural(s.swaps),
           s.reinserts, plural(s.reinserts), s.load_spans, plural(s.load_spans), h->load_frames,
           (double)h->load_frames * cyc_frame_seconds(), h->load_seconds,
           h->o->realtime ? " (paced)" : " (unpaced)", pq_monotonic_seconds() - h->run_start);
}

void print_summary(Headless *h, long frames) {
    if (h->spamming)
        printf("spam: %d results, %d passed, %d failed\n", h->spam.results, h->spam.passed,
               h->spam.results - h->spam.passed);
    print_mode_line(frames, h->acc.timed_out);
    if (h->o->present_out) print_present_summary();
    h->disk_saved = true;
    if (h->run->disk) finish_disk(h);
}

// The outputs written once at the end, then every file closed.
void write_final_outputs(Headless *h, long frames) {
    const HostOptions *o = h->o;
    Files *fs = &h->fs;
    if (o->ring_out && !fs->failed) {
        FILE *r = fopen(o->ring_out, "w");
        if (!r) {
            cannot_write(fs, o->ring_out);
        } else {
            cyc_ring_dump(r, (u32)o->ring_first,
                          o->ring_last < 0 ? 0xFFFFFFFFu : (u32)o->ring_last);
            close_out(fs, &r, o->ring_out);
        }
    }
    cyc_run_observer = nullptr;
    close_out(fs, &fs->frame_log, o->frame_log);
    const char *prog = cyc_native_program_name ? cyc_native_program_name : "cyc_interp";
    if (o->miss_log && !fs->failed && !write_miss_log(o->miss_log, prog))
        cannot_write(fs, o->miss_log);
    if (o->capture_log && !fs->failed) {
        u64 instructions = 0;
        long variants = 0;
        if (cyc_ramview_capture_write(o->capture_log, &instructions, &variants) < 0)
            cannot_write(fs, o->capture_log);
        else
            printf("capture-log: %llu RAM instructions ran with no view this run; %ld "
                   "instruction variants -> %s\n",
                   (unsigned long long)instructions, variants, o->capture_log);
    }
    if (o->ram_view_list && !fs->failed) write_dump(fs, o->ram_view_list, cyc_ramview_list);
    if (fs->wav) {
        if (fseek(fs->wav, 0, SEEK_SET) != 0 || !wav_header(fs->wav, fs->rate, fs->wav_samples))
            cannot_write(fs, o->wav_out);
        close_out(fs, &fs->wav, o->wav_out);
    }
    close_out(fs, &fs->hash, o->hash_out);
    close_out(fs, &fs->trace, o->trace_out);
    if (o->screenshot && !fs->failed) write_picture(fs, o->screenshot, frames - 1, false);
    if (o->present_out && !fs->failed &&
        !write_presentation(o->present_out, frames - 1, frame_ms(frames), false))
        fs->failed = true;
}

int exit_code(Headless *h) {
    bool saved = host_write_battery_saves(h->run);
    if (h->fs.failed || !saved || !h->disk_saved) return 2;
    if (h->o->acccoin) {
        int code = acccoin_report(h->prg, h->prg_size, cyc_cpu_ram(), stdout, false);
        return h->acc.timed_out ? 1 : code;
    }
    return 0;
}

} // namespace

int host_headless(HostRun *run) {
    static Headless h;
    h = {};
    h.run = run;
    h.o = &run->opt;
    // The process still ends by the signal (host_end_by_stop_signal), once the files are whole.
    pq_catch_stop_signals();
    if (!open_outputs(&h) || !start_drivers(&h) || !load_start_state(&h) ||
        !start_zapper_and_board(&h)) {
        close_on_failure(&h);
        return 2;
    }
    run_frames(&h);
    const long frames = h.f - h.start;
    print_summary(&h, frames);
    write_final_outputs(&h, frames);
    print_time_line(&h, frames);
    return exit_code(&h);
}

double cyc_host_frame_seconds() {
    return cyc_frame_seconds();
}
void host_end_by_stop_signal() {
    if (int sig = pq_stop_signal()) pq_die_by_signal(sig);
}

double wall_seconds() {
    return pq_monotonic_seconds();
}
