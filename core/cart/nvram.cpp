// Battery save regions of the loaded cartridge, exported and imported as raw bytes in a fixed
// order of parts, and the PRG ROM digest the host compares with the native program.
#include "core/cart/cart.h"
#include "core/crc.h"
#include "boards/boards2.h"
#include <cstring>

namespace {

struct Part {
    u8 *p;
    u32 n;
};

u16 eeprom_size(int i) {
    u16 s = hw_cart.eeprom[i].size;
    return s > 256 ? 256 : s;
}

// Fills up to three parts of a region; returns the number of parts.
int region_parts(int region, Part *parts) {
    const CartImageInfo &in = hw_cart.info;
    int n = 0;
    switch (in.mapper) {
    case 157:
        if (region == 0) parts[n++] = {hw_cart.eeprom[1].data, eeprom_size(1)};
        else if (region == 1) parts[n++] = {hw_cart.eeprom[0].data, eeprom_size(0)};
        return n;
    case 16: case 159:
        if (region == 0) parts[n++] = {hw_cart.eeprom[0].data, eeprom_size(0)};
        return n;
    default: break;
    }
    if (region != 0) return 0;
    // Bounded by the buffers actually held: the loader's limits keep these inside, but a
    // cartridge record restored from elsewhere must not reach past them.
    u32 ram_at = in.prg_ram_size < sizeof hw_cart.wram ? in.prg_ram_size : sizeof hw_cart.wram;
    u32 nv = in.prg_nvram_size;
    if (nv > sizeof hw_cart.wram - ram_at) nv = sizeof hw_cart.wram - ram_at;
    if (nv) parts[n++] = {hw_cart.wram + ram_at, nv};
    if (in.chr_nvram_size && hw_cart.chr && hw_cart.chr_is_ram &&
        (u64)in.chr_ram_size + in.chr_nvram_size <= hw_cart.chr_size)
        parts[n++] = {hw_cart.chr + in.chr_ram_size, in.chr_nvram_size};
    if (in.mapper == 5 && (in.battery || in.prg_nvram_size))
        parts[n++] = {hw_cart.extra_ram, 1024};
    if (in.mapper == 19 && (in.battery || in.submapper == 1))
        parts[n++] = {hw_cart.extra_ram, 128};
    return n;
}

} // namespace

u32 cyc_nvram_size(int region) {
    Part parts[4];
    int n = region_parts(region, parts);
    u32 s = 0;
    for (int i = 0; i < n; i++) s += parts[i].n;
    return s;
}

int cyc_nvram_export(int region, u8 *buffer, u32 size) {
    Part parts[4];
    int n = region_parts(region, parts);
    u32 total = 0;
    for (int i = 0; i < n; i++) total += parts[i].n;
    if (size != total || (size && !buffer)) return 0;
    boards2_eeprom_commit_all(); // a page still inside its write delay belongs in the save
    for (int i = 0; i < n; i++) {
        memcpy(buffer, parts[i].p, parts[i].n);
        buffer += parts[i].n;
    }
    return 1;
}

int cyc_nvram_import(int region, const u8 *buffer, u32 size) {
    Part parts[4];
    int n = region_parts(region, parts);
    u32 total = 0;
    for (int i = 0; i < n; i++) total += parts[i].n;
    if (size != total || (size && !buffer)) return 0;
    for (int i = 0; i < n; i++) {
        memcpy(parts[i].p, buffer, parts[i].n);
        buffer += parts[i].n;
    }
    return 1;
}

u32 cyc_prg_hash() { return cyc_fnv1a32(hw_cart.prg, hw_cart.prg ? hw_cart.prg_size : 0); }
