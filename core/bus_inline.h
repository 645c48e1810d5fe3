// The hot path: master-clock ticks, opening and closing a CPU cycle, and the common cases of
// the read and write decoders. Included by core/bus.h; the rarer cases live in core/bus.cpp.
//
// Tick schedule of one CPU cycle (NTSC 12 ticks, PAL 16):
//   tick 0       board CPU clock, picture step, audio cycle (run by hw_cycle_finish)
//   NMI tick     NMI input sampled before the picture step (NTSC 4, PAL 6)
//   IRQ tick     IRQ line sampled before the picture step (NTSC 7, PAL 9)
//   last tick    picture step, then the late board clock (NTSC 11, PAL 15)
// Picture step: NTSC (t + align) mod 4 = 0 dot, = 2 half-dot; PAL (t + phase) mod 5 likewise.
#pragma once
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu.h"
#include "core/trace.h"

#if defined(__GNUC__)
#define PQ_LIKELY(x) __builtin_expect(!!(x), 1)
#define PQ_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define PQ_LIKELY(x) (x)
#define PQ_UNLIKELY(x) (x)
#endif

PQ_INLINE bool hw_irq_line() { return hw.irq_line != 0; }

PQ_INLINE void hw_nmi_sample() { cpu_nmi_input(ppu.nmi_enable && ppu.vblank); }

// Picture step of NTSC tick t (t + align known only at run time).
PQ_INLINE void hw_ppu_step_ntsc(int t) {
    int r = (t + hw.align) & 3;
    if (r == 0) ppu_dot();
    else if (r == 2) ppu_half_dot();
}

PQ_INLINE void hw_tick0_ntsc() {
    if (hw_cart.cpu_clock_on) hw_cart_cpu_clock();
    hw_ppu_step_ntsc(0);
    if (!hw_extra_timing.active) apu_cycle();
}

PQ_INLINE void hw_tick0_pal() {
    if (hw_cart.cpu_clock_on) hw_cart_cpu_clock();
    u8 r = hw_region_timing.phase;
    if (r == 0) ppu_dot();
    // With a half-dot at tick 0 the audio cycle comes first.
    if (r == 2) {
        if (!hw_extra_timing.active) apu_cycle();
        ppu_half_dot();
        return;
    }
    if (!hw_extra_timing.active) apu_cycle();
}

// One tick of any number on either region (core/clock.cpp).
void hw_run_tick(int t);

// Runs the ticks from hw.tick to the cycle's last one; the clock then stands at tick 0
// (core/clock.cpp: the NTSC stretch from tick 1 is offered to the picture processor's three-dot
// path first, else unrolled per alignment).
PQ_INLINE void hw_clock_to_access() { hw_clock_run_to_access(); }

// Opens a CPU cycle: DMA may steal whole cycles first; on return the clock stands at tick 0
// and the caller performs its access. A lagging cycle has nothing to run: while the chips lag
// there is no DMA, trace or isolated run (each is begun only with the chips caught up, and
// hw_sched_try_lazy refuses them), and the PAL phase is rebuilt when they catch up.
PQ_INLINE void hw_cycle_start(u16 address, int kind) {
    hw_dma_stalls = 0;
    hw.cpu_addr = address;
    hw.cpu_reading = (u8)(kind & 1); // read (1) or fetch (3)
    cpu_opcode_fetch = kind == CYCLE_FETCH;
    if (PQ_LIKELY(hw_lazy)) {
        hw.tick = 0;
        // 2: the audio unit runs cycle by cycle towards a sample fetch (core/apu/apu_dma_dmc.cpp).
        if (PQ_UNLIKELY(hw_lazy != 1)) dma_lag_cycle();
        return;
    }
    if (PQ_UNLIKELY(hw_isolated)) {
        if (++hw_isolated_cycles > hw_isolated_budget) hw_frame_done = 1;
        return;
    }
    hw_clock_to_access();
    // Sample DMA on PAL halts the CPU only at an opcode fetch. DMA takes only read cycles and
    // is asked only while a transfer is requested, so the common cycle makes no call.
    if ((kind & 1) && PQ_UNLIKELY(apu.oam_dma | apu.dmc_dma) &&
        (!hw_region_timing.pal || kind == CYCLE_FETCH) && dma_wants_cycle())
        hw_dma_steal();
}

// Closes the cycle: trace, cycle count, then tick 0 of the next cycle (or the tick a register
// access left the clock at). A lagging cycle only counts itself until the deadline's cycle,
// whose tick 0 runs in step after the chips caught up (hw_sched_wake).
PQ_INLINE void hw_cycle_finish(bool done) {
    if (PQ_LIKELY(hw_lazy)) {
        if (PQ_LIKELY(++hw.cycles < hw_deadline_cycle)) {
            hw.tick = 1;
            return;
        }
        hw_sched_wake();
        return;
    }
    if (PQ_UNLIKELY(hw_isolated)) return;
    if (PQ_UNLIKELY(apu.dmc_dma)) dma_end_of_cycle();
    if (PQ_UNLIKELY(cyc_trace_enabled)) cyc_trace_cycle_end(done, hw.data_bus);
    hw.cycles++;
    if (PQ_LIKELY(hw.tick == 0)) {
        if (PQ_LIKELY(!hw_region_timing.pal)) hw_tick0_ntsc();
        else hw_tick0_pal();
    } else {
        hw_run_tick(hw.tick);
    }
    hw.tick++;
}

// PRG byte through a slot word; every offset is bounded to its buffer so that a board fault
// cannot read outside it. Sets data_driven (0 for an open-bus slot).
PQ_INLINE u8 hw_prg_decode(u16 address) {
    u32 word = (u32)hw_cart.prg_off[(address >> 12) & 7] | (address & 0xFFFu);
    if (PQ_UNLIKELY(word & 0xC0000000u)) {
        if (word & 0x40000000u) {
            hw.data_driven = 0;
            return hw.data_bus;
        }
        hw.data_driven = 1;
        return hw_cart.wram[word & 0x1FFFF];
    }
    if (PQ_LIKELY(word < hw_cart.prg_size)) {
        hw.data_driven = 1;
        return hw_cart.prg[word];
    }
    if (!hw_cart.prg_size) {
        hw.data_driven = 0;
        return hw.data_bus;
    }
    hw.data_driven = 1;
    return hw_cart.prg[word % hw_cart.prg_size];
}

PQ_INLINE u8 hw_prg_read_tail(u16 address, u8 value) {
    if (PQ_UNLIKELY(hw_board_snoop)) hw_cart_cpu_read_snoop(address, value);
    if (PQ_UNLIKELY(cyc_mod_rom_read_overrides != nullptr) && hw_rom_read_override_rows)
        value = hw_rom_overrides_apply(address, value);
    return value;
}

// The CPU's read of any address (the decoder read, hw_bus_read, with RAM and PRG ROM inline).
PQ_INLINE u8 hw_read(u16 address) {
    u8 v;
    if (PQ_LIKELY(address < 0x2000)) {
        v = hw.ram[address & 0x7FF];
        hw.data_driven = 1;
    } else if (address >= 0x8000 && hw.cpu_addr == address && hw_cart.board != 5) {
        v = hw_prg_read_tail(address, hw_prg_decode(address));
    } else {
        return hw_bus_read(address);
    }
    hw.data_bus = v;
    hw.internal_bus = v;
    if (PQ_UNLIKELY(cyc_trace_enabled)) cyc_trace_access(address, v, false);
    return v;
}

// Native code's read of a ROM operand or opcode at a fixed address: the compiled byte unless
// PRG data was modified. No register check.
PQ_INLINE u8 hw_read_rom(u16 address, u8 compiled) {
    u8 v = compiled;
    if (PQ_UNLIKELY(hw_prg_data_modified)) v = hw_prg_decode(address);
    v = hw_prg_read_tail(address, v);
    hw.data_driven = 1;
    hw.data_bus = v;
    hw.internal_bus = v;
    if (PQ_UNLIKELY(cyc_trace_enabled)) cyc_trace_access(address, v, false);
    return v;
}

// The CPU's write: isolated-mode I/O count, then the decoder (RAM inline).
PQ_INLINE void hw_write(u16 address, u8 value) {
    if (PQ_LIKELY(address < 0x2000) && PQ_LIKELY(hw_cart.board != 5) && !hw_isolated) {
        if (PQ_UNLIKELY(cyc_trace_enabled)) cyc_trace_access(address, value, true);
        u16 i = address & 0x7FF;
        if (PQ_UNLIKELY(hw_code_watch[i]) && hw.ram[i] != value) hw_code_write(i, value, &hw);
        hw.ram[i] = value;
        hw.data_bus = value;
        hw.internal_bus = value;
        return;
    }
    hw_write_slow(address, value);
}
