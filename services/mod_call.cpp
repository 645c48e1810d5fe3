// Isolated calls into game routines: the machine is snapshotted, the routine runs from a
// chosen address until its final RTS lands on $5FFF, and the scope's end puts the machine
// back. A committed call keeps only RAM and A/X/Y/flags, and only when no device register
// was written.
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine.h"
#include "core/ring.h"
#include "core/trace.h"
#include "runtime/run_loop.h"
#include "services/hooks.h"
#include "services/mod_api.h"
#include "services/mod_internal.h"
#include "services/snapshot.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool mod_scope_open;
bool mod_isolated_hooks_allowed;

namespace {

constexpr u32 kRingModCall = 29;
constexpr u32 kRingModFail = 30;
constexpr int kFrameEntries = 64;
constexpr int kReportedMax = 64;

struct FrameEntry {
    u16 target;
    u32 calls;
    u32 cycles;
};

MachineSnapshot *s_snapshot;
u32 s_snapshot_chr_size;
u8 s_saved_trace;
u64 s_budget = 2000000;
ModCallStats s_stats;
FrameEntry s_frame[kFrameEntries];
int s_frame_count;
u16 s_reported[kReportedMax];
int s_reported_count;

const char *const kReason[] = {"?", "budget", "stack", "jam"};

void note_frame_call(u16 target, u64 cycles) {
    for (int i = 0; i < s_frame_count; i++) {
        if (s_frame[i].target == target) {
            s_frame[i].calls++;
            s_frame[i].cycles += (u32)cycles;
            return;
        }
    }
    if (s_frame_count < kFrameEntries) s_frame[s_frame_count++] = {target, 1, (u32)cycles};
}

bool first_failure(u16 target) {
    for (int i = 0; i < s_reported_count; i++)
        if (s_reported[i] == target) return false;
    if (s_reported_count < kReportedMax) s_reported[s_reported_count++] = target;
    return true;
}

bool open_scope(bool hooks) {
    if (!cyc_mod_isolate_begin()) return false;
    if (hooks) cyc_mod_allow_isolated_hooks(true);
    return true;
}

} // namespace

bool cyc_mod_isolate_begin() {
    if (mod_scope_open) {
        fprintf(stderr, "[cyc mod] isolated scopes do not nest\n");
        return false;
    }
    u32 chr_size = 0;
    cyc_chr_ram(&chr_size);
    if (s_snapshot && s_snapshot_chr_size != chr_size) {
        cyc_snapshot_free(s_snapshot);
        s_snapshot = nullptr;
    }
    if (!s_snapshot) {
        s_snapshot = cyc_snapshot_new();
        s_snapshot_chr_size = chr_size;
    }
    if (!s_snapshot) {
        fprintf(stderr, "[cyc mod] out of memory for the machine snapshot\n");
        return false;
    }
    cyc_snapshot_take(s_snapshot);
    s_stats.scopes++;
    // The device-write count belongs to this scope alone: a store of an earlier scope must not
    // keep a later clean call from committing.
    hw_isolated_io_writes = 0;
    mod_scope_open = true;
    hw_isolated = 1;
    mod_isolated_hooks_allowed = false;
    cpu.nmi_pending = cpu.nmi_take = cpu.irq_take = cpu.reset_pending = 0;
    hw.irq_line = 0;
    hw_frame_done = hw_observe_hit = hw_frame_end_hit = 0;
    cyc_hooks_suspend(true);
    cyc_ring_muted = 1;
    s_saved_trace = cyc_trace_enabled;
    cyc_trace_enabled = 0;
    return true;
}

void cyc_mod_isolate_end() {
    if (!mod_scope_open) return;
    hw_isolated = 0;
    cyc_snapshot_restore(s_snapshot);
    cyc_ring_muted = 0;
    cyc_trace_enabled = s_saved_trace;
    cyc_hooks_suspend(false);
    mod_scope_open = false;
    mod_isolated_hooks_allowed = false;
}

void cyc_mod_allow_isolated_hooks(bool allow) {
    if (!mod_scope_open) return;
    mod_isolated_hooks_allowed = allow;
    cyc_hooks_suspend(!allow);
}

bool cyc_mod_isolated() { return mod_scope_open; }

void cyc_mod_set_call_budget(u64 cycles) { s_budget = cycles ? cycles : 1; }

bool cyc_mod_call(u16 target, CycModRegs *regs) {
    if (!mod_scope_open) {
        fprintf(stderr, "[cyc mod] cyc_mod_call($%04X) outside cyc_mod_isolate_begin/end\n", target);
        return false;
    }
    cpu.pc = target;
    cpu.a = regs->a;
    cpu.x = regs->x;
    cpu.y = regs->y;
    mod_set_flags(regs->p);
    cpu.jammed = 0;
    u8 s = regs->s;
    // The routine's final RTS pulls $5FFE and lands on $5FFF.
    hw.ram[0x100 + s] = 0x5F;
    hw.ram[0x100 + (u8)(s - 1)] = 0xFE;
    cpu.s = (u8)(s - 2);
    hw_isolated_cycles = 0;
    hw_isolated_io_writes = 0;
    hw_isolated_budget = s_budget;
    hw_frame_done = 0;
    int result = cyc_run_isolated(0x5FFF, s);
    u64 cycles = hw_isolated_cycles;
    s_stats.calls++;
    s_stats.cycles += cycles;
    hw_frame_done = 0;
    regs->a = cpu.a;
    regs->x = cpu.x;
    regs->y = cpu.y;
    regs->s = cpu.s;
    regs->p = cpu_status(false);
    regs->pc = cpu.pc;
    note_frame_call(target, cycles);
    if (result == 0) return true;
    s_stats.failed++;
    cyc_ring_muted = 0;
    cyc_ring_push_len(kRingModFail, target, (u32)result,
                      cycles > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)cycles);
    cyc_ring_muted = 1;
    if (first_failure(target))
        fprintf(stderr, "[cyc mod] isolated call to $%04X did not return (%s after %llu cycles, pc $%04X)\n",
                target, kReason[result >= 0 && result <= 3 ? result : 0],
                (unsigned long long)cycles, cpu.pc);
    return false;
}

static bool commit_call(u16 target, CycModRegs *regs, bool hooked) {
    if (mod_scope_open) {
        fprintf(stderr, "[cyc mod] cyc_mod_call_commit($%04X) inside an isolated scope\n", target);
        return false;
    }
    if (!open_scope(hooked)) return false;
    if (!cyc_mod_call(target, regs)) {
        cyc_mod_isolate_end();
        return false;
    }
    if (hw_isolated_io_writes) {
        fprintf(stderr, "[cyc mod] committed call to $%04X stored to %llu device register(s); not committed\n",
                target, (unsigned long long)hw_isolated_io_writes);
        cyc_mod_isolate_end();
        return false;
    }
    u8 ram_after[2048];
    memcpy(ram_after, hw.ram, sizeof ram_after);
    size_t cart_size = 0;
    cyc_snapshot_cart_ram(s_snapshot, &cart_size);
    u8 *cart_after = cart_size ? (u8 *)malloc(cart_size) : nullptr;
    if (cart_size && !cart_after) {
        cyc_mod_isolate_end();
        return false;
    }
    if (cart_after) memcpy(cart_after, hw_cart.wram, cart_size);
    CycModRegs result = *regs;
    cyc_mod_isolate_end();
    for (u16 i = 0; i < 2048; i++)
        if (ram_after[i] != hw.ram[i]) mod_ram_store(i, ram_after[i]);
    bool disk = hw_cart.board == 20;
    for (size_t i = 0; i < cart_size; i++) {
        if (cart_after[i] == hw_cart.wram[i]) continue;
        if (disk) mod_ram_store((u16)(0x6000 + i), cart_after[i]);
        else hw_cart.wram[i] = cart_after[i];
    }
    free(cart_after);
    cpu.a = result.a;
    cpu.x = result.x;
    cpu.y = result.y;
    mod_set_flags(result.p);
    *regs = result;
    return true;
}

bool cyc_mod_call_commit(u16 target, CycModRegs *regs) { return commit_call(target, regs, false); }
bool cyc_mod_call_commit_hooked(u16 target, CycModRegs *regs) {
    return commit_call(target, regs, true);
}

void cyc_mod_stats(ModCallStats *out) { *out = s_stats; }

void cyc_mod_frame_end() {
    for (int i = 0; i < s_frame_count; i++)
        cyc_ring_push_len(kRingModCall, s_frame[i].target, s_frame[i].calls, s_frame[i].cycles);
    s_frame_count = 0;
}
