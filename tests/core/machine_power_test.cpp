#include "core/machine.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>

using testm::Image;

namespace {
struct Machine : ::testing::Test {
    void SetUp() override {
        cyc_ram_init = CYC_RAM_PATTERN;
        region_request = 0;
        ASSERT_EQ(testm::boot(Image(0, 1, 1)), "");
    }
    void TearDown() override {
        cyc_ram_init = CYC_RAM_PATTERN;
        region_request = 0;
    }
};
} // namespace

TEST_F(Machine, RamPolicies) {
    struct Case {
        int policy;
        u16 address;
        u8 value;
    } cases[] = {
        {CYC_RAM_PATTERN, 0x0000, 0xF0}, {CYC_RAM_PATTERN, 0x0001, 0xF0},
        {CYC_RAM_PATTERN, 0x0002, 0x0F}, {CYC_RAM_PATTERN, 0x0003, 0x0F},
        {CYC_RAM_PATTERN, 0x0010, 0x0F}, {CYC_RAM_PATTERN, 0x0012, 0xF0},
        {CYC_RAM_PATTERN, 0x0024, 0xF0}, {CYC_RAM_PATTERN, 0x07FF, 0xF0},
        {CYC_RAM_ZEROS, 0x0000, 0x00},   {CYC_RAM_ZEROS, 0x0456, 0x00},
        {CYC_RAM_ONES, 0x0000, 0xFF},    {CYC_RAM_ONES, 0x0456, 0xFF},
    };
    for (const Case &c : cases) {
        cyc_ram_init = c.policy;
        cyc_power_on(0);
        EXPECT_EQ(hw.ram[c.address], c.value) << "policy " << c.policy << " at " << c.address;
    }
}

TEST_F(Machine, PowerOnResetsTheMachineRecords) {
    hw.cycles = 12345;
    cyc_zapper_attach(2);
    cyc_set_zapper(10, 10, 1);
    cyc_trace_hash = 99;
    cyc_ring_push(7, 1, 2);
    struct Case {
        int region, alignment;
        u8 align, pal, phase;
    } cases[] = {{0, 0, 0, 0, 0}, {0, 3, 3, 0, 0}, {0, 6, 2, 0, 0},
                 {1, 3, 3, 1, 3}, {1, 7, 3, 1, 2}, {1, 4, 0, 1, 4}};
    for (const Case &c : cases) {
        region_request = (u8)c.region;
        cyc_power_on(c.alignment);
        EXPECT_EQ(hw.align, c.align) << c.alignment;
        EXPECT_EQ(hw_region_timing.pal, c.pal);
        EXPECT_EQ(hw_region_timing.phase, c.phase) << c.alignment;
        EXPECT_EQ(hw.tick, 1);
        EXPECT_EQ(hw.cycles, 0u);
        EXPECT_EQ(hw_zapper.port, 0);
        EXPECT_EQ(hw_zapper.aim_x, -1);
        EXPECT_EQ(hw_zapper.aim_y, -1);
        EXPECT_EQ(cyc_trace_hash, 0u);
        EXPECT_EQ(cyc_ring_frame, 0u);
        EXPECT_EQ(hw_frame_done, 0);
        EXPECT_EQ(hw_extra_timing.count, 0);
    }
}

TEST_F(Machine, RegionSettings) {
    EXPECT_TRUE(cyc_set_region(1));
    EXPECT_EQ(cyc_region(), 1);
    EXPECT_DOUBLE_EQ(cyc_cpu_hz(), 1662607.03125);
    EXPECT_DOUBLE_EQ(cyc_frame_seconds(), 0.019997208826311463);
    EXPECT_TRUE(cyc_set_region(0));
    EXPECT_DOUBLE_EQ(cyc_cpu_hz(), 1789772.6666666667);
    EXPECT_DOUBLE_EQ(cyc_frame_seconds(), 0.016639267339780495);
    EXPECT_FALSE(cyc_set_region(2));
    EXPECT_FALSE(cyc_set_region(-1));

    // A disk image cannot run on PAL timing.
    u16 board = hw_cart.board;
    hw_cart.board = 20;
    EXPECT_FALSE(cyc_set_region(1));
    EXPECT_EQ(cyc_region(), 0);
    EXPECT_TRUE(cyc_set_region(0));
    hw_cart.board = board;

    EXPECT_EQ(std::string(cyc_hw_name()), "pelquin");
    EXPECT_EQ(std::string(cyc_console_name(1)), "nes");
    EXPECT_EQ(std::string(cyc_console_name(2)), "famicom");
    EXPECT_EQ(std::string(cyc_console_name(0)), "default");
    EXPECT_EQ(std::string(cyc_console_name(9)), "default");
}

TEST_F(Machine, ExtraScanlinesOnlyWhereTheBoardCopes) {
    EXPECT_FALSE(cyc_extra_scanlines_supported());
    EXPECT_FALSE(cyc_set_extra_scanlines(1));
    EXPECT_TRUE(cyc_set_extra_scanlines(0));
    u16 board = hw_cart.board;
    for (u16 b : {1, 4}) {
        hw_cart.board = b;
        EXPECT_TRUE(cyc_extra_scanlines_supported());
        EXPECT_TRUE(cyc_set_extra_scanlines(262));
        EXPECT_EQ(cyc_extra_scanlines(), 262);
        EXPECT_FALSE(cyc_set_extra_scanlines(263));
        EXPECT_FALSE(cyc_set_extra_scanlines(-1));
        EXPECT_EQ(cyc_extra_scanlines(), 262);
    }
    hw_cart.board = board;
    cyc_power_on(0);
    EXPECT_EQ(cyc_extra_scanlines(), 0) << "power-on clears the count";
}

TEST_F(Machine, ZapperAimOutsideThePictureIsOffScreen) {
    EXPECT_FALSE(cyc_zapper_attach(3));
    EXPECT_FALSE(cyc_zapper_attach(-1));
    ASSERT_TRUE(cyc_zapper_attach(1));
    struct Case {
        int x, y;
        i16 ex, ey;
    } cases[] = {{0, 0, 0, 0},      {255, 239, 255, 239}, {256, 10, -1, -1}, {10, 240, -1, -1},
                 {-1, 10, -1, -1},  {10, -1, -1, -1},     {-300, 5, -1, -1}, {5, -70000, -1, -1},
                 {128, 120, 128, 120}};
    for (const Case &c : cases) {
        cyc_set_zapper(c.x, c.y, 1);
        CycZapperInfo z;
        cyc_zapper_state(&z);
        EXPECT_EQ(z.x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(z.y, c.ey) << c.x << "," << c.y;
        EXPECT_EQ(z.trigger, 1);
        EXPECT_EQ(z.port, 1);
    }
    cyc_set_zapper(5, 5, 0);
    hw_zapper.dot_clock = 77;
    ASSERT_TRUE(cyc_zapper_attach(2));
    CycZapperInfo z;
    cyc_zapper_state(&z);
    EXPECT_EQ(z.port, 2);
    EXPECT_EQ(z.x, -1);
    EXPECT_EQ(hw_zapper.dot_clock, 0u);
}

TEST_F(Machine, ZapperSeesBrightPixelsNearItsAim) {
    ASSERT_TRUE(cyc_zapper_attach(1));
    cyc_set_zapper(100, 50, 0);
    struct Case {
        int x, y;
        u16 colour;
        bool light;
    } cases[] = {
        {100, 50, 0x30, true},  {104, 46, 0x30, true},  {96, 54, 0x20, true},
        {105, 50, 0x30, false}, {100, 55, 0x30, false}, {100, 50, 0x0F, false},
        {100, 50, 0x0D, false}, {100, 50, 0x1D, false}, {100, 50, 0x2D, false},
        {100, 50, 0x00, true},
    };
    for (const Case &c : cases) {
        hw_zapper.dot_clock = 1000;
        hw_zapper.light_until = 0;
        hw_zapper_pixel(c.x, c.y, c.colour);
        CycZapperInfo z;
        cyc_zapper_state(&z);
        EXPECT_EQ(z.light != 0, c.light) << c.x << "," << c.y << " colour " << c.colour;
        if (c.light) {
            EXPECT_EQ(hw_zapper.light_until, 1000u + 6820);
            hw_zapper.dot_clock += 6819;
            cyc_zapper_state(&z);
            EXPECT_EQ(z.light, 1);
            hw_zapper.dot_clock += 1;
            cyc_zapper_state(&z);
            EXPECT_EQ(z.light, 0);
        }
    }
    cyc_set_zapper(-1, -1, 0);
    hw_zapper.light_until = 0;
    hw_zapper_pixel(0, 0, 0x30);
    EXPECT_EQ(hw_zapper.light_until, 0u) << "off-screen aim never sees light";
}

TEST_F(Machine, DebugPeekReadsWithoutSideEffects) {
    Image im(0, 2, 1);
    im.at(0xC123, {0x22});
    ASSERT_EQ(testm::boot(im), "");
    hw_cart.prg[0x0005] = 0x11;
    hw.ram[0x0123] = 0x5A;
    hw_cart.wram_size = 0x2000;
    hw_cart.wram_present = 1;
    hw_cart.wram[0x0010] = 0x66;
    hw_cart.wram[0x1FFF] = 0x77;
    hw_cart.wram[0x0345] = 0x88;
    u32 prg4 = (u32)hw_cart.prg_off[4];
    struct Case {
        u16 address;
        bool ok;
        u8 value;
    } cases[] = {
        {0x0123, true, 0x5A}, {0x0923, true, 0x5A}, {0x1923, true, 0x5A},
        {0x2002, false, 0},   {0x4015, false, 0},   {0x4016, false, 0},
        {0x5000, false, 0},   {0x6010, true, 0x66}, {0x7FFF, true, 0x77},
        {0x8005, true, 0x11}, {0xC123, true, 0x22},
    };
    u8 status = ppu.vblank;
    for (const Case &c : cases) {
        u8 v = 0xEE;
        EXPECT_EQ(cyc_debug_peek(c.address, &v), c.ok) << std::hex << c.address;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << std::hex << c.address;
        }
    }
    EXPECT_EQ(ppu.vblank, status);

    // Cartridge RAM through its window, wrapping at its size.
    hw_cart.wram_window = 0x1F00;
    u8 v = 0;
    EXPECT_TRUE(cyc_debug_peek(0x6110, &v));
    EXPECT_EQ(v, 0x66) << "($0110 + $1F00) mod $2000 = $0010";
    hw_cart.wram_window = 0;

    // Slots marked open bus fail; slots marked cartridge RAM read it.
    hw_cart.prg_off[4] = (i32)0x40000000;
    EXPECT_FALSE(cyc_debug_peek(0xC123, &v));
    hw_cart.prg_off[4] = (i32)(0x80000000u | 0x0000);
    EXPECT_TRUE(cyc_debug_peek(0xC345, &v));
    EXPECT_EQ(v, 0x88);
    hw_cart.prg_off[4] = (i32)prg4;

    // The Disk System's RAM is read directly, without a window.
    u16 board = hw_cart.board;
    hw_cart.board = 20;
    hw_cart.wram_window = 0x1F00;
    EXPECT_TRUE(cyc_debug_peek(0x6345, &v));
    EXPECT_EQ(v, 0x88);
    hw_cart.board = board;
    hw_cart.wram_window = 0;

    hw_cart.wram_present = 0;
    EXPECT_FALSE(cyc_debug_peek(0x6010, &v));
}

TEST_F(Machine, FrameArgbMapsEveryIndexThroughThePalette) {
    hw_frame_index[0] = 0x30;
    hw_frame_index[1] = 0x1C0 | 0x16;
    hw_frame_index[256 * 240 - 1] = 0x3F;
    hw_frame_index[2] = 0xFE00 | 0x21; // bits above the palette index are ignored
    const u32 *argb = cyc_frame_argb();
    EXPECT_EQ(argb[0], hw_palette_argb[0x30]);
    EXPECT_EQ(argb[1], hw_palette_argb[0x1D6]);
    EXPECT_EQ(argb[2], hw_palette_argb[0x021]);
    EXPECT_EQ(argb[256 * 240 - 1], hw_palette_argb[0x3F]);
    EXPECT_EQ(cyc_frame_index(), hw_frame_index);
}

TEST_F(Machine, MemoryViews) {
    u32 n = 0;
    EXPECT_EQ(cyc_cpu_ram(), hw.ram);
    EXPECT_EQ(cyc_ppu_ciram(&n), ppu.ciram);
    EXPECT_EQ(n, 2048u);
    EXPECT_EQ(cyc_ppu_oam(), ppu.oam);
    EXPECT_EQ(cyc_ppu_palette(), ppu.palette);
    EXPECT_EQ(cyc_chr_ram(&n), nullptr) << "CHR ROM cartridge";
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(testm::boot(Image(0, 1, 0, 0x08)), ""); // CHR RAM, four-screen
    EXPECT_EQ(cyc_chr_ram(&n), hw_cart.chr);
    EXPECT_EQ(n, 8192u);
    cyc_ppu_ciram(&n);
    EXPECT_EQ(n, 4096u);
}
