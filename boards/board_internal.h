// Shared slot-setting routines and the per-family entry points behind the board dispatch.
// Bank numbers wrap to the rounded PRG/CHR buffer (pages are powers of two).
#pragma once
#include "core/bus.h"
#include "core/cart/cart.h"

#define CART hw_cart
#define REGS hw_cart.regs

inline void set_prg4(int slot, u32 page) {
    CART.prg_off[slot & 7] = (i32)((page & (CART.prg_pages - 1)) << 12);
}
inline void set_prg8(int slot8, u32 bank) {
    set_prg4(slot8 * 2, bank * 2);
    set_prg4(slot8 * 2 + 1, bank * 2 + 1);
}
inline void set_prg16(int half, u32 bank) {
    for (int i = 0; i < 4; i++) set_prg4(half * 4 + i, bank * 4 + i);
}
inline void map_prg32(u32 bank) {
    for (int i = 0; i < 8; i++) set_prg4(i, bank * 8 + i);
}
inline void set_prg_open(int slot) { CART.prg_off[slot & 7] = (i32)PRG_OFF_OPEN; }
// 4 KB of cartridge RAM at a slot (byte offset into wram).
inline void set_prg_ram(int slot, u32 offset) {
    CART.prg_off[slot & 7] = (i32)(PRG_OFF_RAM | (offset & 0x1FFFF));
}
inline u32 last_prg8() { return CART.prg_pages / 2 ? CART.prg_pages / 2 - 1 : 0; }
inline u32 last_prg16() { return CART.prg_pages / 4 ? CART.prg_pages / 4 - 1 : 0; }
// First 16 KB bank at $8000, last 16 KB fixed at $C000.
inline void uxrom_reset() {
    set_prg16(0, 0);
    set_prg16(1, last_prg16());
}

inline void set_chr1(int slot, u32 page) {
    CART.chr_off[slot & 7] = (i32)((page & (CART.chr_pages - 1)) << 10);
}
inline void set_chr2(int slot2, u32 bank) {
    set_chr1(slot2 * 2, bank * 2);
    set_chr1(slot2 * 2 + 1, bank * 2 + 1);
}
inline void set_chr4(int half, u32 bank) {
    for (int i = 0; i < 4; i++) set_chr1(half * 4 + i, bank * 4 + i);
}
inline void set_chr8(u32 bank) {
    for (int i = 0; i < 8; i++) set_chr1(i, bank * 8 + i);
}

// The PRG byte currently under a CPU address ($8000-$FFFF), as a read would see it.
u8 board_prg_byte(u16 address);
// Bus conflict: the written value ANDed with the byte the ROM drives at the same time.
inline u8 bus_conflict(u16 address, u8 value) { return value & board_prg_byte(address); }
// The default $6000-$7FFF cartridge RAM rule.
void board_wram_write(u16 address, u8 value);
int board_wram_read(u16 address, u8 *out);

// Families (one source file each).
void korrel_x1_power_on();
void korrel_x1_apply();
void korrel_x1_write(u16 address, u8 value);
int korrel_x1_read(u16 address, u8 *out);
u32 korrel_x1_nt_a10(u16 address);
void korrel_apply();
void korrel_tc_write(u16 address, u8 value);
void korrel_tc0690_clock();

void mmc1_power_on();
void mmc1_apply();
void mmc1_write(u16 address, u8 value);
void mmc1_ppu_watch(u16 address);

void mmc3_power_on();
void mmc3_apply();
void mmc3_write(u16 address, u8 value);
void mmc3_a12_watch(u16 address);
void mmc3_irq_edge(u16 vbus);
u32 mmc3_nt_a10(u16 address);

void discrete_power_on();
void discrete_write(u16 address, u8 value);
int discrete_read(u16 address, u8 *out);
void discrete_cpu_clock();
void discrete_apply();
bool nina001();

void latch_power_on();
void latch_write(u16 address, u8 value);
void latch_apply();
u8 latch_chr_read(u16 address, u8 byte);
void latch_ppu_rd(int kind);
void oeka_apply();
void oeka_watch(u16 address);
