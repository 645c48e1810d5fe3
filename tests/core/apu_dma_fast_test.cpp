// The fast DMA forms against the per-cycle DMA: the sprite DMA at once
// (core/apu/apu_dma_fast.cpp), the sprite DMA with sample fetches inside and the sample fetch
// while the picture processor lags (core/apu/apu_dma_dmc.cpp). The same image runs with each,
// and every frame's CPU, picture processor, audio unit, board and memory hashes, the picture
// and the audio samples must agree. The fixture puts the DMA early and late in vertical blank
// (into the pre-render line), in the visible lines with rendering off, from RAM and ROM, at odd
// and even cycles and with DMC fetches inside, then sweeps sample fetches over every position
// inside a sprite DMA and under reads of RAM, ROM and registers, with the sample looping or
// ending with its IRQ; PAL refuses the fast forms but must still agree. Each fast form must
// also have run where it can.
#include "core/apu/apu.h"
#include "tests/core/frame_hashes.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The runs of each fast form during one run.
struct Runs {
    u64 sprite, sprite_dmc, lag;
};

Runs runs_now() { return Runs{dma_fast_runs, dma_dmc_fast_runs, dma_lag_fetches}; }

std::vector<FrameHashes> run(const std::vector<u8> &image, bool pal, int align, int frames, bool fast) {
    dma_fast_enabled = fast ? 1 : 0;
    hw_set_lockstep(false);
    std::vector<FrameHashes> out = run_frame_hashes(image, pal, align, frames, -1, [](int) {});
    dma_fast_enabled = 1;
    return out;
}

struct Case {
    const char *fixture;
    bool pal;
    int align; // PAL: clock phase
    int frames;
    Runs must; // 1: that form must have run
};

const Case cases[] = {
    {"sprite_dma_fixture.nes", false, 0, 500, {1, 1, 1}}, {"sprite_dma_fixture.nes", false, 1, 500, {1, 1, 1}},
    {"sprite_dma_fixture.nes", false, 2, 500, {1, 1, 1}}, {"sprite_dma_fixture.nes", false, 3, 500, {1, 1, 1}},
    {"sprite_dma_fixture.nes", true, 0, 104, {0, 0, 0}},  {"sprite_dma_fixture.nes", true, 3, 104, {0, 0, 0}},
    {"native_x1005_ops.nes", false, 1, 120, {0, 1, 1}},   {"demo.nes", false, 2, 120, {1, 0, 0}},
};

} // namespace

class DmaFast : public ::testing::TestWithParam<int> {};

TEST_P(DmaFast, SameFramesAsPerCycleDma) {
    const Case &c = cases[GetParam()];
    std::vector<u8> image = test_file_bytes(std::string(PELQUIN_BINARY_DIR) + "/roms/" + c.fixture);
    ASSERT_FALSE(image.empty()) << c.fixture;
    std::vector<FrameHashes> ref = run(image, c.pal, c.align, c.frames, false);
    const Runs before = runs_now();
    std::vector<FrameHashes> fast = run(image, c.pal, c.align, c.frames, true);
    const Runs after = runs_now();
    ASSERT_EQ(ref.size(), fast.size());
    for (size_t f = 0; f < ref.size(); f++)
        ASSERT_TRUE(ref[f] == fast[f]) << c.fixture << " frame " << f << ": " << frame_differences(ref[f], fast[f]);
    const u64 ran[3] = {after.sprite - before.sprite, after.sprite_dmc - before.sprite_dmc, after.lag - before.lag};
    const u64 must[3] = {c.must.sprite, c.must.sprite_dmc, c.must.lag};
    const char *names[3] = {"the sprite DMA at once", "the sprite DMA with fetches inside", "the lagging fetch"};
    for (int i = 0; i < 3; i++) {
        if (c.pal) {
            EXPECT_EQ(ran[i], 0u) << names[i] << " ran on PAL";
        } else if (must[i]) {
            EXPECT_GT(ran[i], 0u) << names[i] << " never ran";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DmaFast, ::testing::Range(0, (int)(sizeof cases / sizeof cases[0])));
