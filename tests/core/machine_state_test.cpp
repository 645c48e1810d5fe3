#include "core/machine.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using testm::Image;

namespace {

std::string capture(void (*dump)(FILE *)) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    dump(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

std::vector<std::string> lines_of(const std::string &s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Mutation {
    const char *what;
    std::function<void()> apply;
    bool changes;
};

struct MachineState_ : ::testing::Test {
    void SetUp() override {
        region_request = 0;
        ASSERT_EQ(testm::boot(Image(0, 1, 0)), ""); // CHR RAM
    }
    void TearDown() override { region_request = 0; }
};

} // namespace

TEST_F(MachineState_, MemoryHashFollowsEveryMemoryItCovers) {
    Mutation cases[] = {
        {"nothing", [] {}, false},
        {"cpu ram", [] { hw.ram[0x7FF] ^= 1; }, true},
        {"ciram", [] { ppu.ciram[0x7FF] ^= 1; }, true},
        {"ciram beyond 2 KB", [] { ppu.ciram[0x800] ^= 1; }, false},
        {"oam", [] { ppu.oam[255] ^= 1; }, true},
        {"palette", [] { ppu.palette[31] ^= 1; }, true},
        {"palette bits 6-7", [] { ppu.palette[3] ^= 0xC0; }, false},
        {"chr ram", [] { hw_cart.chr[8191] ^= 1; }, true},
        {"frame index", [] { hw_frame_index[256 * 240 - 1] ^= 0x100; }, true},
        {"cycle count", [] { hw.cycles += 1; }, true},
        {"cpu register", [] { cpu.a ^= 1; }, false},
    };
    for (const Mutation &m : cases) {
        u64 before = cyc_mem_state_hash();
        m.apply();
        EXPECT_EQ(cyc_mem_state_hash() != before, m.changes) << m.what;
    }
}

TEST_F(MachineState_, MemoryDumpLayout) {
    hw.cycles = 4242;
    ppu.palette[0] = 0xC5;
    hw_frame_index[0] = 0x1C5;
    hw_cart.chr[8191] = 0xAB;
    std::vector<std::string> l = lines_of(capture(cyc_mem_state_dump));
    // cycles, 64 ram, 64 ciram, 8 oam, 1 palette, 256 chr_ram, 240 frame lines
    ASSERT_EQ(l.size(), 1u + 64 + 64 + 8 + 1 + 256 + 240);
    EXPECT_EQ(l[0], "cycles 4242");
    EXPECT_EQ(l[1].substr(0, 21), "ram 0000: F0 F0 0F 0F");
    EXPECT_EQ(l[1].size(), 9 + 32 * 3u);
    EXPECT_EQ(l[64].substr(0, 9), "ram 07E0:");
    EXPECT_EQ(l[65].substr(0, 11), "ciram 0000:");
    EXPECT_EQ(l[129].substr(0, 9), "oam 0000:");
    EXPECT_EQ(l[137].substr(0, 16), "palette 0000: 05");
    EXPECT_EQ(l[138].substr(0, 13), "chr_ram 0000:");
    EXPECT_EQ(l[393].substr(l[393].size() - 3), " AB");
    EXPECT_EQ(l[394].substr(0, 14), "frame   0: 1C5");
    EXPECT_EQ(l[394].size(), 10 + 256 * 4u);
    EXPECT_EQ(l[633].substr(0, 10), "frame 239:");
}

TEST_F(MachineState_, MemoryDumpShortLastLineOfCartridgeRam) {
    hw_cart.wram_size = 40;
    hw_cart.wram_present = 1;
    std::vector<std::string> l = lines_of(capture(cyc_mem_state_dump));
    size_t i = 0;
    while (i < l.size() && l[i].rfind("wram ", 0) != 0) i++;
    ASSERT_LT(i + 1, l.size());
    EXPECT_EQ(l[i].size(), 10 + 32 * 3u);
    EXPECT_EQ(l[i + 1].substr(0, 10), "wram 0020:");
    EXPECT_EQ(l[i + 1].size(), 10 + 8 * 3u);
    hw_cart.wram_size = 0;
    hw_cart.wram_present = 0;
}

TEST_F(MachineState_, HardwareHashFollowsClockBusAndDevices) {
    Mutation cases[] = {
        {"nothing", [] {}, false},
        {"tick", [] { hw.tick ^= 1; }, true},
        {"alignment", [] { hw.align ^= 1; }, true},
        {"cpu address", [] { hw.cpu_addr ^= 0x100; }, true},
        {"reading", [] { hw.cpu_reading ^= 1; }, true},
        {"data bus", [] { hw.data_bus ^= 1; }, true},
        {"internal bus", [] { hw.internal_bus ^= 1; }, true},
        {"driven", [] { hw.data_driven ^= 1; }, true},
        {"irq line", [] { hw.irq_line ^= 1; }, true},
        {"scanline", [] { ppu.scanline ^= 1; }, true},
        {"dot", [] { ppu.dot ^= 1; }, true},
        {"extra lines", [] { hw_extra_timing.count = 5; }, true},
        {"extra active", [] { hw_extra_timing.active = 1; }, true},
        {"zapper", [] { hw_zapper.port = 2; }, true},
        {"zapper aim", [] { hw_zapper.aim_x = 7; }, true},
        {"zapper light", [] { hw_zapper.light_until = 9; }, true},
        {"pal", [] { hw_region_timing.pal = 1; }, true},
        {"pal phase", [] { hw_region_timing.phase = 3; }, true},
        {"cpu ram", [] { hw.ram[5] ^= 1; }, false},
    };
    for (const Mutation &m : cases) {
        u64 before = cyc_hw_state_hash();
        m.apply();
        EXPECT_EQ(cyc_hw_state_hash() != before, m.changes) << m.what;
    }
}

TEST_F(MachineState_, HardwareDumpHeadAndSections) {
    hw.cycles = 77;
    hw.cpu_addr = 0xABCD;
    hw.data_bus = 0x3C;
    std::string ntsc = capture(cyc_hw_state_dump);
    std::string head = "hw.tick 01\nhw.align 00\nhw.cycles 77\nhw.cpu_addr ABCD\n"
                       "hw.cpu_reading 00\nhw.data_bus 3C\nhw.internal_bus 00\n"
                       "hw.data_driven 00\nhw.irq_line 00\n";
    EXPECT_EQ(ntsc.substr(0, head.size()), head);
    EXPECT_EQ(ntsc.find("region.pal"), std::string::npos);
    size_t extra = ntsc.find("extra.scanlines 0\nextra.line 0\nextra.active 0\n");
    EXPECT_NE(extra, std::string::npos);
    EXPECT_LT(ntsc.find("cart.prg_off[0]"), extra) << "the board's lines come before";

    region_request = 1;
    cyc_power_on(3);
    std::string pal = capture(cyc_hw_state_dump);
    size_t after_head = pal.find("hw.irq_line 00\n") + 15;
    EXPECT_EQ(pal.substr(after_head, 27), "region.pal 1\nregion.phase 3");
}

// MMC5's ExRAM (1 KB) and Namco 163's internal RAM (128 bytes) join the memory hash and dump.
TEST_F(MachineState_, BoardExtraRamInHashAndDump) {
    struct Case {
        u16 board;
        u32 bytes;
    } cases[] = {{5, 1024}, {19, 128}, {0, 0}};
    u16 board = hw_cart.board;
    for (const Case &c : cases) {
        hw_cart.board = c.board;
        for (u32 i : {0u, 127u, 128u, 1023u}) {
            u64 before = cyc_mem_state_hash();
            hw_cart.extra_ram[i] ^= 0x5A;
            EXPECT_EQ(cyc_mem_state_hash() != before, i < c.bytes) << c.board << " byte " << i;
        }
        hw_cart.extra_ram[1] = 0xAB;
        hw_cart.extra_ram[2] = 0x07;
        std::vector<std::string> l = lines_of(capture(cyc_mem_state_dump));
        std::vector<std::string> ex;
        for (const std::string &s : l)
            if (s.rfind("exram ", 0) == 0) ex.push_back(s);
        ASSERT_EQ(ex.size(), c.bytes / 32) << c.board;
        if (!ex.empty()) {
            EXPECT_EQ(ex[0].substr(0, 14), "exram " + std::string(ex[0].substr(6, 2)) + " AB 07");
            EXPECT_EQ(ex[0].size(), 6 + 32 * 3u - 1);
            EXPECT_EQ(l.back(), ex.back()) << "the extra RAM ends the dump";
        }
    }
    hw_cart.board = board;
}
