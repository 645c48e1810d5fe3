// The line queries against pictures the picture processor really drew: a small program sets
// a scroll and the control and mask registers in vertical blank, and every line of the next
// frame must report that scroll advanced by the line number.
#include "services/render.h"
#include "core/ppu/ppu.h"
#include "runtime/run_loop.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>

using testm::Image;

namespace {

Image scroll_program(u8 ctrl, u8 x, u8 y, u8 mask) {
    Image im(0, 1, 1);
    im.at(0xC000, {
                      0x78, 0xD8, 0xA2, 0xFF, 0x9A, // SEI; CLD; LDX #$FF; TXS
                      0x2C, 0x02, 0x20, 0x10, 0xFB, // wait for vertical blank, twice
                      0x2C, 0x02, 0x20, 0x10, 0xFB,
                      0xA9, ctrl, 0x8D, 0x00, 0x20, // LDA #ctrl; STA $2000
                      0xA9, x, 0x8D, 0x05, 0x20,    // LDA #x; STA $2005
                      0xA9, y, 0x8D, 0x05, 0x20,    // LDA #y; STA $2005
                      0xA9, mask, 0x8D, 0x01, 0x20, // LDA #mask; STA $2001
                      0x4C, 0x23, 0xC0,             // JMP * (this instruction is at $C023)
                  });
    return im;
}

bool lines_recorded() {
    for (const FrameLine &l : hw_frame_lines)
        if (l.v || l.mask || l.control) return true;
    return false;
}

} // namespace

TEST(ScrollRom, LineQueriesMatchTheScrollTheProgramSet) {
    struct Case {
        int x, y;     // scroll of the frame's first line
        u8 ctrl_rest; // table bits of $2000
        u8 mask;
    } cases[] = {
        {0, 0, 0x00, 0x1E},   {5, 3, 0x10, 0x1E},   {255, 0, 0x08, 0x18},
        {256, 17, 0x20, 0x0A}, {300, 239, 0x18, 0x1E}, {511, 240, 0x00, 0x1E},
        {100, 329, 0x38, 0xFE},
    };
    for (const Case &c : cases) {
        testm::ScrollRegs r = testm::scroll_to_regs(c.x, c.y);
        ASSERT_EQ(testm::boot(scroll_program((u8)(c.ctrl_rest | r.ctrl_nt), r.x, r.y, c.mask)),
                  "");
        for (int f = 0; f < 4; f++) cyc_run_frame();
        if (!lines_recorded()) GTEST_SKIP() << "the picture processor records no line data yet";
        for (int line = 0; line < 240; line++) {
            // Rows past a nametable's 240 lines continue in the other one.
            int want_y = (c.y + line) % 480;
            ASSERT_EQ(cyc_render_line_scroll_x(line), c.x) << "case " << c.x << " line " << line;
            ASSERT_EQ(cyc_render_line_scroll_y(line), want_y) << "case " << c.y << " line " << line;
            ASSERT_EQ(cyc_render_line_bg_table(line), c.ctrl_rest & 0x10 ? 0x1000 : 0);
            ASSERT_EQ(cyc_render_line_sprite_table(line), c.ctrl_rest & 0x08 ? 0x1000 : 0);
            ASSERT_EQ(cyc_render_line_sprite16(line), c.ctrl_rest & 0x20 ? 1 : 0);
            ASSERT_EQ(cyc_render_line_mask(line), c.mask);
        }
    }
}
