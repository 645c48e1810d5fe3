// Rendering pipeline: backdrop, sprite-0 hit, sprite evaluation with its overflow quirk, OAM
// port during rendering, 8x16 pattern addresses, and the fast paths' equivalence.
#include "core/ppu/ppu_pipe.h"
#include "ppu_fixture.h"
#include <algorithm>
#include <cstring>
#include <vector>

using namespace ppu_test;

// Tile 1 is solid colour 3; the nametable at $2000 is all tile 1 (opaque background).
static void solid_scene() {
    memset(&chr[16], 0xFF, 16);
    memset(ppu.ciram, 0x01, 0x3C0);
    memset(ppu.ciram + 0x3C0, 0x00, 0x40);
    memset(ppu.oam, 0xF0, sizeof ppu.oam);
    for (int i = 0; i < 32; i++) ppu.palette[i] = (u8)(i + 1);
    ppu_state_reloaded();
}

static void set_sprite(int n, u8 y, u8 tile, u8 attr, u8 x) {
    ppu.oam[n * 4] = y;
    ppu.oam[n * 4 + 1] = tile;
    ppu.oam[n * 4 + 2] = attr;
    ppu.oam[n * 4 + 3] = x;
}

// Enables rendering during vertical blank and runs to the end of the next frame's picture.
static void render_frame(u8 mask) {
    run_to(241, 10);
    cycle_write(0x2001, mask);
    run_to(240, 0);
}

TEST(PpuRender, BackdropFollowsVWhenRenderingIsOff) {
    struct Case {
        u16 v;
        u8 expect_index; // palette entry shown
    } cases[] = {{0x2000, 0}, {0x3F05, 5}, {0x3F11, 0x11}, {0x3F14, 0x04}, {0x3F00, 0}};
    for (const Case &c : cases) {
        reset(0);
        for (int i = 0; i < 32; i++) ppu.palette[i] = (u8)(0x20 + i);
        run_to(241, 10);
        cycle_write(0x2006, (u8)(c.v >> 8));
        cycle_write(0x2006, (u8)c.v);
        run_to(100, 0);
        EXPECT_EQ(hw_frame_index[99 * 256 + 128], ppu.palette[c.expect_index])
            << "v " << std::hex << c.v;
    }
}

TEST(PpuRender, SpriteZeroHitEdges) {
    struct Case {
        u8 x, mask;
        bool hit;
    } cases[] = {
        {254, 0x1E, true}, {255, 0x1E, false}, // x = 255 never hits
        {0, 0x1E, true},   {0, 0x18, false},   // left columns clipped
        {0, 0x1A, false},  {8, 0x18, true},
    };
    for (const Case &c : cases) {
        reset(0);
        solid_scene();
        set_sprite(0, 50, 1, 0, c.x);
        render_frame(c.mask);
        EXPECT_EQ(ppu.s0hit, c.hit) << "x " << int(c.x) << " mask " << std::hex << int(c.mask);
    }
}

TEST(PpuRender, SpriteZeroHitShowsInStatusAfterThePixel) {
    reset(0);
    solid_scene();
    set_sprite(0, 50, 1, 0, 100);
    run_to(241, 10);
    cycle_write(0x2001, 0x1E);
    run_to(51, 101); // pixel x = 100 of line 51
    EXPECT_EQ(ppu.s0hit_pending1, 1);
    EXPECT_EQ(ppu.s0hit_late, 0);
    run_dots(3);
    EXPECT_EQ(ppu.s0hit, 1);
    EXPECT_EQ(ppu.s0hit_late, 1);
}

TEST(PpuRender, SpriteOverflowWithTheDiagonalWalk) {
    struct Case {
        const char *what;
        int in_range; // sprites 0.. at Y 50
        int extra;    // 0 none, 1 sprite 9's tile byte looks in range, 2 sprite 9 hidden
        bool overflow;
    } cases[] = {
        {"eight", 8, 0, false},
        {"nine", 9, 0, true},
        {"false positive", 8, 1, true},
        {"false negative", 8, 2, false},
    };
    for (const Case &c : cases) {
        reset(0);
        solid_scene();
        for (int n = 0; n < c.in_range; n++) set_sprite(n, 50, 1, 0, (u8)(n * 10));
        if (c.extra == 1) ppu.oam[9 * 4 + 1] = 48; // read as a Y after the +5 step
        if (c.extra == 2) ppu.oam[9 * 4] = 50;     // skipped by the +5 step
        render_frame(0x18);
        EXPECT_EQ(ppu.overflow, c.overflow) << c.what;
    }
}

TEST(PpuRender, OamWritesDuringRenderingOnlyStepTheAddress) {
    reset(0);
    solid_scene();
    render_frame(0x18);
    run_to(100, 300);
    u8 before[256];
    memcpy(before, ppu.oam, 256);
    ppu.oam_addr = 5;
    ppu_write(0x2004, 0x77);
    EXPECT_EQ(ppu.oam_addr, 8);
    EXPECT_EQ(memcmp(before, ppu.oam, 256), 0);
    // In vertical blank the write lands, attribute bytes losing bits 2-4.
    run_to(241, 10);
    ppu.oam_addr = 2;
    ppu_write(0x2004, 0xFF);
    EXPECT_EQ(ppu.oam[2], 0xE3);
    EXPECT_EQ(ppu.oam_addr, 3);
}

TEST(PpuRender, TallSpritePatternAddresses) {
    struct Case {
        u8 tile, attr, row;
        u16 addr;
    } cases[] = {
        {0x00, 0x00, 0, 0x0000},  {0x01, 0x00, 0, 0x1000}, {0x02, 0x00, 8, 0x0030},
        {0x01, 0x00, 15, 0x1017}, {0x00, 0x80, 0, 0x0017}, {0x00, 0x80, 8, 0x0007},
        {0xFF, 0x00, 3, 0x1FE3},  {0x7E, 0x80, 12, 0x07E3},
    };
    reset(0);
    ppu.sprite16 = 1;
    ppu.sprite_table = 1; // ignored in 8x16 mode
    for (const Case &c : cases)
        EXPECT_EQ(ppu_sprite_pattern_address(c.tile, c.attr, c.row), c.addr)
            << "tile " << std::hex << int(c.tile) << " attr " << int(c.attr) << " row " << std::dec
            << int(c.row);
}

TEST(PpuRender, TurningRenderingOffAndOnCopiesTheFirstRowOverTheCurrentOne) {
    reset(0);
    solid_scene();
    for (int i = 0; i < 8; i++) ppu.oam[i] = (u8)(0xA0 + i);
    render_frame(0x18);
    run_to(100, 100);
    cycle_write(0x2001, 0x00);
    run_to(100, 200);
    EXPECT_EQ(ppu.oamc_pending, 1);
    int row = ppu.oamc_index & 31;
    cycle_write(0x2001, 0x18);
    run_to(101, 10);
    for (int i = 0; i < 8; i++) EXPECT_EQ(ppu.oam[row * 8 + i], 0xA0 + i);
    EXPECT_EQ(ppu.oamc_pending, 0);
}

// Rendering switched off early in line 126 and on again early in line 138, in the
// secondary-OAM clear both times, loses no sprite: the clear runs before the corruption lands
// and leaves the address at row 0. The nine sprites on line 127 go unevaluated, so the overflow
// flag waits for the nine on line 230 (sprite_overflow_tests 5.Emulator #3), at every
// alignment.
TEST(PpuRender, OverflowAfterRenderingWasOffComesFromTheNextFullLine) {
    for (int align = 0; align < 4; align++) {
        for (int off_dot : {2, 8, 14, 20}) {
            reset(align);
            memset(ppu.oam, 0xF0, sizeof ppu.oam);
            for (int i = 0; i < 9; i++) ppu.oam[i * 4] = 127;
            for (int i = 9; i < 18; i++) ppu.oam[i * 4] = 230;
            ppu_state_reloaded();
            run_to(241, 10);
            cycle_write(0x2001, 0x18);
            run_to(126, off_dot);
            cycle_write(0x2001, 0x00);
            run_to(138, off_dot + 6);
            cycle_write(0x2001, 0x18);
            run_to(229, 0);
            EXPECT_EQ(cycle_read(0x2002) & 0x20, 0) << "alignment " << align << " dot " << off_dot;
            run_to(232, 0);
            EXPECT_EQ(cycle_read(0x2002) & 0x20, 0x20)
                << "alignment " << align << " dot " << off_dot;
        }
    }
}

// A scripted scene exercising scrolling, mid-frame $2001/$2005 writes, $2007 uploads,
// sprites with sprite-0 hit and overflow; the fast paths must change nothing.
static void scripted_frames(int frames, std::vector<u64> &hashes, std::vector<u16> &pixels) {
    solid_scene();
    for (int n = 0; n < 12; n++) set_sprite(n, (u8)(40 + n * 3), 1, (u8)(n & 3), (u8)(n * 20));
    for (int f = 0; f < frames; f++) {
        run_to(241, 30);
        cycle_write(0x2006, 0x20);
        cycle_write(0x2006, (u8)(f * 3));
        for (int k = 0; k < 8; k++) cycle_write(0x2007, (u8)(k & 1));
        cycle_write(0x2005, (u8)(f * 5));
        cycle_write(0x2005, 0);
        cycle_write(0x2000, (u8)(0x80 | (f & 1)));
        cycle_write(0x2001, 0x1E);
        run_to(80, 0);
        run_cycles(f % 7);
        cycle_write(0x2005, (u8)f);
        run_to(120, 100);
        cycle_write(0x2001, 0x00);
        run_cycles(5);
        cycle_write(0x2001, 0x1E);
        run_to(200, 0);
        cycle_read(0x2002);
        cycle_write(0x2006, 0x3F);
        cycle_write(0x2006, 0x00);
        run_to(240, 5);
        hashes.push_back(ppu_state_hash(0));
        pixels.insert(pixels.end(), hw_frame_index, hw_frame_index + 256 * 240);
    }
}

// Rendering off for whole frames, run a CPU cycle at a time (the cycle's idle dots at once):
// v into the palette and away, palette and OAM writes, greyscale and emphasis, $2002 reads,
// and rendering on for a few lines, off again mid-line (the sprite counters then count down,
// the background flags are cleared). The state hash and the picture after every step.
static void off_frames(int frames, std::vector<u64> &hashes) {
    solid_scene();
    for (int i = 0; i < 256; i++) ppu.oam[i] = (u8)(i * 37 + 11);
    ppu_state_reloaded();
    auto step = [&](int cycles) {
        run_cycles(cycles);
        hashes.push_back(ppu_state_hash(0));
        u64 picture = 0;
        for (int i = 0; i < 256 * 240; i++) picture = picture * 131 + hw_frame_index[i] * 2 + hw_frame_bg[i];
        hashes.push_back(picture);
    };
    for (int f = 0; f < frames; f++) {
        step(1 + f * 13 % 50);
        cycle_write(0x2006, 0x3F);
        cycle_write(0x2006, (u8)(f & 0x1F));
        step(3000 + f * 111);
        cycle_write(0x2007, (u8)(f * 9));
        step(2000);
        cycle_write(0x2001, (u8)((f & 7) << 5 | (f & 1)));
        step(5000 - f * 97);
        cycle_write(0x2003, (u8)(f * 5));
        cycle_write(0x2004, (u8)(f * 3));
        step(1500);
        cycle_read(0x2002);
        cycle_write(0x2006, 0x20);
        cycle_write(0x2006, (u8)f);
        step(2000 + f * 7);
        cycle_write(0x2001, 0x1E);
        step(300 + f * 29);
        cycle_write(0x2001, (u8)(f & 1));
        for (int k = 0; k < 12; k++) step(17 + k * 3);
        step(9000);
        cycle_write(0x2001, 0x00);
        step(6000);
    }
}

TEST(PpuRender, FastPathsChangeNothingWithRenderingOff) {
    // In step with the CPU, so that each cycle's dots run through the clock's tail.
    const u8 lockstep = hw_lockstep;
    hw_lockstep = 1;
    for (int a = 0; a < 4; a++) {
        std::vector<u64> h1, h2;
        ppu_fast_paths = 1;
        reset(a);
        off_frames(6, h1);
        ppu_fast_paths = 0;
        reset(a);
        off_frames(6, h2);
        ppu_fast_paths = 1;
        EXPECT_EQ(h1, h2) << "alignment " << a;
    }
    hw_lockstep = lockstep;
}

TEST(PpuRender, FastPathsChangeNothing) {
    for (int a = 0; a < 4; a++) {
        std::vector<u64> h1, h2;
        std::vector<u16> p1, p2;
        ppu_fast_paths = 1;
        reset(a);
        scripted_frames(6, h1, p1);
        u8 oam1[256];
        memcpy(oam1, ppu.oam, 256);
        ppu_fast_paths = 0;
        reset(a);
        scripted_frames(6, h2, p2);
        ppu_fast_paths = 1;
        EXPECT_EQ(h1, h2) << "alignment " << a;
        EXPECT_TRUE(p1 == p2) << "alignment " << a;
        EXPECT_EQ(memcmp(oam1, ppu.oam, 256), 0) << "alignment " << a;
    }
}

TEST(PpuRender, VramWritesMirrorNametablesAndPalette) {
    reset(0);
    run_to(241, 10);
    struct Case {
        u16 addr;
        u8 value;
        int ciram; // index expected to change, or -1 for palette
        int pal;
    } cases[] = {
        {0x2005, 0x11, 0x005, -1}, {0x2405, 0x12, 0x405, -1}, {0x3005, 0x13, 0x005, -1},
        {0x3EFF, 0x14, 0x6FF, -1}, {0x3F10, 0x55, -1, 0x00}, {0x3F2B, 0x16, -1, 0x0B},
    };
    for (const Case &c : cases) {
        cycle_write(0x2006, (u8)(c.addr >> 8));
        cycle_write(0x2006, (u8)c.addr);
        run_cycles(3);
        cycle_write(0x2007, c.value);
        run_cycles(3);
        if (c.ciram >= 0) EXPECT_EQ(ppu.ciram[c.ciram], c.value) << std::hex << c.addr;
        else EXPECT_EQ(ppu.palette[c.pal], c.value & 0x3F) << std::hex << c.addr;
        EXPECT_EQ(ppu.v, (c.addr + 1) & 0x7FFF);
    }
    // Reading back: the buffer is one access behind, palette reads are direct.
    cycle_write(0x2006, 0x24);
    cycle_write(0x2006, 0x05);
    run_cycles(3);
    cycle_read(0x2007);
    run_cycles(3); // the next LDA's opcode and operand cycles
    EXPECT_EQ(cycle_read(0x2007), 0x12);
    cycle_write(0x2006, 0x3F);
    cycle_write(0x2006, 0x10);
    run_cycles(3);
    EXPECT_EQ(cycle_read(0x2007) & 0x3F, 0x15);
}

// $2004 during evaluation returns the OAM data latch: primary OAM on read dots and, once
// secondary-OAM writes are inhibited, the secondary byte on write dots. A ninth sprite found
// on a misaligned byte reads its three bytes, goes back to byte 0 of that sprite and then
// steps by whole sprites.
TEST(PpuRender, OamPortDuringEvaluation) {
    reset(0);
    solid_scene();
    for (int n = 0; n < 8; n++) set_sprite(n, 50, 1, 0, (u8)(n * 10));
    for (int a = 0x20; a < 0x100; a++) ppu.oam[a] = (u8)(a & 0xE3); // never in range on line 52
    ppu.oam[0x2F] = 50; // read as a Y by the diagonal walk: 20, 25, 2A, 2F
    render_frame(0x18);
    run_to(52, 64);
    std::vector<u8> reads;
    bool latch_from_oam2 = true;
    while (ppu.dot < 256) {
        bool full = ppu.oam2_full;
        run_dots(1);
        if (ppu.dot & 1) {
            reads.push_back(ppu.oam_addr);
            EXPECT_EQ(ppu.oam_latch, ppu.oam[ppu.oam_addr]) << "dot " << ppu.dot;
        } else if (full && ppu.dot > 66 && ppu.oam_latch != ppu.oam2[ppu.oam2_addr])
            latch_from_oam2 = false;
    }
    EXPECT_TRUE(latch_from_oam2);
    const u8 walk[] = {0x20, 0x25, 0x2A, 0x2F, 0x30, 0x31, 0x32, 0x30, 0x34, 0x38};
    auto at = std::search(reads.begin(), reads.end(), walk, walk + sizeof walk);
    EXPECT_NE(at, reads.end());

    // Fewer than eight in range: once OAM wraps the write dots read secondary OAM too.
    reset(0);
    solid_scene();
    set_sprite(0, 50, 1, 0, 0);
    render_frame(0x18);
    run_to(52, 64);
    int checked = 0;
    while (ppu.dot < 256) {
        run_dots(1);
        if (!(ppu.dot & 1) && ppu.eval_wrapped) {
            EXPECT_EQ(ppu.oam_latch, ppu.oam2[ppu.oam2_addr]) << "dot " << ppu.dot;
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

// After the pre-render line drops its last dot, line 0's first dot shows every sprite's first
// pixel at X = 0; on the other frames the sprite waits for its counter.
TEST(PpuRender, SkippedDotShowsTheSpriteFirstPixelAtXZero) {
    for (bool skip : {true, false}) {
        reset(0);
        solid_scene();
        render_frame(0x1E);
        run_to(261, 330);
        if ((ppu.odd_frame != 0) != skip) {
            run_to(240, 0);
            run_to(261, 330);
        }
        ppu.spr_lo[0] = 0x80; // one opaque pixel, palette 4 value 1
        ppu.spr_hi[0] = 0x00;
        ppu.spr_attr[0] = 0;
        ppu.spr_x[0] = 0x40;
        run_to(0, 8);
        EXPECT_EQ(hw_frame_index[0], ppu.palette[skip ? 17 : 3] & 0x3F) << "skip " << skip;
        EXPECT_EQ(ppu.spr_x[0], 0x38) << "skip " << skip; // dots 1-8 counted in both
        EXPECT_EQ(ppu.spr_lo[0], skip ? 0x00 : 0x80) << "skip " << skip;
    }
}

// A $2007 read whose buffer load meets a rendering address phase: the octal latch takes the
// data of the previous fetch, so the buffer (and the fetch after it) read from the new high
// byte with that low byte.
TEST(PpuRender, ReadBufferLoadDuringAnAddressPhaseKeepsTheBusDataInTheLatch) {
    for (bool overlap : {true, false}) {
        reset(0);
        solid_scene();
        chr[0x0F03] = 0x11;
        chr[0x0FFF] = 0x22;
        ppu.scanline = 10;
        ppu.show_bg = ppu.show_spr = 1;
        ppu.fetch_data = 0xFF; // left on the pins by the attribute read
        ppu_bus_address(0x0F03);
        if (!overlap) ppu.ale = 0;
        memset(ppu.rl, 0, sizeof ppu.rl);
        ppu.rl[2] = 1; // the buffer load is the next stage
        ppu_sm_step();
        EXPECT_EQ(ppu.read_buffer, overlap ? 0x22 : 0x11) << "overlap " << overlap;
        EXPECT_EQ(ppu.octal_latch, overlap ? 0xFF : 0x03) << "overlap " << overlap;
    }
}
