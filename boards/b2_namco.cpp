// Namco 129/163 (19) and Namco 175 / 340 (210): 8 KB PRG banks, 1 KB CHR banks that may point at
// the console's nametable RAM, ROM nametables, the 15-bit cycle IRQ, and the 163's wavetable
// sound (eight channels time-multiplexed from 128 bytes of internal RAM, the first part of
// the board extra RAM).
#include "boards/b2_common.h"
#include "core/ppu/ppu.h"
#include <cmath>

static bool is163() { return hw_cart.board == 19; }

void namco_apply() {
    NamcoRegs &n = b2_namco();
    for (int i = 0; i < 3; i++) b2_prg8(i, n.prg[i] & 0x3F);
    b2_prg8(3, b2_last8());
    hw_cart.ciram_map = 0;
    for (int i = 0; i < 8; i++) {
        b2_chr1(i, n.chr[i]);
        // 163: values $E0 and up select nametable RAM unless $E800 bit 6 (low half) or
        // bit 7 (high half) keeps CHR memory there.
        bool keep = (n.prg[1] >> (i < 4 ? 6 : 7)) & 1;
        if (is163() && n.chr[i] >= 0xE0 && !keep) hw_cart.ciram_map |= (u8)(1 << i);
    }
    if (is163()) {
        bool open = (n.ram_protect & 0xF0) == 0x40;
        hw_cart.wram_writable = open && hw_cart.wram_size;
    } else if (hw_cart.info.submapper == 2) {
        static const u8 kMir[4] = {MIR_1L, MIR_V, MIR_H, MIR_1H};
        hw_cart.mirroring = kMir[(n.prg[0] >> 6) & 3];
    } else if (hw_cart.info.submapper == 1) {
        bool on = (n.ram_protect & 1) && hw_cart.wram_size;
        hw_cart.wram_readable = hw_cart.wram_writable = on;
    }
}

void namco_power_on() {
    NamcoRegs &n = b2_namco();
    n.divider = 15;
    n.channel = 7;
    namco_apply();
}

void namco_write(u16 a, u8 v) {
    NamcoRegs &n = b2_namco();
    u8 *sram = hw_cart.extra_ram;
    if (a < 0x8000) {
        if (a >= 0x6000) {
            // 163: each 2 KB of the 8 KB RAM has its own protect bit in $F800.
            if (is163() && (n.ram_protect & (1 << ((a >> 11) & 3)))) return;
            b2_wram_write(a, v);
            return;
        }
        if (!is163()) return;
        switch (a & 0xF800) {
        case 0x4800:
            sram[n.sound_addr & 0x7F] = v;
            if (n.sound_addr & 0x80) n.sound_addr = (u8)(0x80 | ((n.sound_addr + 1) & 0x7F));
            break;
        case 0x5000:
            n.irq = (u16)((n.irq & 0xFF00) | v);
            hw_cart.regs.irq_out = 0;
            break;
        case 0x5800:
            n.irq = (u16)((n.irq & 0x00FF) | (v << 8));
            hw_cart.regs.irq_out = 0;
            break;
        }
        return;
    }
    int reg = (a - 0x8000) >> 11; // 0..15
    if (reg < 8) n.chr[reg] = v;
    else if (reg < 12) {
        if (is163()) n.nt[reg - 8] = v;
        else if (reg == 8) n.ram_protect = v; // 175: $C000 RAM enable
    } else if (reg < 15) n.prg[reg - 12] = v;
    else if (is163()) {
        n.ram_protect = v;
        n.sound_addr = v;
    }
    namco_apply();
}

int namco_read(u16 a, u8 *out) {
    NamcoRegs &n = b2_namco();
    if (a >= 0x6000 && a < 0x8000) {
        if (hw_cart.board == 210 && hw_cart.info.submapper == 2) return 0;
        return b2_wram_read(a, out);
    }
    if (!is163() || a < 0x4800) return 0;
    switch (a & 0xF800) {
    case 0x4800:
        *out = hw_cart.extra_ram[n.sound_addr & 0x7F];
        if (n.sound_addr & 0x80) n.sound_addr = (u8)(0x80 | ((n.sound_addr + 1) & 0x7F));
        return 1;
    case 0x5000: *out = (u8)n.irq; return 1;
    case 0x5800: *out = (u8)(n.irq >> 8); return 1;
    }
    return 0;
}

// Nametable page: registers $E0 and up pick a CIRAM page (bit 0); lower values a CHR-ROM page
// (served by namco_nt_read). 175/340 use plain mirroring.
u32 namco_nt_a10(u16 address) {
    if (!is163()) return b2_ciram_a10(address);
    u8 r = b2_namco().nt[(address >> 10) & 3];
    return ((r & 1) ? 0x400u : 0u) | ((u32)r << 16);
}

int namco_nt_read(u16 address, u8 *out) {
    if (!is163()) return 0;
    u8 r = b2_namco().nt[(address >> 10) & 3];
    if (r >= 0xE0) return 0;
    *out = b2_chr_byte(((r & b2_chr_mask()) << 10) | (address & 0x3FF));
    return 1;
}

int namco_nt_write(u16 address, u8) {
    if (!is163()) return 0;
    return b2_namco().nt[(address >> 10) & 3] < 0xE0; // ROM pages drop the write
}

u8 namco_chr_read(u16 address) {
    int slot = (address >> 10) & 7;
    if (hw_cart.ciram_map & (1 << slot)) {
        u8 page = b2_namco().chr[slot] & 1;
        return ppu.ciram[(page << 10) | (address & 0x3FF)];
    }
    return b2_chr_slot_read(address);
}

static void namco_sound_step() {
    NamcoRegs &n = b2_namco();
    u8 *ram = hw_cart.extra_ram;
    int enabled = ((ram[0x7F] >> 4) & 7) + 1;
    int ch = n.channel & 7; // a restored record may hold anything
    u8 *c = &ram[0x40 + ch * 8];
    u32 freq = c[0] | (c[2] << 8) | ((c[4] & 3) << 16);
    u32 phase = c[1] | (c[3] << 8) | (c[5] << 16);
    u32 length = (u32)(256 - (c[4] & 0xFC)) << 16;
    phase = (phase + freq) % length;
    c[1] = (u8)phase;
    c[3] = (u8)(phase >> 8);
    c[5] = (u8)(phase >> 16);
    u32 addr = (c[6] + (phase >> 16)) & 0xFF;
    u8 b = ram[(addr >> 1) & 0x7F];
    int nib = (addr & 1) ? (b >> 4) : (b & 0x0F);
    n.sample = (i16)((nib - 8) * (c[7] & 0x0F));
    // Next channel: 7 down to 8 - enabled, then around again.
    n.channel = (u8)(ch <= 8 - enabled ? 7 : ch - 1);
}

void namco_clock() {
    NamcoRegs &n = b2_namco();
    if (!is163()) return;
    if ((n.irq & 0x8000) && (n.irq & 0x7FFF) != 0x7FFF) {
        n.irq++;
        if ((n.irq & 0x7FFF) == 0x7FFF) hw_cart.regs.irq_out = 1;
    }
    if (n.divider > 1) {
        n.divider--;
        return;
    }
    n.divider = 15;
    namco_sound_step();
}

float namco_level() {
    const NamcoRegs &n = b2_namco();
    if (!is163() || (n.prg[0] & 0x40)) return 0.0f;
    double g;
    switch (hw_cart.info.submapper) {
    case 0: case 1: case 3: g = 12.0; break;
    case 4: g = 16.5; break;
    case 5: g = 18.75; break;
    default: return 0.0f; // 2: no sound resistor fitted; unknown above 5
    }
    return (float)(n.sample * std::pow(10.0, g / 20.0) * 0.1488 / 225.0);
}
