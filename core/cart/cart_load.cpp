// Cartridge loading: header parse and correction (ines.cpp), the acceptance rules of each
// board, then the construction of hw_cart. Nothing of the previous cartridge is touched until
// every check and allocation has succeeded.
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cart/ines.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

CartState hw_cart;

namespace {

constexpr u32 KB = 1024;

bool mmc1_accepts(const CartImageInfo &in, u32 ram, u64 chr_total) {
    u32 prg = in.prg_rom_size;
    u8 sub = in.submapper;
    if (in.four_screen || prg > 512 * KB || chr_total > 128 * KB || ram > 32 * KB) return false;
    if (prg > 256 * KB && chr_total > 8 * KB) return false;
    auto sub125 = [&]() {
        if (sub == 1) return prg == 512 * KB && ram == 8 * KB && chr_total == 8 * KB;
        if (sub == 2) return prg <= 256 * KB && ram == 16 * KB && chr_total == 8 * KB;
        return prg == 32 * KB; // 5
    };
    if (!in.nes2 || ram <= 8 * KB || chr_total <= 8 * KB) {
        switch (sub) {
        case 0: case 3: case 7: return true;
        case 1: case 2: case 5: return sub125();
        case 4: return ram == 32 * KB && chr_total == 8 * KB;
        default: return false;
        }
    }
    if (ram != 16 * KB || chr_total > 64 * KB) return false;
    switch (sub) {
    case 0: case 3: case 7: return true;
    case 1: case 2: case 5: return sub125();
    default: return false;
    }
}

// The board can run this image as its header (after correction) describes it.
const char *acceptance(const CartImageInfo &in) {
    if (!hw_cart_supports(in.mapper)) {
        // The number is what a user looks up; the text lives until the next refusal.
        static char unsupported[64];
        snprintf(unsupported, sizeof unsupported, "the image's mapper %u is not supported",
                 (unsigned)in.mapper);
        return unsupported;
    }
    if (in.console_type != 0) return "the image is for a Vs. System or PlayChoice console";
    if (in.nes2 && in.timing == 3) return "Dendy timing is not supported";
    u64 ram = (u64)in.prg_ram_size + in.prg_nvram_size;
    u64 chr_ram = (u64)in.chr_ram_size + in.chr_nvram_size;
    if (ram > 128 * KB) return "the image asks for more than 128 KB of PRG RAM";
    if (chr_ram > 1024 * KB) return "the image asks for more than 1 MB of CHR RAM";
    u8 sub = in.submapper;
    u32 prg = in.prg_rom_size, chr = in.chr_rom_size;
    const char *bad = "the image's sizes or submapper do not fit its board";
    if (in.mapper == 119)
        return sub == 0 && !in.four_screen && in.chr_ram_size == 8 * KB && !in.chr_nvram_size &&
                       chr >= 1 && chr <= 64 * KB ? nullptr : bad;
    if (in.mapper == 77)
        return sub == 0 && in.four_screen && in.chr_ram_size == 8 * KB && !in.chr_nvram_size &&
                       chr >= 1 && chr <= 32 * KB && prg <= 512 * KB ? nullptr : bad;
    if (chr ? chr_ram != 0 : chr_ram == 0) return "the image's CHR ROM and CHR RAM sizes disagree";
    u64 chr_total = chr + chr_ram;
    bool ok;
    switch (in.mapper) {
    case 1: case 155: ok = mmc1_accepts(in, (u32)ram, chr_total); break;
    case 2: case 3: case 7: case 21: case 34: case 85: ok = sub < 3; break;
    case 5: {
        bool both = in.prg_ram_size && in.prg_nvram_size;
        auto b8_32 = [](u32 v) { return v == 8 * KB || v == 32 * KB; };
        ok = sub == 0 && !in.four_screen && prg <= 1024 * KB && chr <= 1024 * KB &&
             (both ? b8_32(in.prg_ram_size) && b8_32(in.prg_nvram_size)
                   : (ram == 0 || ram == 8 * KB || ram == 16 * KB || ram == 32 * KB ||
                      ram == 64 * KB || ram == 128 * KB));
        break;
    }
    case 16:
        ok = (sub == 0 || sub == 4 || sub == 5) && in.prg_ram_size == 0 &&
             (in.prg_nvram_size == 0 || (in.prg_nvram_size == 256 && sub != 4)) &&
             prg <= 256 * KB && chr <= 256 * KB;
        break;
    case 18: case 80: case 82: case 207: case 552:
        ok = sub == 0 && !in.four_screen && ram <= 8 * KB;
        break;
    case 19:
        ok = chr && sub <= 5 && !in.four_screen && ram <= 8 * KB && (sub != 1 || ram == 0);
        break;
    case 20: ok = false; break;
    case 23: case 25: ok = sub < 4; break;
    case 32: ok = sub <= 1 && !in.four_screen; break;
    case 40: ok = sub == 0 && !in.four_screen && ram == 0 && prg == 64 * KB && chr <= 8 * KB; break;
    case 68: ok = sub == 0 && !in.four_screen && chr && ram <= 8 * KB; break;
    case 71: case 206: case 232: ok = sub < 2; break;
    case 78: ok = (sub <= 1 || sub == 3) && !in.four_screen; break;
    case 96: ok = sub == 0 && !chr && in.chr_ram_size == 32 * KB && prg <= 128 * KB; break;
    case 118: ok = sub == 0 && !in.four_screen; break;
    case 153:
        ok = sub == 0 && in.prg_nvram_size == 8 * KB && !in.prg_ram_size &&
             in.chr_ram_size == 8 * KB && !in.chr_nvram_size && !chr && prg <= 512 * KB;
        break;
    case 157:
        ok = sub == 0 && !chr && in.chr_ram_size == 8 * KB && !in.chr_nvram_size &&
             !in.prg_ram_size && (in.prg_nvram_size == 0 || in.prg_nvram_size == 128) &&
             prg <= 256 * KB;
        break;
    case 159:
        ok = sub == 0 && !in.prg_ram_size && in.prg_nvram_size == 128 && prg <= 256 * KB &&
             chr <= 256 * KB;
        break;
    case 185: ok = (sub == 0 || (sub >= 4 && sub <= 7)) && chr == 8 * KB && ram == 0 && prg <= 32 * KB; break;
    case 210:
        ok = chr && (sub == 1 || sub == 2) && !in.four_screen &&
             (sub == 1 ? ram <= 8 * KB : ram == 0);
        break;
    default: ok = sub == 0; break;
    }
    return ok ? nullptr : bad;
}

u64 pow2_at_least(u64 n) {
    u64 p = 1;
    while (p < n) p <<= 1;
    return p;
}

void eeprom_init(EepromState *e, u16 size) {
    memset(e, 0, sizeof *e);
    memset(e->data, 0xFF, sizeof e->data);
    e->size = size;
    e->scl = 1;
    e->sda = 1;
    e->sda_out = 1;
}

bool refuse(char *err, size_t errcap, const char *why) {
    if (err && errcap) snprintf(err, errcap, "%s", why);
    return false;
}

} // namespace

bool cyc_load_ines(const u8 *data, size_t size, char *err, size_t errcap) {
    CartImageInfo in;
    const char *why = nullptr;
    if (!ines_parse(data, size, &in, &why)) return refuse(err, errcap, why);
    if ((why = acceptance(in))) return refuse(err, errcap, why);

    bool extra_chr_ram = in.mapper == 77 || in.mapper == 119;
    u64 prg_buf = pow2_at_least(in.prg_rom_size);
    u64 chr_bytes = in.chr_rom_size ? in.chr_rom_size : (u64)in.chr_ram_size + in.chr_nvram_size;
    u64 chr_round = pow2_at_least(chr_bytes < 4096 ? 4096 : chr_bytes);
    u64 chr_buf = chr_round + (extra_chr_ram ? in.chr_ram_size : 0);
    u8 *prg = (u8 *)calloc(1, prg_buf);
    u8 *chr = (u8 *)calloc(1, chr_buf);
    if (!prg || !chr) {
        free(prg);
        free(chr);
        return refuse(err, errcap, "out of memory for the cartridge ROM");
    }
    const u8 *body = data + in.header_size;
    memcpy(prg, body, in.prg_rom_size);
    if (in.chr_rom_size) memcpy(chr, body + in.prg_rom_size, in.chr_rom_size);

    free(hw_cart.prg);
    free(hw_cart.chr);
    memset(&hw_cart, 0, sizeof hw_cart);
    hw_prg_modified = 0;
    hw_prg_data_modified = 0;
    CartState &c = hw_cart;
    c.prg = prg;
    c.prg_size = in.prg_rom_size;
    c.prg_pages = (u32)(prg_buf / 4096);
    c.chr = chr;
    c.chr_size = (u32)chr_bytes;
    c.chr_pages = (u32)(chr_round / 1024);
    c.chr_is_ram = in.chr_rom_size == 0;
    c.chr_ram_offset = extra_chr_ram ? (u32)chr_round : 0;
    c.chr_ram_size = extra_chr_ram ? in.chr_ram_size : c.chr_is_ram ? (u32)chr_bytes : 0;
    c.info = in;
    u16 e0 = 0, e1 = 0;
    if (in.mapper == 16 || in.mapper == 159) e0 = (u16)in.prg_nvram_size;
    if (in.mapper == 157) {
        e0 = 256;
        e1 = (u16)in.prg_nvram_size;
    }
    eeprom_init(&c.eeprom[0], e0);
    eeprom_init(&c.eeprom[1], e1);
    if (in.mapper == 153) memset(c.wram, 0xFF, 8192);
    c.wram_size = in.prg_ram_size + in.prg_nvram_size;
    c.board = in.mapper;
    c.mirroring = in.vertical;
    hw_cart_power_on();
    return true;
}
