// The run's files before the run: a headless output that names its own image, BIOS, state or
// script would destroy it (through a symlink or a hard link as well), and a folder where a
// file belongs opens like an empty file on POSIX.
#include "host/file_check.h"
#include "host/outputs.h"
#include "platform/platform.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

namespace {

struct NamedFile {
    const char *option; // "--hash-out"; null for the image
    const char *path;
    bool save;          // a save the image's own checks cover (their messages come later)
    i32 every;          // > 0: numbered pictures "<base>_<frame>.<ext>" every this many frames
};

constexpr int kMaxFiles = 48;

struct FileList {
    NamedFile rows[kMaxFiles];
    int count;
    void add(const char *option, const char *path, bool save = false, i32 every = 0) {
        if (path && *path && count < kMaxFiles) rows[count++] = {option, path, save, every};
    }
};

const char *window_value(const HostOptions *o, const char *name) {
    const char *v = nullptr;
    for (int i = 0; i < o->window_option_count; i++)
        if (!strcmp(o->window_options[i].name, name)) v = o->window_options[i].value;
    return v;
}

void inputs_of(const HostOptions *o, FileList *in) {
    in->add(nullptr, o->image_path, true);
    in->add(o->input_for_window ? "--window-input" : "--input", o->input_path);
    in->add("--zapper-input", o->zapper_input);
    in->add("--load-state", o->load_state);
    in->add("--fds-bios", o->fds_bios);
    in->add("--fds-import-ips", o->fds_import_ips);
    in->add("--save-file", o->save_file, true);
    in->add("--datach-save-file", o->datach_save_file, true);
    // Merged into the new file, so read first.
    in->add("--miss-log", o->miss_log);
    in->add("--capture-log", o->capture_log);
    in->add("--virtual-pad", window_value(o, "--virtual-pad"));
    in->add("--config", window_value(o, "--config"));
}

void outputs_of(const HostOptions *o, FileList *out) {
    out->add("--hash-out", o->hash_out);
    out->add("--trace-out", o->trace_out);
    out->add("--state-out", o->state_out);
    out->add("--mem-out", o->mem_out);
    out->add("--wav-out", o->wav_out);
    out->add("--ring-out", o->ring_out);
    out->add("--frame-log", o->frame_log);
    out->add("--miss-log", o->miss_log);
    out->add("--capture-log", o->capture_log);
    out->add("--ram-view-list", o->ram_view_list);
    out->add("--screenshot", o->screenshot);
    if (o->shot_every > 0) out->add("--screenshot", o->screenshot, false, o->shot_every);
    out->add("--present-out", o->present_out);
    // The window numbers its presentation pictures too.
    if (o->present_every > 0) out->add("--present-out", o->present_out, false, o->present_every);
    for (int i = 0; i < o->state_save_count; i++) out->add("--save-state", o->state_saves[i].path);
    out->add("--save-file", o->save_file, true);
    out->add("--datach-save-file", o->datach_save_file, true);
    out->add("--fds-export-ips", o->fds_export_ips, true);
    out->add("--config", window_value(o, "--config"));
}

// The frame of a numbered picture `path` when it is one of `pattern`'s names ("<base>_<five
// or more digits><ext>", compared in their absolute forms); -1 otherwise.
long numbered_frame(const char *pattern, const char *path) {
    char zero[4200], one[4200], abs_zero[4200], abs_one[4200], abs_path[4200];
    numbered_name(pattern, 0, zero, sizeof zero); // "<base>_00000<ext>"
    numbered_name(pattern, 1, one, sizeof one);   // "<base>_00001<ext>"
    if (!pq_absolute_path(zero, abs_zero, sizeof abs_zero) ||
        !pq_absolute_path(one, abs_one, sizeof abs_one) ||
        !pq_absolute_path(path, abs_path, sizeof abs_path))
        return -1;
    // The two names differ only in the last digit: the five digits end there.
    size_t last = 0;
    while (abs_zero[last] && abs_zero[last] == abs_one[last]) last++;
    if (last < 4) return -1;
    size_t base = last - 4;
    const char *ext = abs_zero + last + 1;
    size_t ext_len = strlen(ext), plen = strlen(abs_path);
    if (plen < base + 5 + ext_len || strncmp(abs_path, abs_zero, base) != 0 ||
        strcmp(abs_path + plen - ext_len, ext) != 0)
        return -1;
    long frame = 0;
    for (size_t i = base; i < plen - ext_len; i++) {
        if (abs_path[i] < '0' || abs_path[i] > '9' || frame > 100000000) return -1;
        frame = frame * 10 + (abs_path[i] - '0');
    }
    return frame;
}

// The name under which `out` would replace `in`, or false when it never does.
bool replaces(const NamedFile &out, const HostOptions *o, const char *in, char *name, size_t cap) {
    if (!out.every) {
        snprintf(name, cap, "%s", out.path);
        return !pq_paths_distinct(out.path, in);
    }
    bool limited = o->headless && !(o->acccoin && !o->frames_given);
    long last = limited ? (long)o->frames - 1 : 0;
    // Names alike: the picture of the input's own frame number, when the run writes it (a
    // window numbers its pictures by the frames done, so any number may come).
    long f = numbered_frame(out.path, in);
    if (f >= 0 && (!limited || (f % out.every == 0 && f <= last))) {
        numbered_name(out.path, f, name, cap);
        if (!pq_paths_distinct(name, in)) return true;
    }
    // The same file under another name (a link): the pictures the run writes that exist.
    struct stat st;
    if (stat(in, &st) != 0) return false;
    for (long k = 0; k <= last && k / out.every < 100000; k += out.every) {
        numbered_name(out.path, k, name, cap);
        struct stat s2;
        if (stat(name, &s2) == 0 && s2.st_dev == st.st_dev && s2.st_ino == st.st_ino) return true;
    }
    return false;
}

void describe(const char *option, const char *path, char *out, size_t cap) {
    if (option) snprintf(out, cap, "%s %s", option, path);
    else snprintf(out, cap, "the image %s", path);
}

} // namespace

bool host_check_files(const HostOptions *o) {
    FileList in = {}, out = {};
    inputs_of(o, &in);
    outputs_of(o, &out);
    // A folder where a file belongs. The image has its own refusal, with the loader's lines.
    for (const FileList *list : {&in, &out}) {
        for (int i = 0; i < list->count; i++) {
            const NamedFile &f = list->rows[i];
            if (!f.option || f.every || !pq_is_folder(f.path)) continue;
            fprintf(stderr, "%s %s is a folder, not a file\n", f.option, f.path);
            return false;
        }
    }
    for (int i = 0; i < out.count; i++) {
        const NamedFile &w = out.rows[i];
        for (int j = 0; j < in.count; j++) {
            const NamedFile &r = in.rows[j];
            // A file that is read and then rewritten (a save, a merged log, the settings) is
            // one file, not a clash; saves against the image and each other have their own
            // messages after loading.
            if (r.option && !strcmp(r.option, w.option)) continue;
            if (w.save && r.save) continue;
            char name[4200];
            if (!replaces(w, o, r.path, name, sizeof name)) continue;
            char a[4300], b[4300];
            describe(w.option, name, a, sizeof a);
            describe(r.option, r.path, b, sizeof b);
            fprintf(stderr, "%s is the same file as %s; an output never replaces an input\n", a, b);
            return false;
        }
    }
    return true;
}
