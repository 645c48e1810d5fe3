// MMC3 (4), TxSROM (118), TQROM (119) and the Namco 108 family that shares its register pair
// (206, 76, 88, 95, 154), with the MMC3 scanline counter clocked by filtered PPU A12 rises.
#include "boards/board_internal.h"
#include "core/ppu/ppu.h"
#include <cstdio>
#include <cstdlib>

namespace {

bool namco108() {
    switch (CART.board) {
    case 206: case 76: case 88: case 95: case 154: return true;
    default: return false;
    }
}

// One 1 KB CHR slot from a bank value: TQROM maps values with bit 6 set to its 8 KB CHR RAM.
void chr_slot(int slot, u32 value) {
    if (CART.board == 119 && (value & 0x40)) {
        CART.chr_off[slot] = (i32)(CART.chr_ram_offset + (value & 7) * 1024u);
        CART.chr_writable[slot] = 1;
        return;
    }
    set_chr1(slot, value);
    if (CART.board == 119) CART.chr_writable[slot] = 0;
}

int s_trace = -1;

} // namespace

void mmc3_apply() {
    const BoardRegisters &r = REGS;
    bool n108 = namco108();
    u8 sel = n108 ? 0 : r.bank_select;
    u32 pmask = n108 ? 0x0F : 0xFF;
    u32 r6 = r.reg[6] & pmask, r7 = r.reg[7] & pmask;
    u32 second_last = last_prg8() ? last_prg8() - 1 : 0;
    if (CART.board == 206 && CART.info.submapper == 1) {
        map_prg32(0);
    } else if (CART.board == 76) {
        // Namco 109 wiring: $8000/$A000 from R6/R7 (the C000 bank is fixed like the 108's).
        set_prg8(0, r6);
        set_prg8(1, r7);
        set_prg8(2, second_last);
        set_prg8(3, last_prg8());
    } else {
        set_prg8((sel & 0x40) ? 2 : 0, r6);
        set_prg8(1, r7);
        set_prg8((sel & 0x40) ? 0 : 2, second_last);
        set_prg8(3, last_prg8());
    }
    if (CART.board == 76) {
        // 2 KB banks from R2-R5 (the 7432 trades the 1 KB granularity for 128 KB of CHR).
        for (int i = 0; i < 4; i++) set_chr2(i, r.reg[2 + i] & 0x3F);
        return;
    }
    u32 cmask = n108 ? 0x3F : 0xFF;
    u32 hi = (CART.board == 88 || CART.board == 154) ? 0x40 : 0; // CHR A16 = PPU A12
    int lo_half = (sel & 0x80) ? 4 : 0, hi_half = 4 - lo_half;
    u32 b0 = r.reg[0] & cmask, b1 = r.reg[1] & cmask;
    u32 add0 = lo_half ? hi : 0, add1 = hi_half ? hi : 0;
    chr_slot(lo_half + 0, (b0 & ~1u) | add0);
    chr_slot(lo_half + 1, (b0 | 1) | add0);
    chr_slot(lo_half + 2, (b1 & ~1u) | add0);
    chr_slot(lo_half + 3, (b1 | 1) | add0);
    for (int i = 0; i < 4; i++) chr_slot(hi_half + i, (r.reg[2 + i] & cmask) | add1);
}

void mmc3_power_on() {
    if (CART.board == 154) CART.mirroring = 2;
    mmc3_apply();
}

void mmc3_write(u16 address, u8 value) {
    BoardRegisters &r = REGS;
    if (address < 0x8000) {
        if (address >= 0x6000 && !namco108()) board_wram_write(address, value);
        return;
    }
    if (namco108()) {
        if (CART.board == 154) CART.mirroring = (value & 0x40) ? 3 : 2;
        if (address < 0xA000) {
            if (address & 1) r.reg[r.bank_select & 7] = value;
            else r.bank_select = value & 7;
        }
        mmc3_apply();
        return;
    }
    bool odd = address & 1;
    switch (address & 0xE000) {
    case 0x8000:
        if (odd) r.reg[r.bank_select & 7] = value;
        else r.bank_select = value;
        mmc3_apply();
        break;
    case 0xA000:
        if (!odd) {
            r.mirror_reg = value;
            if (CART.board != 118 && !CART.info.four_screen) CART.mirroring = (value & 1) ? 0 : 1;
        } else {
            r.ram_protect = value;
            if (CART.wram_present) {
                CART.wram_readable = (value >> 7) & 1;
                CART.wram_writable = (value & 0xC0) == 0x80;
            }
        }
        break;
    case 0xC000:
        if (!odd) {
            r.irq_latch = value;
        } else {
            r.irq_counter = 0;
            r.irq_reload = 1;
        }
        break;
    default:
        if (!odd) {
            r.irq_enable = 0;
            r.irq_out = 0;
        } else {
            r.irq_enable = 1;
        }
        break;
    }
}

// A rise of PPU A12 counts only after A12 stayed low for at least 3 CPU cycles: the MMC3's
// filter ignores the short lows between the fetches of one 8x16 sprite row.
void mmc3_a12_watch(u16 address) {
    BoardRegisters &r = REGS;
    if (!(address & 0x1000)) {
        if (r.a12) {
            r.a12 = 0;
            r.a12_low_cycle = hw.cycles;
        }
        return;
    }
    if (r.a12) return;
    r.a12 = 1;
    if (hw.cycles - r.a12_low_cycle > 2) mmc3_irq_edge(address);
}

void mmc3_irq_edge(u16 vbus) {
    BoardRegisters &r = REGS;
    if (r.irq_counter && !r.irq_reload) r.irq_counter--;
    else r.irq_counter = r.irq_latch;
    r.irq_reload = 0;
    if (r.irq_counter == 0 && r.irq_enable) {
        if (CART.board == 48) {
            if (!r.irq_delay && !r.irq_out) r.irq_delay = 22;
        } else {
            r.irq_out = 1;
        }
    }
    if (s_trace < 0) s_trace = getenv("CYC_MMC3_TRACE") != nullptr;
    if (s_trace)
        fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", (unsigned)hw.cycles,
                (unsigned)ppu.scanline, (unsigned)ppu.dot, r.irq_counter, r.irq_out,
                (unsigned)vbus);
}

// TxSROM: CHR bank bit 7 drives CIRAM A10. NAMCOT-3425 (95): bit 5 of R0/R1 does.
u32 mmc3_nt_a10(u16 address) {
    const BoardRegisters &r = REGS;
    int q = (address >> 10) & 3;
    u8 v;
    if (CART.board == 95) {
        v = r.reg[q >> 1];
        return ((v & 0x20) ? 0x400u : 0u) | ((u32)(v >> 5) << 16);
    }
    v = (r.bank_select & 0x80) ? r.reg[2 + q] : r.reg[q >> 1];
    return ((v & 0x80) ? 0x400u : 0u) | ((u32)(v >> 7) << 16);
}
