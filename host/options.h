// The host's command line: one option record for the whole run, its parser and the usage text.
#pragma once
#include "core/types.h"
#include <cstdio>

struct StateSaveRequest {
    i32 frame;
    const char *path;
};

struct WindowOption {
    const char *name;
    const char *value; // "" for the flag options
};

// Disk System options as given on the command line (handed to the drive when disk images are
// supported).
struct HostFdsOptions {
    i32 profile;  // 0 mesen, 1 mesen2, 2 hardware
    i32 crc_mode; // 0 computed, 1 mesen
    i32 write_at; // 0 head, 1 mesen
    u8 crc_check;
    u8 write_protect;
    i32 boot_side; // -1 none
};

struct HostOptions {
    const char *image_path;
    bool headless;
    const char *input_path;
    bool input_for_window; // the last of --input / --window-input was --window-input
    const char *save_file;
    const char *datach_save_file;
    bool no_save;
    const char *barcode;
    i32 barcode_frame;
    u32 barcode_module_cycles;
    i32 spam_page, spam_row;
    u32 spam_seed;
    bool spam_dpad;
    bool acccoin;
    i32 frames;
    bool frames_given;
    i32 align;
    i32 scale;
    i32 region; // -1 from the cartridge, 0 NTSC, 1 PAL
    i32 console_kind;
    bool console_given;
    i32 extra_scanlines; // -1 none
    i32 zapper_port;     // -1 none
    const char *zapper_input;
    const char *hash_out, *trace_out, *screenshot, *state_out, *mem_out, *wav_out, *ring_out;
    const char *frame_log, *miss_log, *capture_log, *ram_view_list;
    i32 trace_frame, state_frame, mem_frame;
    i32 shot_every;
    bool frame_log_mesen;
    i32 ring_first, ring_last;
    i32 frame_log_first, frame_log_last;
    bool realtime;
    const char *present_out;
    i32 present_every;
    i32 present_w, present_h;
    const char *load_state;
    StateSaveRequest *state_saves;
    int state_save_count, state_save_cap;
    const char *mods_root;
    HostFdsOptions fds;
    const char *fds_bios, *fds_import_ips, *fds_export_ips, *fds_hle;
    bool interp_only;
    i32 ram_init; // -1 not given, else the core's policy code
    WindowOption window_options[16];
    int window_option_count;
};

void host_options_defaults(HostOptions *o);

// Parses argv into `o` (after host_options_defaults). Returns -1 to go on with the run, or the
// exit code when the run ends here (every message already printed on standard error).
int host_parse_options(int argc, char **argv, HostOptions *o);

// The usage text with the program's name, followed by the game options.
void host_print_usage(FILE *out, const char *program);
// --help: the usage text, then the informational options and where files go.
void host_print_help(FILE *out, const char *program);
// --version: "<program> <version>" (the commit follows the version in a build from git).
void host_print_version(FILE *out);
// The program's own name for --version, set by the process entry.
extern const char *host_program_name;

// Checks the frame options against the run's last frame (frames - 1). Returns false after
// printing the message when one lies beyond it.
bool host_check_frame_options(const HostOptions *o);
