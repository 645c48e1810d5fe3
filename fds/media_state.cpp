// Media serialisation for save states: a 96-byte header, then per side the base length and
// its CRC-32 (which tie the state to the loaded image) and the current stream.
#include "core/crc.h"
#include "fds/disk_image.h"
#include "fds/fds_state.h"
#include <cstdlib>
#include <cstring>

namespace {

void le32(u8 *p, u32 v) {
    for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
void le64(u8 *p, u64 v) {
    for (int i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i));
}
u32 rd32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
u64 rd64(const u8 *p) { return (u64)rd32(p) | (u64)rd32(p + 4) << 32; }

void encode_options(u8 *p, const FdsDriveOptions &o) {
    memset(p, 0, 20);
    le32(p, (u32)o.profile);
    le32(p + 4, (u32)o.crc);
    le32(p + 8, (u32)o.write_at);
    p[12] = o.crc_check;
    p[13] = o.write_protect;
    p[14] = o.qd;
    le32(p + 16, (u32)o.boot_side);
}

void encode_run(u8 *p, const FdsWriteRun &r) {
    memset(p, 0, 40);
    p[0] = r.active;
    le32(p + 4, (u32)r.side);
    le32(p + 8, r.start);
    le32(p + 12, r.bytes);
    le32(p + 16, r.changed);
    le32(p + 20, r.block_state);
    le32(p + 24, r.block_start);
    le32(p + 28, r.block_crc_bytes);
    p[32] = r.block_code;
}

FdsWriteRun decode_run(const u8 *p) {
    FdsWriteRun r{};
    r.active = p[0];
    r.side = (i32)rd32(p + 4);
    r.start = rd32(p + 8);
    r.bytes = rd32(p + 12);
    r.changed = rd32(p + 16);
    r.block_state = rd32(p + 20);
    r.block_start = rd32(p + 24);
    r.block_crc_bytes = rd32(p + 28);
    r.block_code = p[32];
    return r;
}

constexpr u64 kHeader = 96;

} // namespace

u64 fds_media_serialize(u8 *buffer, u64 capacity) {
    u64 size = kHeader;
    for (u32 s = 0; s < media.side_count; s++) size += 12 + media.sides[s].length;
    if (!buffer || capacity < size) return size;
    u8 *p = buffer;
    memset(p, 0, kHeader);
    encode_options(p, media.options);
    le32(p + 20, media.side_count);
    le32(p + 24, (u32)media.drive_side);
    p[28] = media.qd;
    le64(p + 32, media.content_hash);
    le32(p + 40, media.changed_bytes);
    le64(p + 48, media.generation);
    encode_run(p + 56, media.write_run);
    p += kHeader;
    for (u32 s = 0; s < media.side_count; s++) {
        const FdsSide &side = media.sides[s];
        le32(p, side.base_length);
        le32(p + 4, cyc_crc32(side.base, side.base_length));
        le32(p + 8, side.length);
        memcpy(p + 12, side.stream, side.length);
        p += 12 + side.length;
    }
    return size;
}

bool fds_media_deserialize(const u8 *bytes, u64 size, bool apply) {
    if (!bytes || size < kHeader) return false;
    u8 options[20];
    encode_options(options, media.options);
    if (rd32(bytes + 20) != media.side_count || memcmp(bytes, options, 20) != 0) return false;
    i32 drive = (i32)rd32(bytes + 24);
    if (drive < -1 || drive >= (i32)media.side_count) return false;
    u64 off = kHeader;
    for (u32 s = 0; s < media.side_count; s++) {
        if (size - off < 12) return false;
        const FdsSide &side = media.sides[s];
        u32 len = rd32(bytes + off + 8);
        if (rd32(bytes + off) != side.base_length ||
            rd32(bytes + off + 4) != cyc_crc32(side.base, side.base_length) || len == 0 ||
            len > FDS_MAX_STREAM || len > size - off - 12)
            return false;
        off += 12 + len;
    }
    if (off != size) return false;
    if (!apply) return true;
    // Reallocate first so a failure leaves every side as it was.
    off = kHeader;
    for (u32 s = 0; s < media.side_count; s++) {
        u32 len = rd32(bytes + off + 8);
        FdsSide &side = media.sides[s];
        if (len != side.length) {
            u8 *n = (u8 *)realloc(side.stream, len);
            if (!n) return false;
            side.stream = n;
            side.length = len;
        }
        off += 12 + len;
    }
    off = kHeader;
    for (u32 s = 0; s < media.side_count; s++) {
        u32 len = rd32(bytes + off + 8);
        memcpy(media.sides[s].stream, bytes + off + 12, len);
        off += 12 + len;
    }
    media.drive_side = drive;
    media.content_hash = rd64(bytes + 32);
    media.qd = bytes[28];
    media.changed_bytes = rd32(bytes + 40);
    media.write_run = decode_run(bytes + 56);
    media.generation += 1;
    return true;
}

u32 fds_media_snapshot_size() { return (u32)sizeof(FdsMedia); }

void fds_media_snapshot(u8 *out) { memcpy(out, &media, sizeof media); }

u32 fds_media_restore(const u8 *in) {
    FdsSide *sides = media.sides;
    u32 count = media.side_count;
    memcpy(&media, in, sizeof media);
    media.sides = sides;
    media.side_count = count;
    return count;
}
