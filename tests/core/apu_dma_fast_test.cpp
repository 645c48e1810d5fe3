// The sprite DMA at once (core/apu/apu_dma_fast.cpp) against the per-cycle DMA: the same image
// runs with each, and every frame's CPU, picture processor, audio unit, board and memory
// hashes, the picture and the audio samples must agree. The fixture puts the DMA early and late
// in vertical blank (into the pre-render line), in the visible lines with rendering off, from
// RAM and ROM, at odd and even cycles and with DMC fetches inside; PAL refuses the fast form
// but must still agree. The fast form must also have run where it can.
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "runtime/run_loop.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

u64 fold(u64 h, const void *p, size_t n) {
    const u8 *b = (const u8 *)p;
    for (size_t i = 0; i < n; i++) h = h * 131 + b[i];
    return h;
}

struct Frame {
    u64 cpu, ppu, apu, board, memory, picture, audio;
    bool operator==(const Frame &o) const { return memcmp(this, &o, sizeof o) == 0; }
};

std::vector<Frame> run(const std::vector<u8> &image, bool pal, int align, int frames, bool fast) {
    std::vector<Frame> out;
    dma_fast_enabled = fast ? 1 : 0;
    hw_set_lockstep(false);
    region_request = pal ? 1 : 0;
    char err[256] = "";
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        ADD_FAILURE() << err;
        return out;
    }
    cyc_power_on(align);
    cyc_run_power_on();
    cyc_run_native = false;
    cyc_audio_enable(44100);
    static i16 samples[8192];
    for (int f = 0; f < frames; f++) {
        cyc_run_frame();
        Frame h;
        h.cpu = fold(fold(hw.cycles, &cpu, sizeof cpu), &hw, sizeof hw);
        h.ppu = ppu_state_hash(0);
        h.apu = apu_state_hash(0);
        h.board = hw_cart_state_hash(0);
        h.memory = cyc_mem_state_hash() ^ cyc_hw_state_hash();
        h.picture = fold(fold(0, hw_frame_index, sizeof hw_frame_index), hw_frame_lines, sizeof hw_frame_lines);
        u64 a = 0;
        for (int n; (n = cyc_audio_read(samples, 8192)) > 0;) a = fold(a, samples, (size_t)n * sizeof(i16));
        h.audio = a;
        out.push_back(h);
    }
    cyc_audio_enable(0);
    region_request = 0;
    dma_fast_enabled = 1;
    return out;
}

struct Case {
    const char *fixture;
    bool pal;
    int align; // PAL: clock phase
    int frames;
    bool fast; // the DMA at once must run (board-80: a DMC sample plays through the DMA)
};

const Case cases[] = {
    {"sprite_dma_fixture.nes", false, 0, 70, true}, {"sprite_dma_fixture.nes", false, 1, 70, true},
    {"sprite_dma_fixture.nes", false, 2, 70, true}, {"sprite_dma_fixture.nes", false, 3, 70, true},
    {"sprite_dma_fixture.nes", true, 0, 70, false}, {"sprite_dma_fixture.nes", true, 3, 70, false},
    {"native_x1005_ops.nes", false, 1, 120, false}, {"demo.nes", false, 2, 120, true},
};

} // namespace

class DmaFast : public ::testing::TestWithParam<int> {};

TEST_P(DmaFast, SameFramesAsPerCycleDma) {
    const Case &c = cases[GetParam()];
    std::vector<u8> image = test_file_bytes(std::string(PELQUIN_BINARY_DIR) + "/roms/" + c.fixture);
    ASSERT_FALSE(image.empty()) << c.fixture;
    std::vector<Frame> ref = run(image, c.pal, c.align, c.frames, false);
    u64 before = dma_fast_runs;
    std::vector<Frame> fast = run(image, c.pal, c.align, c.frames, true);
    u64 runs = dma_fast_runs - before;
    ASSERT_EQ(ref.size(), fast.size());
    for (size_t f = 0; f < ref.size(); f++)
        ASSERT_TRUE(ref[f] == fast[f]) << c.fixture << " frame " << f;
    if (c.pal) {
        EXPECT_EQ(runs, 0u);
    } else if (c.fast) {
        EXPECT_GT(runs, (u64)c.frames / 3) << "the DMA at once never ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DmaFast, ::testing::Range(0, (int)(sizeof cases / sizeof cases[0])));
