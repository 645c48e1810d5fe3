// Machine snapshots. Cheaper than a save state: raw copies with no header, no checks, no
// frame outputs and no trace position. Sizes of the variable parts are taken at creation.
#include "services/snapshot.h"
#include "boards/boards2.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "fds/fds_state.h"
#include "runtime/ramview.h"
#include <cstdlib>
#include <cstring>

struct MachineSnapshot {
    CpuState cpu;
    MachineState hw;
    ExtraScanlineTiming extra;
    ZapperState zapper;
    RegionTiming region;
    CartState *cart;
    u8 *chr_ram;
    u32 chr_ram_size;
    PpuState ppu;
    u8 *apu;
    u32 apu_size;
    u8 *fds_media;
    u32 fds_media_size;
    u8 *fds_hle;
    u32 fds_hle_size;
    u8 *sound;
    u32 sound_size;
    u8 *views;
    u32 views_size;
    u64 view_stats[7];
    u8 view_dirty;
    u8 frame_done, observe_hit, frame_end_hit;
    u32 dma_stalls;
};

namespace {
u8 *alloc_part(u32 size) { return (u8 *)malloc(size ? size : 1); }
} // namespace

MachineSnapshot *cyc_snapshot_new() {
    MachineSnapshot *s = (MachineSnapshot *)calloc(1, sizeof(MachineSnapshot));
    if (!s) return nullptr;
    cyc_chr_ram(&s->chr_ram_size);
    apu_state_ptr(&s->apu_size);
    s->fds_media_size = fds_media_snapshot_size();
    fds_hle_state_ptr(&s->fds_hle_size);
    s->sound_size = hw_cart_sound_snapshot_size();
    s->views_size = (u32)cyc_ramview_validity_size();
    s->cart = (CartState *)malloc(sizeof(CartState));
    s->chr_ram = alloc_part(s->chr_ram_size);
    s->apu = alloc_part(s->apu_size);
    s->fds_media = alloc_part(s->fds_media_size);
    s->fds_hle = alloc_part(s->fds_hle_size);
    s->sound = alloc_part(s->sound_size);
    s->views = alloc_part(s->views_size);
    if (!s->cart || !s->chr_ram || !s->apu || !s->fds_media || !s->fds_hle || !s->sound ||
        !s->views) {
        cyc_snapshot_free(s);
        return nullptr;
    }
    return s;
}

void cyc_snapshot_free(MachineSnapshot *s) {
    if (!s) return;
    free(s->cart);
    free(s->chr_ram);
    free(s->apu);
    free(s->fds_media);
    free(s->fds_hle);
    free(s->sound);
    free(s->views);
    free(s);
}

void cyc_snapshot_take(MachineSnapshot *s) {
    hw_sched_sync();
    s->cpu = cpu;
    s->hw = hw;
    s->extra = hw_extra_timing;
    s->zapper = hw_zapper;
    s->region = hw_region_timing;
    memcpy(s->cart, &hw_cart, sizeof hw_cart);
    u32 chr_size = 0;
    u8 *chr = cyc_chr_ram(&chr_size);
    if (chr && chr_size) memcpy(s->chr_ram, chr, chr_size < s->chr_ram_size ? chr_size : s->chr_ram_size);
    s->ppu = ppu;
    u32 apu_size = 0;
    memcpy(s->apu, apu_state_ptr(&apu_size), s->apu_size);
    fds_media_snapshot(s->fds_media);
    u32 hle_size = 0;
    memcpy(s->fds_hle, fds_hle_state_ptr(&hle_size), s->fds_hle_size);
    if (s->sound_size) hw_cart_sound_snapshot(s->sound);
    if (s->views_size) cyc_ramview_validity_get(s->views);
    memcpy(s->view_stats, cyc_ramview_stats, sizeof s->view_stats);
    s->view_dirty = cyc_ramview_code_dirty;
    s->frame_done = hw_frame_done;
    s->observe_hit = hw_observe_hit;
    s->frame_end_hit = hw_frame_end_hit;
    s->dma_stalls = hw_dma_stalls;
}

void cyc_snapshot_restore(const MachineSnapshot *s) {
    cpu = s->cpu;
    hw = s->hw;
    hw_extra_timing = s->extra;
    hw_zapper = s->zapper;
    hw_region_timing = s->region;
    memcpy(&hw_cart, s->cart, sizeof hw_cart);
    u32 chr_size = 0;
    u8 *chr = cyc_chr_ram(&chr_size);
    if (chr && chr_size) memcpy(chr, s->chr_ram, chr_size < s->chr_ram_size ? chr_size : s->chr_ram_size);
    ppu = s->ppu;
    u32 apu_size = 0;
    memcpy(apu_state_ptr(&apu_size), s->apu, s->apu_size);
    fds_media_restore(s->fds_media);
    u32 hle_size = 0;
    memcpy(fds_hle_state_ptr(&hle_size), s->fds_hle, s->fds_hle_size);
    if (s->sound_size) hw_cart_sound_restore(s->sound);
    if (s->views_size) cyc_ramview_validity_set(s->views);
    memcpy(cyc_ramview_stats, s->view_stats, sizeof s->view_stats);
    cyc_ramview_code_dirty = s->view_dirty;
    hw_frame_done = s->frame_done;
    hw_observe_hit = s->observe_hit;
    hw_frame_end_hit = s->frame_end_hit;
    hw_dma_stalls = s->dma_stalls;
    ppu_state_reloaded();
    apu_state_reloaded();
}

u8 *cyc_snapshot_cpu_ram(MachineSnapshot *s) { return s->hw.ram; }

u8 *cyc_snapshot_cart_ram(MachineSnapshot *s, size_t *size) {
    size_t n = 0;
    if (s->cart->board == 20) n = 32768;
    // The same rule as the mod API's pokes: boards that switch their RAM off at run time
    // still have it.
    else if (s->cart->wram_size && (s->cart->wram_present || s->cart->info.battery))
        n = s->cart->wram_size < 131072 ? s->cart->wram_size : 131072;
    if (size) *size = n;
    return n ? s->cart->wram : nullptr;
}
