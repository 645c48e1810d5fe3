// The host entry: command line, image loading and identity check, saves, power-on, then the
// headless loop or the window.
#include "host/host.h"
#include "host/host_state.h"
#include "host/host_disk.h"
#include "fds/disk_save.h"
#include "frontend/window.h"
#include "core/ppu/ppu.h"
#include "host/deps.h"
#include "host/diagnostics.h"
#include "host/file_check.h"
#include "host/identity.h"
#include "host/input_script.h"
#include "host/saves.h"
#include "fds/disk_image.h"
#include "platform/platform.h"
#include "runtime/native.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool s_saves_enabled = true;

static const char load_error[] = "cannot load selected ROM (invalid or unsupported cartridge)\n";
static bool s_window_run; // error boxes are for window runs only

static void start_error_box(const char *text) {
    if (s_window_run) cyc_sdl_error_box("Cannot start game", text);
}

// The load error, then a line naming the file and what the loader found wrong with it.
static void report_load_error(const char *path, const char *why) {
    cyc_diagnostics_error(load_error);
    cyc_diagnostics_error("%s: %s\n", path, why);
    start_error_box("Cannot read the selected ROM, or its cartridge format is unsupported. "
                    "Start the program again with the path of the original .nes or .fds image.");
}

// No image comes near this: it stops a wrong path (a disk device, a huge file) from being
// read whole into memory.
constexpr long kImageMax = 256L << 20;

// Reads the whole file; false with the reason on any failure.
static bool read_image(const char *path, u8 **out, size_t *size, char *why, size_t cap) {
    if (pq_is_folder(path)) {
        snprintf(why, cap, "it is a folder, not a file");
        return false;
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        snprintf(why, cap, "cannot open it: %s", strerror(errno));
        return false;
    }
    long len = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    u8 *buf = nullptr;
    bool ok = false;
    if (len < 0 || fseek(f, 0, SEEK_SET) != 0) snprintf(why, cap, "cannot read it: %s", strerror(errno));
    else if (len == 0) snprintf(why, cap, "the file is empty");
    else if (len > kImageMax) snprintf(why, cap, "the file is larger than 256 MB");
    else if (!(buf = (u8 *)malloc((size_t)len))) snprintf(why, cap, "out of memory");
    else if (fread(buf, 1, (size_t)len, f) != (size_t)len) snprintf(why, cap, "cannot read it");
    else ok = true;
    fclose(f);
    if (!ok) {
        free(buf);
        return false;
    }
    *out = buf;
    *size = (size_t)len;
    return true;
}

// Why neither the cartridge nor the disk parser took the image.
static void unrecognised_reason(const HostRun *run, char *why, size_t cap) {
    bool ines = run->image_size >= 4 && memcmp(run->image, "NES\x1A", 4) == 0;
    FdsImageInfo disk;
    u32 hint = cyc_fds_name_is_qd(run->opt.image_path) ? (u32)FDS_IMAGE_QD : 0u;
    nes_fds_image(run->image, run->image_size, hint, &disk);
    if (ines) {
        // The cartridge parser's own reason; it refuses before it changes anything.
        if (cyc_load_ines(run->image, run->image_size, why, cap)) snprintf(why, cap, "refused");
    } else if (disk.kind != 0) {
        snprintf(why, cap, "a disk image without one whole side (%zu bytes)", run->image_size);
    } else {
        snprintf(why, cap, "neither an iNES or NES 2.0 cartridge nor a disk image (%zu bytes)",
                 run->image_size);
    }
}

const u8 *host_image_prg(const HostRun *run, u32 *size) {
    u64 off = run->info.header_size;
    u32 n = run->info.prg_rom_size;
    if (!run->image || off > run->image_size || n > run->image_size - off) {
        *size = 0;
        return nullptr;
    }
    *size = n;
    return run->image + off;
}

bool host_write_battery_saves(const HostRun *run) {
    bool ok = true;
    if (run->save0 && !save_write(run->save0, 0)) ok = false;
    else if (run->save0 && run->save0_owner &&
             !battery_save_record_owner(run->save0_owner, cyc_prg_hash()))
        ok = false;
    if (run->save1 && !save_write(run->save1, 1)) ok = false;
    return ok;
}

// The identity gate of a build that carries native code.
static bool check_identity(const HostRun *run) {
    if (!cyc_native_program_name) return true;
    bool pal = run->opt.region >= 0 ? run->opt.region == 1 : cyc_cart_region();
    if (!host_identity_metadata_matches(&run->info, pal, cyc_native_cart_hash)) {
        cyc_diagnostics_error(
            "Cartridge metadata differs from the compiled program; regenerate native code\n");
        start_error_box("The ROM cartridge metadata differs from this build. Start the program "
                        "again with the path of the matching original ROM.");
        return false;
    }
    u32 actual = cyc_prg_hash();
    if (actual != cyc_native_prg_hash) {
        cyc_diagnostics_error(
            "PRG ROM does not match the ROM '%s' was recompiled from (hash %08X, expected %08X)\n",
            cyc_native_program_name, actual, cyc_native_prg_hash);
        start_error_box("The selected ROM's program data differs from this build. Start the "
                        "program again with the path of the matching original ROM.");
        return false;
    }
    return true;
}

static bool open_saves(HostRun *run) {
    HostOptions *o = &run->opt;
    if (o->no_save) return true;
    // A window run keeps a battery save in the saves folder unless told otherwise.
    static char default_path[1024], owner[1040];
    if (!o->headless && !o->save_file && s_saves_enabled && cyc_nvram_size(0) != 0) {
        // The message (the saves folder that cannot be made) is printed there.
        if (!battery_save_path(o->image_path, cyc_prg_hash(), default_path, owner)) return false;
        o->save_file = default_path;
        run->save0_owner = owner;
    }
    if (o->save_file && !save_paths_distinct(o->save_file, o->image_path)) {
        fputs("save files must be different from the ROM image\n", stderr);
        return false;
    }
    if (o->datach_save_file && !save_paths_distinct(o->datach_save_file, o->image_path)) {
        fputs("save files must be different from the ROM image\n", stderr);
        return false;
    }
    if (o->save_file && o->datach_save_file &&
        !save_paths_distinct(o->save_file, o->datach_save_file)) {
        fputs("cartridge and Datach saves must use different files\n", stderr);
        return false;
    }
    if (o->save_file) {
        if (!save_load(o->save_file, 0)) return false;
        run->save0 = o->save_file;
    }
    if (o->datach_save_file) {
        if (!save_load(o->datach_save_file, 1)) return false;
        run->save1 = o->datach_save_file;
    }
    return true;
}

static int start_machine(HostRun *run) {
    const HostOptions *o = &run->opt;
    if (o->barcode && (o->barcode_frame < 0 ||
                       !cyc_scan_barcode(o->barcode, o->barcode_module_cycles))) {
        fputs("barcode requires Datach, 8/12/13 digits with valid checksum, and a positive "
              "module duration\n",
              stderr);
        return 2;
    }
    if (o->headless) {
        char msg[512] = "";
        if (!cyc_session_mods_start(o->image_path, msg, sizeof msg)) {
            fprintf(stderr, "%s\n", msg);
            return 2;
        }
    }
    // Without --console the build's own kind applies, not the option's default word.
    cyc_set_console(o->console_given ? o->console_kind : cyc_native_console);
    int region = o->region >= 0 ? o->region : (cyc_cart_region() ? 1 : 0);
    if (!cyc_set_region(region)) {
        fputs("PAL timing is not supported for FDS\n", stderr);
        return 2;
    }
    int max_align = region == 1 ? 4 : 3;
    if (o->align < 0 || o->align > max_align) {
        fprintf(stderr, "--align: 0..%d for this region\n", max_align);
        return 2;
    }
    printf("ppu: implementation=%s (build-fixed)\n", cyc_ppu_implementation());
    cyc_power_on(o->align);
    if (o->zapper_port >= 0) cyc_zapper_attach(o->zapper_port);
    cyc_diagnostics_note("machine powered on mapper=%u native_prg_hash=%08X actual_prg_hash=%08X",
                         (unsigned)run->info.mapper, cyc_native_prg_hash, cyc_prg_hash());
    cyc_run_power_on();
    if (run->disk) fds_save_ring_load_event();
    cyc_state_set_host(&HOST_STATE);
    if (o->present_w > 0) cyc_video_window_resized(o->present_w, o->present_h);
    cyc_diagnostics_note("initializing game presentation");
    if (!cyc_session_start()) return 2;
    cyc_diagnostics_note("game presentation ready");
    if (o->extra_scanlines >= 0 && !cyc_set_extra_scanlines(o->extra_scanlines)) {
        fputs("--extra-scanlines requires an MMC1 or MMC3 cartridge\n", stderr);
        return 2;
    }
    return -1;
}

static int run_host(HostRun *run, int argc, char **argv) {
    HostOptions *o = &run->opt;
    host_options_defaults(o);
    run->program = argc > 0 ? argv[0] : "pelquin";
    int code = argc >= 2 ? host_parse_options(argc, argv, o) : -1;
    if (code >= 0) return code;
    if (!host_check_files(o)) return 2;
    s_saves_enabled = !o->no_save;
    if (o->ram_init >= 0) cyc_ram_init = o->ram_init;
    if (o->interp_only) cyc_run_native = false;
    if (o->headless && o->mods_root) {
        char msg[512] = "";
        if (!cyc_session_mods_init(o->mods_root, msg, sizeof msg)) {
            cyc_diagnostics_error("%s\n", msg);
            return 2;
        }
    }
    if (!o->image_path) o->image_path = cyc_native_fds_image_path;
    // The window's pre-launch step reads the settings (with the disk BIOS and HLE choices); it
    // runs even without an image, which it may supply.
    i8 hle[2] = {-1, -1};
    const char *bios = nullptr;
    s_window_run = !o->headless;
    if (!o->headless) {
        for (int i = 0; i < o->window_option_count; i++)
            cyc_sdl_option(o->window_options[i].name, o->window_options[i].value);
        if (o->image_path) cyc_sdl_image_path(o->image_path);
        cyc_sdl_present_out(o->present_out, o->present_every);
        int pre = cyc_sdl_prelaunch(o->image_path, hle, &bios);
        if (pre == 1) return 0;
        if (pre != 0) return 2;
    }
    if (!o->image_path) {
        host_print_usage(stderr, run->program);
        return 2;
    }
    if (!host_check_frame_options(o)) return 2;
    if (!o->headless && !cyc_sdl_display_ready()) return 2;

    cyc_diagnostics_note("reading selected ROM");
    char why[256] = "";
    if (!read_image(o->image_path, &run->image, &run->image_size, why, sizeof why)) {
        report_load_error(o->image_path, why);
        return 2;
    }
    memset(&run->info, 0, sizeof run->info);
    if (nes_cart_image(run->image, run->image_size, &run->info)) {
        if (!cyc_load_ines(run->image, run->image_size, why, sizeof why)) {
            report_load_error(o->image_path, why[0] ? why : "refused by the cartridge loader");
            return 2;
        }
    } else if (host_is_disk_image(run)) {
        if (!host_load_disk(run, bios, o->headless ? nullptr : hle)) return 2;
    } else {
        unrecognised_reason(run, why, sizeof why);
        report_load_error(o->image_path, why);
        return 2;
    }
    if (!check_identity(run)) return 2;
    if (!run->disk && !open_saves(run)) return 2;
    code = start_machine(run);
    if (code >= 0) return code;
    if (!o->headless) {
        if (o->input_path && o->input_for_window) {
            if (!load_input(o->input_path)) return 2;
            input_mark_window();
        }
        const char *title = cyc_native_display_name  ? cyc_native_display_name
                            : cyc_native_program_name ? cyc_native_program_name
                                                      : o->image_path;
        code = cyc_sdl_main(title, o->scale);
        bool disk_saved = !run->disk || fds_save_flush(3);
        if (!host_write_battery_saves(run) || !disk_saved) return 2;
        return code;
    }
    return host_headless(run);
}

int host_main(int argc, char **argv) {
    cyc_ring_dump_at_exit_from_env();
    static HostRun run;
    return run_host(&run, argc, argv);
}
