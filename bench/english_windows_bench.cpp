// Cost of the English layer's window finders per presented frame: the item windows with their
// labels and command panels, the submenus with their second (occluded) search, and the popups.
// Usage: english_windows_bench [CALLS].
#include "core/cart/cart.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "game/items.h"
#include "game/submenus.h"
#include "runtime/run_loop.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static void world(int column, int row, u8 value) {
    column &= 63;
    row = ((row % 60) + 60) % 60;
    ppu.ciram[0x400 * ((row / 30) * 2 + column / 32) + 32 * (row % 30) + column % 32] = value;
}

static void frame(int column, int row, int w, int h) {
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            bool top = r == 0, bottom = r == h - 1, left = c == 0, right = c == w - 1;
            u8 t = top               ? (left    ? 0xC0
                                        : right ? 0xC1
                                                : 0xC4)
                   : bottom          ? (left    ? 0xC2
                                        : right ? 0xC3
                                                : 0xC4)
                   : (left || right) ? 0xC5
                                     : 0xFF;
            world(column + c, row + r, t);
        }
}

// Every line shows the background of table $1000 at scroll (0, line).
static void straight_lines() {
    for (int line = 0; line < 240; line++) {
        int ahead = 16, y = line;
        hw_frame_lines[line] =
            FrameLine{(u16)((y & 7) << 12 | (y >> 3) << 5 | ahead >> 3), 0, 0x10, 0x18};
    }
}

static double time_calls(int calls) {
    CommandPanel panels[COMMAND_PANEL_MAX];
    SubmenuFound found[SUBMENU_FOUND_MAX];
    CannotPopup popups[CANNOT_POPUP_MAX];
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; i++) {
        command_panel_find(panels);
        grouped_submenu_find(found);
        gameplay_cannot_popups(popups);
        item_give_heading(0);
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
}

int main(int argc, char **argv) {
    int calls = argc > 1 ? atoi(argv[1]) : 200;
    if (calls < 1) calls = 1;
    std::vector<u8> img(16 + 16384 + 8192, 0);
    memcpy(img.data(), "NES\x1A\x01\x01\x08\x00", 8);
    char err[256];
    if (!cyc_load_ines(img.data(), img.size(), err, sizeof err)) {
        fprintf(stderr, "%s\n", err);
        return 2;
    }
    cyc_power_on(0);
    cyc_run_power_on();
    memset(ppu.ciram, 0xFF, sizeof ppu.ciram);
    straight_lines();
    printf("empty world: %.1f us per frame\n", time_calls(calls));
    // A list with a money window and a popup over it, and two item windows beside them.
    frame(0, 0, 12, 20);
    frame(6, 2, 12, 6);
    frame(14, 10, 6, 6);
    frame(20, 0, 10, 8);
    frame(20, 9, 10, 12);
    printf("busy world: %.1f us per frame\n", time_calls(calls));
    // A cannot popup makes an occluder, so the submenus' second search runs too.
    static const u8 popup[6][6] = {
        {0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xC1}, {0xC5, 0xF4, 0xFF, 0xFF, 0xFF, 0xC5},
        {0xC5, 0xDB, 0xCF, 0xDD, 0xCA, 0xC5}, {0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xC5},
        {0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xC5}, {0xC2, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3},
    };
    for (int j = 0; j < 6; j++)
        for (int i = 0; i < 6; i++)
            world(2 + i, 22 + j, popup[j][i]);
    printf("busy world with a popup: %.1f us per frame\n", time_calls(calls));
    return 0;
}
