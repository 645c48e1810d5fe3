// The mod interface: controlled access to the running machine for game builds and mods.
// Memory access without bus side effects, PRG/CHR replacement, ROM read overrides, CPU
// registers, the return hook and the RAM read policy; isolated calls into game routines.
#pragma once
#include "core/cpu/cpu.h"
#include "core/types.h"

struct CycModRegs {
    u8 a, x, y, s;
    u8 p; // bit 5 always set, B clear
    u8 pad;
    u16 pc;
};
static_assert(sizeof(CycModRegs) == 8 && offsetof(CycModRegs, pc) == 6);

struct ModCallStats {
    u64 scopes;
    u64 calls;
    u64 failed;
    u64 cycles;
};

using ModReturnHookFn = void (*)();

// ROM read overrides.
bool cyc_mod_set_rom_read_override(u16 address, u8 value);
bool cyc_mod_set_prg_read_override(u32 prg_offset, u8 expected, u8 value);
int cyc_mod_rom_read_override_count();
void cyc_mod_clear_rom_read_overrides();

// Memory.
u8 cyc_mod_peek(u16 address);
bool cyc_mod_peek_ok(u16 address, u8 *out);
bool cyc_mod_poke(u16 address, u8 value);
u8 *cyc_mod_prg_data_rw(size_t *size);
bool cyc_mod_apply_cart_payload(const u8 *data, size_t length);
bool cyc_mod_apply_cart_data_payload(const u8 *data, size_t length);
size_t cyc_mod_copy_cart_payload(void *dst, size_t capacity);
bool cyc_mod_chr_poke(u16 address, u8 value);
bool cyc_mod_ciram_upload(size_t offset, const void *data, size_t length);

// Registers and hooks.
void cyc_mod_regs(CycModRegs *out);
void cyc_mod_set_regs(const CycModRegs *in);
void cyc_mod_set_return_hook(ModReturnHookFn fn);
ModReturnHookFn cyc_mod_return_hook(); // the installed one, or null
void cyc_mod_set_ram_read_hook(RamReadPolicyFn fn);

// Isolated calls.
bool cyc_mod_isolate_begin();
void cyc_mod_isolate_end();
void cyc_mod_allow_isolated_hooks(bool allow);
bool cyc_mod_isolated();
void cyc_mod_set_call_budget(u64 cycles);
bool cyc_mod_call(u16 target, CycModRegs *regs);
bool cyc_mod_call_commit(u16 target, CycModRegs *regs);
bool cyc_mod_call_commit_hooked(u16 target, CycModRegs *regs);
void cyc_mod_stats(ModCallStats *out);
void cyc_mod_frame_end();
