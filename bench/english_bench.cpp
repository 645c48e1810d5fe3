// Present calls per second of the English layer: every call scans the whole tile world once
// per window finder, so this is the cost the window loop pays per shown frame. Usage:
// english_bench [CALLS]. Runs in a temporary folder so the catalogue logs land there.
#include "core/cart/cart.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "game/compose.h"
#include "runtime/run_loop.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

static void set_line(int line, int x, int y) {
    int ahead = ((x & ~7) + 16) & 511;
    int nt_y = y >= 240 ? 1 : 0, row = y - nt_y * 240;
    u16 v = (u16)((row & 7) << 12 | nt_y << 11 | (ahead >> 8) << 10 | (row >> 3) << 5 |
                  ((ahead >> 3) & 31));
    hw_frame_lines[line] = FrameLine{v, (u8)(x & 7), 0x10, 0x08};
}

static double calls_per_second(long calls) {
    auto t0 = std::chrono::steady_clock::now();
    const u32 *last = nullptr;
    for (long i = 0; i < calls; i++) {
        int w, h;
        last = english_display_present(0, &w, &h);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!last) fprintf(stderr, "no picture\n");
    return calls / s;
}

int main(int argc, char **argv) {
    long calls = argc > 1 ? atol(argv[1]) : 2000;
    if (calls <= 0) {
        fprintf(stderr, "english_bench: CALLS must be a positive number\n");
        return 2;
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "pelquin_english_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    // Four-screen NROM with CHR RAM: each nametable is its own 1 KB.
    std::vector<u8> img(16 + 16384, 0xEA);
    const u8 header[16] = {'N', 'E', 'S', 0x1A, 1, 0, 0x08, 0};
    memcpy(img.data(), header, 16);
    char err[256];
    if (!cyc_load_ines(img.data(), img.size(), err, sizeof err)) {
        fprintf(stderr, "english_bench: %s\n", err);
        return 2;
    }
    cyc_power_on(0);
    cyc_run_power_on();
    memset(ppu.ciram, 0xFF, sizeof ppu.ciram);
    for (int line = 0; line < 240; line++)
        set_line(line, 16, (line + 239) % 480);
    printf("nothing recognised: %.0f calls/s\n", calls_per_second(calls));

    // A tree window at world (12, 40) shown from line 81, as the game opens it.
    int column = 12, row = 40;
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 12; c++) {
            u8 t = 0xFF;
            if (r == 0)
                t = c == 0 ? 0xC0 : c == 11 ? 0xC1 : 0xC4;
            else if (r == 7)
                t = c == 0 ? 0xC2 : c == 11 ? 0xC3 : 0xC4;
            else if (c == 0 || c == 11)
                t = 0xC5;
            int wr = row + r, wc = column + c;
            ppu.ciram[0x400 * ((wr / 30) * 2 + wc / 32) + 32 * (wr % 30) + wc % 32] = t;
        }
    static const u8 text[2][10] = {{0xE9, 0xD2, 0xCB, 0xE1, 0xFF, 0xCF, 0xE1, 0xD4, 0xD8, 0xC6},
                                   {0xE7, 0xCA, 0xDE, 0xD9, 0xFF, 0xE8, 0xDB, 0xD2, 0xED, 0xF3}};
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 10; c++) {
            int wr = row + 2 + 2 * k, wc = column + 1 + c;
            ppu.ciram[0x400 * ((wr / 30) * 2 + wc / 32) + 32 * (wr % 30) + wc % 32] = text[k][c];
        }
    ppu.ciram[0x800 + 32 * 13 + 20] = 0xF4;
    int w, h;
    const u32 *p = english_display_present(0, &w, &h);
    printf("message window (%s): %.0f calls/s\n", p == english_picture ? "composed" : "native",
           calls_per_second(calls));
    return 0;
}
