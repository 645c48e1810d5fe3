// MMC5 (5): PRG/RAM banking, CHR sets for sprites and background, ExRAM and fill nametables,
// extended attributes, the vertical split, the scanline detector and IRQ, the multiplier and
// the MMC5A timer. The board sees every CPU write (it snoops $2000/$2001) and every PPU fetch
// (nametables through mmc5_nt_read, patterns through mmc5_chr_read). Sound: b2_mmc5_audio.cpp.
#include "boards/b2_common.h"
#include "boards/boards2.h"
#include "core/ppu/ppu.h"
#include <cstdlib>

void mmc5_audio_write(u16 address, u8 value);
u8 mmc5_audio_status_read(u16 address);
void mmc5_audio_clock();

// ---- PRG ----

static i32 mmc5_prg_slot(u8 value, bool force_rom, u32 sub) {
    if (force_rom || (value & 0x80)) {
        u32 page = ((u32)(value & 0x7F) * 2 + sub) & b2_prg_mask();
        return (i32)(page << 12);
    }
    if (!hw_cart.wram_size) return (i32)0x40000000;
    u32 off = ((u32)(value & 7) * 0x2000 + sub * 0x1000) % hw_cart.wram_size;
    return (i32)(0x80000000u | (off & 0x1FFFF));
}

static void mmc5_prg_apply() {
    const Mmc5Regs &m = b2_mmc5();
    auto set8 = [&](int w, u8 v, bool rom) {
        hw_cart.prg_off[w * 2] = mmc5_prg_slot(v, rom, 0);
        hw_cart.prg_off[w * 2 + 1] = mmc5_prg_slot(v, rom, 1);
    };
    switch (m.prg_mode & 3) {
    case 0: {
        u8 b = (u8)(m.prg[3] & 0x7C);
        for (int w = 0; w < 4; w++) set8(w, (u8)(0x80 | (b + w)), true);
        break;
    }
    case 1: {
        u8 lo = (u8)(m.prg[1] & 0xFE), hi = (u8)(m.prg[3] & 0x7E);
        set8(0, lo, false);
        set8(1, (u8)(lo + 1), false);
        set8(2, (u8)(0x80 | hi), true);
        set8(3, (u8)(0x80 | (hi + 1)), true);
        break;
    }
    case 2: {
        u8 lo = (u8)(m.prg[1] & 0xFE);
        set8(0, lo, false);
        set8(1, (u8)(lo + 1), false);
        set8(2, m.prg[2], false);
        set8(3, m.prg[3], true);
        break;
    }
    default:
        set8(0, m.prg[0], false);
        set8(1, m.prg[1], false);
        set8(2, m.prg[2], false);
        set8(3, m.prg[3], true);
        break;
    }
    if (hw_cart.wram_size) hw_cart.wram_window = ((u32)(m.ram_bank & 7) * 0x2000) % hw_cart.wram_size;
    bool writable = m.ram_protect1 == 2 && m.ram_protect2 == 1;
    hw_cart.wram_readable = hw_cart.wram_size != 0;
    hw_cart.wram_writable = writable && hw_cart.wram_size;
}

// ---- CHR ----

static bool mmc5_rendering() {
    const Mmc5Regs &m = b2_mmc5();
    return (m.ppu_mask & 0x18) && m.in_frame;
}
static bool mmc5_sprite_fetch() {
    const Mmc5Regs &m = b2_mmc5();
    return m.fetch_count >= 128 && m.fetch_count < 160;
}

// 1 KB bank for PPU slot s from set A ($5120-$5127) or set B ($5128-$512B).
static u32 mmc5_bank1k(int s, bool set_b) {
    const Mmc5Regs &m = b2_mmc5();
    switch (m.chr_mode & 3) {
    case 0: return (u32)(set_b ? m.chr[11] : m.chr[7]) * 8 + s;
    case 1: return (u32)(set_b ? m.chr[11] : m.chr[s < 4 ? 3 : 7]) * 4 + (s & 3);
    case 2: {
        static const u8 kA[4] = {1, 3, 5, 7}, kB[4] = {9, 11, 9, 11};
        return (u32)m.chr[set_b ? kB[s >> 1] : kA[s >> 1]] * 2 + (s & 1);
    }
    default: return set_b ? m.chr[8 + (s & 3)] : m.chr[s];
    }
}

u32 boards2_mmc5_chr_index(u16 address) {
    const Mmc5Regs &m = b2_mmc5();
    bool rendering = mmc5_rendering();
    bool sprite = rendering && mmc5_sprite_fetch();
    if (rendering && !sprite && m.split_active) {
        u32 y = m.split_y + (m.fetch_count >= 160 ? 1 : 0);
        if (y >= 240) y -= 240;
        u32 off = ((u32)m.split_bank << 12) | (address & 0xFF8) | (y & 7);
        return off;
    }
    if (rendering && !sprite && (m.exram_mode & 3) == 1) {
        u32 bank4k = (u32)(m.ex_latch & 0x3F) | ((u32)(m.chr_upper & 3) << 6);
        return (bank4k << 12) | (address & 0xFFF);
    }
    bool set_b;
    if (m.ppu_ctrl & 0x20) set_b = rendering ? !sprite : m.chr_last_bg;
    else set_b = m.chr_last_bg;
    u32 bank = mmc5_bank1k((address >> 10) & 7, set_b);
    return ((bank & b2_chr_mask()) << 10) | (address & 0x3FF);
}

static void mmc5_chr_apply() {
    for (int s = 0; s < 8; s++) b2_chr1(s, mmc5_bank1k(s, b2_mmc5().chr_last_bg));
}

// ---- scanline detector ----

static void mmc5_leave_frame() {
    Mmc5Regs &m = b2_mmc5();
    m.in_frame = 0;
    m.line = 0;
    m.repeats = 0;
    m.fetch_count = 0;
    m.last_nt = 0;
    m.split_active = 0;
    m.split_y = m.split_scroll;
}

static int s_trace = -1;

static void mmc5_ppu_read(u16 address) {
    Mmc5Regs &m = b2_mmc5();
    if (s_trace < 0) s_trace = getenv("CYC_MMC5_TRACE") ? 1 : 0;
    bool nt = (address & 0x3000) == 0x2000;
    if (s_trace)
        fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n", address,
                m.fetch_count, m.line, m.in_frame, m.repeats, m.split_active, m.split_y, nt ? 1u : 0u);
    m.fetch_seen = 1;
    // Any fetch from another address breaks a run; nametable reads of the same address
    // extend it.
    if (nt && address == m.last_nt) {
        m.repeats++;
    } else {
        m.repeats = 0;
        m.last_nt = address;
    }
    // The third read of one nametable address in a row (dots 338 and 340, then the next
    // line's first tile) starts a line; that read is the line's fetch 0.
    if (m.repeats == 2) {
        if (m.in_frame) {
            m.line++;
            if (m.line > 239) {
                m.line = 0;
                m.in_frame = 0;
                m.irq_pending = 0;
                m.split_y = m.split_scroll;
            } else {
                if (m.irq_compare && m.line == m.irq_compare) m.irq_pending = 1;
                m.split_y = (u8)(m.split_y + 1 >= 240 ? 0 : m.split_y + 1);
            }
        } else {
            m.in_frame = 1;
            m.line = 0;
            m.irq_pending = 0;
            m.split_y = m.split_scroll >= 240 ? 0 : m.split_scroll;
        }
        m.fetch_count = 0;
        m.repeats = 0;
        m.last_nt = 0;
    } else if (m.fetch_count < 255) {
        m.fetch_count++;
    }
    // Tile column of this fetch group: counts 0-127 are columns 2-33, 160-167 the next
    // line's columns 0-1; sprite fetches (128-159) never use the split.
    if (m.fetch_count % 4 == 0 && nt) {
        int c = m.fetch_count / 4;
        int col = c < 32 ? c + 2 : (c >= 40 && c < 42) ? c - 40 : -1;
        m.tile_x = (u8)(col < 0 ? 0 : col);
        bool on = (m.split_ctrl & 0x80) && col >= 0 && (m.ppu_mask & 0x18) && m.in_frame;
        if (on) {
            int t = m.split_ctrl & 0x1F;
            on = (m.split_ctrl & 0x40) ? col >= t : col < t;
        }
        m.split_active = on;
        if ((m.exram_mode & 3) == 1) m.ex_latch = hw_cart.extra_ram[address & 0x3FF];
    } else if (m.fetch_count >= 128 && m.fetch_count < 160) {
        m.split_active = 0;
    }
}

u8 mmc5_chr_read(u16 address) {
    mmc5_ppu_read(address);
    return b2_chr_byte(boards2_mmc5_chr_index(address));
}

void mmc5_ppu_rd(int kind) {
    if (kind == 0) b2_mmc5().fetch_seen = 0;
}

// ---- nametables ----

int mmc5_nt_read(u16 address, int fetch_kind, u8 *out) {
    Mmc5Regs &m = b2_mmc5();
    bool cpu = fetch_kind == PPU_FETCH_CPU;
    if (!cpu) mmc5_ppu_read(address);
    u16 off = address & 0x3FF;
    bool attr = off >= 0x3C0;
    if (!cpu && mmc5_rendering() && m.split_active) {
        u32 y = m.split_y + (m.fetch_count >= 160 ? 1 : 0);
        if (y >= 240) y -= 240;
        u32 col = m.tile_x;
        if (!attr) {
            *out = hw_cart.extra_ram[((y >> 3) * 32 + col) & 0x3FF];
        } else {
            u8 b = hw_cart.extra_ram[0x3C0 + (y >> 5) * 8 + (col >> 2)];
            int shift = (((y >> 4) & 1) << 2) | (((col >> 1) & 1) << 1);
            *out = (u8)(((b >> shift) & 3) * 0x55);
        }
        return 1;
    }
    if (!cpu && attr && (m.exram_mode & 3) == 1 && mmc5_rendering()) {
        *out = (u8)((m.ex_latch >> 6) * 0x55);
        return 1;
    }
    switch ((m.nt_map >> (((address >> 10) & 3) * 2)) & 3) {
    case 0: *out = ppu.ciram[off]; break;
    case 1: *out = ppu.ciram[0x400 | off]; break;
    case 2: *out = (m.exram_mode & 3) <= 1 ? hw_cart.extra_ram[off] : 0; break;
    default: *out = attr ? (u8)((m.fill_attr & 3) * 0x55) : m.fill_tile; break;
    }
    return 1;
}

int mmc5_nt_write(u16 address, u8 value) {
    Mmc5Regs &m = b2_mmc5();
    u16 off = address & 0x3FF;
    switch ((m.nt_map >> (((address >> 10) & 3) * 2)) & 3) {
    case 0: ppu.ciram[off] = value; break;
    case 1: ppu.ciram[0x400 | off] = value; break;
    case 2:
        if ((m.exram_mode & 3) <= 1) hw_cart.extra_ram[off] = value;
        break;
    default: break;
    }
    return 1;
}

// ---- CPU side ----

void mmc5_power_on() {
    Mmc5Regs &m = b2_mmc5();
    m.prg_mode = 3;
    m.chr_mode = 3;
    m.prg[0] = m.prg[1] = m.prg[2] = m.prg[3] = 0xFF;
    mmc5_prg_apply();
    mmc5_chr_apply();
    hw_cart.mirroring = MIR_V;
}

static bool mmc5_ram_writable() {
    const Mmc5Regs &m = b2_mmc5();
    return m.ram_protect1 == 2 && m.ram_protect2 == 1 && hw_cart.wram_size;
}

void mmc5_write(u16 a, u8 v) {
    Mmc5Regs &m = b2_mmc5();
    if (a < 0x4020) {
        if ((a & 0xE007) == 0x2000) m.ppu_ctrl = v;
        else if ((a & 0xE007) == 0x2001) {
            if ((m.ppu_mask & 0x18) && !(v & 0x18)) mmc5_leave_frame();
            m.ppu_mask = v;
        }
        return;
    }
    if (a >= 0x5000 && a <= 0x5015) {
        mmc5_audio_write(a, v);
        return;
    }
    if (a >= 0x5C00 && a < 0x6000) {
        switch (m.exram_mode & 3) {
        case 0: case 1: hw_cart.extra_ram[a & 0x3FF] = m.in_frame ? v : 0; break;
        case 2: hw_cart.extra_ram[a & 0x3FF] = v; break;
        default: break;
        }
        return;
    }
    if (a >= 0x6000) {
        if (!mmc5_ram_writable()) return;
        if (a < 0x8000) {
            hw_cart.wram[((a & 0x1FFF) + hw_cart.wram_window) % hw_cart.wram_size] = v;
            return;
        }
        i32 off = hw_cart.prg_off[(a >> 12) & 7];
        if (off & (i32)0x80000000) hw_cart.wram[(((u32)off & 0x1FFFF) + (a & 0xFFF)) % hw_cart.wram_size] = v;
        return;
    }
    switch (a) {
    case 0x5100: m.prg_mode = v & 3; mmc5_prg_apply(); break;
    case 0x5101: m.chr_mode = v & 3; mmc5_chr_apply(); break;
    case 0x5102: m.ram_protect1 = v & 3; mmc5_prg_apply(); break;
    case 0x5103: m.ram_protect2 = v & 3; mmc5_prg_apply(); break;
    case 0x5104: m.exram_mode = v & 3; break;
    case 0x5105:
        m.nt_map = v;
        // The usual page patterns also show in `mirroring` for readers that only know it.
        if (v == 0x44) hw_cart.mirroring = MIR_V;
        else if (v == 0x50) hw_cart.mirroring = MIR_H;
        else if (v == 0x00) hw_cart.mirroring = MIR_1L;
        else if (v == 0x55) hw_cart.mirroring = MIR_1H;
        break;
    case 0x5106: m.fill_tile = v; break;
    case 0x5107: m.fill_attr = v & 3; break;
    case 0x5113: m.ram_bank = v; mmc5_prg_apply(); break;
    case 0x5114: case 0x5115: case 0x5116: case 0x5117:
        m.prg[a - 0x5114] = v;
        mmc5_prg_apply();
        break;
    case 0x5130: m.chr_upper = v & 3; break;
    case 0x5200: m.split_ctrl = v; break;
    case 0x5201:
        m.split_scroll = v;
        if (!m.in_frame) m.split_y = v;
        break;
    case 0x5202: m.split_bank = v; break;
    case 0x5203: m.irq_compare = v; break;
    case 0x5204: m.irq_enable = v >> 7; break;
    case 0x5205: m.mul_a = v; break;
    case 0x5206: m.mul_b = v; break;
    case 0x5207: m.pin_dir = v; break;
    case 0x5208: m.pin_data = v; break;
    case 0x5209:
    case 0x520A:
        if (a == 0x5209) m.timer = (u16)((m.timer & 0xFF00) | v);
        else m.timer = (u16)((m.timer & 0x00FF) | (v << 8));
        m.timer_running = 1;
        m.timer_start = hw.cycles + 1;
        break;
    default:
        if (a >= 0x5120 && a <= 0x512B) {
            m.chr[a - 0x5120] = (u16)(((m.chr_upper << 8) | v) & 0x3FF);
            m.chr_last_bg = a >= 0x5128;
            mmc5_chr_apply();
        }
        break;
    }
}

int mmc5_read(u16 a, u8 *out) {
    Mmc5Regs &m = b2_mmc5();
    if (a >= 0x8000) {
        i32 off = hw_cart.prg_off[(a >> 12) & 7];
        if (off & 0x40000000) return 0;
        if (off & (i32)0x80000000) {
            if (!hw_cart.wram_size) return 0;
            *out = hw_cart.wram[(((u32)off & 0x1FFFF) + (a & 0xFFF)) % hw_cart.wram_size];
        } else {
            if (!hw_cart.prg_size) return 0;
            *out = hw_cart.prg[((u32)off + (a & 0xFFF)) % hw_cart.prg_size];
        }
        return 1;
    }
    if (a >= 0x6000) {
        if (!hw_cart.wram_size) return 0;
        *out = hw_cart.wram[((a & 0x1FFF) + hw_cart.wram_window) % hw_cart.wram_size];
        return 1;
    }
    if (a >= 0x5C00) {
        if ((m.exram_mode & 3) < 2) return 0;
        *out = hw_cart.extra_ram[a & 0x3FF];
        return 1;
    }
    switch (a) {
    case 0x5010:
    case 0x5015:
        *out = mmc5_audio_status_read(a);
        return 1;
    case 0x5204:
        *out = (u8)((m.irq_pending ? 0x80 : 0) | (m.in_frame ? 0x40 : 0));
        m.irq_pending = 0;
        return 1;
    case 0x5205: *out = (u8)(m.mul_a * m.mul_b); return 1;
    case 0x5206: *out = (u8)((m.mul_a * m.mul_b) >> 8); return 1;
    case 0x5208: *out = (u8)((~m.pin_dir & m.pin_data & 0xC0) | (hw.data_bus & 0x3F)); return 1;
    case 0x5209:
        *out = (u8)((m.timer_irq ? 0x80 : 0) | (hw.data_bus & 0x7F));
        m.timer_irq = 0;
        return 1;
    }
    return 0;
}

void mmc5_read_snoop(u16 a, u8 value) {
    Mmc5Regs &m = b2_mmc5();
    if (a == 0xFFFA || a == 0xFFFB) {
        mmc5_leave_frame();
        return;
    }
    if (a >= 0x8000 && a < 0xC000 && (m.pcm_ctrl & 1)) {
        if (value == 0) m.pcm_irq = 1;
        else m.pcm_sample = value;
    }
}

void mmc5_clock() {
    Mmc5Regs &m = b2_mmc5();
    if (m.fetch_seen) {
        m.idle = 0;
    } else if (m.idle < 255 && ++m.idle >= 3 && m.in_frame) {
        // Reads stopped (vertical blank): the frame is over. The run of identical reads is
        // forgotten too, so the pre-render line's first read cannot complete one with line
        // 239's two dummy reads: the frame begins again at visible line 0, where the MMC5
        // sets its in-frame flag (measured: scanline 21 after the VBL flag rises).
        m.in_frame = 0;
        m.split_active = 0;
        m.repeats = 0;
        m.last_nt = 0;
    }
    m.fetch_seen = 0;
    if (m.timer_running && hw.cycles != m.timer_start) {
        if (m.timer == 1) {
            m.timer = 0;
            m.timer_running = 0;
            m.timer_irq = 1;
        } else {
            m.timer--;
        }
    }
    mmc5_audio_clock();
}

int mmc5_irq() {
    const Mmc5Regs &m = b2_mmc5();
    return (m.irq_enable && m.irq_pending) || m.timer_irq || (m.pcm_irq && (m.pcm_ctrl & 0x80));
}
