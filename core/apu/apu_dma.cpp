// The two DMA units of the CPU chip and the cycles they steal. The bus cycle asks
// dma_wants_cycle() while opening a read cycle; each stolen cycle is one dma_cycle() followed
// by dma_end_of_cycle(). DMA alternates get cycles (put = 0), where it may read, and put
// cycles, where it may write; a cycle it cannot use is a dummy read of the CPU's address,
// which is how the halted CPU's register reads ($4016, $2007) get their extra side effects.
//
// Sprite DMA: halt, an alignment cycle when the halt fell on a get cycle, then 256 get/put
// pairs (513 or 514 cycles). Sample DMA: a halt on a get cycle, a dummy put, the get (3 or 4
// cycles); during sprite DMA its halt and dummy overlap sprite cycles and its get displaces
// one sprite get, which costs an alignment put: two cycles in all.
#include "core/apu/apu.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"
#include "core/trace.h"

bool hw_oam_dma_active() {
    return apu.oam_dma != 0;
}

bool dma_wants_cycle() {
    if (!hw.cpu_reading) return false;
    return apu.oam_dma || (apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort));
}

void dmc_dma_get() {
    u8 v = hw_bus_read(apu.dmc_addr);
    apu.dmc_dma = 0;
    apu.dmc_dma_cooldown = 2;
    if (apu.implicit_abort) {
        // The aborted fetch of a finished sample: the bus cycle happens, nothing is taken.
        apu.implicit_abort = 0;
        return;
    }
    apu.dmc_buffer = v;
    apu.dmc_have_buffer = 1;
    apu.dmc_addr = apu.dmc_addr == 0xFFFF ? 0x8000 : (u16)(apu.dmc_addr + 1);
    if (--apu.dmc_bytes == 0) {
        if (apu.dmc_loop) {
            apu.dmc_addr = apu.dmc_sample_addr;
            apu.dmc_bytes = apu.dmc_sample_len;
        } else {
            apu.dmc_playing = 0;
            if (apu.dmc_irq_enable) apu.dmc_irq = 1;
            // The last byte taken one APU cycle before the output unit starts its next byte:
            // the unit still asks for a fetch there, which halts the CPU once and aborts.
            apu.implicit_abort_armed = apu.dmc_bits == 1 && apu.dmc_timer == 4;
        }
    }
}

static PQ_INLINE void dummy_read() {
    if (cyc_trace_enabled) cyc_trace_dma(true);
    hw_bus_read(hw.cpu_addr);
}

static PQ_INLINE void dma_read_trace() {
    if (cyc_trace_enabled) cyc_trace_dma(false);
}

void dma_cycle() {
    // Extra scanlines withhold apu_cycle, so the parity comes from the cycle count there.
    const bool get = hw_extra_timing.active ? (hw.cycles & 1) == 0 : apu.put == 0;
    const bool dmc = apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort);
    if (apu.oam_dma) {
        if (apu.oam_dma_first) {
            apu.oam_dma_first = 0;
            if (get) {
                apu.oam_dma_halt = 1;
                if (dmc && !apu.dmc_dma_halt) {
                    dma_read_trace();
                    dmc_dma_get();
                } else {
                    dummy_read();
                }
            } else {
                dummy_read();
            }
        } else if (get) {
            if (dmc && !apu.dmc_dma_halt) {
                // The sample get displaces this sprite get; the put after it has nothing
                // to write and becomes an alignment cycle.
                dma_read_trace();
                dmc_dma_get();
                apu.oam_dma_aligned = 0;
            } else {
                dma_read_trace();
                apu.oam_dma_value = hw_bus_read((u16)(apu.oam_dma_page << 8 | apu.oam_dma_index));
                apu.oam_dma_aligned = 1;
            }
        } else {
            if (!apu.oam_dma_aligned) {
                dummy_read();
            } else {
                dma_read_trace();
                hw_bus_write(0x2004, apu.oam_dma_value);
                if (apu.oam_dma_index++ == 255) {
                    apu.oam_dma = 0;
                    apu.oam_dma_aligned = 0;
                }
            }
        }
    } else if (get) {
        if (apu.dmc_dma_halt) {
            dummy_read();
        } else {
            dma_read_trace();
            dmc_dma_get();
        }
    } else {
        dummy_read();
    }
    if (get) {
        apu.dmc_dma_halt = 0;
        apu.oam_dma_halt = 0;
    }
}

void dma_end_of_cycle() {
    if (apu.dmc_dma && apu.implicit_abort) {
        apu.implicit_abort = 0;
        if (!apu.dmc_playing) apu.dmc_dma = 0;
    }
}
