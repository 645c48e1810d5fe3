// Header parsing follows the iNES and NES 2.0 layouts; RAM defaults for plain iNES headers
// stand in for what the boards carry, and the known-dumps passes then correct headers whose
// mapper, mirroring or RAM sizes are wrong in circulating dumps.
#include "core/cart/ines.h"
#include "core/crc.h"
#include "core/cart/known_dumps.h"
#include <cstring>

namespace {

constexpr u64 MAX_ROM = 64ull << 20;

bool exponent_size(u8 b, u64 *size) {
    if (b > 107) return false;
    u64 s = ((u64)(b & 3) * 2 + 1) << (b >> 2);
    if (s > MAX_ROM) return false;
    *size = s;
    return true;
}

u32 ines_default_ram(const u8 *h, u16 mapper, bool battery) {
    if (h[8]) return h[8] * 8192u;
    switch (mapper) {
    case 1: case 155: return 32768;
    case 5: return 65536;
    case 4: case 68: case 69: case 118: case 10: case 21: case 23: case 24: case 25: case 26:
    case 73: case 85:
        return 8192;
    case 18: case 19: case 210: case 206: return battery ? 8192 : 0;
    case 34: return h[5] > 1 ? 8192 : 0;
    default: return 0;
    }
}

bool row_takes(const KnownDumpRow &r, u16 mapper) { return r.mapper == mapper || r.accepts == mapper; }

} // namespace

bool ines_parse(const u8 *data, size_t length, CartImageInfo *out, const char **why) {
    const char *dummy;
    if (!why) why = &dummy;
    if (!data || length < 16 || memcmp(data, "NES\x1A", 4) != 0) {
        *why = "not an iNES or NES 2.0 image";
        return false;
    }
    const u8 *h = data;
    CartImageInfo in{};
    in.nes2 = (h[7] & 0x0C) == 0x08;
    in.mapper = (u16)((h[6] >> 4) | (h[7] & 0xF0));
    in.four_screen = (h[6] >> 3) & 1;
    in.vertical = h[6] & 1;
    in.battery = (h[6] >> 1) & 1;
    in.trainer = (h[6] >> 2) & 1;
    in.console_type = h[7] & 3;
    in.header_size = in.trainer ? 528 : 16;
    u64 prg = 0, chr = 0;
    if (in.nes2) {
        in.mapper |= (u16)((h[8] & 0x0F) << 8);
        in.submapper = h[8] >> 4;
        if ((h[9] & 0x0F) != 0x0F) {
            prg = (u64)((h[9] & 0x0F) << 8 | h[4]) * 16384;
        } else if (!exponent_size(h[4], &prg)) {
            *why = "the PRG ROM size exponent is out of range";
            return false;
        }
        if (h[9] < 0xF0) {
            chr = (u64)((h[9] >> 4) << 8 | h[5]) * 8192;
        } else if (!exponent_size(h[5], &chr)) {
            *why = "the CHR ROM size exponent is out of range";
            return false;
        }
        auto nib = [](u8 n) -> u32 { return n ? 64u << n : 0; };
        in.prg_ram_size = nib(h[10] & 0x0F);
        in.prg_nvram_size = nib(h[10] >> 4);
        in.chr_ram_size = nib(h[11] & 0x0F);
        in.chr_nvram_size = nib(h[11] >> 4);
        in.timing = h[12] & 3;
    } else {
        prg = (u64)h[4] * 16384;
        chr = (u64)h[5] * 8192;
        u32 m = ines_default_ram(h, in.mapper, in.battery);
        if (in.battery) in.prg_nvram_size = m;
        else in.prg_ram_size = m;
        switch (in.mapper) {
        case 157: in.prg_ram_size = 0; in.prg_nvram_size = in.battery ? 128 : 0; break;
        case 153: in.prg_ram_size = 0; in.prg_nvram_size = 8192; break;
        case 159: in.prg_ram_size = 0; in.prg_nvram_size = 128; break;
        case 16: in.prg_ram_size = 0; in.prg_nvram_size = in.battery ? 256 : 0; break;
        case 80: case 207: case 82: {
            u32 n = in.mapper == 82 ? 5120 : 128;
            in.prg_ram_size = in.battery ? 0 : n;
            in.prg_nvram_size = in.battery ? n : 0;
            break;
        }
        default: break;
        }
        if (chr == 0) in.chr_ram_size = in.mapper == 13 ? 16384 : in.mapper == 96 ? 32768 : 8192;
        if (in.mapper == 210 && !in.battery) in.prg_ram_size = in.prg_nvram_size = 0;
        if (in.mapper == 119) in.chr_ram_size = 8192;
        if (in.mapper == 77) {
            in.chr_ram_size = 8192;
            in.four_screen = 1;
        }
    }
    if (prg < 4096) {
        *why = "the PRG ROM is smaller than 4 KB";
        return false;
    }
    if (length < in.header_size) {
        *why = "the image is shorter than its header";
        return false;
    }
    const u8 *body = data + in.header_size;
    u64 body_len = length - in.header_size;

    // Size pass: a file longer or shorter than its header says may be a known dump whose
    // header has the wrong CHR size.
    if (!in.nes2 && !in.trainer && prg + chr != body_len) {
        u32 crc = cyc_crc32(body, body_len);
        for (u32 i = 0; i < nes_known_dumps_count; i++) {
            const KnownDumpRow &r = nes_known_dumps[i];
            if (r.crc == crc && r.prg_rom == prg && r.chr_rom != 0 && chr != 0 &&
                row_takes(r, in.mapper) && (u64)r.prg_rom + r.chr_rom == body_len) {
                chr = r.chr_rom;
                break;
            }
        }
    }
    if (body_len < prg + chr) {
        *why = "the image is shorter than its header's PRG and CHR sizes";
        return false;
    }
    in.prg_rom_size = (u32)prg;
    in.chr_rom_size = (u32)chr;

    bool lookup = !in.nes2 || ((in.mapper == 185 || in.mapper == 210) && in.submapper == 0);
    bool matched = false;
    if (lookup) {
        u32 crc = cyc_crc32(body, prg + chr);
        for (u32 i = 0; i < nes_known_dumps_count; i++) {
            const KnownDumpRow &r = nes_known_dumps[i];
            if (r.crc != crc || !row_takes(r, in.mapper)) continue;
            bool keep_ram = !in.nes2 && h[8] != 0 &&
                            (in.mapper == 1 || in.mapper == 2 || in.mapper == 4 || in.mapper == 155);
            in.mapper = r.mapper;
            in.submapper = r.submapper;
            if (r.arrangement) in.vertical = r.arrangement == 2;
            in.four_screen = r.four_screen ? 1 : 0;
            if (r.ram_valid && !keep_ram) {
                in.prg_ram_size = r.prg_ram;
                in.prg_nvram_size = r.prg_nvram;
                in.battery = r.prg_nvram != 0;
            }
            matched = true;
            break;
        }
    }
    if (!matched) {
        if (in.mapper == 78 && !in.nes2 && in.submapper == 0 && in.four_screen) {
            in.submapper = 3;
            in.four_screen = 0;
        }
        if ((in.mapper == 80 || in.mapper == 82 || in.mapper == 207 || in.mapper == 552) &&
            in.prg_ram_size == 0 && in.prg_nvram_size == 0)
            in.prg_ram_size = (in.mapper == 80 || in.mapper == 207) ? 128 : 5120;
        if (in.mapper == 210 && in.submapper == 0) in.submapper = in.battery ? 1 : 2;
    }
    *out = in;
    return true;
}

int nes_cart_image(const u8 *data, size_t length, CartImageInfo *out) {
    CartImageInfo info;
    if (!ines_parse(data, length, &info, nullptr)) return 0;
    if (out) *out = info;
    return 1;
}
