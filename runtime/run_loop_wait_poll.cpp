// A register poll run ahead while the chips lag: a loop of one absolute read (LDA, LDX, LDY or
// BIT), at most one immediate compare or mask, and a conditional branch back to the read. The
// reference is the run loop's instruction-by-instruction path; the short-read wait loops of
// run_loop_wait.cpp never take these, since the register read is not a short read.
//
// Two reads are known to give the same byte and leave the same machine at every iteration up
// to the deadline:
// - $2002 (any mirror, NTSC), answered without a catch-up (ppu_read_status_lagging,
//   core/ppu/ppu_regs_fast.cpp) with nothing caught up since. That answer holds because no
//   status bit can change before the deadline: vertical blank is set and cleared only at lines
//   the deadline stops before, and sprite 0 hit and overflow are fixed up to it (the loop
//   writes nothing: OAM and the show flags stay). The only thing that differs from read to
//   read is where its open-bus refresh lands on the decay clock: the later refreshes overwrite
//   the earlier ones, and no bit may decay before the last one. So N more iterations are their
//   cycles and the N-th iteration's read alone, the lagging read at that tick, which refuses
//   (changing nothing) if a bit of the open bus decays on the way; N is halved then.
//   AccuracyCoin waits for vertical blank so (LDA $2002 / BPL) before nearly every test.
// - $4000-$401F other than $4015-$4017: nothing answers, the byte is the open bus the operand
//   fetch left ($40), and only the chips' catch-up runs, which shows nothing. A DMA would
//   drive the bus, but none starts before the deadline. AccuracyCoin waits for a sample fetch
//   to change that byte (LDA $4000 / BNE, LDA $4000 / CMP #$90 / BNE).
// The CPU record comes back the same (checked), the bus holds the same bytes, RAM and ROM are
// as they were, and no interrupt or DMA came in between (the iteration took exactly its
// instructions' cycles).
//
// Everything stops a margin before the deadline: the read at the dot vertical blank is set
// (which clears the flag and suppresses the NMI), the NMI itself, DMC fetches and IRQs all lie
// at or after it and run as they always do.
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu.h"
#include "runtime/run_loop.h"
#include "runtime/run_loop_wait.h"

namespace {

// The loop's bytes are read through plain PRG ROM slots only, as the short reads read them.
bool rom_byte(u16 a, u8 *v) {
    if (a < 0x8000) return false;
    u32 word = (u32)hw_cart.prg_off[(a >> 12) & 7] | (a & 0xFFFu);
    if (word >= hw_cart.prg_size) return false; // also every RAM or open-bus marker
    *v = hw_cart.prg[word];
    return true;
}

// LDA, LDX, LDY and BIT absolute: four cycles, the read on the last.
bool read_op(u8 op) { return op == 0xAD || op == 0xAE || op == 0xAC || op == 0x2C; }

// CMP, CPX, CPY, AND, ORA, EOR immediate: two cycles, no access but the operand.
bool imm_op(u8 op) {
    return op == 0xC9 || op == 0xE0 || op == 0xC0 || op == 0x29 || op == 0x09 || op == 0x49;
}

bool open_bus_register(u16 a) { return (a & 0xFFE0) == 0x4000 && (a < 0x4015 || a > 0x4017); }

} // namespace

bool cyc_run_wait_poll(u16 branch_pc, u64 head_cycle, u64 margin) {
    const u16 head = cpu.pc;
    u8 op, lo, hi, mid, bop, off, after;
    if (!rom_byte(head, &op) || !read_op(op) || !rom_byte((u16)(head + 1), &lo) ||
        !rom_byte((u16)(head + 2), &hi) || !rom_byte((u16)(head + 3), &mid))
        return false;
    u64 k = 4 + 3; // the read instruction and the taken branch
    if (imm_op(mid)) {
        k += 2;
        if (branch_pc != (u16)(head + 5)) return false;
    } else if (branch_pc != (u16)(head + 3)) {
        return false;
    }
    if (!rom_byte(branch_pc, &bop) || !rom_byte((u16)(branch_pc + 1), &off) ||
        !rom_byte((u16)(branch_pc + 2), &after))
        return false;
    // A conditional branch back to the read, without a page crossing.
    if ((bop & 0x1F) != 0x10 || (u16)(branch_pc + 2 + (i8)off) != head) return false;
    if (((branch_pc + 2) ^ head) & 0xFF00) return false;
    if (hw.cycles - head_cycle != k) return false; // nothing came in between
    const u64 room = hw_deadline_cycle - hw.cycles;
    if (room <= margin + k) return false;
    u64 n = (room - margin) / k;
    const u16 address = (u16)(hi << 8 | lo);
    const u64 read = head_cycle + 3; // the read instruction's fourth cycle
    if (open_bus_register(address)) {
        hw.cycles += n * k;
        cyc_run_interp_rom_cycles += n * k;
        return true;
    }
    if ((address & 0xE007) != 0x2002 || hw_region_timing.pal) return false;
    // The iteration's read was answered lagging, and nothing caught up since.
    if (hw_ppu_access_cycle != read || ppu_status_lagging_tick != (read + 1) * 12 ||
        ppu_status_lagging_from != hw_ppu_pos)
        return false;
    for (; n; n >>= 1) {
        const u64 at = read + n * k;
        // The byte it returns is the one the iteration read (its bits are fixed up to the
        // deadline, and io_bus holds that read's byte), so the CPU record stays as it is.
        u8 v;
        if (!ppu_read_status_lagging((at + 1) * 12, &v)) continue;
        hw.cycles += n * k;
        cyc_run_interp_rom_cycles += n * k;
        hw_ppu_access_cycle = at;
        return true;
    }
    return false;
}
