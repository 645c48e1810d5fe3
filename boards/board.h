// Board entry points: each is one function switching on hw_cart.board. The console core calls
// them at fixed points of each bus cycle and picture-processor fetch.
#pragma once
#include "core/types.h"
#include <cstdio>

struct BoardRow {
    i32 mapper;
    const char *name;
    u8 ppu_watch;   // the board must see every picture-processor address
    u8 default_ram; // 8 KB of cartridge RAM when the image says nothing
};
extern const BoardRow MAPPERS[];
extern const int MAPPERS_COUNT;
const BoardRow *hw_cart_board_row(int mapper); // null without a row

int hw_cart_supports(int mapper);
const char *hw_cart_mapper_name(int mapper);
void hw_cart_power_on();
void hw_cart_cpu_write(u16 address, u8 value);
int hw_cart_cpu_read(u16 address, u8 *out);
void hw_cart_cpu_read_snoop(u16 address, u8 value);
void hw_cart_ppu_addr_watched(u16 address);
int hw_cart_irq();
void hw_cart_cpu_clock();
void hw_cart_cpu_clock_late();
u32 hw_cart_nt_a10(u16 address);
int hw_cart_nt_read(u16 address, int fetch_kind, u8 *out);
int hw_cart_nt_write(u16 address, u8 value);
u8 hw_cart_chr_read(u16 address);
int hw_cart_fetch_direct(); // CART_DIRECT_* (core/cart/cart.h)
u32 hw_cart_mmc5_chr_index(u16 address);
void hw_cart_ppu_rd(int kind);
void hw_cart_ppu_data_read();
float hw_cart_audio_level();
int hw_cart_famicom_only();
u64 hw_cart_state_hash(u64 seed);
void hw_cart_state_dump(FILE *stream);
int hw_prg_is_rom(u16 address);

// What the catch-up scheduler may assume of the loaded board (hw_cart_sched_caps, run at
// power-on and after a restore). hw_board_snoop: the board watches CPU reads;
// hw_board_irq: the board can drive IRQ; hw_board_lazy: the board reacts to nothing but CPU
// writes and picture-processor fetches, so the chips may lag the CPU; writes in
// hw_board_sync_lo..hw_board_sync_hi reach registers the picture processor depends on.
extern u8 hw_board_snoop;
extern u8 hw_board_irq;
extern u8 hw_board_lazy;
extern u16 hw_board_sync_lo, hw_board_sync_hi;
void hw_cart_sched_caps();
// Pattern-fetch clocks the board must count before its IRQ could assert: 0 unknown or now,
// HW_CART_IRQ_NEVER when no count of fetches alone raises it.
constexpr u32 HW_CART_IRQ_NEVER = 0xFFFFFFFFu;
u32 hw_cart_irq_clocks();
int hw_prg_is_stable();
