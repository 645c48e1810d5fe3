// The run loop. Owns the cycle buckets, the miss counters' pointers and the observer; keeps no
// other state between frames. Every instruction boundary passes through run_step, which is
// where hook sites, native code and RAM views get their chance before the interpreter.
#include "runtime/run_loop.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"
#include "core/machine.h"
#include "core/machine_ext.h"
#include "fds/fds_entry.h"
#include "runtime/native.h"
#include "runtime/ramview.h"
#include "runtime/run_loop_wait.h"
#include "services/hooks.h"
#include "services/mod_api.h"

bool cyc_run_native = true;
u64 cyc_run_native_cycles;
u64 cyc_run_interp_ram_cycles;
u64 cyc_run_interp_rom_cycles;
u64 cyc_run_interp_other_cycles;
u64 cyc_run_interp_prg_ram_cycles;
u32 *cyc_run_miss;
u32 *cyc_run_ram_miss;
u8 *cyc_run_ram_opcodes;
RunObserverFn cyc_run_observer;

void cyc_run_power_on() {
    cpu_power_on();
    cyc_ramview_power_on();
}

size_t cyc_run_miss_slots() { return (size_t)hw_cart.prg_pages * 32768u; }

u32 cyc_run_miss_index(u16 address) {
    return hw_prg_bank4(address) << 15 | (address & 0x7FFFu);
}

void cyc_run_miss_decode(u32 slot, u32 *bank, u16 *address) {
    if (bank) *bank = slot >> 15;
    if (address) *address = (u16)((slot & 0x7FFFu) | 0x8000u);
}

void cyc_cpu_state(CycCpuSnapshot *out) {
    if (!out) return;
    out->pc = cpu.pc;
    out->a = cpu.a;
    out->x = cpu.x;
    out->y = cpu.y;
    out->s = cpu.s;
    out->p = cpu_status(false) & 0xCF;
    out->nmi_take = cpu.nmi_take;
    out->irq_take = cpu.irq_take;
}

// PC in PRG ROM under the current mapping (hw_prg_is_rom, inline: asked twice per
// interpreted instruction).
static PQ_INLINE bool prg_rom(u16 a) {
    return a >= 0x8000 && !((u32)hw_cart.prg_off[(a >> 12) & 7] & (PRG_OFF_RAM | PRG_OFF_OPEN));
}

static PQ_INLINE void interpret(u16 pc) {
    bool rom = prg_rom(pc);
    // Every interpreted ROM instruction is a miss, whatever kept native code from running it.
    if (PQ_UNLIKELY(cyc_run_miss != nullptr) && rom) {
        u32 slot = cyc_run_miss_index(pc);
        if (slot < cyc_run_miss_slots()) cyc_run_miss[slot]++;
    }
    if (PQ_UNLIKELY(pc < 0x2000 || (pc >= 0x6000 && !rom))) {
        if (cyc_run_ram_miss) cyc_run_ram_miss[pc]++;
        u8 op;
        if (cyc_run_ram_opcodes && cyc_debug_peek(pc, &op))
            cyc_run_ram_opcodes[(size_t)pc * 32 + (op >> 3)] |= (u8)(1u << (op & 7));
        cyc_ramview_interp(pc);
        cpu_fast_end(); // what the view saw here is not run ahead
    }
    u64 c0 = hw.cycles;
    cpu_interp_step();
    u64 spent = hw.cycles - c0;
    // The bucket is chosen after the instruction, under the mapping it left behind.
    if (pc < 0x2000)
        cyc_run_interp_ram_cycles += spent;
    else if (prg_rom(pc))
        cyc_run_interp_rom_cycles += spent;
    else if (pc < 0x6000)
        cyc_run_interp_other_cycles += spent;
    else
        cyc_run_interp_prg_ram_cycles += spent;
    // A backward jump while the chips lag: perhaps a wait loop to run ahead (run_loop_wait.cpp).
    if (PQ_UNLIKELY(cpu.pc <= pc) && hw_lazy) cyc_run_wait_back(pc);
}

// A RAM view at pc, else the interpreter. Views exist only in a build that has them.
static PQ_INLINE void dispatch() {
    u16 pc = cpu.pc;
    if (PQ_UNLIKELY(cyc_ramview_any) && cyc_run_native && !hw_prg_modified) {
        int view = cyc_ramview_find(pc);
        if (view >= 0) {
            u64 c0 = hw.cycles;
            cyc_ramview_run(view);
            u64 spent = hw.cycles - c0;
            cyc_run_native_cycles += spent;
            cyc_ramview_stats[0] += spent;
            return;
        }
    }
    interpret(pc);
}

static PQ_INLINE void run_step() {
    if (PQ_UNLIKELY(cyc_hooks_armed)) {
        cyc_hook_hit = false;
        u16 pc = cpu.pc;
        if (cyc_hooks_due(pc)) {
            hw_sched_sync();
            cyc_hooks_fire(pc);
            // A hook that left PC alone declined; it will not fire again here until another
            // instruction has run.
            if (cpu.pc == pc) cyc_hook_passed = pc;
            return;
        }
    }
    if (PQ_UNLIKELY(cpu.jammed)) {
        cpu_jam_cycle();
    } else if (cyc_native_any && cyc_run_native && !hw_prg_modified && cyc_native_has(cpu.pc)) {
        u64 c0 = hw.cycles;
        cyc_native_run();
        cyc_run_native_cycles += hw.cycles - c0;
    } else {
        dispatch();
    }
    cyc_hook_passed = -1;
}

void cyc_run_frame() {
    hw_frame_end_hit = 0;
    hw_frame_done = 0;
    if (cpu.power_on) cpu_power_on_sequence();
    for (;;) {
        run_step();
        if (!hw_frame_done) continue;
        if (hw_observe_hit) {
            hw_observe_hit = 0;
            hw_sched_sync();
            if (cyc_run_observer) cyc_run_observer();
        }
        if (hw_frame_end_hit) break;
        hw_frame_done = 0;
    }
    hw_sched_sync();
    cyc_ramview_frame_end();
    cyc_hooks_frame_end();
    cyc_mod_frame_end();
    if (cyc_is_fds()) {
        fds_audio_frame_end();
        fds_hle_frame_end();
    }
    cyc_ring_frame += 1;
}

int cyc_run_isolated(u16 pc, u8 s) {
    hw_sched_sync();
    for (;;) {
        if (cpu.pc == pc && cpu.s == s) return CYC_ISOLATED_REACHED;
        if (hw_frame_done) return CYC_ISOLATED_BUDGET;
        if ((i8)(u8)(cpu.s - s) > 0) return CYC_ISOLATED_STACK;
        if (cpu.jammed) return CYC_ISOLATED_JAM;
        run_step();
    }
}
