// Native code of the game build: entry tables, lookup, the inner native run, build constants.
// The tables and constants are generated (tools/pelquin_gen) into the game library; a
// program linked without one gets the empty defaults of native_none.cpp.
#pragma once
#include "core/types.h"

using CycChunkFn = void (*)();

struct CycNativeView {
    const u8 *bits;           // 512-byte entry bitmap of one 4 KB slot, or null
    const CycChunkFn *chunks; // four chunk functions indexed by (address >> 10) & 3, or null
};

struct CycRamView;

// Some view of the table has an entry bitmap (a build without native code has none; the run
// loop then makes no lookup).
extern u8 cyc_native_any;
bool cyc_native_has(u16 address);
void cyc_native_run();
int cyc_native_prg_code_byte(u32 offset);
// Chunk function for the PC under the current mapping, or null (the lookup of cyc_native_run).
CycChunkFn cyc_native_chunk_at(u16 address);
// Replaces the VIEWS table the lookups use (tests); null goes back to the build's own.
void cyc_native_set_views(const CycNativeView *views);

// Generated tables: row = 4 KB PRG bank * 8 + CPU slot, banks 0-31.
extern const CycNativeView VIEWS[256];
extern const u8 PRG_CODE_BYTES[16384];

// Build constants (a build without native code has a null program name).
extern const char *const cyc_native_program_name;
extern const char *const cyc_native_display_name;
extern const int cyc_native_console;
extern const u32 cyc_native_fds_bios_crc32;
extern const char *const cyc_native_fds_image_path;
extern const char *const cyc_native_fds_bios_path;
extern const char *const cyc_native_fds_hle;
extern const u32 cyc_native_prg_hash;
extern const u32 cyc_native_cart_hash;
extern const u32 cyc_native_ram_view_count;
extern const CycRamView *const cyc_native_ram_views;
