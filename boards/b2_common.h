// Shared helpers of the larger board families: typed views of the family blocks inside
// hw_cart, slot setters that apply the wrap rule, and the family entry points that
// boards2.cpp dispatches to. Only board code includes this.
#pragma once
#include "boards/boards2_regs.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <cstdio>

inline Mmc5Regs &b2_mmc5() { return hw_cart.regs.mmc5; }
inline Vrc6Regs &b2_vrc6() { return hw_cart.regs.vrc6; }
inline NamcoRegs &b2_namco() { return hw_cart.regs.namco; }
inline JalecoRegs &b2_jaleco() { return hw_cart.regs.jaleco; }
inline RamboRegs &b2_rambo() { return hw_cart.regs.rambo; }
inline Fme7Regs &b2_fme7() { return hw_cart.regs.fme7; }
inline S5bRegs &b2_s5b() { return hw_cart.regs.s5b; }
inline Vrc7Regs &b2_vrc7() { return hw_cart.regs.vrc7; }
inline EepromState &b2_eeprom(int n) { return hw_cart.eeprom[n]; }
inline BarcodeState &b2_barcode() { return hw_cart.barcode; }

inline u32 b2_prg_mask() { return hw_cart.prg_pages ? hw_cart.prg_pages - 1 : 0; }
inline u32 b2_chr_mask() { return hw_cart.chr_pages ? hw_cart.chr_pages - 1 : 0; }
// Number of 8 KB PRG banks (at least 1).
inline u32 b2_prg8_count() { return hw_cart.prg_pages >= 2 ? hw_cart.prg_pages / 2 : 1; }

// 8 KB PRG bank into CPU window w (0 = $8000 .. 3 = $E000).
inline void b2_prg8(int w, u32 bank) {
    hw_cart.prg_off[w * 2] = (i32)(((bank * 2) & b2_prg_mask()) << 12);
    hw_cart.prg_off[w * 2 + 1] = (i32)(((bank * 2 + 1) & b2_prg_mask()) << 12);
}
// 16 KB PRG bank into half h (0 = $8000, 1 = $C000).
inline void b2_prg16(int h, u32 bank) {
    b2_prg8(h * 2, bank * 2);
    b2_prg8(h * 2 + 1, bank * 2 + 1);
}
inline void b2_prg32(u32 bank) {
    b2_prg16(0, bank * 2);
    b2_prg16(1, bank * 2 + 1);
}
inline u32 b2_last8() { return b2_prg8_count() - 1; }
// 1 KB CHR bank into PPU slot s.
inline void b2_chr1(int s, u32 bank) { hw_cart.chr_off[s] = (i32)((bank & b2_chr_mask()) << 10); }
inline void b2_chr2(int s, u32 bank) {
    b2_chr1(s, bank * 2);
    b2_chr1(s + 1, bank * 2 + 1);
}
inline void b2_chr4(int s, u32 bank) {
    for (int i = 0; i < 4; i++) b2_chr1(s + i, bank * 4 + i);
}
inline void b2_chr8(u32 bank) {
    for (int i = 0; i < 8; i++) b2_chr1(i, bank * 8 + i);
}
// Mirroring codes of hw_cart.mirroring.
enum { MIR_H = 0, MIR_V = 1, MIR_1L = 2, MIR_1H = 3 };

// The CIRAM page bit a nametable address reaches under `mirroring`.
inline u32 b2_ciram_a10(u16 address) {
    switch (hw_cart.mirroring) {
    case MIR_H: return (address >> 1) & 0x400;
    case MIR_V: return address & 0x400;
    case MIR_1L: return 0;
    default: return 0x400;
    }
}
inline u8 b2_chr_byte(u32 off) { return hw_cart.chr && hw_cart.chr_size ? hw_cart.chr[off % hw_cart.chr_size] : 0; }
inline u8 b2_chr_slot_read(u16 address) {
    return b2_chr_byte((u32)hw_cart.chr_off[(address >> 10) & 7] | (address & 0x3FF));
}

// --- family entry points (each file owns its family's registers) ---
// VRC2/VRC4 (21-23, 25), VRC3 (73), VRC7 banking (85), shared VRC IRQ
void vrc24_power_on();
void vrc24_write(u16 address, u8 value);
void vrc24_apply();
int vrc24_read(u16 address, u8 *out);
void vrc_irq_write_control(u8 value);
void vrc_irq_ack();
void vrc_irq_clock();
void vrc3_power_on();
void vrc3_write(u16 address, u8 value);
void vrc3_clock();
void vrc7_power_on();
void vrc7_write(u16 address, u8 value);
void vrc7_apply();
// VRC6 (24, 26)
void vrc6_power_on();
void vrc6_write(u16 address, u8 value);
void vrc6_apply();
u32 vrc6_nt_bank(u16 address);
int vrc6_nt_read(u16 address, u8 *out);
int vrc6_nt_write(u16 address, u8 value);
void vrc6_sound_clock();
float vrc6_level();
// Bandai FCG (16, 153, 157, 159)
void bandai_power_on();
void bandai_write(u16 address, u8 value);
int bandai_read(u16 address, u8 *out);
void bandai_apply();
void bandai_clock();
void bandai_ppu_addr(u16 address);
// Serial EEPROM and barcode (b2_eeprom.cpp)
void eeprom_reset_lines(EepromState &e);
void eeprom_step(EepromState &e, u8 scl, u8 sda);
void eeprom_clock(EepromState &e);
void eeprom_commit_now(EepromState &e);
int barcode_bit();
// Jaleco SS88006 (18)
void jaleco_power_on();
void jaleco_write(u16 address, u8 value);
int jaleco_read(u16 address, u8 *out);
void jaleco_clock();
// Namco 163 / 175 / 340 (19, 210)
void namco_power_on();
void namco_write(u16 address, u8 value);
int namco_read(u16 address, u8 *out);
void namco_apply();
void namco_clock();
u32 namco_nt_a10(u16 address);
int namco_nt_read(u16 address, u8 *out);
int namco_nt_write(u16 address, u8 value);
u8 namco_chr_read(u16 address);
float namco_level();
// Irem G-101 (32), H3001 (65)
void irem_power_on();
void irem_write(u16 address, u8 value);
void irem_clock();
// RAMBO-1 (64, 158)
void rambo_power_on();
void rambo_write(u16 address, u8 value);
void rambo_ppu_addr(u16 address);
void rambo_clock();
u32 rambo_nt_a10(u16 address);
// Sunsoft-3 (67), Sunsoft-4 (68), FME-7 (69) with 5B sound
void sunsoft_power_on();
void sunsoft_write(u16 address, u8 value);
int sunsoft_read(u16 address, u8 *out);
void sunsoft_clock();
int sunsoft4_nt_read(u16 address, u8 *out);
int sunsoft4_nt_write(u16 address, u8 value);
void s5b_write_reg(u8 reg, u8 value);
void s5b_clock();
float s5b_level();
void s5b_fill_amplitude();
// MMC5 (5)
void mmc5_power_on();
void mmc5_write(u16 address, u8 value);
int mmc5_read(u16 address, u8 *out);
void mmc5_read_snoop(u16 address, u8 value);
void mmc5_clock();
int mmc5_irq();
int mmc5_nt_read(u16 address, int fetch_kind, u8 *out);
int mmc5_nt_write(u16 address, u8 value);
u8 mmc5_chr_read(u16 address);
void mmc5_ppu_rd(int kind);
float mmc5_level();
// VRC7 sound (b2_vrc7_audio.cpp)
void vrc7_sound_clock();
float vrc7_level();
void vrc7_sound_write(u16 address, u8 value);

// Common RAM rule for $6000-$7FFF.
inline int b2_wram_read(u16 address, u8 *out) {
    if (!hw_cart.wram_present || !hw_cart.wram_readable || !hw_cart.wram_size) return 0;
    *out = hw_cart.wram[((address & 0x1FFF) + hw_cart.wram_window) % hw_cart.wram_size];
    return 1;
}
inline void b2_wram_write(u16 address, u8 value) {
    if (!hw_cart.wram_present || !hw_cart.wram_writable || !hw_cart.wram_size) return;
    hw_cart.wram[((address & 0x1FFF) + hw_cart.wram_window) % hw_cart.wram_size] = value;
}
