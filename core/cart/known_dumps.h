// The known-dumps table: header corrections for published cartridge dumps, found by the
// CRC-32 of PRG ROM followed by CHR ROM. The rows are compiled in from the build's
// PELQUIN_KNOWN_DUMPS file when present; otherwise the table is empty.
#pragma once
#include "core/types.h"
#include <cstddef>

struct KnownDumpRow {
    u32 crc;
    u16 mapper;  // corrected mapper
    u16 accepts; // header mapper this row also accepts
    u8 submapper;
    u8 arrangement; // 0 keep, 1 horizontal, 2 vertical
    u8 ram_valid;   // the two RAM sizes replace the header's
    u8 reserved0;
    u16 prg_ram;
    u16 prg_nvram;
    u8 four_screen;
    u8 reserved1[3];
    u32 prg_rom;
    u32 chr_rom;
};
static_assert(sizeof(KnownDumpRow) == 28);
static_assert(offsetof(KnownDumpRow, submapper) == 8 && offsetof(KnownDumpRow, prg_ram) == 12);
static_assert(offsetof(KnownDumpRow, four_screen) == 16 && offsetof(KnownDumpRow, prg_rom) == 20);

// The table in use (tests may point these at a table of their own and restore them).
extern const KnownDumpRow *nes_known_dumps;
extern u32 nes_known_dumps_count;
// The table compiled into this build.
extern const KnownDumpRow nes_known_dumps_builtin[];
extern const u32 nes_known_dumps_builtin_count;
