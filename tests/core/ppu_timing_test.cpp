// Frame timing, vertical blank and register delays of the picture processor.
#include "core/ppu/ppu_internal.h"
#include "ppu_fixture.h"

using namespace ppu_test;

static void dot_and_half() {
    ppu_dot();
    ppu_half_dot();
}

// The second $2006 write reaches v four dots later, five at alignment 2 (the write lands on
// the other side of the dot edge).
TEST(PpuTiming, SecondAddressWriteCopiesAfterFourDots) {
    struct Case {
        int align, dots;
    } cases[] = {{0, 4}, {1, 4}, {2, 5}, {3, 4}};
    for (const Case &c : cases) {
        reset(c.align);
        run_to(20, 100);
        ppu_write(0x2006, 0x21);
        ppu_write(0x2006, 0x08);
        for (int i = 1; i < c.dots; i++) {
            dot_and_half();
            EXPECT_NE(ppu.v, 0x2108) << "alignment " << c.align << " dot " << i;
        }
        ppu_dot();
        EXPECT_EQ(ppu.v, 0x2108) << "alignment " << c.align;
        EXPECT_EQ(ppu.copy_v, 1);
    }
}

// Positions the machine so that the next dot is line 241 dot 1 (the set dot) and a register
// access at tick 0 runs that dot inside its ticks (alignment 0: tick 0 is a dot).
static void to_before_set_dot() {
    reset(0);
    run_to(241, 0);
    ppu_half_dot();
    hw.tick = 0;
}

TEST(PpuTiming, StatusReadOnTheSetDotSuppressesTheFlag) {
    to_before_set_dot();
    ppu.nmi_enable = 1;
    u8 v = ppu_read(0x2002);
    EXPECT_EQ(v & 0x80, 0) << "the flag reads clear";
    EXPECT_EQ(ppu.vblank, 0) << "and is cleared";
    // The NMI output (nmi_enable AND vblank) never rises for the rest of the frame.
    for (int i = 0; i < 20 * 341; i++) {
        dot_and_half();
        ASSERT_FALSE(ppu.nmi_enable && ppu.vblank) << "at line " << ppu.scanline;
    }
}

TEST(PpuTiming, StatusReadAroundTheSetDot) {
    // A dot after the set dot the flag reads set and is cleared.
    to_before_set_dot();
    dot_and_half();
    EXPECT_EQ(ppu.vblank, 1);
    EXPECT_EQ(ppu_read(0x2002) & 0x80, 0x80);
    EXPECT_EQ(ppu.vblank, 0);
    // Two dots before it the read sees nothing and the flag still sets.
    reset(0);
    run_to(240, 339);
    hw.tick = 0;
    EXPECT_EQ(ppu_read(0x2002) & 0x80, 0);
    run_to(241, 2);
    EXPECT_EQ(ppu.vblank, 1);
}

TEST(PpuTiming, VblankSetsAtLine241Dot1AndClearsOnPrerender) {
    reset(0);
    run_to(241, 0);
    EXPECT_EQ(ppu.vblank, 0);
    EXPECT_EQ(hw_frame_done, 0);
    ppu_half_dot();
    ppu_dot();
    EXPECT_EQ(ppu.vblank, 1);
    EXPECT_EQ(hw_frame_end_hit, 1);
    EXPECT_EQ(hw_frame_done, 1);
    run_to(261, 1);
    EXPECT_EQ(ppu.vblank, 0);
}

static int dots_per_frame() {
    run_to(241, 1);
    int n = 0;
    do {
        dot_and_half();
        n++;
    } while (!(ppu.scanline == 241 && ppu.dot == 1));
    return n;
}

TEST(PpuTiming, OddFramesWithRenderingAreOneDotShorterOnNtscOnly) {
    struct Case {
        bool pal;
        u8 mask;
        int a, b; // two consecutive frames
    } cases[] = {
        {false, 0x08, 89342, 89341},
        {false, 0x00, 89342, 89342},
        {true, 0x08, 106392, 106392},
    };
    for (const Case &c : cases) {
        reset(0, c.pal);
        ppu_write(0x2001, c.mask);
        int f1 = dots_per_frame(), f2 = dots_per_frame();
        // Which of the two is odd depends on the power-on phase; one of each.
        EXPECT_EQ(std::min(f1, f2), std::min(c.a, c.b)) << "pal " << c.pal << " mask " << int(c.mask);
        EXPECT_EQ(std::max(f1, f2), std::max(c.a, c.b)) << "pal " << c.pal << " mask " << int(c.mask);
    }
}

TEST(PpuTiming, ExtraScanlinesRepeatLine240) {
    reset(0);
    hw_extra_timing.count = 3;
    int base = 89342;
    int n = dots_per_frame();
    EXPECT_EQ(n, base + 3 * 341);
    EXPECT_EQ(hw_extra_timing.active, 0);
    EXPECT_EQ(hw_extra_timing.line, 0);
}

TEST(PpuTiming, ObserverLineStopsTheMachine) {
    reset(0);
    hw_observe_line = 100;
    run_to(99, 340);
    EXPECT_EQ(hw_observe_hit, 0);
    ppu_dot();
    EXPECT_EQ(hw_observe_hit, 1);
    EXPECT_EQ(hw_frame_done, 1);
}

// $2005's first write shows the old bus value in t for a dot before the new one lands.
TEST(PpuTiming, ScrollWriteExposesThePreviousBusValue) {
    reset(0);
    run_to(241, 20);
    hw.data_bus = 0xFF;
    ppu_write(0x2005, 0x00);
    EXPECT_EQ(ppu.t & 0x1F, 0x1F);
    EXPECT_EQ(ppu.fine_x, 7);
    ppu_dot();
    EXPECT_EQ(ppu.t & 0x1F, 0);
    EXPECT_EQ(ppu.fine_x, 0);
    EXPECT_EQ(ppu.addr_latch, 1);
}

TEST(PpuTiming, OpenBusDecaysAfterAThirdOfASecond) {
    reset(0);
    ppu_write(0x2003, 0xA5);
    EXPECT_EQ(ppu_read(0x2000), 0xA5);
    for (u64 i = 0; i + 1 < PPU_DECAY_DOTS; i++) ppu_dot();
    EXPECT_EQ(ppu_read(0x2005), 0xA5);
    ppu_dot();
    EXPECT_EQ(ppu_read(0x2005), 0x00);
}

TEST(PpuTiming, StatusReadRefreshesOnlyTheTopBits) {
    reset(0);
    ppu_write(0x2003, 0xFF);
    for (u64 i = 0; i < PPU_DECAY_DOTS / 2; i++) ppu_dot();
    hw.tick = 0;
    ppu_read(0x2002); // bits 0-4 keep their old deadline
    hw.tick = 1;
    for (u64 i = 0; i < PPU_DECAY_DOTS / 2 + 10; i++) ppu_dot();
    EXPECT_EQ(ppu.io_bus & 0x1F, 0);
}
