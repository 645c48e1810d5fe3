// The picture processor's record and frame outputs, power-on, the field table that names the
// state, and the state hash and text dump built from it.
#include "core/ppu/ppu_internal.h"
#include "core/trace.h"
#include <cstring>

PpuState ppu;
u16 hw_frame_index[256 * 240];
u8 hw_frame_bg[256 * 240];
FrameLine hw_frame_lines[240];

u8 s_dot_kind;
u8 s_sm_rest;
PpuWriteHook s_content_write_hook;

#define PPU_FIELD(f) {#f, (u32)offsetof(PpuState, f), (u32)sizeof(PpuState::f)}
const StateField ppu_fields[] = {
    PPU_FIELD(scanline), PPU_FIELD(dot), PPU_FIELD(odd_frame), PPU_FIELD(skipped_dot),
    PPU_FIELD(nmi_enable), PPU_FIELD(inc32), PPU_FIELD(sprite16), PPU_FIELD(sprite_table),
    PPU_FIELD(bg_table), PPU_FIELD(greyscale), PPU_FIELD(emphasis), PPU_FIELD(show_bg8),
    PPU_FIELD(show_spr8), PPU_FIELD(show_bg), PPU_FIELD(show_spr), PPU_FIELD(eval_bg),
    PPU_FIELD(eval_spr), PPU_FIELD(instant_bg), PPU_FIELD(instant_spr),
    PPU_FIELD(render_count), PPU_FIELD(w2001_value), PPU_FIELD(w2001_delay),
    PPU_FIELD(w2001_emph_delay), PPU_FIELD(w2001_oam_delay), PPU_FIELD(w2001_was_rendering),
    PPU_FIELD(w2005_value), PPU_FIELD(w2005_delay), PPU_FIELD(w2006_delay), PPU_FIELD(copy_v),
    PPU_FIELD(w2006_value), PPU_FIELD(w2006_old_v), PPU_FIELD(v), PPU_FIELD(t),
    PPU_FIELD(fine_x), PPU_FIELD(addr_latch), PPU_FIELD(vblank), PPU_FIELD(s0hit),
    PPU_FIELD(s0hit_late), PPU_FIELD(s0hit_pending1), PPU_FIELD(s0hit_pending2),
    PPU_FIELD(can_s0hit), PPU_FIELD(overflow), PPU_FIELD(overflow_late), PPU_FIELD(vset),
    PPU_FIELD(vset_latch1), PPU_FIELD(vset_latch2), PPU_FIELD(vblank_pending),
    PPU_FIELD(read2002), PPU_FIELD(io_bus), PPU_FIELD(io_decay_clock),
    PPU_FIELD(io_decay_deadline), PPU_FIELD(read_buffer), PPU_FIELD(oam_addr), PPU_FIELD(vbus),
    PPU_FIELD(octal_latch), PPU_FIELD(ale), PPU_FIELD(rd), PPU_FIELD(wr), PPU_FIELD(rd_sr),
    PPU_FIELD(wr_sr), PPU_FIELD(rl), PPU_FIELD(wl), PPU_FIELD(pd_rb), PPU_FIELD(rd_ale),
    PPU_FIELD(wr_ale), PPU_FIELD(db_par), PPU_FIELD(tstep_latch), PPU_FIELD(blnk_latch),
    PPU_FIELD(pal_enable), PPU_FIELD(write_data), PPU_FIELD(par_chr), PPU_FIELD(fetch_data),
    PPU_FIELD(commit), PPU_FIELD(lo_plane), PPU_FIELD(hi_plane), PPU_FIELD(attribute),
    PPU_FIELD(attr_latch), PPU_FIELD(bg_lo), PPU_FIELD(bg_hi), PPU_FIELD(attr_lo),
    PPU_FIELD(attr_hi), PPU_FIELD(oam2), PPU_FIELD(oam2_addr), PPU_FIELD(oam2_full),
    PPU_FIELD(oam2_reset), PPU_FIELD(eval_tick), PPU_FIELD(eval_wrapped), PPU_FIELD(eval_nine),
    PPU_FIELD(eval_odd_corrupt), PPU_FIELD(sprite_row), PPU_FIELD(oam_buffer_in),
    PPU_FIELD(oam_buffer), PPU_FIELD(oam_latch), PPU_FIELD(spr_lo), PPU_FIELD(spr_hi),
    PPU_FIELD(spr_attr), PPU_FIELD(spr_x), PPU_FIELD(load_tile), PPU_FIELD(load_attr),
    PPU_FIELD(next_has_s0), PPU_FIELD(cur_has_s0), PPU_FIELD(oamc_disabled),
    PPU_FIELD(oamc_disabled_now), PPU_FIELD(oamc_pending), PPU_FIELD(oamc_index),
    PPU_FIELD(oamc_reenabled), PPU_FIELD(palc_disabled), PPU_FIELD(palc_v_left),
    PPU_FIELD(color),
};
#undef PPU_FIELD
const int ppu_field_count = (int)(sizeof ppu_fields / sizeof ppu_fields[0]);
static_assert(sizeof ppu_fields / sizeof ppu_fields[0] == 109);

// Power-on contents of CIRAM and palette RAM as read from consoles after a cold start.
static const u8 ppu_power_palette[32] = {
    0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x08, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
};

void ppu_power_on() {
    memset(&ppu, 0, sizeof ppu);
    memset(hw_frame_index, 0, sizeof hw_frame_index);
    memset(hw_frame_bg, 0, sizeof hw_frame_bg);
    memset(hw_frame_lines, 0, sizeof hw_frame_lines);
    memset(ppu_line_fill, 0, sizeof ppu_line_fill);
    s_sm_rest = 0;
    s_dot_kind = DOT_UNDECIDED;
    ppu.io_next_deadline = PPU_NO_DEADLINE;
    ppu_status_lagging_tick = ppu_status_lagging_from = ~0ull;
    ppu.odd_frame = 1;
    memset(ppu.oam2, 0xFF, sizeof ppu.oam2);
    for (int i = 0; i < 2048; i++) {
        bool b4 = (i & 0x10) != 0, b1clear = (i & 2) == 0;
        ppu.ciram[i] = b4 != b1clear ? 0xF0 : 0x0F;
    }
    memcpy(ppu.palette, ppu_power_palette, sizeof ppu.palette);
    cart_fetch_reset();
}

void ppu_state_reloaded() {
    hw_sched_reset();
    ppu_status_lagging_tick = ppu_status_lagging_from = ~0ull;
    memset(ppu_line_fill, 0, sizeof ppu_line_fill); // the picture may have been loaded too
    s_sm_rest = 0;
    s_dot_kind = DOT_UNDECIDED;
    cart_fetch_reset();
}

u8 ppu_nt_fetch_refill(u16 a, int kind) {
    cart_fetch_refill_nt();
    return ppu_nt_fetch_board(a, kind);
}

void cyc_mod_set_ppu_write_hook(PpuWriteHook fn) { s_content_write_hook = fn; }
const char *cyc_ppu_implementation() { return "LLE"; }
const FrameLine *cyc_frame_lines() { return hw_frame_lines; }
const u8 *cyc_frame_bg_opaque() { return hw_frame_bg; }

u64 ppu_state_hash(u64 h) {
    const u8 *p = (const u8 *)&ppu;
    u64 b = 0;
    for (int i = 0; i < ppu_field_count; i++)
        for (u32 k = 0; k < ppu_fields[i].size; k++) b = b * 131 + p[ppu_fields[i].offset + k];
    return cyc_trace_mix(h, b);
}

void ppu_state_dump(FILE *f) {
    const u8 *p = (const u8 *)&ppu;
    for (int i = 0; i < ppu_field_count; i++) {
        fprintf(f, "ppu.%s", ppu_fields[i].name);
        for (u32 k = 0; k < ppu_fields[i].size; k++)
            fprintf(f, "%s%02X", (k % 32) == 0 ? " " : "", p[ppu_fields[i].offset + k]);
        fputc('\n', f);
    }
}

// Fallback for builds without the machine interface's light-gun sensing.
__attribute__((weak)) void hw_zapper_pixel(int, int, u16) {}
