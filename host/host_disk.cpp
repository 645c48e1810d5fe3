// The host's Disk System branch: the BIOS, the disk load, the disk save, the HLE requests and
// the disk-ID anchor, in that order, each refusal worded once and ending the run with 2.
#include "host/host_disk.h"
#include "core/machine.h"
#include "fds/bios_check.h"
#include "fds/disk_image.h"
#include "fds/disk_save.h"
#include "fds/drive.h"
#include "fds/hle_host.h"
#include "frontend/window.h"
#include "host/diagnostics.h"
#include "host/identity.h"
#include "host/saves.h"
#include "runtime/native.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void bios_failure(const HostRun *run, const FdsBiosCheck &c) {
    const HostOptions *o = &run->opt;
    // Each hint names what the user can do on this system: the option, or the settings key
    // with the file the window reads.
    char hint[1300];
    if (o->fds_bios)
        snprintf(hint, sizeof hint, "give --fds-bios the RAM Adapter BIOS");
    else if (o->headless)
        snprintf(hint, sizeof hint, "give --fds-bios FILE");
    else
        snprintf(hint, sizeof hint, "give --fds-bios FILE, or set Bios = FILE under [FDS] in %s",
                 cyc_sdl_settings_path());
    static char msg[3200];
    if (c.status == 2)
        snprintf(msg, sizeof msg,
                 "%s (%s) is not the FDS BIOS: %zu bytes, CRC32 %08X; expected %u bytes, CRC32 "
                 "%08X.\nTo use the right file, %s.",
                 c.path, c.source, (size_t)c.size, c.crc32, c.expected_size, c.expected_crc32, hint);
    else if (o->fds_bios)
        snprintf(msg, sizeof msg, "Cannot read the FDS BIOS %s (--fds-bios).", o->fds_bios);
    else
        snprintf(msg, sizeof msg,
                 "%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, "
                 "%s.",
                 o->image_path, hint);
    fprintf(stderr, "%s\n", msg);
    if (!o->headless) cyc_sdl_error_box("FDS BIOS required", msg);
}

bool parse_request(const char *words, u32 slot, const char *format) {
    if (!words) return true;
    const char *bad = "";
    if (!nes_fds_hle_parse(words, cyc_host_hle_request(slot), &bad)) {
        fprintf(stderr, format, bad);
        return false;
    }
    return true;
}

// The BIOS instruction that starts the disk-ID check: known for the RAM Adapter BIOS, else
// named by the BIOS's side file; kept only when the BIOS really holds a JSR there.
void find_anchor(const FdsBiosCheck &c, u16 *anchor, u8 *pointer) {
    u8 expect[3] = {0x20, 0xE3, 0xE6};
    int n = 3;
    *anchor = 0;
    *pointer = 0;
    u32 a = 0, p = 0;
    if (c.crc32 == kFdsBiosDefaultCrc) {
        a = 0xE445;
    } else {
        n = 1;
        char side[1100];
        cyc_fds_bios_side_path(c.path, side, sizeof side);
        if (FILE *f = fopen(side, "r")) {
            char line[256];
            unsigned v;
            while (fgets(line, sizeof line, f)) {
                if (sscanf(line, " hle_id_check = \"0x%x\"", &v) == 1 ||
                    sscanf(line, " hle_id_check = 0x%x", &v) == 1)
                    a = v & 0xFFFF;
                else if (sscanf(line, " hle_id_pointer = \"0x%x\"", &v) == 1 ||
                         sscanf(line, " hle_id_pointer = 0x%x", &v) == 1)
                    p = v & 0xFF;
            }
            fclose(f);
        }
        if (a < 0xE000) a = 0;
    }
    for (int i = 0; a && i < n; i++) {
        u8 b = 0;
        if (!cyc_debug_peek((u16)(a + i), &b) || b != expect[i]) a = 0;
    }
    *anchor = (u16)a;
    *pointer = (u8)p;
}

bool readable_header(u32 side) {
    u32 len = 0;
    const u8 *st = cyc_fds_side_stream(side, &len);
    if (!st) return false;
    u32 k = 0;
    while (k < len && st[k] == 0) k++;
    return k < len && len - k >= 57 && st[k] == 0x80 && st[k + 1] == 1;
}

} // namespace

bool host_is_disk_image(const HostRun *run) {
    FdsImageInfo info;
    u32 hint = cyc_fds_name_is_qd(run->opt.image_path) ? (u32)FDS_IMAGE_QD : 0u;
    // One past the limits is still a disk image: the disk load refuses it, saying why.
    return nes_fds_image(run->image, run->image_size, hint, &info) || info.status == 3;
}

bool host_load_disk(HostRun *run, const char *launcher_bios, const i8 *prelaunch_hle) {
    HostOptions *o = &run->opt;
    if (o->acccoin || o->spam_page >= 0) {
        fputs("--acccoin/--spam need a cartridge\n", stderr);
        return false;
    }
    FdsBiosSources src = {o->fds_bios, launcher_bios,
                          o->headless ? cyc_native_fds_bios_path : nullptr,
                          cyc_native_fds_bios_crc32};
    static FdsBiosCheck bios;
    if (cyc_fds_bios_locate(&src, true, &bios) != 0 || !bios.bytes) {
        bios_failure(run, bios);
        return false;
    }
    FdsDriveOptions drive;
    cyc_fds_default_options(&drive);
    drive.profile = o->fds.profile;
    drive.crc = o->fds.crc_mode;
    drive.write_at = o->fds.write_at;
    drive.crc_check = o->fds.crc_check;
    drive.write_protect = o->fds.write_protect;
    drive.qd = cyc_fds_name_is_qd(o->image_path) ? 1 : 0;
    drive.boot_side = o->fds.boot_side;
    if (!cyc_load_fds(bios.bytes, kFdsBiosSize, run->image, run->image_size, &drive)) {
        const char *why = cyc_fds_load_refusal();
        if (*why) fprintf(stderr, "cannot load disk image %s: %s\n", o->image_path, why);
        else fprintf(stderr, "cannot load disk image %s\n", o->image_path);
        return false;
    }

    // The disk save: the image itself is never written.
    static char default_path[1024];
    const char *save = o->no_save ? nullptr : o->save_file;
    if (!save && !o->no_save && !o->headless &&
        default_save_path(o->image_path, "fdssave", default_path))
        save = default_path;
    const char *paths[3] = {save, o->fds_export_ips, o->fds_import_ips};
    for (const char *p : paths) {
        if (p && !save_paths_distinct(p, o->image_path)) {
            fprintf(stderr, "%s is the disk image; saves never write the image\n", p);
            return false;
        }
    }
    if (save && o->fds_export_ips && !save_paths_distinct(save, o->fds_export_ips)) {
        fputs("the disk save and --fds-export-ips must be different files\n", stderr);
        return false;
    }
    if (!fds_save_open(save, o->fds_import_ips, o->fds_export_ips, run->image, run->image_size,
                       &drive))
        return false;

    // HLE requests, each source in its own slot.
    cyc_host_hle_reset();
    if (!parse_request(cyc_native_fds_hle, HLE_SRC_GAME, "game.toml [fds] hle: unknown word at '%s'\n") ||
        !parse_request(getenv("PELQUIN_FDS_HLE"), HLE_SRC_ENV,
                       "PELQUIN_FDS_HLE: unknown word at '%s' (auto-swap, fast-load, all, off)\n") ||
        !parse_request(o->fds_hle, HLE_SRC_CLI,
                       "--fds-hle: unknown word at '%s' (auto-swap, fast-load, all, off)\n"))
        return false;
    // The pre-launch choice is the player's last word before the game starts: it goes into the
    // toggle slot and ranks above --fds-hle. The settings slot stays for the in-game setting.
    if (prelaunch_hle)
        *cyc_host_hle_request(HLE_SRC_TOGGLE) = {prelaunch_hle[0], prelaunch_hle[1]};
    FdsHleFacts facts = {};
    facts.disk_program = 1;
    find_anchor(bios, &facts.anchor, &facts.id_pointer);
    facts.anchor_known = facts.anchor != 0;
    facts.side_count = cyc_fds_side_count();
    for (u32 s = 0; s < facts.side_count; s++) facts.header_sides += readable_header(s);
    cyc_host_hle_set_facts(&facts);
    hle_apply();

    u32 n = facts.side_count;
    printf("fds: %s, %u side%s, BIOS %s (CRC32 %08X), drive %s\n", o->image_path, n,
           n == 1 ? "" : "s", bios.path, bios.crc32, cyc_fds_side() >= 0 ? "loaded" : "empty");
    host_disk_identity_info(&run->info);
    run->disk = true;
    return true;
}
