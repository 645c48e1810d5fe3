// The background capture layer: while enabled the picture processor feeds it the background-only
// colour of every output pixel through a four-dot delay line of its own, so presentation code
// can show the background without sprites. Its state rides in save states as a mod section.
#include <cstdio>
#include <cstring>

#include "core/ppu/palette.h"
#include "core/ppu/ppu_pipe.h"
#include "services/mod_sections.h"
#include "services/render.h"

constexpr u32 BG_PIXELS = 256 * 240;
constexpr size_t BG_SECTION_SIZE = 4 + 4 + BG_PIXELS * 2;
static_assert(BG_SECTION_SIZE == 122888);

u8 cyc_bg_capture_on;

struct BackgroundCapture {
    u8 pipe[4]; // background colour delay line; the output takes the last byte
    u16 layer[BG_PIXELS];
};
static BackgroundCapture s_bg;

void cyc_render_background_output(u32 pixel_index, u32 emphasis, bool greyscale) {
    if (pixel_index >= BG_PIXELS) return;
    u32 colour = s_bg.pipe[3];
    s_bg.layer[pixel_index] = (u16)((greyscale ? colour & 0x30 : colour) | (emphasis & 7) << 6);
}

void cyc_render_background_dot(bool pixel, u8 colour, u32 pixel_index, u32 emphasis,
                               bool greyscale) {
    s_bg.pipe[3] = s_bg.pipe[2];
    s_bg.pipe[2] = s_bg.pipe[1];
    s_bg.pipe[1] = s_bg.pipe[0];
    if (pixel) s_bg.pipe[0] = (u8)(colour & 0x3F);
    if (pixel_index != ~0u) cyc_render_background_output(pixel_index, emphasis, greyscale);
}

bool cyc_render_background(u32 *argb) {
    if (!cyc_bg_capture_on || !argb) return false;
    for (u32 i = 0; i < BG_PIXELS; i++) argb[i] = hw_palette_argb[s_bg.layer[i] & 511];
    return true;
}

static void put16(u8 *p, u16 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}

static size_t bg_save(void *buffer, size_t capacity) {
    if (!cyc_bg_capture_on) return 0;
    if (!buffer || capacity < BG_SECTION_SIZE) return BG_SECTION_SIZE;
    u8 *p = (u8 *)buffer;
    memcpy(p, "BG01", 4);
    memcpy(p + 4, s_bg.pipe, 4);
    for (u32 i = 0; i < BG_PIXELS; i++) put16(p + 8 + i * 2, s_bg.layer[i]);
    return BG_SECTION_SIZE;
}

// With capture off only an absent (or empty) section fits; with it on, exactly one whole layer.
static int bg_validate(const void *payload, size_t length) {
    if (!cyc_bg_capture_on) return payload == nullptr || length == 0;
    if (!payload || length != BG_SECTION_SIZE) return 0;
    const u8 *p = (const u8 *)payload;
    if (memcmp(p, "BG01", 4) != 0) return 0;
    for (int i = 0; i < 4; i++)
        if (p[4 + i] >= 64) return 0;
    for (u32 i = 0; i < BG_PIXELS; i++)
        if ((u32)(p[8 + i * 2] | p[9 + i * 2] << 8) > 511) return 0;
    return 1;
}

static int bg_load(const void *payload, size_t length) {
    if (!bg_validate(payload, length)) return 0;
    if (!cyc_bg_capture_on) return 1;
    const u8 *p = (const u8 *)payload;
    memcpy(s_bg.pipe, p + 4, 4);
    for (u32 i = 0; i < BG_PIXELS; i++) s_bg.layer[i] = (u16)(p[8 + i * 2] | p[9 + i * 2] << 8);
    return 1;
}

void cyc_render_capture_background(bool enable) {
    // The section table is full only when mods registered dozens of sections: capture then
    // stays off rather than ending the process and losing the player's saves.
    if (enable && !nes_mod_savestate_hook_find_set("cyc.background") &&
        (!nes_mod_register_savestate_hook("cyc.background", bg_save, bg_load) ||
         !nes_mod_register_savestate_validator("cyc.background", bg_validate))) {
        fprintf(stderr, "[cyc presentation] cannot register background state\n");
        enable = false;
    }
    cyc_bg_capture_on = enable ? 1 : 0;
    memset(s_bg.pipe, 0, sizeof s_bg.pipe);
    memset(s_bg.layer, 0, sizeof s_bg.layer);
}
