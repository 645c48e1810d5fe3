// MMC1 (1) and MMC1A (155): five serial writes load one of four registers. The serial port
// ignores a write on the CPU cycle right after an accepted one (the second write of a
// read-modify-write instruction). SUROM-style boards take PRG A18 from bit 4 of the CHR
// register that the current PPU A12 selects.
#include "boards/board.h"
#include "boards/board_internal.h"

namespace {

constexpr u32 KB = 1024;

u8 outer_chr() {
    const BoardRegisters &r = REGS;
    return ((r.ctrl & 0x10) && r.a12) ? r.chr1 : r.chr0;
}

} // namespace

void mmc1_apply() {
    BoardRegisters &r = REGS;
    static const u8 mirror[4] = {2, 3, 1, 0}; // one-screen lower, upper, vertical, horizontal
    CART.mirroring = mirror[r.ctrl & 3];
    u32 outer = CART.prg_size > 256 * KB ? (outer_chr() & 0x10) : 0; // in 16 KB banks
    u32 p = r.prg & 0x0F;
    switch ((r.ctrl >> 2) & 3) {
    case 0: case 1:
        set_prg16(0, outer | (p & 0x0E));
        set_prg16(1, outer | (p & 0x0E) | 1);
        break;
    case 2:
        set_prg16(0, outer);
        set_prg16(1, outer | p);
        break;
    default:
        set_prg16(0, outer | p);
        set_prg16(1, outer | 0x0F);
        break;
    }
    if (r.ctrl & 0x10) {
        set_chr4(0, r.chr0);
        set_chr4(1, r.chr1);
    } else {
        set_chr4(0, r.chr0 & 0x1E);
        set_chr4(1, (r.chr0 & 0x1E) | 1);
    }
    // PRG RAM: MMC1B disables it with PRG bit 4; the MMC1A has no disable.
    if (CART.wram_present) {
        u8 on = CART.board == 155 || !(r.prg & 0x10);
        CART.wram_readable = CART.wram_writable = on;
    }
    // SOROM (16 KB) selects its 8 KB RAM bank with CHR bit 3, SXROM (32 KB) with bits 2-3.
    if (CART.wram_size > 16 * KB) CART.wram_window = ((r.chr0 >> 2) & 3) * 8192u;
    else if (CART.wram_size > 8 * KB) CART.wram_window = ((r.chr0 >> 3) & 1) * 8192u;
    else CART.wram_window = 0;
    // While PRG A18 cannot follow the CHR lines the CPU's view does not depend on the
    // fetches, and the chips may lag (the register writes that change it catch them up).
    hw_board_lazy = (u8)hw_prg_is_stable();
}

void mmc1_power_on() {
    REGS.ctrl = 0x0C;
    REGS.mmc1_write_cycle = ~0ull;
    mmc1_apply();
}

void mmc1_write(u16 address, u8 value) {
    BoardRegisters &r = REGS;
    if (address < 0x8000) {
        if (address >= 0x6000) board_wram_write(address, value);
        return;
    }
    if (hw.cycles == r.mmc1_write_cycle + 1) return;
    r.mmc1_write_cycle = hw.cycles;
    if (value & 0x80) {
        r.shift = 0;
        r.shift_count = 0;
        r.ctrl |= 0x0C;
        mmc1_apply();
        return;
    }
    r.shift |= (u8)((value & 1) << r.shift_count);
    if (++r.shift_count < 5) return;
    switch (address & 0xE000) {
    case 0x8000: r.ctrl = r.shift; break;
    case 0xA000: r.chr0 = r.shift; break;
    case 0xC000: r.chr1 = r.shift; break;
    default: r.prg = r.shift; break;
    }
    r.shift = 0;
    r.shift_count = 0;
    mmc1_apply();
}

void mmc1_ppu_watch(u16 address) {
    BoardRegisters &r = REGS;
    u8 a12 = (address >> 12) & 1;
    if (a12 == r.a12) return;
    r.a12 = a12;
    if (CART.prg_size > 256 * KB && (r.ctrl & 0x10) && ((r.chr0 ^ r.chr1) & 0x10)) mmc1_apply();
}
