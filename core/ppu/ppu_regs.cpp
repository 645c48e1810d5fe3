// The register ports $2000-$2007: the writes with their alignment-dependent delays, the reads,
// the $2007 access state machine, open-bus decay and the two corruption effects of switching
// rendering off mid-line. Register accesses run master ticks inside the access
// (hw_clock_run_ticks) so that each effect lands at its sub-cycle position.
#include "core/ppu/ppu_pipe.h"

const u8 ppu_oam_delay[4] = {2, 3, 3, 2};

void ppu_decay_recompute() {
    u64 next = PPU_NO_DEADLINE;
    for (int b = 0; b < 8; b++) {
        u64 d = ppu.io_decay_deadline[b];
        if (d > ppu.io_decay_clock && d < next) next = d;
    }
    ppu.io_next_deadline = next;
}

static void ppu_refresh_bits(u8 mask) {
    u64 d = ppu.io_decay_clock + PPU_DECAY_DOTS;
    for (int b = 0; b < 8; b++)
        if (mask & (1 << b)) ppu.io_decay_deadline[b] = d;
    ppu_decay_recompute();
}

void ppu_apply_2005(u8 value) {
    if (!ppu.addr_latch) {
        ppu.fine_x = value & 7;
        ppu.t = (u16)((ppu.t & ~0x001F) | (value >> 3));
    } else {
        ppu.t = (u16)((ppu.t & ~0x73E0) | (value & 7) << 12 | (value >> 3) << 5);
    }
}

static bool ppu_mid_frame_line() {
    return ppu.scanline <= 240 || ppu_is_prerender();
}

static void ppu_write_2001(u8 value, u8 bus) {
    int al = ppu_align();
    // The show flags change two dots after the write at every alignment: ppu_vbl_nmi
    // 10-even_odd_timing enables the background just in time for the odd-frame skip, and a
    // dot later at alignment 2 the skip was missed.
    ppu.w2001_delay = 2;
    ppu.w2001_oam_delay = ppu_pal() ? 2 : ppu_oam_delay[al];
    bool was = ppu_show_any();
    ppu.w2001_was_rendering = was;
    ppu.instant_bg = ppu.show_bg;
    ppu.instant_spr = ppu.show_spr;
    bool on = (value & 0x18) != 0;
    if (!on && was && ppu_mid_frame_line()) {
        ppu.oamc_disabled_now = 1;
        if ((ppu.dot & 6) == 0 && ppu.dot <= 250 && (ppu.v & 0x3FFF) >= 0x3C00) ppu.palc_disabled = 1;
    }
    if (al == 0 || al == 3) {
        // The CPU's edge lands before the latch closes: the previous bus value shows briefly.
        ppu.greyscale = bus & 1;
        ppu.emphasis = (u8)((ppu.emphasis & 3) | ((bus >> 7) << 2));
    }
    ppu.emphasis = (u8)((ppu.emphasis & 4) | ((value >> 5) & 3));
    ppu.w2001_emph_delay = 2;
    ppu.w2001_value = value;
}

void ppu_write(u16 address, u8 value) {
    const u8 kind = s_dot_kind;
    s_dot_kind = DOT_UNDECIDED;
    u8 bus = hw.data_bus; // the data bus before this write drives it
    ppu.io_bus = value;
    u64 d = ppu.io_decay_clock + PPU_DECAY_DOTS;
    for (int b = 0; b < 8; b++) ppu.io_decay_deadline[b] = d;
    ppu.io_next_deadline = d;
    int inc = ppu.inc32 ? 32 : 1;
    switch (address & 7) {
    case 0:
        ppu.t = (u16)((ppu.t & ~0x0C00) | (bus & 3) << 10);
        hw_clock_run_ticks(2);
        ppu.nmi_enable = value >> 7;
        ppu.inc32 = (value >> 2) & 1;
        ppu.sprite16 = (value >> 5) & 1;
        ppu.sprite_table = (value >> 3) & 1;
        ppu.bg_table = (value >> 4) & 1;
        ppu.t = (u16)((ppu.t & ~0x0C00) | (value & 3) << 10);
        break;
    case 1: ppu_write_2001(value, bus); break;
    case 2: break;
    case 3: ppu.oam_addr = value; break;
    case 4:
        if (ppu_oam_busy()) {
            ppu.oam_addr = (u8)((ppu.oam_addr + 4) & 0xFC);
        } else {
            ppu.oam[ppu.oam_addr] = (ppu.oam_addr & 3) == 2 ? (u8)(value & 0xE3) : value;
            ppu.oam_addr++;
        }
        break;
    case 5:
        ppu.w2005_value = value;
        ppu.w2005_delay = (!ppu_pal() && (hw.align & 3) == 2) ? 2 : 1;
        ppu_apply_2005(bus);
        break;
    case 6:
        if (!ppu.addr_latch) {
            ppu.t = (u16)((ppu.t & 0x00FF) | (value & 0x3F) << 8);
        } else {
            ppu.t = (u16)((ppu.t & 0x7F00) | value);
            if (s_content_write_hook && !hw_isolated)
                s_content_write_hook(6, (u16)(ppu.t & 0x3FFF), value, inc);
            ppu.w2006_value = ppu.t;
            ppu.w2006_old_v = ppu.v;
            ppu.w2006_delay = (!ppu_pal() && (hw.align & 3) == 2) ? 5 : 4;
        }
        ppu.addr_latch ^= 1;
        break;
    default:
        if (s_content_write_hook && !hw_isolated)
            s_content_write_hook(7, (u16)(ppu.v & 0x3FFF), value, inc);
        ppu.write_data = value;
        hw_clock_run_ticks(7);
        ppu.wr_sr = 1;
        s_sm_rest = 0;
        break;
    }
    // Outside rendering an OAM address or data write moves nothing the idle and quiet dot
    // modes are decided on (the sprite DMA's writes every other cycle): they stay.
    const bool oam = (address & 7) == 3 || (address & 7) == 4;
    s_dot_kind = oam && (kind == DOT_IDLE || kind == DOT_QUIET) ? kind : (u8)DOT_UNDECIDED;
}

u8 ppu_read(u16 address) {
    s_dot_kind = DOT_UNDECIDED;
    u8 value;
    switch (address & 7) {
    case 2: {
        u8 vb = ppu.vblank;
        ppu.read2002 = 1;
        hw_clock_run_ticks(7);
        value = (u8)(vb << 7 | ppu.s0hit_late << 6 | ppu.overflow_late << 5 | (ppu.io_bus & 0x1F));
        ppu.addr_latch = 0;
        ppu.io_bus = value;
        ppu_refresh_bits(0xE0);
        break;
    }
    case 4:
        hw_clock_run_ticks(7);
        if ((ppu_show_any() && ppu.scanline < 240) || ppu_pal_refresh_line()) value = ppu.oam_latch;
        else value = ppu.oam[ppu.oam_addr];
        ppu.io_bus = value;
        ppu_refresh_bits(0xFF);
        break;
    case 7:
        hw_cart_ppu_data_read();
        if ((ppu.v & 0x3F00) == 0x3F00) {
            u8 p = ppu.palette[ppu_palette_index(ppu.v)] & (ppu.greyscale ? 0x30 : 0x3F);
            value = (u8)((ppu.io_bus & 0xC0) | p);
        } else value = ppu.read_buffer;
        ppu.io_bus = value;
        ppu_refresh_bits(0xFF);
        hw_clock_run_ticks(7);
        ppu.rd_sr = 1;
        s_sm_rest = 0;
        break;
    default: value = ppu.io_bus; break;
    }
    s_dot_kind = DOT_UNDECIDED;
    return value;
}

// The $2007 access state machine, stepped at each half-dot step (once per dot). A request
// enters stage 0 of its five-stage latch at the first step after the CPU access ends and moves
// one stage per step. A write puts its address on the bus (ALE) on entry and lands two steps
// later. A read puts its address on the bus one step after entry and loads the buffer two steps
// after that: ALE about two dots after the CPU read ends, the read two dots after ALE (the
// latch chain AccuracyCoin documents). Its "$2007 Stress Test" and "ALE + Read" see which fetch
// the load meets at every alignment; a load one step earlier meets the fetch a dot too soon at
// alignments 1-3. v steps with the load or write.
void ppu_sm_step() {
    for (int i = 4; i > 0; i--) {
        ppu.rl[i] = ppu.rl[i - 1];
        ppu.wl[i] = ppu.wl[i - 1];
    }
    ppu.rl[0] = ppu.rd_sr;
    ppu.wl[0] = ppu.wr_sr;
    ppu.rd_sr = ppu.wr_sr = 0;
    bool rendering = ppu_show_any() && ppu_rendering_line();
    ppu.rd_ale = ppu.rl[1] && !ppu.rl[2];
    ppu.wr_ale = ppu.wl[0] && !ppu.wl[1];
    if ((ppu.rd_ale | ppu.wr_ale) && !rendering) {
        ppu_bus_address(ppu.v);
        ppu.pal_enable = (ppu.v & 0x3F00) == 0x3F00;
    }
    ppu.pd_rb = ppu.rl[3] && !ppu.rl[4];
    ppu.db_par = ppu.wl[2] && !ppu.wl[3];
    ppu.wr = 0;
    if (ppu.pd_rb) {
        // The read strobe meeting a rendering address phase: with ALE still open the latch
        // takes what the shared pins carry, the data of the previous fetch, instead of the
        // new low address byte. The buffer and the next fetch read through that latch.
        if (rendering && ppu.ale) ppu.octal_latch = ppu.fetch_data;
        ppu.read_buffer = ppu_bus_read(PPU_FETCH_CPU);
    }
    if (ppu.db_par) {
        u16 a = (u16)(ppu.octal_latch | (ppu.vbus & 0x3F00));
        if (!rendering && (a & 0x3F00) == 0x3F00) {
            ppu.palette[ppu_palette_index(a)] = ppu.write_data & 0x3F; // internal, no strobe
        } else {
            ppu.vbus = (u16)((ppu.vbus & 0x3F00) | ppu.write_data);
            ppu.wr = 1;
            ppu_vram_store(a, ppu.write_data);
        }
    }
    ppu.tstep_latch = ppu.pd_rb | ppu.db_par;
    if (ppu.tstep_latch) {
        ppu.blnk_latch = !rendering;
        if (!rendering) ppu.v = (u16)((ppu.v + (ppu.inc32 ? 32 : 1)) & 0x7FFF);
        else ppu_inc_y(); // during rendering the step is a vertical increment
    }
    u8 busy = ppu.rd_sr | ppu.wr_sr;
    for (int i = 0; i < 5; i++) busy |= ppu.rl[i] | ppu.wl[i];
    if (!busy) s_sm_rest = 1;
}

// Rendering switched off on a rendering line and on again: the first OAM row is written over
// the row the secondary OAM address selects, the row it was on when rendering stopped unless
// the secondary-OAM clear ran since (oamc_reenabled) and moved the address on.
void ppu_oam_corrupt_apply() {
    int index = ppu.oamc_reenabled ? (ppu.oam2_full ? 32 : ppu.oam2_addr) : ppu.oamc_index;
    int row = index & 31;
    memcpy(&ppu.oam[row * 8], &ppu.oam[0], 8);
    ppu.oam2[row] = ppu.oam2[0];
    ppu.oamc_reenabled = 0;
    ppu.oamc_pending = 0;
}

// Only alignment 2 places the switch where the palette address lines glitch. The entry v
// points at takes an AND/OR mix of its row's first entry, itself and the backdrop.
void ppu_palette_corrupt() {
    if (!ppu_pal() && (hw.align & 3) == 2) {
        int i = ppu.v & 0xF, r = ppu.v & 0xC;
        u8 a = ppu.palette[r], b = ppu.palette[i], c = ppu.palette[0];
        ppu.palette[i] = (u8)(((a | b) & c) | (a & b));
    }
    for (int k = 0; k < 32; k++) ppu.palette[k] &= 0x3F;
    ppu.palc_disabled = 0;
    ppu.palc_v_left = 0;
}
