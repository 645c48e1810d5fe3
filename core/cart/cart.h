// The loaded cartridge (or disk) record, the image parser's corrected header, and the loader,
// save-region and PRG-digest entry points. Layouts are pinned: save states and machine
// snapshots copy CartState whole, and the board hash reads fixed-size blocks of it.
#pragma once
#include "boards/boards2_regs.h"
#include "core/types.h"
#include <cstddef>

struct CartImageInfo {
    u32 prg_rom_size;
    u32 chr_rom_size;
    u32 prg_ram_size;
    u32 prg_nvram_size;
    u32 chr_ram_size;
    u32 chr_nvram_size;
    u16 mapper;
    u8 submapper;
    u8 nes2;
    u8 four_screen;
    u8 vertical;
    u8 battery;
    u8 trainer;
    u8 timing;
    u8 console_type;
    u64 header_size;
};
static_assert(sizeof(CartImageInfo) == 48);
static_assert(offsetof(CartImageInfo, mapper) == 24 && offsetof(CartImageInfo, header_size) == 40);

constexpr u32 CART_FDS_DRIVE_BYTES = 40;
constexpr u32 CART_FDS_SOUND_BYTES = 180;

struct BoardRegisters {
    // MMC1 (1, 155)
    u8 shift, shift_count, ctrl, chr0, chr1, prg;
    u8 pad0[2];
    u64 mmc1_write_cycle; // CPU cycle of the last accepted serial write
    // Common block: MMC3 family, discrete boards, latches
    u8 bank_select;
    u8 reg[8];
    u8 mirror_reg;
    u8 ram_protect;
    u8 irq_latch;
    u8 irq_counter;
    u8 irq_reload;
    u8 irq_enable;
    u8 irq_out;
    u8 a12;       // last PPU A12 level seen
    u8 irq_delay; // board 48: CPU cycles until the interrupt
    u8 pad1[6];
    u64 a12_low_cycle; // CPU cycle at which A12 last went low
    u8 latch;
    u8 pattern_pending;
    u16 pattern_addr;
    u16 vrc_chr[8]; // VRC CHR banks; X1-005 family: RAM-enable latches in [0..2]
    u16 irq_latch16;
    u16 irq_counter16;
    i32 irq_prescaler;
    u8 irq_mode;
    u8 pad2[3];
    u64 irq_enable_cycle; // CPU cycle of the enabling write
    // Family blocks (boards2_regs.h)
    alignas(8) Mmc5Regs mmc5;
    alignas(8) u8 fds_drive[CART_FDS_DRIVE_BYTES];
    u8 fds_sound[CART_FDS_SOUND_BYTES];
    alignas(4) Vrc6Regs vrc6;
    alignas(4) NamcoRegs namco;
    alignas(4) JalecoRegs jaleco;
    RamboRegs rambo;
    alignas(2) Fme7Regs fme7;
    alignas(4) S5bRegs s5b;
    alignas(8) Vrc7Regs vrc7;
    u8 reserved[8]; // zero; keeps the stored record at its size
};
static_assert(offsetof(BoardRegisters, bank_select) == 16 && offsetof(BoardRegisters, a12) == 32);
static_assert(offsetof(BoardRegisters, a12_low_cycle) == 40 && offsetof(BoardRegisters, latch) == 48);
static_assert(offsetof(BoardRegisters, vrc_chr) == 52 && offsetof(BoardRegisters, irq_prescaler) == 72);
static_assert(offsetof(BoardRegisters, irq_enable_cycle) == 80 && offsetof(BoardRegisters, mmc5) == 88);
static_assert(offsetof(BoardRegisters, fds_drive) == 200 && offsetof(BoardRegisters, vrc6) == 420);
static_assert(offsetof(BoardRegisters, namco) == 444 && offsetof(BoardRegisters, jaleco) == 468);
static_assert(offsetof(BoardRegisters, rambo) == 488 && offsetof(BoardRegisters, fme7) == 516);
static_assert(offsetof(BoardRegisters, s5b) == 536 && offsetof(BoardRegisters, vrc7) == 576);
static_assert(sizeof(Mmc5Regs) == 112 && sizeof(RamboRegs) == 27 && sizeof(JalecoRegs) == 20);
static_assert(sizeof(Fme7Regs) == 18 && sizeof(S5bRegs) == 36 && sizeof(BarcodeState) == 208);
static_assert(CART_FDS_DRIVE_BYTES + CART_FDS_SOUND_BYTES == 220);
static_assert(sizeof(BoardRegisters) == 664);

// prg_off markers
constexpr u32 PRG_OFF_RAM = 0x80000000u;  // cartridge RAM, offset & 0x1FFFF into wram
constexpr u32 PRG_OFF_OPEN = 0x40000000u; // open bus

struct CartState {
    u8 *prg;
    u32 prg_size;
    u32 prg_pages;
    u8 *chr;
    u32 chr_size;
    u32 chr_pages;
    u8 chr_is_ram;
    u32 chr_ram_offset;
    u32 chr_ram_size;
    CartImageInfo info;
    EepromState eeprom[2];
    u32 wram_size;
    u8 wram[0x20000];
    u8 chr_writable[8];
    u8 ciram_map;
    i32 prg_off[8];
    i32 chr_off[8];
    u32 wram_window;
    u16 board;
    u8 mirroring; // 0 horizontal, 1 vertical, 2 one-screen lower, 3 one-screen upper
    u8 ppu_watch;
    u8 cpu_clock_on;
    u8 late_clock;
    u8 wram_present, wram_readable, wram_writable;
    BoardRegisters regs;
    u8 extra_ram[1024]; // MMC5 ExRAM, Namco 163 sound RAM
    BarcodeState barcode;
};
static_assert(offsetof(CartState, info) == 48 && offsetof(CartState, eeprom) == 96);
static_assert(offsetof(CartState, wram_size) == 656 && offsetof(CartState, wram) == 660);
static_assert(offsetof(CartState, chr_writable) == 131732 && offsetof(CartState, prg_off) == 131744);
static_assert(offsetof(CartState, wram_window) == 131808 && offsetof(CartState, board) == 131812);
static_assert(offsetof(CartState, regs) == 131824 && offsetof(CartState, extra_ram) == 132488);
static_assert(offsetof(CartState, barcode) == 133512);
static_assert(sizeof(CartState) == 133720);

extern CartState hw_cart;

// Bytes of the CHR buffer: the rounded CHR part plus, on 77 and 119, the CHR RAM behind it.
// CHR offsets of ROM boards are bounded by this; CHR RAM cartridges wrap at chr_size.
inline u32 cart_chr_buffer_bytes() {
    return hw_cart.chr_pages * 1024u + (hw_cart.chr_ram_offset ? hw_cart.chr_ram_size : 0);
}

// Parses and corrects an image header without touching the machine. 1 on success.
int nes_cart_image(const u8 *data, size_t length, CartImageInfo *out);
// Loads an image into hw_cart and powers the board on. On refusal the previous cartridge is
// left byte-identical and a one-line reason goes to err (when err and errcap are given).
bool cyc_load_ines(const u8 *data, size_t size, char *err, size_t errcap);

// Battery save regions of the loaded cartridge.
u32 cyc_nvram_size(int region);
int cyc_nvram_export(int region, u8 *buffer, u32 size);
int cyc_nvram_import(int region, const u8 *buffer, u32 size);
u32 cyc_prg_hash();

// Where the picture processor's fetches read without asking the board: per 1 KB pattern slot a
// page, valid while chr_off[slot] still holds the offset it was made from (chr_key), and per
// nametable quadrant a CIRAM page, valid while `mirroring` holds nt_key. A bank or mirroring
// change therefore invalidates its page by itself; a mismatch refills it (cart_fetch_refill_*).
// Boards whose reads are not plain slot reads (pattern latches, extension nametables, CIRAM A10
// from bank registers) are flagged at load and keep the impossible keys, so every fetch asks
// them. Process-wide, never stored: rebuilt after a load, power-on or state reload.
struct CartFetchMap {
    const u8 *chr[8];
    i32 chr_key[8];
    const u8 *nt[4];
    u8 nt_key;
    u8 direct; // CART_DIRECT_* of the loaded board
};
constexpr i32 CART_FETCH_NO_KEY = (i32)0x80000000; // no chr_off takes this value
constexpr u8 CART_DIRECT_CHR = 1;      // pattern reads are plain slot reads
constexpr u8 CART_DIRECT_CHR_WRAP = 2; // ... wrapping at chr_size (else the buffer rule)
constexpr u8 CART_DIRECT_NT = 4;       // nametable reads follow `mirroring` alone
extern CartFetchMap hw_cart_fetch;

// Drops every page (after a load, power-on or state reload).
void cart_fetch_reset();
// The slot's page from chr_off, when the board allows it; the byte at a as a board read gives it.
u8 cart_fetch_refill_chr(u16 address);
// The quadrants' pages from `mirroring`, when the board allows it.
void cart_fetch_refill_nt();
