// Small fixtures for machine-level tests: iNES images built in memory with hand-assembled
// 6502 code, booting them on the model, and the scroll helper that turns a wanted scroll into
// the picture processor's v and fine x (and the register writes that set it).
#pragma once
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "runtime/run_loop.h"
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testm {

// An iNES 1 image: PRG in 16 KB units, CHR in 8 KB units (0: 8 KB CHR RAM).
struct Image {
    std::vector<u8> bytes;
    u32 prg_size;

    Image(int mapper, int prg16, int chr8, u8 flags6_low = 0) {
        prg_size = (u32)prg16 * 16384;
        bytes.assign(16 + prg_size + (size_t)chr8 * 8192, 0);
        memcpy(bytes.data(), "NES\x1A", 4);
        bytes[4] = (u8)prg16;
        bytes[5] = (u8)chr8;
        bytes[6] = (u8)((mapper & 0x0F) << 4 | (flags6_low & 0x0F));
        bytes[7] = (u8)(mapper & 0xF0);
        // Every vector points at the start of the last 16 KB.
        vectors(0xC000, 0xC000, 0xC000);
    }
    // Writes at a CPU address of the last 16 KB ($C000-$FFFF; 16 KB images mirror it at $8000).
    Image &at(u16 address, std::initializer_list<u8> code) {
        u32 off = prg_size - 16384 + ((address - 0x8000u) & 0x3FFFu);
        for (u8 b : code) bytes[16 + off++] = b;
        return *this;
    }
    Image &vectors(u16 nmi, u16 reset, u16 irq) {
        return at(0xFFFA, {(u8)nmi, (u8)(nmi >> 8), (u8)reset, (u8)(reset >> 8), (u8)irq,
                           (u8)(irq >> 8)});
    }
    u8 *chr() { return bytes.data() + 16 + prg_size; }
};

// Loads the image and powers the machine and the run loop on. Returns the loader's message
// on failure, else empty.
inline std::string boot(const Image &image, int alignment = 0) {
    char err[256] = "";
    if (!cyc_load_ines(image.bytes.data(), image.bytes.size(), err, sizeof err))
        return err[0] ? err : "load failed";
    cyc_power_on(alignment);
    cyc_run_power_on();
    return "";
}

// The picture processor's v (15 bits) and fine x for a wanted scroll as the line queries
// report it: x 0..511 across the two horizontal nametables, y 0..479 down the two vertical
// ones. At dot 1 of a line v's coarse x already points two tiles ahead.
struct ScrollV {
    u16 v;
    u8 fine_x;
};
inline ScrollV scroll_to_v(int x, int y) {
    int ahead = ((x & ~7) + 16) & 511;
    int coarse_x = (ahead >> 3) & 31, nt_x = ahead >> 8;
    int nt_y = y >= 240 ? 1 : 0, row = y - nt_y * 240;
    int coarse_y = row >> 3, fine_y = row & 7;
    u16 v = (u16)(fine_y << 12 | nt_y << 11 | nt_x << 10 | coarse_y << 5 | coarse_x);
    return ScrollV{v, (u8)(x & 7)};
}

// The $2000 nametable bits and the two $2005 bytes that start a frame at scroll (x, y).
struct ScrollRegs {
    u8 ctrl_nt, x, y;
};
inline ScrollRegs scroll_to_regs(int x, int y) {
    int nt_y = y >= 240 ? 1 : 0;
    return ScrollRegs{(u8)(nt_y << 1 | (x >> 8 & 1)), (u8)(x & 0xFF), (u8)(y - nt_y * 240)};
}

} // namespace testm
