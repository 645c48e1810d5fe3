// The MMC5 fixture (tests/roms/mmc5): extended attributes and the left split on one still
// screen, run on the harness console and compared with its golden screenshot, which was
// checked by eye once (palette and bank per tile from ExRAM, ExRAM tiles in the 8 left columns).
// PELQUIN_UPDATE_GOLDEN=1 rewrites the golden file.
#include "core/cart/cart.h"
#include "boards/board.h"
#include "core/ppu/palette.h"
#include "core/ppu/ppu.h"
#include "host/png.h"
#include "tests/testrom/testrom_machine.h"
#include <cstdio>
#include <cstdlib>
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Boards2Mmc5Screen, FixtureMatchesItsGoldenScreenshot) {
    std::vector<u8> rom = test_file_bytes(PELQUIN_MMC5_FIXTURE);
    if (rom.empty()) GTEST_SKIP() << "the MMC5 fixture image was not assembled (no ca65)";
    char err[128] = "";
    ASSERT_TRUE(cyc_load_ines(rom.data(), rom.size(), err, sizeof err)) << err;
    testrom_power_on(0, false);
    for (int f = 0; f < 8; f++) testrom_run_frame();
    // The scanline detector, fed by the picture processor's own fetches, counted all 240
    // visible lines and left the frame once the fetches stopped in vertical blank.
    EXPECT_EQ(hw_cart.regs.mmc5.line, 239);
    EXPECT_EQ(hw_cart.regs.mmc5.in_frame, 0);
    hw_palette_init();
    std::vector<u32> argb(256 * 240);
    for (int i = 0; i < 256 * 240; i++) argb[i] = hw_palette_argb[hw_frame_index[i] & 511];
    size_t size = 0;
    u8 *png = cyc_png_encode(argb.data(), 256, 240, &size);
    ASSERT_NE(png, nullptr);
    std::vector<u8> got(png, png + size);
    free(png);
    std::string golden = std::string(PELQUIN_SOURCE_DIR) + "/tests/boards/golden/mmc5_fixture.png";
    if (getenv("PELQUIN_UPDATE_GOLDEN")) {
        FILE *f = fopen(golden.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(got.data(), 1, got.size(), f);
        fclose(f);
    }
    free(hw_cart.prg);
    free(hw_cart.chr);
    hw_cart.prg = hw_cart.chr = nullptr;
    std::vector<u8> want = test_file_bytes(golden);
    ASSERT_FALSE(want.empty()) << "missing " << golden;
    EXPECT_TRUE(got == want) << "the MMC5 fixture's picture changed";
}

} // namespace
