#include "cpu_fixture.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"
#include "core/ring.h"
#include <cstdlib>
#include <cstring>

namespace cpu_test {

std::vector<Cycle> cycles;
u8 *prg;
void (*on_cycle_end)(size_t index);

static void record(const CycCycleEvent *e) {
    Cycle c;
    c.address = e->address;
    c.value = e->value;
    c.done = e->done;
    c.dma = e->dma;
    if (e->kind == '-') c.kind = CYCLE_IDLE;
    else if (e->kind == 'W') c.kind = CYCLE_WRITE;
    else c.kind = (cpu_opcode_fetch && !e->dma) ? CYCLE_FETCH : CYCLE_READ;
    if (e->kind == '-') c.address = hw.cpu_addr;
    cycles.push_back(c);
    if (on_cycle_end) on_cycle_end(cycles.size() - 1);
}

void reset(int align, bool pal) {
    // The buffer belongs to the cartridge record (a later image load frees it).
    free(hw_cart.prg);
    prg = (u8 *)malloc(0x8000);
    hw_cart.prg = prg;
    memset(prg, 0xEA, 0x8000);
    prg[0x7FFA] = 0x00, prg[0x7FFB] = 0x90; // NMI $9000
    prg[0x7FFC] = 0x00, prg[0x7FFD] = 0x80; // reset $8000
    prg[0x7FFE] = 0x00, prg[0x7FFF] = 0xA0; // IRQ $A000
    hw_cart.prg_size = 0x8000;
    hw_cart.prg_pages = 8;
    hw_cart.board = 0;
    hw_cart.cpu_clock_on = 0;
    hw_cart.late_clock = 0;
    hw_cart.wram_size = 0;
    hw_cart.wram_present = hw_cart.wram_readable = hw_cart.wram_writable = 0;
    for (int i = 0; i < 8; i++) hw_cart.prg_off[i] = i << 12;
    memset(&hw, 0, sizeof hw);
    hw_region_timing = RegionTiming{};
    hw_region_timing.pal = pal;
    hw_region_timing.phase = pal ? (u8)(align % 5) : 0;
    hw_extra_timing = ExtraScanlineTiming{};
    hw.align = (u8)(align & 3);
    hw_isolated = 0;
    hw_frame_done = 0;
    hw_dma_stalls = 0;
    hw_observe_line = -1;
    memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
    hw_prg_data_modified = 0;
    cyc_cpu_ram_read_policy = nullptr;
    cyc_cpu_rts_observer = nullptr;
    cyc_trace_reset();
    ppu_power_on();
    apu_power_on();
    hw.tick = 1;
    cpu_power_on();
    hw_cart.regs.irq_out = 0;
    cycles.clear();
    on_cycle_end = nullptr;
    cyc_trace_file = nullptr;
    cyc_trace_cycle_hook = record;
    cyc_trace_enabled = 1;
}

void start() {
    cpu_power_on_sequence();
    cycles.clear();
}

void put(u16 address, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) {
        if (address >= 0x8000) prg[address - 0x8000] = b;
        else hw.ram[address & 0x7FF] = b;
        address++;
    }
}

std::vector<Cycle> step() {
    size_t first = cycles.size();
    cpu_interp_step();
    return std::vector<Cycle>(cycles.begin() + (long)first, cycles.end());
}

bool board_irq(bool level) {
    hw_cart.regs.irq_out = level;
    return true;
}

bool irq_line_follows_board() {
    u8 saved = hw_cart.regs.irq_out;
    hw_cart.regs.irq_out = 1;
    apu_sample_irq();
    bool follows = hw.irq_line != 0;
    hw_cart.regs.irq_out = saved;
    apu_sample_irq();
    return follows;
}

} // namespace cpu_test
