// The CPU's short cycles (core/cpu/cpu_cycles_fast.h) and the wait loops run ahead on them
// (runtime/run_loop_wait.cpp) must change nothing: images run through the run loop with and
// without them, and every frame's cycle count, machine state hash, memory hash and the run
// loop's interpreted-cycle counts by where the code ran must agree.
// The images mix RAM and ROM code with register polling, NMI and IRQ timing, DMC and OAM DMA,
// and boards whose registers move CHR (MMC3, X1-005) or that see CPU reads (MMC5), on NTSC and
// PAL; the wait-loop fixture (tests/roms/cpu_wait) leaves each kind of wait loop by an NMI, the
// frame IRQ, the DMC IRQ under sample DMA or the MMC3 IRQ; the register-poll fixture
// (tests/roms/cpu_wait/status_polls.s) waits on $2002 and on the open bus at every dot around
// the vertical blank's set, NMI on and off, through an open-bus decay and with sprite 0 and
// overflow flags set mid-frame. One case per image and alignment.
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "core/cpu/cpu_cycles_fast.h"
#include "core/machine.h"
#include "runtime/run_loop.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Row {
    const char *image; // under the test ROM folder, or "@" + a name under the build's roms/
    int frames;
    int region; // 0 NTSC, 1 PAL
    int phase;  // the wait-loop fixture's last phase (RAM $0C) at the end, or -1
};

const Row rows[] = {
    {"@demo.nes", 150, 0, -1},
    {"@demo.nes", 150, 1, -1},
    {"@native_x1005_ops.nes", 120, 0, -1},
    {"@native_x1005_ops.nes", 120, 1, -1},
    {"accuracycoin/AccuracyCoin.nes", 120, 0, -1},
    {"nes-test-roms/cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", 120, 0, -1},
    {"nes-test-roms/apu_test/rom_singles/7-dmc_basics.nes", 120, 0, -1},
    {"nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes", 120, 0, -1},
    {"nes-test-roms/cpu_dummy_writes/cpu_dummy_writes_ppumem.nes", 120, 0, -1},
    {"@cpu_wait_nrom.nes", 40, 0, 12},
    {"@cpu_wait_nrom.nes", 40, 1, 12},
    {"@cpu_wait_mmc3.nes", 40, 0, 12},
    {"@cpu_wait_mmc3.nes", 40, 1, 12},
    {"@mmc5_fixture.nes", 40, 0, -1},
    {"@cpu_wait_status.nes", 110, 0, 6},
    {"@cpu_wait_status.nes", 110, 1, 5}, // PAL: sample fetches wait for an opcode fetch
};

struct Frame {
    u64 cycles, state, memory;
    u64 rom, ram, prg_ram; // the run loop's interpreted-cycle buckets
    u16 pc;
    bool operator==(const Frame &o) const {
        return cycles == o.cycles && state == o.state && memory == o.memory && rom == o.rom &&
               ram == o.ram && prg_ram == o.prg_ram && pc == o.pc;
    }
};

std::vector<Frame> run(const std::vector<u8> &image, int align, int frames, int region, bool fast) {
    std::vector<Frame> out;
    cpu_fast_enabled = fast ? 1 : 0;
    char err[256] = "";
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        ADD_FAILURE() << err;
        return out;
    }
    cyc_set_region(region);
    cyc_power_on(align);
    cyc_run_power_on();
    const u64 rom0 = cyc_run_interp_rom_cycles, ram0 = cyc_run_interp_ram_cycles,
              prg_ram0 = cyc_run_interp_prg_ram_cycles;
    for (int f = 0; f < frames; f++) {
        cyc_run_frame();
        out.push_back(Frame{hw.cycles, cyc_hw_state_hash(), cyc_mem_state_hash(),
                            cyc_run_interp_rom_cycles - rom0, cyc_run_interp_ram_cycles - ram0,
                            cyc_run_interp_prg_ram_cycles - prg_ram0, cpu.pc});
    }
    cpu_fast_enabled = 1;
    cyc_set_region(0);
    return out;
}

} // namespace

class CpuFastCycles : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CpuFastCycles, ChangeNoFrame) {
    const Row &row = rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    std::string path = row.image[0] == '@'
                           ? std::string(PELQUIN_BINARY_DIR) + "/roms/" + (row.image + 1)
                           : std::string(getenv("PELQUIN_TESTROMS") ? getenv("PELQUIN_TESTROMS")
                                                                    : PELQUIN_TESTROMS_DIR) +
                                 "/" + row.image;
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    std::vector<Frame> reference = run(image, align, row.frames, row.region, false);
    std::vector<Frame> fast = run(image, align, row.frames, row.region, true);
    ASSERT_EQ(reference.size(), fast.size());
    for (size_t f = 0; f < fast.size(); f++)
        ASSERT_TRUE(reference[f] == fast[f]) << path << " region " << row.region << " alignment " << align << " frame " << f;
    // The fixture ran every phase: each kind of wait loop was met and left.
    if (row.phase >= 0) {
        EXPECT_EQ(hw.ram[0x0C], row.phase) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CpuFastCycles,
                         ::testing::Combine(::testing::Range(0, (int)(sizeof rows / sizeof rows[0])),
                                            ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return "row" + std::to_string(std::get<0>(info.param)) + "_alignment" +
                                    std::to_string(std::get<1>(info.param));
                         });
