// The "PQFDSAV" disk save file: the sides whose streams differ from the image, keyed to the
// image by its identity.
#pragma once
#include "core/types.h"
#include "fds/disk_image.h"
#include <vector>

struct FdsImageIdentity {
    u32 crc32;
    u64 fnv64;
    u32 total;
    u16 side_count;
    u16 side_size;
};

constexpr u32 FDS_SAVE_MAX_STREAM = FDS_MAX_STREAM;
// The largest disk save a reader takes: every side changed, each at the longest stream.
constexpr u64 FDS_SAVE_MAX_BYTES = 44 + (u64)FDS_MAX_SIDES * (12 + FDS_MAX_STREAM);

void fds_image_identity(const FdsImageInfo *info, FdsImageIdentity *out);
// The file for the current media's changed sides; empty when the media pass the limits the
// reader keeps (more than 255 sides, or a stream over 1 MiB), so no such file is written.
std::vector<u8> fds_save_encode(const FdsImageIdentity &id, const FdsDriveOptions &options);
// Checks a file against the image and the drive options; on failure *why is "corrupt or
// truncated", "written by a newer version", "made for a different disk image" or "made under
// other drive options (...)" naming the options it needs. On success entries point into bytes.
struct FdsSaveEntry {
    u32 side;
    u32 length;
    const u8 *stream;
};
bool fds_save_decode(const u8 *bytes, u64 size, const FdsImageIdentity &id,
                     const FdsDriveOptions &options, std::vector<FdsSaveEntry> *entries,
                     const char **why);
