// CPU address decoder (the paths that are not inline), DMA cycle stealing, ticks run inside
// an access, and the machine's process-wide records and flags.
#include "core/bus.h"

MachineState hw;
RegionTiming hw_region_timing;
ExtraScanlineTiming hw_extra_timing;
ZapperState hw_zapper = {0, 0, -1, -1, 0, 0};

u64 hw_ppu_access_cycle;
u8 hw_frame_done;
u8 hw_frame_end_hit;
u8 hw_observe_hit;
int hw_observe_line = -1;
u32 hw_dma_stalls;
u8 hw_prg_modified;
u8 hw_prg_data_modified;
u8 hw_code_watch[0x8800];
void no_code_write(u16, u8, MachineState *) {}
CodeWriteFn hw_code_write = no_code_write;

u8 hw_isolated;
u64 hw_isolated_budget;
u64 hw_isolated_cycles;
u64 hw_isolated_io_writes;

u8 cpu_opcode_fetch;

const RomReadOverride *cyc_mod_rom_read_overrides;
u32 hw_rom_read_override_rows;

u8 hw_rom_overrides_apply(u16 address, u8 value) {
    const RomReadOverride *rows = cyc_mod_rom_read_overrides;
    u32 n = hw_rom_read_override_rows;
    if (!rows) return value;
    u32 prg = (u32)hw_cart.prg_off[(address >> 12) & 7] + (address & 0xFFFu);
    for (u32 i = 0; i < n; i++) {
        const RomReadOverride &r = rows[i];
        if (r.kind == 0) {
            if (r.address == address) return r.value;
        } else if (r.kind == 1) {
            if (prg < hw_cart.prg_size && prg == r.prg_offset && value == r.expected) return r.value;
        }
    }
    return value;
}

// Controller port read ($4016 / $4017 register selected): open-bus bits 5-7 with the port's
// bits, the Zapper's light and trigger on its port.
static u8 read_controller_port(int port) {
    u8 v = (u8)((hw.data_bus & 0xE0) | apu_read_controller(port));
    if (hw_zapper.port == port + 1) {
        bool light = hw_zapper.dot_clock < hw_zapper.light_until;
        if (!light) v |= 0x08;
        if (hw_zapper.trigger) v |= 0x10;
    }
    return v;
}

// While the chips lag, what an access to $2000-$401F must catch up first: the picture
// processor's registers both chips (the picture processor for what it reads and writes, the
// audio unit because the two run to one position), the audio unit's and the ports ($4000-$4017
// written, $4015-$4017 read: the ports shift and latch on its cycles) the audio unit only, the
// open-bus reads ($4000-$4014, $4018-$401F) and the test-mode writes nothing.
enum SyncKind { SYNC_NONE, SYNC_APU, SYNC_ALL };
static PQ_INLINE u8 bus_read_decoded(u16 address);
static PQ_INLINE SyncKind io_sync(u16 address, bool write) {
    if (address < 0x4000) return SYNC_ALL;
    u32 r = address & 0x1F;
    if (write) return r < 0x18 ? SYNC_APU : SYNC_NONE;
    return r >= 0x15 && r <= 0x17 ? SYNC_APU : SYNC_NONE;
}

// The audio unit caught up to the access point of lagging cycle c, the picture processor
// left lagging (the audio unit neither reads it nor feeds it).
static void sync_apu_access() { apu_catch_up(hw.cycles + 1); }

// After an access that caught up the audio unit alone: the lag goes on where the unit's new
// deadline and lines allow it, else the picture processor catches up as well and the clock runs
// in step from here (the order of the two catch-ups changes nothing).
static void after_apu_access() {
    if (hw_sched_keep_lag()) return;
    hw_sched_sync_access();
}

u8 hw_bus_read(u16 address) {
    // The picture processor's and audio unit's registers: they catch up first.
    u8 v;
    SyncKind sync = SYNC_NONE;
    if (PQ_UNLIKELY(hw_lazy) && address >= 0x2000 && address < 0x4020) {
        // A status poll whose bits cannot change before the read needs no catch-up.
        if ((address & 0xE007) == 0x2002 && !hw_region_timing.pal &&
            ppu_read_status_lagging((hw.cycles + 1) * 12, &v)) {
            hw_ppu_access_cycle = hw.cycles;
            hw.data_driven = 1;
            hw.data_bus = v;
            hw.internal_bus = v;
            return v;
        }
        sync = io_sync(address, false);
        if (sync == SYNC_ALL) hw_sched_sync_access();
        else if (sync == SYNC_APU) sync_apu_access();
    }
    v = bus_read_decoded(address);
    if (PQ_UNLIKELY(sync != SYNC_NONE)) {
        if (sync == SYNC_ALL) hw_sched_after_access();
        else after_apu_access();
    }
    return v;
}

static PQ_INLINE u8 bus_read_decoded(u16 address) {
    u8 v;
    hw.data_driven = 0;
    if (address < 0x2000) {
        v = hw.ram[address & 0x7FF];
        hw.data_driven = 1;
    } else if (address < 0x4000) {
        hw_ppu_access_cycle = hw.cycles;
        v = ppu_read(address);
        hw.data_driven = 1;
        hw.data_bus = v;
        hw.internal_bus = v;
        if (cyc_trace_enabled) cyc_trace_access(address, v, false);
        return v;
    } else if (address < 0x4020) {
        v = hw.data_bus;
    } else if (address < 0x8000) {
        v = hw.data_bus;
        if (hw_cart_cpu_read(address, &v)) hw.data_driven = 1;
    } else if (hw_cart.board == 5) {
        // MMC5 serves $8000-$FFFF itself (its RAM and ROM windows).
        v = hw.data_bus;
        if (hw_cart_cpu_read(address, &v)) hw.data_driven = 1;
        v = hw_prg_read_tail(address, v);
    } else {
        v = hw_prg_read_tail(address, hw_prg_decode(address));
    }
    // The internal registers answer whenever the CPU's own cycle addresses $4000-$401F, also
    // for a DMA read elsewhere while the CPU is halted there.
    if (hw.cpu_addr >= 0x4000 && hw.cpu_addr <= 0x401F) {
        switch (address & 0x1F) {
        case 0x15:
            // The status is not driven onto the external bus: open bus keeps its value, or
            // takes the byte a device drove for a DMA read elsewhere (AccuracyCoin DMC DMA Bus
            // Conflicts: a sample fetch at $xx15 leaves the sample byte on the bus).
            if (hw.data_driven) hw.data_bus = v;
            v = apu_read_status();
            hw.internal_bus = v;
            if (cyc_trace_enabled) cyc_trace_access(address, v, false);
            return v;
        case 0x16:
        case 0x17: {
            hw.data_bus = v;
            u8 c = read_controller_port(address & 1);
            if (hw_oam_dma_active() && hw.data_driven) {
                v = hw.data_bus; // the DMA's own driven byte wins
            } else {
                v = c;
                hw.data_bus = v;
            }
            hw.internal_bus = v;
            if (cyc_trace_enabled) cyc_trace_access(address, v, false);
            return v;
        }
        default: break;
        }
    }
    hw.data_bus = v;
    hw.internal_bus = v;
    if (cyc_trace_enabled) cyc_trace_access(address, v, false);
    return v;
}

static PQ_INLINE void bus_write_decoded(u16 address, u8 value);

static void bus_write(u16 address, u8 value) {
    // Chip registers, and board registers that move what the picture processor fetches.
    if (PQ_UNLIKELY(hw_lazy) && address >= 0x2000) {
        SyncKind sync = SYNC_NONE;
        if (address < 0x4020) sync = io_sync(address, true);
        else if (address >= hw_board_sync_lo && address <= hw_board_sync_hi) sync = SYNC_ALL;
        if (sync == SYNC_ALL) {
            hw_sched_sync_access();
            bus_write_decoded(address, value);
            hw_sched_after_access();
            return;
        }
        if (sync == SYNC_APU) {
            sync_apu_access();
            bus_write_decoded(address, value);
            after_apu_access();
            return;
        }
    }
    bus_write_decoded(address, value);
}

static PQ_INLINE void bus_write_decoded(u16 address, u8 value) {
    if (cyc_trace_enabled) cyc_trace_access(address, value, true);
    if (hw_cart.board == 5) {
        hw_cart_cpu_write(address, value);
        if (address >= 0x4020) {
            hw.data_bus = hw.internal_bus = value;
            return;
        }
    }
    if (address < 0x2000) {
        u16 i = address & 0x7FF;
        if (hw_code_watch[i] && hw.ram[i] != value) hw_code_write(i, value, &hw);
        hw.ram[i] = value;
    } else if (address < 0x4000) {
        hw_ppu_access_cycle = hw.cycles;
        ppu_write(address, value);
    } else if (address < 0x4018) {
        apu_write(address, value);
    } else if (address < 0x4020) {
        // test-mode registers: nothing
    } else if (hw_cart.board != 5) {
        hw_cart_cpu_write(address, value);
    }
    hw.data_bus = value;
    hw.internal_bus = value;
}

void hw_write_slow(u16 address, u8 value) {
    if (hw_isolated) {
        bool quiet = address < 0x2000 || (address >= 0x6000 && address < 0x8000) ||
                     (hw_cart.board == 20 && address >= 0x6000 && address < 0xE000);
        if (!quiet) hw_isolated_io_writes++;
    }
    bus_write(address, value);
}

void hw_bus_write(u16 address, u8 value) { bus_write(address, value); }

void hw_clock_run_ticks(int n) {
    if (hw_isolated) return;
    if (hw_region_timing.pal && n == 7) n = 9;
    int last = hw_region_timing.pal ? 15 : 11;
    for (int k = 0; k < n && hw.tick <= last; k++) {
        hw_run_tick(hw.tick);
        hw.tick++;
    }
}

// Whole cycles stolen by DMA before the CPU's own access; each counts in hw.cycles and in
// hw_dma_stalls of the cycle being opened.
void hw_dma_steal() {
    if (apu.oam_dma_first && dma_sprite_fast()) return;
    do {
        dma_cycle();
        dma_end_of_cycle();
        if (cyc_trace_enabled) cyc_trace_cycle_end(false, hw.data_bus);
        hw.cycles++;
        // A DMA read of $2002/$2007 runs ticks inside its access, as the CPU's own would:
        // close the cycle at the tick it left, so tick 0 (and the audio cycle) runs once.
        if (hw.tick == 0) {
            if (!hw_region_timing.pal) hw_tick0_ntsc();
            else hw_tick0_pal();
        } else {
            hw_run_tick(hw.tick);
        }
        hw.tick++;
        hw_dma_stalls++;
        hw_clock_to_access();
    } while ((!hw_region_timing.pal || cpu_opcode_fetch) && dma_wants_cycle());
}

u32 hw_prg_bank(u16 address) { return (u32)hw_cart.prg_off[(address >> 12) & 7] >> 13; }
u32 hw_prg_bank4(u16 address) { return (u32)hw_cart.prg_off[(address >> 12) & 7] >> 12; }
