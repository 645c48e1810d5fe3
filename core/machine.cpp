// Machine power-on, memory views, settings and accessors, the Zapper's light rule. Owns the
// RAM-init policy and the region request; the records it resets (bus, region, extra lines,
// Zapper) are defined with the clock, and everything else belongs to the CPU, picture
// processor, audio unit and board modules and is only reset or read here.
#include "core/machine.h"
#include "core/machine_ext.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"
#include <cstring>

int cyc_ram_init = CYC_RAM_PATTERN;
u8 region_request = 0;

static bool s_palette_ready;
static u32 s_frame_argb[256 * 240];

// Power-on RAM contents of the 2A03 boards this model follows: runs of F0 F0 0F 0F, the
// polarity flipping every 16 bytes.
static u8 pattern_byte(u32 i) {
    bool bit4 = (i & 0x10) != 0, bit1_clear = (i & 0x02) == 0;
    return bit4 != bit1_clear ? 0xF0 : 0x0F;
}

void cyc_power_on(int alignment) {
    if (!s_palette_ready) {
        hw_palette_init();
        s_palette_ready = true;
    }
    memset(&hw, 0, sizeof hw);
    hw_lazy = 0;
    hw_region_timing = RegionTiming{};
    hw_region_timing.pal = region_request ? 1 : 0;
    hw_region_timing.phase = hw_region_timing.pal ? (u8)((unsigned)alignment % 5) : 0;
    hw_extra_timing = ExtraScanlineTiming{};
    hw_zapper = ZapperState{0, 0, -1, -1, 0, 0};
    cyc_trace_reset();
    hw.align = (u8)(alignment & 3);
    cyc_ring_reset();

    for (u32 i = 0; i < sizeof hw.ram; i++)
        hw.ram[i] = cyc_ram_init == CYC_RAM_ZEROS  ? 0x00
                    : cyc_ram_init == CYC_RAM_ONES ? 0xFF
                                                   : pattern_byte(i);

    hw_cart_power_on();
    ppu_power_on();
    apu_power_on();
    hw_frame_done = 0;
    hw_dma_stalls = 0;
    // The picture processor's phase relative to the first CPU tick: at alignment (PAL: phase)
    // 2 the first dot is already half done.
    int phase = hw_region_timing.pal ? hw_region_timing.phase : hw.align;
    if (phase == 2) ppu_half_dot();
    apu_cycle();
    hw.tick = 1;
}

u8 *cyc_cart_ram(u32 *size) {
    bool have = hw_cart.wram_size != 0;
    if (size) *size = have ? hw_cart.wram_size : 0;
    return have ? hw_cart.wram : nullptr;
}

u8 *cyc_ppu_ciram(u32 *size) {
    if (size) *size = hw_cart.info.four_screen ? 4096 : 2048;
    return ppu.ciram;
}

u8 *cyc_ppu_palette() { return ppu.palette; }
u8 *cyc_ppu_oam() { return ppu.oam; }
u8 *cyc_cpu_ram() { return hw.ram; }

u8 *cyc_chr_ram(u32 *size) {
    u8 *p = nullptr;
    u32 n = 0;
    if (hw_cart.chr) {
        if (hw_cart.chr_is_ram) {
            p = hw_cart.chr;
            n = hw_cart.chr_size;
        } else if (hw_cart.chr_ram_size) {
            p = hw_cart.chr + hw_cart.chr_ram_offset;
            n = hw_cart.chr_ram_size;
        }
    }
    if (size) *size = n;
    return p;
}

const char *cyc_hw_name() { return "pelquin"; }
u64 cyc_cycle_count() { return hw.cycles; }
int cyc_region() { return region_request; }

bool cyc_set_region(int region) {
    if (region == 0 || (region == 1 && !cyc_is_fds())) {
        region_request = (u8)region;
        return true;
    }
    return false;
}

bool cyc_cart_region() { return hw_cart.info.timing == 1; }
double cyc_cpu_hz() { return cyc_region() ? 1662607.03125 : 1789772.6666666667; }
double cyc_frame_seconds() { return cyc_region() ? 0.019997208826311463 : 0.016639267339780495; }

bool cyc_debug_peek(u16 address, u8 *out) {
    u8 v;
    if (address < 0x2000) {
        v = hw.ram[address & 0x7FF];
    } else if (address >= 0x8000) {
        u32 word = (u32)hw_cart.prg_off[(address >> 12) & 7] | (address & 0xFFFu);
        if (word & 0x40000000u) return false;
        if (word & 0x80000000u) {
            v = hw_cart.wram[word & 0x1FFFFu];
        } else {
            if (!hw_cart.prg || word >= hw_cart.prg_pages * 4096u) return false;
            v = hw_cart.prg[word];
        }
    } else if (address >= 0x6000) {
        if (!hw_cart.wram_present || hw_cart.wram_size == 0) return false;
        if (hw_cart.board == 20)
            v = hw_cart.wram[address - 0x6000];
        else
            v = hw_cart.wram[((address & 0x1FFFu) + hw_cart.wram_window) % hw_cart.wram_size];
    } else {
        return false;
    }
    if (out) *out = v;
    return true;
}

void cyc_set_controller(int port, u8 buttons) {
    if (port == 0 || port == 1) hw_set_controller(port, buttons);
}

void cyc_set_console(int model) {
    if (apu_set_console) apu_set_console(model);
}
int cyc_console() { return apu_console ? apu_console() : 0; }
const char *cyc_console_name(int model) {
    return model == 1 ? "nes" : model == 2 ? "famicom" : "default";
}

// Returns the rate now in use, 0 when output is off (or the rate was refused).
int cyc_audio_enable(int rate) {
    if (!apu_audio_enable) return rate > 0 ? rate : 0; // no audio unit: silence at that rate
    if (rate <= 0) {
        apu_audio_enable(false, 0);
        return 0;
    }
    return apu_audio_enable(true, rate) ? rate : 0;
}
int cyc_audio_read(i16 *buffer, int count) {
    return apu_audio_read ? apu_audio_read(buffer, count) : 0;
}

// Only the MMC1 and MMC3 boards count scanlines in a way that tolerates a longer frame.
bool cyc_extra_scanlines_supported() { return hw_cart.board == 1 || hw_cart.board == 4; }

bool cyc_set_extra_scanlines(int count) {
    if (count < 0 || count > 262) return false;
    if (count > 0 && !cyc_extra_scanlines_supported()) return false;
    hw_extra_timing.count = (u16)count;
    return true;
}
int cyc_extra_scanlines() { return hw_extra_timing.count; }

bool cyc_zapper_attach(int port) {
    if (port < 0 || port > 2) return false;
    hw_zapper.port = (u8)port;
    hw_zapper.aim_x = hw_zapper.aim_y = -1;
    hw_zapper.trigger = 0;
    hw_zapper.dot_clock = 0;
    hw_zapper.light_until = 0;
    return true;
}

void cyc_set_zapper(int x, int y, int trigger) {
    // Anything outside the 256x240 picture, negative aims included, is off-screen.
    if (x < 0 || y < 0 || x >= 256 || y >= 240) x = y = -1;
    hw_zapper.aim_x = (i16)x;
    hw_zapper.aim_y = (i16)y;
    hw_zapper.trigger = trigger ? 1 : 0;
}

void cyc_zapper_state(CycZapperInfo *out) {
    if (!out) return;
    out->port = hw_zapper.port;
    out->x = hw_zapper.aim_x;
    out->y = hw_zapper.aim_y;
    out->trigger = hw_zapper.trigger;
    out->light = hw_zapper.dot_clock < hw_zapper.light_until ? 1 : 0;
}

// The photodiode sees a bright pixel near the aim; its output stays asserted for about one
// and a third scanlines' worth of dots after the beam passes (6820 dots).
void hw_zapper_pixel(int x, int y, u16 index) {
    int ax = hw_zapper.aim_x, ay = hw_zapper.aim_y;
    if (ax < 0 || ay < 0) return;
    int dx = ax - x, dy = ay - y;
    if (dx < -4 || dx > 4 || dy < -4 || dy > 4) return;
    u32 c = hw_palette_argb[index & 0x1FF];
    u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (77 * r + 150 * g + 29 * b > 21759) hw_zapper.light_until = hw_zapper.dot_clock + 6820;
}

const u16 *cyc_frame_index() { return hw_frame_index; }

const u32 *cyc_frame_argb() {
    for (u32 i = 0; i < 256 * 240; i++)
        s_frame_argb[i] = hw_palette_argb[hw_frame_index[i] & 0x1FF];
    return s_frame_argb;
}
