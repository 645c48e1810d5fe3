#include "board_test_image.h"
#include "boards/board.h"
#include "core/cart/cart.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

void board_test_load(const TestHeader &h);
void board_test_write(u16 a, u8 v);

namespace {

std::string dump() {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    hw_cart_state_dump(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

} // namespace

TEST(BoardState, DumpFormatAndOrder) {
    board_test_load({4, 128, 128, 1});
    board_test_write(0x8000, 6);
    board_test_write(0x8001, 3);
    std::string d = dump();
    EXPECT_EQ(d.find("cart.vrc_chr"), std::string::npos);
    EXPECT_EQ(d.rfind("cart.prg_off[0] 006000\n", 0), 0u) << d.substr(0, 40);
    EXPECT_NE(d.find("cart.chr_off[1] 000400\n"), std::string::npos);
    EXPECT_NE(d.find("cart.mirroring 01\ncart.wram_readable 01\ncart.wram_writable 01\ncart.shift 00\n"),
              std::string::npos);
    EXPECT_NE(d.find("cart.bank_select 06\ncart.reg[0] 00\n"), std::string::npos);
    EXPECT_NE(d.find("cart.reg[6] 03\n"), std::string::npos);
    EXPECT_NE(d.find("cart.a12 00\ncart.latch 00\n"), std::string::npos);
    EXPECT_EQ(d.substr(d.size() - 14), "cart.latch 00\n");
    // RAM and open-bus slots print all 32 bits.
    board_test_load({228, 256, 128});
    board_test_write(0xB000, 0);
    EXPECT_NE(dump().find("cart.prg_off[0] 40000000\n"), std::string::npos);
}

TEST(BoardState, VrcBlockOnlyWhereItBelongs) {
    board_test_load({25, 128, 128});
    std::string d = dump();
    EXPECT_EQ(d.rfind("cart.vrc_chr[0] 000\n", 0), 0u);
    EXPECT_NE(d.find("cart.irq_latch16 0000\ncart.irq_counter16 0000\ncart.irq_prescaler 0\ncart.irq_mode 0\n"),
              std::string::npos);
    board_test_load({9, 128, 128});
    EXPECT_EQ(dump().rfind("cart.pattern_pending 00", 0), std::string::npos);
    EXPECT_EQ(dump().rfind("cart.pattern_pending 0\ncart.pattern_addr 0000\n", 0), 0u);
}

TEST(BoardState, DifferingRegistersDifferInHashAndDump) {
    board_test_load({80, 128, 128});
    u64 h0 = hw_cart_state_hash(1);
    std::string d0 = dump();
    EXPECT_EQ(hw_cart_state_hash(1), h0); // reading changes nothing
    EXPECT_NE(hw_cart_state_hash(2), h0);
    board_test_write(0x7EF6, 1);
    EXPECT_NE(hw_cart_state_hash(1), h0);
    EXPECT_NE(dump(), d0);
    // The X1-005 RAM latch is hashed though it is not dumped.
    board_test_load({80, 128, 128});
    board_test_write(0x7EF8, 0xA3);
    EXPECT_NE(hw_cart_state_hash(1), h0);
    EXPECT_EQ(dump(), d0);
    // The MMC2 pending latch is part of both.
    board_test_load({9, 128, 128});
    u64 m0 = hw_cart_state_hash(0);
    hw_cart_chr_read(0x0FD8);
    EXPECT_NE(hw_cart_state_hash(0), m0);
}
