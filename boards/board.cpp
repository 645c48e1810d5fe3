// Board dispatch: one switch per entry point, related boards sharing cases. The larger
// families (MMC5, Bandai FCG, VRC, Namco 163/175/340, Jaleco, Irem G-101/H3001, RAMBO-1,
// Sunsoft-3/4/FME-7) are forwarded to boards2_*; the Disk System's drive registers belong to
// the drive, the board only maps its RAM.
#include "boards/board.h"
#include "boards/a12_batch.h"
#include "boards/board_internal.h"
#include "boards/boards2.h"
#include "fds/drive.h"
#include "fds/sound.h"
#include <cstring>

namespace {

// boards2_handles() is asked once per board number, not on every fetch.
int s_b2_board = -1;
bool s_b2 = false;
inline bool b2() {
    if (s_b2_board != CART.board) {
        s_b2_board = CART.board;
        s_b2 = boards2_handles(CART.board);
    }
    return s_b2;
}

// Board 20: $6000-$DFFF is the RAM adapter's 32 KB, $E000-$FFFF the BIOS.
void fds_map() {
    for (int i = 0; i < 6; i++) set_prg_ram(i, 0x2000 + i * 0x1000);
    set_prg4(6, 0);
    set_prg4(7, 1);
    CART.mirroring = 1;
}

} // namespace

u8 board_prg_byte(u16 address) {
    u32 w = (u32)CART.prg_off[(address >> 12) & 7];
    if (w & PRG_OFF_OPEN) return hw.data_bus;
    if (w & PRG_OFF_RAM) return CART.wram[((w & 0x1FFFF) | (address & 0xFFF)) & 0x1FFFF];
    u32 off = w | (address & 0xFFF);
    return CART.prg && off < CART.prg_pages * 4096u ? CART.prg[off] : hw.data_bus;
}

void board_wram_write(u16 address, u8 value) {
    if (CART.wram_present && CART.wram_writable && CART.wram_size)
        CART.wram[((address & 0x1FFF) + CART.wram_window) % CART.wram_size] = value;
}

int board_wram_read(u16 address, u8 *out) {
    if (!(CART.wram_present && CART.wram_readable && CART.wram_size)) return 0;
    *out = CART.wram[((address & 0x1FFF) + CART.wram_window) % CART.wram_size];
    return 1;
}

void hw_cart_power_on() {
    CartState &c = CART;
    const CartImageInfo &in = c.info;
    memset(&c.regs, 0, sizeof c.regs);
    if (!in.battery && !in.prg_nvram_size) memset(c.extra_ram, 0, sizeof c.extra_ram);
    c.ciram_map = 0;
    for (int i = 0; i < 8; i++) {
        c.prg_off[i] = 0;
        c.chr_off[i] = 0;
        c.chr_writable[i] = c.chr_is_ram;
    }
    const BoardRow *row = hw_cart_board_row(c.board);
    c.ppu_watch = row ? row->ppu_watch : 0;
    switch (c.board) {
    case 5: case 16: case 18: case 19: case 21: case 24: case 26: case 40: case 48: case 64:
    case 65: case 67: case 69: case 73: case 85: case 153: case 157: case 158: case 159:
        c.cpu_clock_on = 1;
        break;
    case 23: case 25: c.cpu_clock_on = in.submapper != 3; break;
    default: c.cpu_clock_on = 0; break;
    }
    c.wram_window = 0;
    c.mirroring = in.vertical;
    if (in.prg_rom_size) {
        c.wram_present = c.wram_readable = c.wram_writable = c.wram_size != 0;
    } else if (c.board == 20 && c.wram_size) {
        c.wram_present = c.wram_readable = c.wram_writable = 1; // the disk loader sized it
    } else if (c.board == 34) {
        u8 on = c.chr_size > 8192;
        c.wram_present = c.wram_readable = c.wram_writable = on;
        c.wram_size = on ? 8192 : 0;
    } else {
        u8 on = row && row->default_ram;
        c.wram_present = c.wram_readable = c.wram_writable = on;
        c.wram_size = on ? 8192 : 0;
    }
    if (in.prg_nvram_size) {
        u32 n = in.prg_ram_size < sizeof c.wram ? in.prg_ram_size : sizeof c.wram;
        memset(c.wram, 0, n);
    } else {
        memset(c.wram, 0, sizeof c.wram);
    }
    if (c.board == 16 || c.board == 157 || c.board == 159)
        c.wram_present = c.wram_readable = c.wram_writable = 0;
    // Shared by every board: pending EEPROM pages committed, lines idle, barcode playback
    // cleared, the VRC7 core rebuilt or dropped, 5B noise.
    boards2_power_on_common();
    c.late_clock = c.board == 20;
    cart_fetch_reset();
    hw_cart_sched_caps();
    if (b2()) {
        boards2_power_on();
        return;
    }
    switch (c.board) {
    case 20:
        fds_map();
        fds_power_on();
        break;
    case 80: case 207: case 82: case 552: korrel_x1_power_on(); break;
    case 33: case 48: korrel_apply(); break;
    case 1: case 155: mmc1_power_on(); break;
    case 4: case 118: case 119: case 206: case 88: case 95: case 154: case 76: mmc3_power_on(); break;
    case 9: case 10: latch_power_on(); break;
    default: discrete_power_on(); break;
    }
}

u8 hw_board_snoop = 1;
u8 hw_board_irq = 1;
u8 hw_board_lazy;
u16 hw_board_sync_lo = 0x4020, hw_board_sync_hi = 0xFFFF;

void hw_cart_sched_caps() {
    const CartState &c = CART;
    const bool b = b2();
    hw_board_snoop = b || c.board == 20;
    hw_board_lazy = 0;
    hw_board_irq = 1;
    hw_board_sync_lo = 0x4020;
    hw_board_sync_hi = 0xFFFF;
    if (b || c.cpu_clock_on || c.late_clock) return;
    switch (c.board) {
    // Registers at $8000-$FFFF only, CHR and mirroring moved by writes or by the fetch latch
    // (9, 10), no IRQ.
    case 0: case 2: case 3: case 7: case 9: case 10: case 11: case 66:
    case 206: case 88: case 95: case 154: case 76:
        hw_board_irq = 0;
        hw_board_lazy = 1;
        hw_board_sync_lo = 0x8000;
        break;
    // SUROM/SXROM take a PRG line from CHR A12: the CPU's view depends on the fetches while
    // the two CHR registers differ in bit 4 (mmc1_apply keeps this up to date).
    case 1: case 155:
        hw_board_irq = 0;
        hw_board_lazy = (u8)hw_prg_is_stable();
        hw_board_sync_lo = 0x8000;
        break;
    // The A12 counter: its IRQ is named in fetch clocks (hw_cart_irq_clocks).
    case 4: case 118: case 119:
        hw_board_lazy = 1;
        hw_board_sync_lo = 0x8000;
        break;
    // X1-005 / X1-017: registers at $7EF0-$7EFF, no IRQ; CHR and mirroring at $7EF0-$7EF6, the
    // rest PRG banks and RAM enables, which nothing the picture processor does reads.
    case 80: case 207: case 82: case 552:
        hw_board_irq = 0;
        hw_board_lazy = 1;
        hw_board_sync_lo = 0x7EF0;
        hw_board_sync_hi = 0x7EF6;
        break;
    default: break;
    }
}

u32 hw_cart_irq_clocks() {
    switch (CART.board) {
    case 4: case 118: case 119: {
        const BoardRegisters &r = REGS;
        if (!r.irq_enable || r.irq_out) return HW_CART_IRQ_NEVER;
        if (r.irq_reload || r.irq_counter == 0) return r.irq_latch ? 1u + r.irq_latch : 1u;
        return r.irq_counter;
    }
    default: return hw_board_irq ? 0 : HW_CART_IRQ_NEVER;
    }
}

void hw_cart_cpu_write(u16 address, u8 value) {
    if (b2()) {
        boards2_cpu_write(address, value);
        return;
    }
    switch (CART.board) {
    case 20: fds_cpu_write(address, value); break;
    case 80: case 207: case 82: case 552: korrel_x1_write(address, value); break;
    case 33: case 48: korrel_tc_write(address, value); break;
    case 1: case 155: mmc1_write(address, value); break;
    case 4: case 118: case 119: case 206: case 88: case 95: case 154: case 76:
        mmc3_write(address, value);
        break;
    case 9: case 10: latch_write(address, value); break;
    default: discrete_write(address, value); break;
    }
}

int hw_cart_cpu_read(u16 address, u8 *out) {
    if (b2()) return boards2_cpu_read(address, out);
    switch (CART.board) {
    case 80: case 207: case 82: case 552: return korrel_x1_read(address, out);
    case 20: return fds_cpu_read(address, out);
    case 1: case 155: case 4: case 118: case 119: case 9: case 10: case 33: case 48:
    case 206: case 88: case 95: case 154: case 76:
        return address >= 0x6000 ? board_wram_read(address, out) : 0;
    default: return discrete_read(address, out);
    }
}

void hw_cart_cpu_read_snoop(u16 address, u8 value) {
    if (b2()) boards2_cpu_read_snoop(address, value);
    else if (CART.board == 20) fds_hle_snoop(address);
}

void hw_cart_ppu_addr_watched(u16 address) {
    if (b2()) {
        boards2_ppu_addr_watched(address);
        return;
    }
    switch (CART.board) {
    case 1: case 155: mmc1_ppu_watch(address); break;
    case 4: case 118: case 119: case 48: mmc3_a12_watch(address); break;
    case 96: oeka_watch(address); break;
    default: break;
    }
}

// MMC1 only follows the level while PRG A18 cannot depend on it (hw_prg_is_stable); the other
// watching boards (Oeka, the boards2 families) see every dot.
u8 hw_cart_a12_batch_mode() {
    if (!CART.ppu_watch) return A12_BATCH_NONE;
    if (b2()) return A12_BATCH_REFERENCE;
    switch (CART.board) {
    case 1: case 155: return hw_prg_is_stable() ? A12_BATCH_LEVEL : A12_BATCH_REFERENCE;
    case 4: case 118: case 119: case 48: return A12_BATCH_MMC3;
    default: return A12_BATCH_REFERENCE;
    }
}

int hw_cart_irq() {
    if (b2()) return boards2_irq();
    if (CART.board == 20) return fds_irq();
    return CART.regs.irq_out;
}

void hw_cart_cpu_clock() {
    if (b2()) {
        boards2_cpu_clock();
        return;
    }
    switch (CART.board) {
    case 40: discrete_cpu_clock(); break;
    case 48: korrel_tc0690_clock(); break;
    default: break;
    }
}

void hw_cart_cpu_clock_late() {
    if (CART.board == 20) fds_cpu_clock();
}

u32 hw_cart_nt_a10(u16 address) {
    if (b2()) return boards2_nt_a10(address);
    switch (CART.board) {
    case 207: return korrel_x1_nt_a10(address);
    case 118: case 95: return mmc3_nt_a10(address);
    default:
        switch (CART.mirroring) {
        case 0: return (address >> 1) & 0x400;
        case 1: return address & 0x400;
        case 2: return 0;
        default: return 0x400;
        }
    }
}

int hw_cart_nt_read(u16 address, int fetch_kind, u8 *out) {
    if (b2()) return boards2_nt_read(address, fetch_kind, out);
    return 0;
}

int hw_cart_nt_write(u16 address, u8 value) {
    if (b2()) return boards2_nt_write(address, value);
    return 0;
}

u32 hw_cart_mmc5_chr_index(u16 address) { return boards2_mmc5_chr_index(address); }

u8 hw_cart_chr_read(u16 address) {
    if (b2()) return boards2_chr_read(address);
    u32 off = (u32)CART.chr_off[(address >> 10) & 7] | (address & 0x3FF);
    if (CART.chr_is_ram && CART.chr_size) off %= CART.chr_size;
    u8 byte = CART.chr && off < cart_chr_buffer_bytes() ? CART.chr[off] : 0;
    switch (CART.board) {
    case 9: case 10: case 93: case 185: return latch_chr_read(address, byte);
    default: return byte;
    }
}

// Which fetches the picture processor may read through its pages (CartFetchMap): the cases
// where hw_cart_chr_read is a plain slot read and where the nametable byte is CIRAM under
// `mirroring` (ppu_ciram_index's default case, no hw_cart_nt_read hook).
int hw_cart_fetch_direct() {
    int d = 0;
    switch (CART.board) {
    case 9: case 10: case 93: case 185: case 5: case 19: case 210: break; // latches, MMC5, Namco
    default: d |= CART_DIRECT_CHR | (b2() ? CART_DIRECT_CHR_WRAP : 0); break;
    }
    switch (CART.board) {
    case 5: case 19: case 24: case 26: case 68: case 95: case 118: case 158: case 207: break;
    default: d |= CART_DIRECT_NT; break;
    }
    return d;
}

void hw_cart_ppu_rd(int kind) {
    if (b2()) {
        boards2_ppu_rd(kind);
        return;
    }
    if (CART.board == 9 || CART.board == 10) latch_ppu_rd(kind);
}

void hw_cart_ppu_data_read() {
    // Board 185 counts $2007 reads (its CHR stays off for the first two after power-on).
    if (CART.board == 185 && REGS.reg[7] < 255) REGS.reg[7]++;
}

float hw_cart_audio_level() {
    if (b2()) return boards2_audio_level();
    if (CART.board == 20) return (float)fds_audio_level();
    return 0.0f;
}

int hw_cart_famicom_only() {
    switch (CART.board) {
    case 19: case 20: case 24: case 26: case 85: return 1;
    default: return 0;
    }
}

int hw_prg_is_rom(u16 address) {
    return address >= 0x8000 && !((u32)CART.prg_off[(address >> 12) & 7] & (PRG_OFF_RAM | PRG_OFF_OPEN));
}

int hw_prg_is_stable() {
    const BoardRegisters &r = REGS;
    switch (CART.board) {
    case 1: case 155:
        return !(CART.prg_size > 256 * 1024 && (r.ctrl & 0x10) && ((r.chr0 ^ r.chr1) & 0x10));
    case 153:
        if (CART.prg_size > 256 * 1024) {
            u8 b = r.reg[0] & 1;
            for (int i = 1; i < 4; i++)
                if ((r.reg[i] & 1) != b) return 0;
        }
        return 1;
    default: return 1;
    }
}
