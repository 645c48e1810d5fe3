// Command-line parsing: every option, its value form, its check and its message.
#include "host/options.h"
#include "host/deps.h"
#include "host/disk_events.h"
#include "platform/platform.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

static const char usage_text[] =
    "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
    "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
    "       [--datach-save-file FILE] (shared internal EEPROM)\n"
    "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
    "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
    "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
    "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
    "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
    "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
    "       [--console nes|famicom|default]\n"
    "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
    "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
    "            [--fds-profile mesen|mesen2|hardware] [--fds-crc computed|mesen]\n"
    "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|mesen]\n"
    "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips "
    "FILE]\n"
    "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
    "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
    "       [--region ntsc|pal] (game default, or NES 2.0 header)\n"
    "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
    "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
    "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
    "       [--present-out FILE [--present-every N] [--present-size WxH]]\n";

void host_print_usage(FILE *out, const char *program) {
    fprintf(out, usage_text, program);
    cyc_session_print_options(out);
}

void host_print_help(FILE *out, const char *program) {
    host_print_usage(out, program);
    // The options the usage text above leaves out.
    fputs("       also: [--headless] [--mem-frame N --mem-out FILE] [--frame-log-at vblank|mesen]\n"
          "       [--ram-init zeros|ones|pattern]\n"
          "       window: [--virtual-pad FILE] [--window-input FILE] [--exit-after N]\n"
          "       [--hidden] [--uncapped] (with --exit-after)\n"
          "       --help, -h: this text; --version: the program's version\n"
          "       --NAME=VALUE is the same as --NAME VALUE\n",
          out);
    // Where this run would keep the user's files (a config.ini or saves/ beside the program
    // is used when present).
    char config[1024], saves[1024];
    bool config_beside = false, saves_beside = false;
    if (pq_user_path(PQ_USER_CONFIG, "config.ini", config, sizeof config, &config_beside))
        fprintf(out, "       settings file: %s%s\n", config,
                config_beside ? " (beside the program)" : "");
    if (pq_user_path(PQ_USER_DATA, "saves", saves, sizeof saves, &saves_beside))
        fprintf(out, "       battery and disk saves: %s/%s\n", saves,
                saves_beside ? " (beside the program)" : "");
}

const char *host_program_name = "pelquin-runtime";

// The build's version text, from the build's version stamp when the program links one.
extern const char pelquin_build_version[] __attribute__((weak));

void host_print_version(FILE *out) {
    fprintf(out, "%s %s\n", host_program_name,
            pelquin_build_version ? pelquin_build_version : PELQUIN_PROJECT_VERSION);
}

void host_options_defaults(HostOptions *o) {
    memset(o, 0, sizeof *o);
    o->barcode_module_cycles = 1000;
    o->spam_page = -1;
    o->spam_seed = 1;
    o->spam_dpad = true;
    o->frames = 600;
    o->region = -1;
    o->extra_scanlines = -1;
    o->zapper_port = -1;
    o->trace_frame = o->state_frame = o->mem_frame = -1;
    o->ring_last = o->frame_log_last = -1;
    o->fds.boot_side = 0;
    o->ram_init = -1;
}

// A whole decimal number within [lo, hi], nothing before or after it.
static bool whole_number(const char *s, long long lo, long long hi, long long *out) {
    if (!s || !*s) return false;
    const char *p = s;
    if (*p == '+' || *p == '-') p++;
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

static bool number_i32(const char *opt, const char *s, long long lo, i32 *out) {
    long long v;
    if (!whole_number(s, lo, INT_MAX, &v)) {
        fprintf(stderr, "%s: expected a number\n", opt);
        return false;
    }
    *out = (i32)v;
    return true;
}

static bool number_u32(const char *opt, const char *s, u32 *out) {
    long long v;
    if (!whole_number(s, 0, UINT_MAX, &v)) {
        fprintf(stderr, "%s: expected a number\n", opt);
        return false;
    }
    *out = (u32)v;
    return true;
}

// FIRST:LAST, both whole, FIRST >= 0, LAST >= FIRST.
static bool frame_range(const char *opt, const char *s, i32 *first, i32 *last) {
    const char *colon = strchr(s, ':');
    char a[32];
    long long f, l;
    bool ok = colon && (size_t)(colon - s) < sizeof a;
    if (ok) {
        memcpy(a, s, (size_t)(colon - s));
        a[colon - s] = 0;
        ok = whole_number(a, 0, INT_MAX, &f) && whole_number(colon + 1, 0, INT_MAX, &l) && l >= f;
    }
    if (!ok) {
        fprintf(stderr, "%s: expected FIRST:LAST\n", opt);
        return false;
    }
    *first = (i32)f;
    *last = (i32)l;
    return true;
}

static bool add_state_save(HostOptions *o, const char *v) {
    const char *colon = strchr(v, ':');
    char num[32];
    long long f;
    bool ok = colon && colon[1] && (size_t)(colon - v) < sizeof num;
    if (ok) {
        memcpy(num, v, (size_t)(colon - v));
        num[colon - v] = 0;
        ok = whole_number(num, 0, INT_MAX, &f);
    }
    if (!ok) {
        fputs("--save-state: FRAME:FILE\n", stderr);
        return false;
    }
    if (o->state_save_count == o->state_save_cap) {
        int cap = o->state_save_cap ? o->state_save_cap * 2 : 8;
        auto *grown =
            (StateSaveRequest *)realloc(o->state_saves, (size_t)cap * sizeof(StateSaveRequest));
        if (!grown) {
            fputs("--save-state: out of memory\n", stderr);
            return false;
        }
        o->state_saves = grown;
        o->state_save_cap = cap;
    }
    o->state_saves[o->state_save_count++] = {(i32)f, colon + 1};
    return true;
}

static bool fds_event(const char *v) {
    char buf[64];
    bool ok = strlen(v) < sizeof buf;
    if (ok) {
        strcpy(buf, v);
        char *colon = strchr(buf, ':');
        long long f = 0;
        ok = colon != nullptr;
        if (ok) {
            *colon = 0;
            ok = whole_number(buf, 0, INT_MAX, &f);
        }
        if (ok) {
            char *word = colon + 1;
            char *eq = strchr(word, '=');
            const char *side = nullptr;
            if (eq) *eq = 0, side = eq + 1;
            ok = add_disk_event((i32)f, word, side);
        }
    }
    if (!ok) fputs("--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n", stderr);
    return ok;
}

// One word out of a fixed list; the index of the match, or -1 after printing `message`.
static int choose(const char *v, const char *const *words, int n, const char *message) {
    for (int i = 0; i < n; i++)
        if (!strcmp(v, words[i])) return i;
    fputs(message, stderr);
    return -1;
}

// One function per option that needs more than storing its value: the checks and messages.
static bool take_spam(HostOptions *o, const char *name, char **v) {
    return number_i32(name, v[0], 0, &o->spam_page) && number_i32(name, v[1], 0, &o->spam_row);
}
static bool take_frames(HostOptions *o, const char *name, char **v) {
    o->frames_given = true;
    return number_i32(name, v[0], 0, &o->frames);
}
static bool take_input(HostOptions *o, const char *, char **v) {
    o->input_path = v[0], o->input_for_window = false;
    return true;
}
static bool take_window_input(HostOptions *o, const char *, char **v) {
    o->input_path = v[0], o->input_for_window = true;
    return true;
}
static bool take_ram_init(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"pattern", "zeros", "ones"};
    o->ram_init = choose(v[0], w, 3, "--ram-init: zeros, ones or pattern\n");
    return o->ram_init >= 0;
}
static bool take_zapper_port(HostOptions *o, const char *, char **v) {
    if (!(v[0][0] >= '0' && v[0][0] <= '2' && !v[0][1])) {
        fputs("--zapper-port: 0, 1 or 2\n", stderr);
        return false;
    }
    o->zapper_port = v[0][0] - '0';
    return true;
}
static bool take_region(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"ntsc", "pal"};
    o->region = choose(v[0], w, 2, "--region: ntsc or pal\n");
    return o->region >= 0;
}
static bool take_extra_scanlines(HostOptions *o, const char *, char **v) {
    long long n;
    if (!(v[0][0] >= '0' && v[0][0] <= '9') || !whole_number(v[0], 0, 262, &n)) {
        fputs("--extra-scanlines: 0..262\n", stderr);
        return false;
    }
    o->extra_scanlines = (i32)n;
    return true;
}
static bool take_console(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"default", "nes", "famicom"};
    o->console_kind = choose(v[0], w, 3, "--console: nes, famicom or default\n");
    o->console_given = true;
    return o->console_kind >= 0;
}
static bool take_frame_log_at(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"vblank", "mesen"};
    int m = choose(v[0], w, 2, "--frame-log-at: vblank or mesen\n");
    o->frame_log_mesen = m == 1;
    return m >= 0;
}
static bool take_ring_frames(HostOptions *o, const char *name, char **v) {
    return frame_range(name, v[0], &o->ring_first, &o->ring_last);
}
static bool take_frame_log_frames(HostOptions *o, const char *name, char **v) {
    return frame_range(name, v[0], &o->frame_log_first, &o->frame_log_last);
}
static bool take_fds_boot_disk(HostOptions *o, const char *, char **v) {
    bool none = !strcmp(v[0], "none");
    int side = none ? -1 : parse_side(v[0]);
    if (side < 0 && !none) {
        fputs("--fds-boot-disk: none or a side\n", stderr);
        return false;
    }
    o->fds.boot_side = side;
    return true;
}
static bool take_fds_event(HostOptions *, const char *, char **v) {
    return fds_event(v[0]);
}
static bool take_fds_profile(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"mesen", "mesen2", "hardware"};
    o->fds.profile = choose(v[0], w, 3, "--fds-profile: mesen, mesen2 or hardware\n");
    return o->fds.profile >= 0;
}
static bool take_fds_crc(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"computed", "mesen"};
    o->fds.crc_mode = choose(v[0], w, 2, "--fds-crc: computed or mesen\n");
    return o->fds.crc_mode >= 0;
}
static bool take_fds_crc_check(HostOptions *o, const char *, char **) {
    o->fds.crc_check = 1;
    return true;
}
static bool take_fds_write_protect(HostOptions *o, const char *, char **) {
    o->fds.write_protect = 1;
    return true;
}
static bool take_fds_write_at(HostOptions *o, const char *, char **v) {
    static const char *const w[] = {"head", "mesen"};
    o->fds.write_at = choose(v[0], w, 2, "--fds-write-at: head or mesen\n");
    return o->fds.write_at >= 0;
}
static bool take_present_size(HostOptions *o, const char *, char **v) {
    int w = 0, h = 0;
    char tail = 0;
    if (sscanf(v[0], "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1) {
        fputs("--present-size: WxH\n", stderr);
        return false;
    }
    o->present_w = w, o->present_h = h;
    return true;
}
static bool take_save_state(HostOptions *o, const char *, char **v) {
    return add_state_save(o, v[0]);
}
// The window's own options go to it unread once the run is known to be a window run.
static bool take_window_option(HostOptions *o, const char *name, char **v) {
    if (o->window_option_count < 16)
        o->window_options[o->window_option_count++] = {name, v ? v[0] : ""};
    return true;
}
static bool take_window_flag(HostOptions *o, const char *name, char **) {
    return take_window_option(o, name, nullptr);
}

// The window's numbers are checked here like every other, then handed on as text.
static bool take_tcp(HostOptions *o, const char *name, char **v) {
    long long port;
    if (!whole_number(v[0], 0, 65535, &port)) {
        fprintf(stderr, "%s: expected a number\n", name);
        return false;
    }
    return take_window_option(o, name, v);
}
static bool take_exit_after(HostOptions *o, const char *name, char **v) {
    i32 frames;
    return number_i32(name, v[0], 0, &frames) && take_window_option(o, name, v);
}

// How a row stores its value: in a text field, a number field (checked), a flag, or through
// its own function.
enum class Store : u8 { text, count, any_number, unsigned_number, set_flag, clear_flag, call };

struct OptionRow {
    const char *name;
    u8 values;     // following arguments the option takes: 0, 1 or 2
    bool headless; // the option makes the run headless
    Store store;
    const char *HostOptions::*text;
    i32 HostOptions::*number;
    u32 HostOptions::*unsigned_number;
    bool HostOptions::*flag;
    bool (*call)(HostOptions *o, const char *name, char **values);
};

constexpr bool H = true, W = false; // headless or not

constexpr OptionRow text(const char *name, bool headless, const char *HostOptions::*field) {
    return {name, 1, headless, Store::text, field, nullptr, nullptr, nullptr, nullptr};
}
// A whole number >= 0 (`count`) or any 32-bit number (`any_number`).
constexpr OptionRow count(const char *name, bool headless, i32 HostOptions::*field) {
    return {name, 1, headless, Store::count, nullptr, field, nullptr, nullptr, nullptr};
}
constexpr OptionRow any_number(const char *name, i32 HostOptions::*field) {
    return {name, 1, W, Store::any_number, nullptr, field, nullptr, nullptr, nullptr};
}
constexpr OptionRow unsigned_number(const char *name, u32 HostOptions::*field) {
    return {name, 1, W, Store::unsigned_number, nullptr, nullptr, field, nullptr, nullptr};
}
constexpr OptionRow flag(const char *name, bool headless, bool HostOptions::*field,
                         bool value = true) {
    return {name,    0,     headless, value ? Store::set_flag : Store::clear_flag, nullptr, nullptr,
            nullptr, field, nullptr};
}
constexpr OptionRow call(const char *name, u8 values, bool headless,
                         bool (*fn)(HostOptions *, const char *, char **)) {
    return {name, values, headless, Store::call, nullptr, nullptr, nullptr, nullptr, fn};
}

using O = HostOptions;
static const OptionRow option_table[] = {
    call("--spam", 2, H, take_spam),
    unsigned_number("--spam-seed", &O::spam_seed),
    flag("--spam-no-dpad", W, &O::spam_dpad, false),
    call("--input", 1, H, take_input),
    call("--window-input", 1, W, take_window_input),
    text("--datach-save-file", W, &O::datach_save_file),
    text("--barcode", H, &O::barcode),
    any_number("--barcode-frame", &O::barcode_frame),
    unsigned_number("--barcode-module-cycles", &O::barcode_module_cycles),
    text("--save-file", W, &O::save_file),
    any_number("--align", &O::align),
    call("--ram-init", 1, W, take_ram_init),
    count("--scale", W, &O::scale),
    flag("--headless", H, &O::headless),
    call("--frames", 1, H, take_frames),
    call("--zapper-port", 1, W, take_zapper_port),
    text("--zapper-input", H, &O::zapper_input),
    call("--region", 1, W, take_region),
    call("--extra-scanlines", 1, W, take_extra_scanlines),
    flag("--acccoin", H, &O::acccoin),
    text("--hash-out", H, &O::hash_out),
    count("--trace-frame", H, &O::trace_frame),
    text("--trace-out", H, &O::trace_out),
    text("--screenshot", H, &O::screenshot),
    count("--shot-every", H, &O::shot_every),
    count("--state-frame", H, &O::state_frame),
    text("--state-out", H, &O::state_out),
    text("--wav-out", H, &O::wav_out),
    call("--console", 1, W, take_console),
    count("--mem-frame", H, &O::mem_frame),
    text("--mem-out", H, &O::mem_out),
    flag("--interp-only", W, &O::interp_only),
    text("--ring-out", H, &O::ring_out),
    text("--frame-log", H, &O::frame_log),
    call("--frame-log-at", 1, W, take_frame_log_at),
    call("--ring-frames", 1, W, take_ring_frames),
    call("--frame-log-frames", 1, W, take_frame_log_frames),
    text("--fds-bios", W, &O::fds_bios),
    call("--fds-boot-disk", 1, W, take_fds_boot_disk),
    call("--fds-event", 1, W, take_fds_event),
    call("--fds-profile", 1, W, take_fds_profile),
    call("--fds-crc", 1, W, take_fds_crc),
    call("--fds-crc-check", 0, W, take_fds_crc_check),
    call("--fds-write-protect", 0, W, take_fds_write_protect),
    call("--fds-write-at", 1, W, take_fds_write_at),
    text("--fds-import-ips", W, &O::fds_import_ips),
    text("--fds-export-ips", W, &O::fds_export_ips),
    flag("--no-save", W, &O::no_save),
    text("--fds-hle", W, &O::fds_hle),
    flag("--realtime", H, &O::realtime),
    text("--present-out", W, &O::present_out),
    count("--present-every", W, &O::present_every),
    call("--present-size", 1, W, take_present_size),
    call("--save-state", 1, H, take_save_state),
    text("--load-state", H, &O::load_state),
    text("--mods-root", W, &O::mods_root),
    call("--virtual-pad", 1, W, take_window_option),
    call("--exit-after", 1, W, take_exit_after),
    call("--config", 1, W, take_window_option),
    call("--tcp", 1, W, take_tcp),
    call("--hidden", 0, W, take_window_flag),
    call("--uncapped", 0, W, take_window_flag),
    call("--pause-unfocused", 0, W, take_window_flag),
    text("--miss-log", H, &O::miss_log),
    text("--capture-log", H, &O::capture_log),
    text("--ram-view-list", H, &O::ram_view_list),
};

static const OptionRow *find_option(const char *arg) {
    for (const OptionRow &row : option_table)
        if (!strcmp(arg, row.name)) return &row;
    return nullptr;
}

// Stores the row's values; false after the option's message.
static bool apply_option(const OptionRow *row, HostOptions *o, char **values) {
    bool ok = true;
    switch (row->store) {
    case Store::text: o->*row->text = values[0]; break;
    case Store::count: ok = number_i32(row->name, values[0], 0, &(o->*row->number)); break;
    case Store::any_number:
        ok = number_i32(row->name, values[0], INT_MIN, &(o->*row->number));
        break;
    case Store::unsigned_number:
        ok = number_u32(row->name, values[0], &(o->*row->unsigned_number));
        break;
    case Store::set_flag: o->*row->flag = true; break;
    case Store::clear_flag: o->*row->flag = false; break;
    case Store::call: ok = row->call(o, row->name, values); break;
    }
    if (ok && row->headless) o->headless = true;
    return ok;
}

// An argument no host option took: a game option, or else the image path. Returns -1 to go
// on, or the exit code after the message.
static int take_other_argument(int argc, char **argv, int *i, HostOptions *o) {
    const char *a = argv[*i];
    if (a[0] != '-' && !o->image_path) {
        o->image_path = a;
        return -1;
    }
    bool missing = false;
    if (!cyc_session_take_option(argc, argv, i, &missing)) {
        fprintf(stderr, "unknown argument: %s\n", a);
        return 2;
    }
    if (missing) {
        fprintf(stderr, "%s: needs a value\n", a);
        return 2;
    }
    return -1;
}

static int needs_value(const OptionRow *row) {
    fprintf(stderr, row->values == 2 ? "%s: needs two values\n" : "%s: needs a value\n",
            row->name);
    return 2;
}

// --name=value: the same as --name value (a second value, for --spam, follows as usual).
static int take_joined(int argc, char **argv, int *i, HostOptions *o, const char *eq) {
    const char *a = argv[*i];
    char name[64];
    size_t len = (size_t)(eq - a);
    if (len >= sizeof name) {
        fprintf(stderr, "unknown argument: %s\n", a);
        return 2;
    }
    memcpy(name, a, len);
    name[len] = 0;
    char *value = argv[*i] + len + 1;
    if (const OptionRow *row = find_option(name)) {
        if (row->values == 0) {
            fprintf(stderr, "%s: takes no value\n", row->name);
            return 2;
        }
        if (row->values == 2 && *i + 1 >= argc) return needs_value(row);
        char *values[2] = {value, row->values == 2 ? argv[*i + 1] : nullptr};
        if (!apply_option(row, o, values)) return 2;
        *i += row->values - 1;
        return -1;
    }
    // A game option: the same call as for "--name value", on a two-argument copy.
    char *pair[3] = {argv[0], name, value};
    int k = 1;
    bool missing = false;
    if (!cyc_session_take_option(3, pair, &k, &missing)) {
        fprintf(stderr, "unknown argument: %s\n", a);
        return 2;
    }
    if (missing || k != 2) {
        fprintf(stderr, missing ? "%s: needs a value\n" : "%s: takes no value\n", name);
        return 2;
    }
    return -1;
}

// One argument and the values it takes. Returns -1 to go on, or the exit code.
static int take_argument(int argc, char **argv, int *i, HostOptions *o) {
    const char *a = argv[*i];
    if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
        host_print_help(stdout, argv[0]);
        return 0;
    }
    if (!strcmp(a, "--version")) {
        host_print_version(stdout);
        return 0;
    }
    const char *eq = a[0] == '-' && a[1] == '-' ? strchr(a, '=') : nullptr;
    if (eq) return take_joined(argc, argv, i, o, eq);
    const OptionRow *row = find_option(a);
    if (!row) return take_other_argument(argc, argv, i, o);
    if (*i + row->values >= argc) return needs_value(row);
    if (!apply_option(row, o, argv + *i + 1)) return 2;
    *i += row->values;
    return -1;
}

// An output whose frame was not given would write nothing while the run reports success.
static bool complete_pairs(const HostOptions *o) {
    struct {
        const char *out_name, *frame_name;
        bool out;
        i32 frame;
    } rows[] = {
        {"--trace-out", "--trace-frame", o->trace_out != nullptr, o->trace_frame},
        {"--state-out", "--state-frame", o->state_out != nullptr, o->state_frame},
        {"--mem-out", "--mem-frame", o->mem_out != nullptr, o->mem_frame},
    };
    for (auto &r : rows) {
        if (r.out && r.frame < 0) {
            fprintf(stderr, "%s needs %s\n", r.out_name, r.frame_name);
            return false;
        }
    }
    return true;
}

int host_parse_options(int argc, char **argv, HostOptions *o) {
    for (int i = 1; i < argc; i++) {
        int code = take_argument(argc, argv, &i, o);
        if (code >= 0) return code;
    }
    return complete_pairs(o) ? -1 : 2;
}

bool host_check_frame_options(const HostOptions *o) {
    // An AccuracyCoin run without --frames has no last frame.
    if (o->acccoin && !o->frames_given) return true;
    long last = (long)o->frames - 1;
    struct {
        const char *name;
        long frame;
    } rows[] = {
        {"--trace-frame", o->trace_frame},
        {"--state-frame", o->state_frame},
        {"--mem-frame", o->mem_frame},
        {"--frame-log-frames",
         o->frame_log && o->frame_log_last >= 0 ? (long)o->frame_log_first : -1},
    };
    for (auto &r : rows) {
        if (r.frame > last) {
            fprintf(stderr, "%s: frame %ld is beyond the run's last frame %ld\n", r.name, r.frame,
                    last);
            return false;
        }
    }
    for (int k = 0; k < o->state_save_count; k++) {
        if (o->state_saves[k].frame > last) {
            fprintf(stderr, "--save-state: frame %ld is beyond the run's last frame %ld\n",
                    (long)o->state_saves[k].frame, last);
            return false;
        }
    }
    return true;
}
