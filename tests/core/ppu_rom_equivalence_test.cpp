// The picture processor's fast paths (idle, quiet and span dots, the CPU tail) must change
// nothing: test images run 300 frames at each alignment with and without them, and every
// frame's state hash, memory hash and trace hash must agree. One case per image and alignment,
// so the runs spread over the test runner's jobs.
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu.h"
#include "core/trace.h"
#include "services/render.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

void power_on(int align) {
    memset(&hw, 0, sizeof hw);
    hw_region_timing = RegionTiming{};
    hw_extra_timing = ExtraScanlineTiming{};
    hw.align = (u8)(align & 3);
    cyc_trace_hash = 0;
    for (int i = 0; i < 2048; i++) hw.ram[i] = (((i >> 4) & 1) != !((i >> 1) & 1)) ? 0xF0 : 0x0F;
    hw_cart_power_on();
    ppu_power_on();
    apu_power_on();
    hw_frame_done = 0;
    hw_dma_stalls = 0;
    if (hw.align == 2) ppu_half_dot();
    apu_cycle();
    hw.tick = 1;
    cpu_power_on();
}

void run_frame() {
    hw_frame_end_hit = 0;
    hw_frame_done = 0;
    if (cpu.power_on) cpu_power_on_sequence();
    while (!hw_frame_end_hit) {
        if (cpu.jammed) cpu_jam_cycle();
        else cpu_interp_step();
        if (hw_frame_done && !hw_frame_end_hit) hw_frame_done = 0;
    }
}

u64 fold(u64 h, const void *p, size_t n) {
    const u8 *b = (const u8 *)p;
    for (size_t i = 0; i < n; i++) h = h * 131 + b[i];
    return h;
}

struct FrameHashes {
    u64 state, memory, trace;
    bool operator==(const FrameHashes &o) const {
        return state == o.state && memory == o.memory && trace == o.trace;
    }
};

std::vector<FrameHashes> run_image(const std::vector<u8> &image, int align, int frames) {
    std::vector<FrameHashes> out;
    char err[256];
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        ADD_FAILURE() << err;
        return out;
    }
    power_on(align);
    for (int f = 0; f < frames; f++) {
        run_frame();
        FrameHashes h;
        h.state = ppu_state_hash(fold(hw.cycles, &cpu, sizeof cpu));
        h.state = fold(h.state, &hw, sizeof hw);
        u64 m = fold(0, ppu.oam, sizeof ppu.oam);
        m = fold(m, ppu.palette, sizeof ppu.palette);
        m = fold(m, ppu.ciram, sizeof ppu.ciram);
        m = fold(m, hw_frame_index, sizeof hw_frame_index);
        m = fold(m, hw_frame_bg, sizeof hw_frame_bg);
        m = fold(m, hw_frame_lines, sizeof hw_frame_lines);
        if (hw_cart.chr_is_ram && hw_cart.chr) m = fold(m, hw_cart.chr, hw_cart.chr_size);
        static u32 background[256 * 240];
        if (cyc_render_background(background)) m = fold(m, background, sizeof background);
        h.memory = m;
        h.trace = cyc_trace_hash;
        out.push_back(h);
    }
    return out;
}


struct EquivalenceRow {
    const char *image;
    bool background_capture; // the presentation layer's background capture is fed too
};

// Rendering-heavy timing images, a board that watches the PPU address (MMC3's A12 counter),
// open-bus decay, and one run with the background capture on.
const EquivalenceRow equivalence_rows[] = {
    {"nes-test-roms/sprite_hit_tests_2005.10.05/09.timing_basics.nes", false},
    {"nes-test-roms/sprite_overflow_tests/3.Timing.nes", false},
    {"nes-test-roms/ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", false},
    {"nes-test-roms/cpu_dummy_writes/cpu_dummy_writes_ppumem.nes", false},
    {"nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes", false},
    {"nes-test-roms/ppu_open_bus/ppu_open_bus.nes", false},
    {"nes-test-roms/sprite_hit_tests_2005.10.05/07.screen_bottom.nes", true},
    // Rendering off: the idle CPU-cycle dots (NMI and sprite DMA every frame; v in the
    // palette, greyscale and emphasis, rendering on for a few lines).
    {"@native_x1005_ops.nes", false},
    {"@quiet_fixture.nes", false},
};

} // namespace

class PpuRomEquivalence : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PpuRomEquivalence, FastPathsChangeNoFrame) {
    const EquivalenceRow &row = equivalence_rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    // "@name" is a fixture built beside the tests, anything else a public test image.
    std::string root = getenv("PELQUIN_TESTROMS") ? getenv("PELQUIN_TESTROMS") : PELQUIN_TESTROMS_DIR;
    std::string path = row.image[0] == '@' ? std::string(PELQUIN_BINARY_DIR) + "/roms/" + (row.image + 1)
                                           : root + "/" + row.image;
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    std::vector<FrameHashes> runs[2];
    for (int slow = 0; slow < 2; slow++) {
        cyc_render_capture_background(row.background_capture);
        ppu_fast_paths = slow ? 0 : 1;
        runs[slow] = run_image(image, align, 300);
    }
    ppu_fast_paths = 1;
    cyc_render_capture_background(false);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t f = 0; f < runs[0].size(); f++)
        ASSERT_TRUE(runs[0][f] == runs[1][f]) << row.image << " alignment " << align << " frame " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Images, PpuRomEquivalence,
    ::testing::Combine(::testing::Range(0, (int)(sizeof equivalence_rows / sizeof equivalence_rows[0])),
                       ::testing::Range(0, 4)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        return "row" + std::to_string(std::get<0>(info.param)) + "_alignment" +
               std::to_string(std::get<1>(info.param));
    });
