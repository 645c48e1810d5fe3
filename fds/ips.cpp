// IPS: "PATCH", records (3-byte offset, 2-byte size, bytes; size 0: 2-byte count and a fill
// byte), "EOF", and optionally a 3-byte truncation size. Big-endian throughout.
#include "fds/ips.h"
#include "fds/drive.h"
#include <cstring>

namespace {

// Walks the records; with out set, writes them. Returns false on a record past the end.
bool walk(const u8 *p, u64 n, u8 *out, u64 out_size, u64 *end, u64 *trunc, bool *has_trunc) {
    u64 i = 5;
    *end = 0;
    *has_trunc = false;
    for (;;) {
        if (i + 3 > n) return false;
        if (memcmp(p + i, "EOF", 3) == 0) {
            i += 3;
            if (i + 3 <= n) {
                *trunc = (u64)p[i] << 16 | (u64)p[i + 1] << 8 | p[i + 2];
                *has_trunc = true;
            }
            return true;
        }
        if (i + 5 > n) return false;
        u64 off = (u64)p[i] << 16 | (u64)p[i + 1] << 8 | p[i + 2];
        u64 size = (u64)p[i + 3] << 8 | p[i + 4];
        i += 5;
        if (size == 0) {
            if (i + 3 > n) return false;
            u64 count = (u64)p[i] << 8 | p[i + 1];
            u8 value = p[i + 2];
            i += 3;
            if (out)
                for (u64 k = off; k < off + count && k < out_size; k++) out[k] = value;
            if (off + count > *end) *end = off + count;
        } else {
            if (i + size > n) return false;
            if (out)
                for (u64 k = 0; k < size && off + k < out_size; k++) out[off + k] = p[i + k];
            if (off + size > *end) *end = off + size;
            i += size;
        }
    }
}

} // namespace

bool nes_fds_ips_apply(const u8 *patch, u64 patch_size, const u8 *source, u64 source_size, u8 *out,
                       u64 capacity, u64 *out_size) {
    if (!patch || patch_size < 8 || memcmp(patch, "PATCH", 5) != 0) return false;
    u64 end = 0, trunc = 0;
    bool has_trunc = false;
    if (!walk(patch, patch_size, nullptr, 0, &end, &trunc, &has_trunc)) return false;
    u64 size = source_size > end ? source_size : end;
    if (has_trunc && trunc < size) size = trunc;
    if (out_size) *out_size = size;
    if (!out) return true;
    if (capacity < size) return false;
    u64 copy = source_size < size ? source_size : size;
    if (copy) memcpy(out, source, (size_t)copy);
    if (size > copy) memset(out + copy, 0, (size_t)(size - copy));
    return walk(patch, patch_size, out, size, &end, &trunc, &has_trunc);
}

std::vector<u8> fds_rebuild_image(const FdsImageInfo *loaded, bool *cut) {
    *cut = false;
    u32 sides = loaded->side_count;
    u64 head = loaded->kind == FDS_IMAGE_HEADER ? 16 : 0;
    std::vector<u8> img((size_t)(head + (u64)sides * FDS_SIDE_SIZE), 0);
    if (head) {
        memcpy(img.data(), "FDS\x1A", 4);
        img[4] = (u8)sides;
    }
    for (u32 s = 0; s < sides; s++) {
        u32 len = 0;
        const u8 *st = cyc_fds_side_stream(s, &len);
        if (!st) continue;
        u8 *out = img.data() + head + (u64)s * FDS_SIDE_SIZE;
        u32 at = 0;
        u32 file_size = 0;
        for (u32 i = 0; i < len;) {
            if (st[i] != 0x80) {
                i++;
                continue;
            }
            u32 code = i + 1 < len ? st[i + 1] : 0;
            u32 t = code == 1 ? 56 : code == 2 ? 2 : code == 3 ? 16 : code == 4 ? file_size + 1 : 1;
            if (code == 3 && i + 15 < len) file_size = (u32)st[i + 14] | (u32)st[i + 15] << 8;
            for (u32 k = 0; k < t && i + 1 + k < len; k++) {
                if (at < FDS_SIDE_SIZE) out[at++] = st[i + 1 + k];
                else *cut = true;
            }
            i += 1 + t + 2; // the block, then its two CRC bytes
        }
    }
    return img;
}

namespace {

// A record at offset $454F46 would read as "EOF": such a record starts one byte earlier,
// rewriting that byte with its final value.
constexpr u64 kEofOffset = 0x454F46;

void put_record(std::vector<u8> &p, u64 off, u32 size) {
    p.push_back((u8)(off >> 16));
    p.push_back((u8)(off >> 8));
    p.push_back((u8)off);
    p.push_back((u8)(size >> 8));
    p.push_back((u8)size);
}

void put_plain(std::vector<u8> &p, const u8 *to, u64 at, u64 end) {
    if (at == kEofOffset) at--;
    put_record(p, at, (u32)(end - at));
    p.insert(p.end(), to + at, to + end);
}

void put_run(std::vector<u8> &p, const u8 *to, u64 at, u64 count) {
    if (at == kEofOffset) {
        put_plain(p, to, at, at + 1);
        if (--count == 0) return;
        at++;
    }
    put_record(p, at, 0);
    p.push_back((u8)(count >> 8));
    p.push_back((u8)count);
    p.push_back(to[at]);
}

u64 same_run(const u8 *b, u64 at, u64 limit) {
    u64 n = 1;
    while (at + n < limit && b[at + n] == b[at]) n++;
    return n;
}

} // namespace

// Records by stretch: each stretch of differing bytes (at most 0xFFFE long) is written on its
// own, so two changes with one equal byte between them are two records. A run of more than 3
// equal bytes at a stretch's start, and of more than 13 inside it, is a run record; everything
// else goes into plain records.
std::vector<u8> nes_fds_ips_make(const u8 *from, const u8 *to, u64 size) {
    std::vector<u8> p = {'P', 'A', 'T', 'C', 'H'};
    for (u64 i = 0; i < size;) {
        if (from[i] == to[i]) {
            i++;
            continue;
        }
        u64 end = i + 1;
        while (end < size && from[end] != to[end] && end - i < 0xFFFE) end++;
        u64 at = i;
        u64 run = same_run(to, at, end);
        if (run > 3) {
            put_run(p, to, at, run);
            at += run;
        }
        while (at < end) {
            u64 q = at, r = 0;
            while (q < end) {
                r = same_run(to, q, end);
                if (r > 13) break;
                q += r;
            }
            if (q > at) put_plain(p, to, at, q);
            if (q < end) {
                put_run(p, to, q, r);
                q += r;
            }
            at = q;
        }
        i = end;
    }
    p.push_back('E'), p.push_back('O'), p.push_back('F');
    return p;
}
