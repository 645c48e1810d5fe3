// Whole-machine memory and hardware hashes and their text dumps: what headless runs print per
// frame and compare between executions. Read-only over every record.
#include "core/machine.h"
#include "core/machine_ext.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"

static_assert(sizeof(((MachineState *)nullptr)->ram) == 2048);
static_assert(sizeof(((PpuState *)nullptr)->oam) == 256);
static_assert(sizeof(((PpuState *)nullptr)->palette) == 32);
static_assert(sizeof(hw_frame_index) == 256 * 240 * sizeof(u16));

static u64 fold(const u8 *p, u32 n, u64 b = 0) {
    for (u32 i = 0; i < n; i++) b = b * 131 + p[i];
    return b;
}

// The 1 KB of board memory outside the cartridge RAM: MMC5 ExRAM, Namco 163 internal RAM
// (whose first 128 bytes are what the chip keeps).
static const u8 *board_extra(u32 *n) {
    if (hw_cart.board == 5) {
        *n = 1024;
        return hw_cart.extra_ram;
    }
    if (hw_cart.board == 19) {
        *n = 128;
        return hw_cart.extra_ram;
    }
    *n = 0;
    return nullptr;
}

u64 cyc_mem_state_hash() {
    hw_sched_sync();
    u64 h = hw.cycles;
    h = cyc_trace_mix(h, fold(hw.ram, sizeof hw.ram));
    u32 ciram_size;
    const u8 *ciram = cyc_ppu_ciram(&ciram_size);
    h = cyc_trace_mix(h, fold(ciram, ciram_size));
    u64 b = fold(ppu.oam, sizeof ppu.oam);
    for (u8 c : ppu.palette) b = b * 131 + (c & 0x3F);
    h = cyc_trace_mix(h, b);
    u32 n;
    if (const u8 *chr = cyc_chr_ram(&n)) h = cyc_trace_mix(h, fold(chr, n));
    if (const u8 *wram = cyc_cart_ram(&n)) h = cyc_trace_mix(h, fold(wram, n));
    b = 0;
    for (u16 px : hw_frame_index) b = b * 131 + px;
    h = cyc_trace_mix(h, b);
    if (const u8 *extra = board_extra(&n))
        for (u32 i = 0; i < n; i++) h = cyc_trace_mix(h, extra[i]);
    if (hw_cart.board == 20) h = fds_media_hash(h);
    return h;
}

static void dump_block(FILE *f, const char *label, const u8 *p, u32 n, u8 mask = 0xFF) {
    for (u32 off = 0; off < n; off += 32) {
        fprintf(f, "%s %04X:", label, off);
        for (u32 i = off; i < n && i < off + 32; i++) fprintf(f, " %02X", p[i] & mask);
        fputc('\n', f);
    }
}

void cyc_mem_state_dump(FILE *f) {
    hw_sched_sync();
    fprintf(f, "cycles %llu\n", (unsigned long long)hw.cycles);
    dump_block(f, "ram", hw.ram, sizeof hw.ram);
    u32 n;
    const u8 *ciram = cyc_ppu_ciram(&n);
    dump_block(f, "ciram", ciram, n);
    dump_block(f, "oam", ppu.oam, sizeof ppu.oam);
    dump_block(f, "palette", ppu.palette, sizeof ppu.palette, 0x3F);
    if (const u8 *chr = cyc_chr_ram(&n)) dump_block(f, "chr_ram", chr, n);
    if (const u8 *wram = cyc_cart_ram(&n)) dump_block(f, "wram", wram, n);
    for (int y = 0; y < 240; y++) {
        fprintf(f, "frame %3d:", y);
        for (int x = 0; x < 256; x++) fprintf(f, " %03X", hw_frame_index[y * 256 + x]);
        fputc('\n', f);
    }
    if (const u8 *extra = board_extra(&n)) {
        for (u32 off = 0; off < n; off += 32) {
            fputs("exram ", f);
            for (u32 i = off; i < n && i < off + 32; i++)
                fprintf(f, i == off ? "%02X" : " %02X", extra[i]);
            fputc('\n', f);
        }
    }
}

u64 cyc_hw_state_hash() {
    hw_sched_sync();
    u64 bus = hw.cpu_addr;
    bus = bus * 131 + hw.cpu_reading;
    bus = bus * 131 + hw.data_bus;
    bus = bus * 131 + hw.internal_bus;
    bus = bus * 131 + hw.data_driven;
    bus = bus * 131 + hw.irq_line;
    u64 clock = (u64)hw.tick << 32 | (u64)hw.align << 40 | (u64)ppu.scanline | (u64)ppu.dot << 16;
    u64 h = cyc_trace_mix(clock, bus);
    const ExtraScanlineTiming &x = hw_extra_timing;
    if (x.count || x.active)
        h = cyc_trace_mix(h, (u64)x.count | (u64)x.line << 16 | (u64)x.active << 32);
    if (hw_zapper.port) {
        h = cyc_trace_mix(h, hw_zapper.dot_clock);
        h = cyc_trace_mix(h, hw_zapper.light_until);
        h = cyc_trace_mix(h, (u64)(u16)hw_zapper.aim_x | (u64)(u16)hw_zapper.aim_y << 16 |
                                 (u64)hw_zapper.port << 32 | (u64)hw_zapper.trigger << 40);
    }
    if (hw_region_timing.pal) h = cyc_trace_mix(h, (u64)hw_region_timing.phase * 256 + 1);
    h = hw_cart_state_hash(h);
    h = ppu_state_hash(h);
    h = apu_state_hash(h);
    return h;
}

void cyc_hw_state_dump(FILE *f) {
    hw_sched_sync();
    fprintf(f,
            "hw.tick %02X\nhw.align %02X\nhw.cycles %llu\nhw.cpu_addr %04X\nhw.cpu_reading "
            "%02X\nhw.data_bus %02X\nhw.internal_bus %02X\nhw.data_driven %02X\nhw.irq_line "
            "%02X\n",
            hw.tick, hw.align, (unsigned long long)hw.cycles, hw.cpu_addr, hw.cpu_reading,
            hw.data_bus, hw.internal_bus, hw.data_driven, hw.irq_line);
    if (hw_region_timing.pal) fprintf(f, "region.pal 1\nregion.phase %u\n", hw_region_timing.phase);
    hw_cart_state_dump(f);
    fprintf(f, "extra.scanlines %u\nextra.line %u\nextra.active %u\n", hw_extra_timing.count,
            hw_extra_timing.line, hw_extra_timing.active);
    ppu_state_dump(f);
    if (apu_state_dump) apu_state_dump(f);
}
