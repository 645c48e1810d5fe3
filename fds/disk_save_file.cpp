// Encoding and checking of the disk save file. A file is applied only when every entry and the
// trailing CRC-32 check out, so a damaged or foreign save is never half applied.
#include "fds/disk_save_file.h"
#include "core/crc.h"
#include "fds/drive.h"
#include <cstdio>
#include <cstring>

namespace {
// Packs the sides that differ from the loaded image into one block of bytes, and checks such a
// block before its streams are used. Both directions take the image's fingerprint from
// fds_image_identity and the drive options. The layout is a 40-byte header, a 12-byte record and
// stream for each changed side, then a CRC-32 of everything before it, with numbers in
// little-endian order. Encoding reads the sides from the drive; decoding touches no media and
// returns entries that point into the caller's bytes.
const u8 kMagic[8] = {'P', 'Q', 'F', 'D', 'S', 'A', 'V', 0x1A};
void put32(std::vector<u8> &v, u32 x) {
    for (int i = 0; i < 4; i++) v.push_back((u8)(x >> (8 * i)));
}
u32 get32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// Bytes 32-34: the drive options the streams were made under.
void option_bytes(const FdsDriveOptions &o, u8 out[3]) {
    // Profiles 1 and 2 both become 1, so a save made under one is accepted under the other.
    out[0] = o.profile != 0;
    out[1] = o.crc == 1;
    out[2] = o.write_at == 1 ? 2 : 0;
}

// Static storage, because *why still points here after fds_save_decode returns; the next refusal
// over options overwrites it.
char s_why[160];
} // namespace

void fds_image_identity(const FdsImageInfo *info, FdsImageIdentity *out) {
    u64 total = (u64)info->side_count * info->side_size;
    u32 crc = 0;
    u64 fnv = 0xCBF29CE484222325ull;
    for (u64 i = 0; i < total; i++) {
        u64 at = info->first_side_offset + i;
        // Bytes past the end of a short image count as zero, so it gets the same identity as that
        // image padded with zeros.
        u8 b = at < info->size ? info->bytes[at] : 0;
        crc = cyc_crc32_update(crc, &b, 1);
        fnv = (fnv ^ b) * 0x100000001B3ull;
    }
    out->crc32 = crc;
    out->fnv64 = fnv;
    out->total = (u32)total;
    out->side_count = (u16)info->side_count;
    out->side_size = (u16)info->side_size;
}

std::vector<u8> fds_save_encode(const FdsImageIdentity &id, const FdsDriveOptions &o) {
    if (cyc_fds_side_count() > FDS_MAX_SIDES || id.side_count > FDS_MAX_SIDES) return {};
    for (u32 s = 0; s < cyc_fds_side_count(); s++) {
        u32 len = 0;
        if (!cyc_fds_side_stream(s, &len) || len == 0 || len > FDS_MAX_STREAM) return {};
    }
    std::vector<u8> v(kMagic, kMagic + 8);
    put32(v, 1);
    put32(v, id.crc32);
    put32(v, (u32)id.fnv64);
    put32(v, (u32)(id.fnv64 >> 32));
    put32(v, id.total);
    v.push_back((u8)id.side_count);
    v.push_back((u8)(id.side_count >> 8));
    v.push_back((u8)id.side_size);
    v.push_back((u8)(id.side_size >> 8));
    u8 opt[3];
    option_bytes(o, opt);
    v.insert(v.end(), opt, opt + 3);
    // The count is filled in once the changed sides are known. It sits at offset 35: 8 bytes of
    // magic, 20 for five numbers, 4 for two short fields and 3 for options.
    size_t count_at = v.size();
    v.push_back(0);
    put32(v, 0);
    u32 n = 0;
    for (u32 s = 0; s < cyc_fds_side_count(); s++) {
        u32 len = 0, base_len = 0;
        const u8 *st = cyc_fds_side_stream(s, &len);
        const u8 *base = cyc_fds_side_base(s, &base_len);
        // The length test comes first so that memcmp stays inside both streams. A side changed
        // back to its loaded bytes is left out.
        if (len == base_len && memcmp(st, base, len) == 0) continue;
        v.push_back((u8)s);
        v.push_back(0), v.push_back(0), v.push_back(0);
        put32(v, len);
        put32(v, cyc_crc32(st, len));
        v.insert(v.end(), st, st + len);
        n++;
    }
    v[count_at] = (u8)n;
    put32(v, cyc_crc32(v.data(), v.size()));
    return v;
}

bool fds_save_decode(const u8 *b, u64 size, const FdsImageIdentity &id, const FdsDriveOptions &o,
                     std::vector<FdsSaveEntry> *entries, const char **why) {
    const char *corrupt = "corrupt or truncated";
    *why = corrupt;
    entries->clear();
    // A header and CRC with no entries take 44 bytes; in anything shorter the fixed offsets below
    // could fall outside the buffer.
    if (size < 44 || memcmp(b, kMagic, 8) != 0) return false;
    if (get32(b + size - 4) != cyc_crc32(b, (size_t)(size - 4))) return false;
    u32 version = get32(b + 8);
    if (version > 1) {
        *why = "written by a newer version";
        return false;
    }
    u16 sides = (u16)(b[28] | b[29] << 8);
    u32 count = b[35];
    if (version == 0 || get32(b + 36) != 0 || count > sides || b[32] > 1 || b[33] > 1 ||
        (b[34] != 0 && b[34] != 2))
        return false;
    u64 at = 40, end = size - 4;
    i32 prev = -1;
    for (u32 e = 0; e < count; e++) {
        if (at + 12 > end) return false;
        u32 side = b[at];
        u32 len = get32(b + at + 4);
        // Sides must rise strictly, which also rules out duplicates. A first record at 40 with a
        // 100-byte stream has its data at 52 and the next record at 152.
        if (b[at + 1] || b[at + 2] || b[at + 3] || side >= sides || (i32)side <= prev || len == 0 ||
            len > FDS_SAVE_MAX_STREAM || at + 12 + len > end ||
            get32(b + at + 8) != cyc_crc32(b + at + 12, len))
            return false;
        entries->push_back({side, len, b + at + 12});
        prev = (i32)side;
        at += 12 + len;
    }
    if (at != end) {
        entries->clear();
        return false;
    }
    // Compared only after the structure holds, so a damaged file is reported as corrupt and not as
    // foreign.
    u64 fnv = (u64)get32(b + 16) | (u64)get32(b + 20) << 32;
    if (get32(b + 12) != id.crc32 || fnv != id.fnv64 || get32(b + 24) != id.total ||
        sides != id.side_count || (u16)(b[30] | b[31] << 8) != id.side_size) {
        *why = "made for a different disk image";
        entries->clear();
        return false;
    }
    // Streams made under other options do not read back the same: fixed CRC bytes read as bad
    // CRCs under the computed model, and the two stream forms differ past a side's blocks.
    // Such a save is refused, naming the options that read it.
    u8 want[3];
    option_bytes(o, want);
    if (memcmp(b + 32, want, 3) != 0) {
        snprintf(s_why, sizeof s_why,
                 "made under other drive options (--fds-profile %s, --fds-crc %s, --fds-write-at %s)",
                 b[32] ? "mesen2 or hardware" : "mesen", b[33] ? "mesen" : "computed",
                 b[34] ? "mesen" : "head");
        *why = s_why;
        entries->clear();
        return false;
    }
    return true;
}
