// The catch-up schedule (the picture processor and audio unit lagging the CPU) must change
// nothing against the lockstep reference: each image runs with both, and every frame's CPU,
// picture processor, audio unit, board and memory hashes, the picture, the audio samples and
// the trace hash of one traced frame must agree. One case per image and alignment (PAL: clock
// phase) so the runs spread over the test runner's jobs.
//
// The rows below are the CI subset; PELQUIN_CATCHUP_FULL=1 turns on WholeManifest, which runs
// every image of the shared manifest at alignments 0-3 and PAL phases 0 and 3
// (bench/catchup_equivalence.sh shards it over the cores).
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "core/trace.h"
#include "host/acccoin.h"
#include "runtime/run_loop.h"
#include "tests/core/frame_hashes.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string testroms() {
    const char *e = getenv("PELQUIN_TESTROMS");
    return e ? e : PELQUIN_TESTROMS_DIR;
}

enum Drive : u8 { DRIVE_NONE, DRIVE_ACCCOIN };

// Runs `frames` frames from power-on; the frame `traced` runs with the cycle trace on.
std::vector<FrameHashes> run_image(const std::vector<u8> &image, bool pal, int align, int frames,
                                   Drive drive, bool lockstep, int traced) {
    hw_set_lockstep(lockstep);
    AccDriver driver;
    acccoin_driver_init(&driver);
    std::vector<FrameHashes> out = run_frame_hashes(image, pal, align, frames, traced, [&](int) {
        if (drive == DRIVE_ACCCOIN) cyc_set_controller(0, acccoin_driver_tick(&driver, cyc_cpu_ram()));
    });
    hw_set_lockstep(false);
    return out;
}

// Empty string when both schedules agree on every frame, else the first difference.
std::string compare_schedules(const std::string &name, const std::vector<u8> &image, bool pal,
                              int align, int frames, Drive drive) {
    int traced = frames > 40 ? 40 : frames - 1;
    std::vector<FrameHashes> ref = run_image(image, pal, align, frames, drive, true, traced);
    std::vector<FrameHashes> fast = run_image(image, pal, align, frames, drive, false, traced);
    if (ref.size() != fast.size()) return name + ": runs of different length";
    for (size_t f = 0; f < ref.size(); f++)
        if (!(ref[f] == fast[f]))
            return name + (pal ? " PAL phase " : " alignment ") + std::to_string(align) + " frame " +
                   std::to_string(f) + ": " + frame_differences(ref[f], fast[f]);
    return "";
}

struct Row {
    const char *image; // under the test images, or "@name" for a fixture of this build
    int frames;
    Drive drive;
    bool pal; // also run at PAL phases 0 and 3
};

// Timing images of each unit and the boards on the fast path: vertical blank and NMI timing,
// frame IRQ and DMC, MMC3's A12 counter, sprite 0 and overflow, open bus; the demo, the
// board-80, MMC3 and SUROM fixtures and AccuracyCoin's whole suite (driven by START).
const Row rows[] = {
    {"@demo.nes", 400, DRIVE_NONE, true},
    {"@native_x1005_ops.nes", 300, DRIVE_NONE, false},
    {"@mmc5_fixture.nes", 120, DRIVE_NONE, false},
    {"@mmc3_fixture.nes", 130, DRIVE_NONE, true},
    {"@mmc1_fixture.nes", 40, DRIVE_NONE, true},
    {"accuracycoin/AccuracyCoin.nes", 1500, DRIVE_ACCCOIN, false},
    {"nes-test-roms/ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", 300, DRIVE_NONE, true},
    {"nes-test-roms/ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes", 300, DRIVE_NONE, false},
    {"nes-test-roms/apu_test/rom_singles/6-irq_flag_timing.nes", 120, DRIVE_NONE, true},
    {"nes-test-roms/apu_test/rom_singles/8-dmc_rates.nes", 200, DRIVE_NONE, false},
    {"nes-test-roms/cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", 200, DRIVE_NONE, false},
    {"nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes", 200, DRIVE_NONE, false},
    {"nes-test-roms/mmc3_test_2/rom_singles/3-A12_clocking.nes", 120, DRIVE_NONE, false},
    {"nes-test-roms/sprite_hit_tests_2005.10.05/09.timing_basics.nes", 150, DRIVE_NONE, false},
    {"nes-test-roms/sprite_overflow_tests/3.Timing.nes", 150, DRIVE_NONE, false},
    {"nes-test-roms/cpu_dummy_reads/cpu_dummy_reads.nes", 150, DRIVE_NONE, false},
    // $2002 polls answered without a catch-up: open-bus decay, overflow and sprite 0 flags.
    {"nes-test-roms/ppu_open_bus/ppu_open_bus.nes", 120, DRIVE_NONE, true},
    {"nes-test-roms/sprite_overflow_tests/2.Details.nes", 150, DRIVE_NONE, false},
    {"nes-test-roms/sprite_hit_tests_2005.10.05/07.screen_bottom.nes", 150, DRIVE_NONE, false},
    // Rendering off with v in the palette, greyscale and emphasis, rendering on for a few
    // lines and off mid-line: the quiet lines against the lockstep dots.
    {"@quiet_fixture.nes", 200, DRIVE_NONE, true},
    // Status and open-bus polls run ahead: every dot around the vertical blank's set, NMI on
    // and off, an open-bus decay inside a wait, sprite 0 and overflow, sample fetches.
    {"@cpu_wait_status.nes", 110, DRIVE_NONE, true},
    // Audio-unit, port and board register accesses that lag on or lag again at once, at every
    // distance from the NMI and IRQ deadlines.
    {"@sched_lag_fixture.nes", 200, DRIVE_NONE, true},
};

std::vector<u8> row_image(const std::string &path) {
    if (path[0] == '@') return test_file_bytes(std::string(PELQUIN_BINARY_DIR) + "/roms/" + path.substr(1));
    return test_file_bytes(testroms() + "/" + path);
}

// Configurations: alignments 0-3, then PAL phases 0 and 3.
constexpr int CONFIGS = 6;

// Case row * CONFIGS + configuration, PAL only for the rows that ask for it.
std::vector<int> cases() {
    std::vector<int> out;
    for (int r = 0; r < (int)(sizeof rows / sizeof rows[0]); r++)
        for (int c = 0; c < (rows[r].pal ? CONFIGS : 4); c++) out.push_back(r * CONFIGS + c);
    return out;
}

} // namespace

class CatchUpEquivalence : public ::testing::TestWithParam<int> {};

TEST_P(CatchUpEquivalence, SameFramesAsLockstep) {
    const Row &row = rows[GetParam() / CONFIGS];
    int config = GetParam() % CONFIGS;
    bool pal = config >= 4;
    // AccuracyCoin's long run once, at alignment 0; its other alignments run the suite's first
    // tests (their vertical-blank polls are what the status read without a catch-up answers).
    int frames = row.frames;
    Drive drive = row.drive;
    if (drive == DRIVE_ACCCOIN && config != 0) frames = 400;
    std::vector<u8> image = row_image(row.image);
    if (image.empty()) GTEST_SKIP() << "image absent: " << row.image;
    int align = pal ? (config == 4 ? 0 : 3) : config;
    std::string diff = compare_schedules(row.image, image, pal, align, frames, drive);
    EXPECT_TRUE(diff.empty()) << diff;
}

INSTANTIATE_TEST_SUITE_P(Images, CatchUpEquivalence,
                         ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<int> &info) {
                             int c = info.param % CONFIGS;
                             return "row" + std::to_string(info.param / CONFIGS) +
                                    (c < 4 ? "_alignment" + std::to_string(c)
                                           : "_pal_phase" + std::to_string(c == 4 ? 0 : 3));
                         });

// Every manifest image for up to PELQUIN_CATCHUP_FRAMES frames (default 600) at every
// configuration; PELQUIN_CATCHUP_SHARD=i/n runs every n-th image from the i-th.
TEST(CatchUpEquivalenceFull, WholeManifest) {
    if (!getenv("PELQUIN_CATCHUP_FULL")) GTEST_SKIP() << "set PELQUIN_CATCHUP_FULL=1 (bench/catchup_equivalence.sh)";
    std::ifstream manifest(testroms() + "/manifest.tsv");
    if (!manifest) GTEST_SKIP() << "no manifest under " << testroms();
    int limit = getenv("PELQUIN_CATCHUP_FRAMES") ? atoi(getenv("PELQUIN_CATCHUP_FRAMES")) : 600;
    int shard = 0, shards = 1;
    if (const char *s = getenv("PELQUIN_CATCHUP_SHARD")) sscanf(s, "%d/%d", &shard, &shards);
    if (shards < 1 || shard < 0 || shard >= shards) shard = 0, shards = 1;
    std::vector<std::string> lines;
    for (std::string line; std::getline(manifest, line);) lines.push_back(line);
    const char *fixtures[] = {"@demo.nes", "@native_x1005_ops.nes", "@native_nrom_ops.nes",
                              "@native_ram_code.nes", "@mmc5_fixture.nes", "@mmc3_fixture.nes",
                              "@mmc1_fixture.nes", "@quiet_fixture.nes", "@sprite_dma_fixture.nes",
                              "@sched_lag_fixture.nes"};
    for (const char *f : fixtures) lines.push_back(std::string(f) + "\t\t\t\t\t\t600");
    int index = -1, ran = 0;
    for (const std::string &line : lines) {
        if (line.rfind("path\t", 0) == 0 || line.empty()) continue;
        if (++index % shards != shard) continue;
        std::istringstream cols(line);
        std::string path, col;
        std::getline(cols, path, '\t');
        int budget = 0;
        while (std::getline(cols, col, '\t')) budget = atoi(col.c_str());
        int frames = budget > 0 && budget < limit ? budget : limit;
        std::vector<u8> image = row_image(path);
        if (image.empty()) continue;
        bool acc = path.find("AccuracyCoin") != std::string::npos;
        for (int c = 0; c < CONFIGS; c++) {
            bool pal = c >= 4;
            int align = pal ? (c == 4 ? 0 : 3) : c;
            std::string diff = compare_schedules(path, image, pal, align, acc && c == 0 ? 4400 : frames,
                                                 acc && c == 0 ? DRIVE_ACCCOIN : DRIVE_NONE);
            EXPECT_TRUE(diff.empty()) << diff;
            ran++;
        }
    }
    printf("catch-up equivalence: %d runs compared (shard %d/%d)\n", ran, shard, shards);
}
