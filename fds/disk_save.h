// The host's disk save: opened after the image is loaded, flushed when the disk is quiet, at
// an eject, at an interval and at exit. The image file itself is never written.
#pragma once
#include "core/types.h"
#include "fds/disk_save_file.h"

struct FdsDiskSave {
    const char *save_path; // null: saving off
    const char *import_path;
    const char *export_path;
    const u8 *image;
    u64 image_size;
    FdsImageInfo info;
    FdsImageIdentity identity;
    FdsDriveOptions options;
    u64 saved_generation;
    i64 first_unsaved; // -1: nothing unsaved
    u32 idle_frames;
    i64 frame;
    u32 saves;
    u32 failures;
    u8 loaded_kind;   // what open put back: 0 own save, 1 Mesen save
    u32 loaded_sides;
    u8 load_event;    // an fds.load event waits for the ring (it is cleared at power-on)
    u32 load_bytes;
    char status[96];
};
extern FdsDiskSave fds_save;

bool fds_save_open(const char *save_path, const char *import_path, const char *export_path,
                   const u8 *image, u64 image_size, const FdsDriveOptions *options);
bool fds_save_flush(u32 reason); // 1 idle, 2 eject, 3 exit, 4 interval
// Pushes the fds.load event of the open, once the machine is powered on.
void fds_save_ring_load_event();
// Reads a whole file (malloc'd, free it); null on failure, *missing when it does not exist,
// *too_large when it holds more than max bytes (then it is not read whole).
u8 *fds_read_whole(const char *path, u64 *size, bool *missing, u64 max = ~0ull,
                   bool *too_large = nullptr);
void cyc_host_frame_done(i64 frame);
void cyc_host_disk_ejected();
const char *cyc_host_disk_save_status();
bool cyc_host_saves_enabled();
