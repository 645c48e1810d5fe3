// Disk System images: recognition of the three kinds (with header, headerless, QD), the side
// streams the drive reads (lead-in, marked blocks with CRCs, gaps), the disk media record and
// the mapper-20 cartridge load.
#pragma once
#include "core/types.h"

struct FdsDriveOptions {
    i32 profile;  // 0 mesen, 1 mesen2, 2 hardware
    i32 crc;      // 0 computed, 1 mesen (fixed CRC bytes)
    i32 write_at; // 0 at the head, 1 two bytes behind it
    u8 crc_check;
    u8 write_protect;
    u8 qd;
    u8 pad;
    i32 boot_side; // outside 0..sides-1: drive empty
};
static_assert(sizeof(FdsDriveOptions) == 20 && offsetof(FdsDriveOptions, boot_side) == 16);

enum FdsImageKind : u32 { FDS_IMAGE_HEADER = 1, FDS_IMAGE_HEADERLESS = 2, FDS_IMAGE_QD = 3 };

struct FdsImageInfo {
    const u8 *bytes;
    u64 size;
    u64 first_side_offset;
    u32 side_size;
    u32 side_count;
    u32 size_mismatch; // 0 exact, 1 shorter, 2 longer than expected
    u32 kind;
    u32 status; // 1 not a disk image, 0 a disk image with sides, 2 one without, 3 one past
                // the limits below (more than FDS_MAX_SIDES sides, or a larger file)
};

struct FdsSide {
    u8 *stream;
    u32 length;
    u8 *base; // the stream as loaded
    u32 base_length;
};

struct FdsWriteRun {
    u8 active;
    i32 side;
    u32 start;
    u32 bytes;
    u32 changed;
    u32 block_state; // 0 idle, 1 mark seen, 2 code seen
    u32 block_start;
    u32 block_crc_bytes;
    u8 block_code;
};

struct FdsMedia {
    FdsDriveOptions options;
    FdsSide *sides;
    u32 side_count;
    i32 drive_side; // -1 empty
    u8 qd;
    u64 content_hash;
    u32 changed_bytes;
    u64 generation;
    FdsWriteRun write_run;
};

extern FdsMedia media;

constexpr u32 FDS_SIDE_SIZE = 65500;
constexpr u32 FDS_QD_SIDE_SIZE = 65536;
constexpr u32 FDS_LEAD_IN = 3537;
constexpr u32 FDS_GAP = 122;
// Limits that every reader and writer of disk data shares, so that nothing is written that a
// reader refuses: the disk save keeps a side number and its entry count in one byte each, and
// refuses a stream over 1 MiB. A side's stream stays far below that on any real disk (a side
// of 2-byte blocks, the worst case, makes about 4 MiB).
constexpr u32 FDS_MAX_SIDES = 255;
constexpr u32 FDS_MAX_STREAM = 0x100000;
constexpr u64 FDS_MAX_IMAGE_BYTES = 16 + (u64)FDS_MAX_SIDES * FDS_QD_SIDE_SIZE;

void cyc_fds_default_options(FdsDriveOptions *o);
// CRC-16 of the Disk System (reflected 0x8408, initial 0) over mark 0x80 and the bytes.
u16 fds_block_crc(const u8 *bytes, size_t length);
bool nes_fds_image(const u8 *bytes, u64 size, u32 kind_hint, FdsImageInfo *info);
u64 nes_fds_side_stream(const FdsImageInfo *info, u32 side, bool extended, bool fixed_crc,
                        u8 *buffer, u64 capacity);
bool cyc_fds_load_media(const u8 *bytes, u64 size, const FdsDriveOptions *options);
// Why the last cyc_fds_load_media / cyc_load_fds refused an image that is a disk image past the
// limits ("more than 255 sides", "side %u makes a stream over 1 MiB"); "" otherwise.
const char *cyc_fds_load_refusal();
bool cyc_load_fds(const u8 *bios, u64 bios_size, const u8 *image, u64 image_size,
                  const FdsDriveOptions *options);
int cyc_fds_image_file(const char *path);
// True when the file name ends in ".qd" or ".QD".
bool cyc_fds_name_is_qd(const char *path);
void cyc_fds_free_media();
static_assert(sizeof(FdsMedia) == 112);
