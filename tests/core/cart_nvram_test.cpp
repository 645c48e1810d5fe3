#include "../boards/board_test_image.h"
#include "core/cart/cart.h"
#include <gtest/gtest.h>
#include <vector>

namespace {
void load(const TestHeader &t) {
    std::vector<u8> img = test_image(t);
    char err[200];
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
}
} // namespace

TEST(CartNvram, RegionSizesByBoard) {
    struct Row {
        TestHeader h;
        u32 r0, r1;
    } rows[] = {
        {{0, 32, 8}, 0, 0},
        {{1, 128, 0, 2}, 32768, 0},
        {{157, 128, 0, 2}, 128, 256},
        {{159, 128, 128}, 128, 0},
        {{16, 128, 128, 2}, 256, 0},
        {{5, 128, 128, 2}, 65536 + 1024, 0},
        {{19, 128, 128, 2}, 8192 + 128, 0},
        {{80, 128, 128, 2}, 128, 0},
        {{2, 128, 0, 0, true, 0, 0, 0, 0x70}, 8192, 0}, // CHR NVRAM
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.h.mapper);
        load(r.h);
        EXPECT_EQ(cyc_nvram_size(0), r.r0);
        EXPECT_EQ(cyc_nvram_size(1), r.r1);
        EXPECT_EQ(cyc_nvram_size(2), 0u);
    }
}

TEST(CartNvram, ExportImportRoundTripAndRefusals) {
    load({4, 128, 128, 2});
    ASSERT_EQ(cyc_nvram_size(0), 8192u);
    std::vector<u8> buf(8192);
    for (u32 i = 0; i < buf.size(); i++) buf[i] = (u8)(i * 7);
    ASSERT_EQ(cyc_nvram_import(0, buf.data(), 8192), 1);
    EXPECT_EQ(hw_cart.wram[100], (u8)700);
    std::vector<u8> out(8192);
    ASSERT_EQ(cyc_nvram_export(0, out.data(), 8192), 1);
    EXPECT_EQ(out, buf);
    std::vector<u8> wrong(8191, 0xAA);
    EXPECT_EQ(cyc_nvram_import(0, wrong.data(), 8191), 0);
    EXPECT_EQ(hw_cart.wram[100], (u8)700);
    EXPECT_EQ(cyc_nvram_export(0, nullptr, 8192), 0);
    EXPECT_EQ(cyc_nvram_export(1, nullptr, 0), 1);
    EXPECT_EQ(cyc_nvram_import(1, nullptr, 0), 1);
}

TEST(CartNvram, DatachRegionsAreTheTwoEeproms) {
    load({157, 128, 0, 2});
    std::vector<u8> a(128, 0x11), b(256, 0x22);
    ASSERT_EQ(cyc_nvram_import(0, a.data(), 128), 1);
    ASSERT_EQ(cyc_nvram_import(1, b.data(), 256), 1);
    EXPECT_EQ(hw_cart.eeprom[1].data[0], 0x11);
    EXPECT_EQ(hw_cart.eeprom[0].data[255], 0x22);
}

TEST(CartNvram, PrgHash) {
    load({0, 16, 8});
    u32 h = cyc_prg_hash();
    hw_cart.prg[3] ^= 1;
    EXPECT_NE(cyc_prg_hash(), h);
    u8 *keep = hw_cart.prg;
    u32 size = hw_cart.prg_size;
    u8 abc[3] = {'a', 'b', 'c'};
    hw_cart.prg = abc;
    hw_cart.prg_size = 3;
    EXPECT_EQ(cyc_prg_hash(), 0x1A47E90Bu);
    hw_cart.prg = nullptr;
    EXPECT_EQ(cyc_prg_hash(), 0x811C9DC5u);
    hw_cart.prg = keep;
    hw_cart.prg_size = size;
}
