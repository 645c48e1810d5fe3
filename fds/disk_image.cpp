// Disk images to side streams. One recognition rule serves the loader, the host's image
// check and the window's side counter, so they cannot disagree.
#include "fds/disk_image.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

FdsMedia media;

namespace {

char s_refusal[64];

const u8 kDiskInfo[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};

u16 crc_feed(u16 reg, u8 byte) {
    reg ^= byte;
    for (int k = 0; k < 8; k++) reg = (reg & 1) ? (u16)((reg >> 1) ^ 0x8408) : (u16)(reg >> 1);
    return reg;
}

// The QD test: a headerless file whose first block is followed by its own CRC.
bool carries_block_crcs(const u8 *b, u64 size) {
    if (size < 59 || b[58] != 2) return false;
    return (u16)(b[56] | b[57] << 8) == fds_block_crc(b, 56);
}

struct StreamWriter {
    u8 *buf;
    u64 cap;
    u64 len = 0;
    void put(u8 v) {
        if (buf && len < cap) buf[len] = v;
        len++;
    }
};

} // namespace

void cyc_fds_default_options(FdsDriveOptions *o) { memset(o, 0, sizeof *o); }

u16 fds_block_crc(const u8 *bytes, size_t length) {
    u16 reg = crc_feed(0, 0x80);
    for (size_t i = 0; i < length; i++) reg = crc_feed(reg, bytes[i]);
    return reg;
}

bool nes_fds_image(const u8 *b, u64 size, u32 kind_hint, FdsImageInfo *info) {
    memset(info, 0, sizeof *info);
    info->bytes = b;
    info->size = size;
    info->status = 1;
    bool force_qd = kind_hint == FDS_IMAGE_QD;
    if (!b) return false;
    if (size >= 16 && memcmp(b, "FDS\x1A", 4) == 0 && !force_qd) {
        info->kind = FDS_IMAGE_HEADER;
        info->first_side_offset = 16;
        info->side_size = FDS_SIDE_SIZE;
        info->side_count = b[4];
    } else if (size >= 15 && memcmp(b, kDiskInfo, 15) == 0) {
        if (force_qd || carries_block_crcs(b, size)) {
            info->kind = FDS_IMAGE_QD;
            info->side_size = FDS_QD_SIDE_SIZE;
        } else if (size < 59) {
            info->kind = FDS_IMAGE_HEADERLESS;
            info->side_size = FDS_SIDE_SIZE;
            info->status = 2;
            return false;
        } else {
            info->kind = FDS_IMAGE_HEADERLESS;
            info->side_size = FDS_SIDE_SIZE;
        }
        info->side_count = (u32)(size / info->side_size);
    } else if (force_qd && size > 0) {
        info->kind = FDS_IMAGE_QD;
        info->side_size = FDS_QD_SIDE_SIZE;
        info->side_count = (u32)(size / info->side_size);
    } else {
        return false;
    }
    if (info->side_count > FDS_MAX_SIDES || size > FDS_MAX_IMAGE_BYTES) {
        info->status = 3;
        return false;
    }
    u64 expected = info->kind == FDS_IMAGE_HEADER ? (u64)info->side_count * FDS_SIDE_SIZE + 16
                                                  : (u64)info->side_size * info->side_count;
    info->size_mismatch = size == expected ? 0 : size < expected ? 1 : 2;
    info->status = info->side_count >= 1 ? 0 : 2;
    return info->status == 0;
}

u64 nes_fds_side_stream(const FdsImageInfo *info, u32 side, bool extended, bool fixed_crc,
                        u8 *buffer, u64 capacity) {
    StreamWriter w{buffer, buffer ? capacity : 0};
    const u64 start = info->first_side_offset + (u64)side * info->side_size;
    const bool qd = info->kind == FDS_IMAGE_QD;
    // Side byte g, or -1 where nothing can be read (outside the file, or the side in the
    // extended form; before the first side in the basic form).
    auto at = [&](i64 g) -> int {
        if (extended && (g < 0 || g >= (i64)info->side_size)) return -1;
        i64 pos = (i64)start + g;
        if (pos < (i64)info->first_side_offset || pos >= (i64)info->size) return -1;
        return info->bytes[pos];
    };
    auto byte_at = [&](i64 g) -> u8 {
        int v = at(g);
        return v < 0 ? 0 : (u8)v;
    };
    for (u32 i = 0; i < FDS_LEAD_IN; i++) w.put(0);
    std::vector<u8> block;
    i64 g = 0;
    while (g < (i64)info->side_size) {
        int code = at(g);
        i64 t = 0;
        switch (code) {
        case 1: t = 56; break;
        case 2: t = 2; break;
        case 3: t = 16; break;
        case 4: {
            i64 lo = qd ? g - 5 : g - 3;
            t = 1 + (byte_at(lo) | byte_at(lo + 1) << 8);
            break;
        }
        default: t = 0; break;
        }
        if (t == 0) {
            if (extended) {
                w.put(0x80);
                for (i64 k = g; k < (i64)info->side_size; k++) w.put(byte_at(k));
            }
            break;
        }
        if (qd) t += 2;
        if (extended) {
            if (g + t >= (i64)info->side_size) break;
        } else if ((i64)start + g + t > (i64)info->size) {
            break;
        }
        block.resize((size_t)t);
        for (i64 k = 0; k < t; k++) block[(size_t)k] = byte_at(g + k);
        w.put(0x80);
        for (u8 v : block) w.put(v);
        if (!qd) {
            if (fixed_crc) {
                w.put(0x4D);
                w.put(0x62);
            } else {
                u16 crc = fds_block_crc(block.data(), block.size());
                w.put((u8)crc);
                w.put((u8)(crc >> 8));
            }
        }
        for (u32 i = 0; i < FDS_GAP; i++) w.put(0);
        g += t;
    }
    while (w.len < info->side_size) w.put(0);
    return w.len;
}

void cyc_fds_free_media() {
    for (u32 i = 0; i < media.side_count; i++) {
        free(media.sides[i].stream);
        free(media.sides[i].base);
    }
    free(media.sides);
    media.sides = nullptr;
    media.side_count = 0;
    media.drive_side = -1;
}

bool cyc_fds_load_media(const u8 *bytes, u64 size, const FdsDriveOptions *options) {
    FdsDriveOptions opt;
    if (options) opt = *options;
    else cyc_fds_default_options(&opt);
    FdsImageInfo info = {};
    s_refusal[0] = 0;
    if (!bytes || !nes_fds_image(bytes, size, opt.qd ? (u32)FDS_IMAGE_QD : 0u, &info)) {
        if (info.status == 3)
            snprintf(s_refusal, sizeof s_refusal, "more than %u sides", FDS_MAX_SIDES);
        return false;
    }
    bool extended = opt.profile == 1 || opt.profile == 2;
    bool fixed_crc = opt.crc == 1;
    FdsSide *sides = (FdsSide *)calloc(info.side_count, sizeof(FdsSide));
    if (!sides) return false;
    auto fail = [&](u32 built) {
        for (u32 i = 0; i <= built && i < info.side_count; i++) {
            free(sides[i].stream);
            free(sides[i].base);
        }
        free(sides);
        return false;
    };
    for (u32 s = 0; s < info.side_count; s++) {
        u64 len = nes_fds_side_stream(&info, s, extended, fixed_crc, nullptr, 0);
        if (len > FDS_MAX_STREAM) {
            snprintf(s_refusal, sizeof s_refusal, "side %u makes a stream over 1 MiB", s);
            return fail(s);
        }
        sides[s].stream = (u8 *)malloc((size_t)len);
        sides[s].base = (u8 *)malloc((size_t)len);
        if (!sides[s].stream || !sides[s].base) return fail(s);
        u64 built = nes_fds_side_stream(&info, s, extended, fixed_crc, sides[s].stream, len);
        if (built != len) return fail(s);
        memcpy(sides[s].base, sides[s].stream, (size_t)len);
        sides[s].length = sides[s].base_length = (u32)len;
    }
    cyc_fds_free_media();
    memset(&media, 0, sizeof media);
    memcpy(&media.options, &opt, 16);
    media.options.boot_side = opt.boot_side;
    media.sides = sides;
    media.side_count = info.side_count;
    media.drive_side = opt.boot_side >= 0 && (u32)opt.boot_side < info.side_count ? opt.boot_side : -1;
    media.qd = info.kind == FDS_IMAGE_QD;
    return true;
}

const char *cyc_fds_load_refusal() { return s_refusal; }

bool cyc_load_fds(const u8 *bios, u64 bios_size, const u8 *image, u64 image_size,
                  const FdsDriveOptions *options) {
    FdsDriveOptions defaults;
    if (!options) {
        cyc_fds_default_options(&defaults);
        options = &defaults;
    }
    s_refusal[0] = 0;
    if (!bios || bios_size != 8192) return false;
    u8 *prg = (u8 *)malloc(8192);
    u8 *chr = (u8 *)calloc(1, 8192);
    if (!prg || !chr || !cyc_fds_load_media(image, image_size, options)) {
        free(prg);
        free(chr);
        return false;
    }
    memcpy(prg, bios, 8192);
    free(hw_cart.prg);
    free(hw_cart.chr);
    memset(&hw_cart, 0, sizeof hw_cart);
    hw_cart.prg = prg;
    hw_cart.prg_size = 8192;
    hw_cart.prg_pages = 2;
    hw_cart.chr = chr;
    hw_cart.chr_size = 8192;
    hw_cart.chr_pages = 8;
    hw_cart.chr_is_ram = 1;
    hw_cart.chr_ram_size = 8192;
    hw_cart.info.prg_rom_size = 8192;
    hw_cart.info.chr_ram_size = 8192;
    hw_cart.info.prg_ram_size = 0x8000;
    hw_cart.info.mapper = 20;
    hw_cart.info.vertical = 1;
    hw_cart.info.header_size = 16;
    hw_cart.wram_size = 0x8000;
    hw_cart.board = 20;
    hw_cart.mirroring = 1;
    hw_prg_modified = 0;
    hw_prg_data_modified = 0;
    hw_cart_power_on();
    return true;
}

bool cyc_fds_name_is_qd(const char *path) {
    size_t n = path ? strlen(path) : 0;
    return n >= 3 && (strcmp(path + n - 3, ".qd") == 0 || strcmp(path + n - 3, ".QD") == 0);
}

int cyc_fds_image_file(const char *path) {
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) return 0;
    // Read no more than a disk image can hold: a larger file is no disk image for recognition
    // either, and is not read whole.
    std::vector<u8> data;
    u8 piece[65536];
    size_t n;
    while (data.size() <= FDS_MAX_IMAGE_BYTES && (n = fread(piece, 1, sizeof piece, f)) > 0)
        data.insert(data.end(), piece, piece + n);
    bool read_error = ferror(f);
    fclose(f);
    if (read_error || data.empty() || data.size() > FDS_MAX_IMAGE_BYTES) return 0;
    CartImageInfo cart;
    if (nes_cart_image(data.data(), data.size(), &cart)) return 0;
    int sides = 0;
    if (cyc_fds_name_is_qd(path)) sides = (int)(data.size() / FDS_QD_SIDE_SIZE);
    else if (data.size() >= 16 && memcmp(data.data(), "FDS\x1A", 4) == 0) sides = data[4];
    else if (data.size() >= 15 && memcmp(data.data(), kDiskInfo, 15) == 0)
        sides = (int)(data.size() / (carries_block_crcs(data.data(), data.size()) ? FDS_QD_SIDE_SIZE
                                                                                 : FDS_SIDE_SIZE));
    return sides <= (int)FDS_MAX_SIDES ? sides : 0;
}
