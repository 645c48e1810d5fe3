// Palette synthesis. Each colour is a square wave between two voltage levels over the twelve
// phases of the colour subcarrier (hue h is high for the six phases starting at 12 - h); each
// emphasis bit attenuates the signal during the six phases of its colour. Decoding the wave
// as YUV gives RGB. Levels are the measured 2C02 composite voltages.
#include "core/ppu/palette.h"
#include <cmath>

u32 hw_palette_argb[512];

static const double level_high[4] = {1.094, 1.506, 1.962, 1.962};
static const double level_low[4] = {0.350, 0.518, 0.962, 1.550};
static const double black_level = 0.518, white_level = 1.962;
static const double emphasis_gain = 0.746;

static u32 palette_channel(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 255;
    return (u32)std::floor(x * 255 + 0.5);
}

void hw_palette_init() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 512; i++) {
        int hue = i & 15, lvl = (i >> 4) & 3;
        double hi = level_high[lvl], lo = level_low[lvl];
        if (hue == 0) lo = hi;
        else if (hue == 13) hi = lo;
        else if (hue >= 14) hi = lo = black_level;
        double y = 0, u = 0, v = 0;
        for (int p = 0; p < 12; p++) {
            double s = ((hue + p) % 12) < 6 ? hi : lo;
            bool att = ((i & 0x40) && p < 6) || ((i & 0x80) && (p + 4) % 12 < 6) ||
                       ((i & 0x100) && (p + 8) % 12 < 6);
            if (att) s *= emphasis_gain;
            s = (s - black_level) / (white_level - black_level);
            double a = (p - 0.5) * pi / 6;
            y += s;
            u += s * std::cos(a);
            v -= s * std::sin(a);
        }
        y /= 12;
        u /= 6;
        v /= 6;
        double r = y + 1.14 * v, g = y - 0.395 * u - 0.581 * v, b = y + 2.032 * u;
        hw_palette_argb[i] = 0xFF000000u | palette_channel(r) << 16 | palette_channel(g) << 8 |
                             palette_channel(b);
    }
}
