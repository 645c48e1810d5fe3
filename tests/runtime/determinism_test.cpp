// Two runs of one image give the same per-frame hardware, memory and trace hashes; and taking
// the machine's records at frame 300, running on, then putting them back and running again
// repeats the same hashes. A fixture of our own always runs; public test images join it when
// the test-ROM folder is present.
#include "runtime/run_loop.h"
#include "core/apu/apu.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "core/trace.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

using testm::Image;

namespace {

constexpr int FRAMES = 600;
constexpr int TAKE_AT = 300;

struct FrameHashes {
    u64 hw, mem, trace;
    bool operator==(const FrameHashes &o) const {
        return hw == o.hw && mem == o.mem && trace == o.trace;
    }
};

// Everything a save state carries for a cartridge: CPU, bus, picture processor, audio unit,
// region, cartridge (with its CHR RAM), the frame outputs and the trace.
struct Records {
    CpuState cpu_;
    MachineState hw_;
    PpuState ppu_;
    ApuState apu_;
    RegionTiming region_;
    ExtraScanlineTiming extra_;
    ZapperState zapper_;
    CartState *cart_ = new CartState;
    std::vector<u8> chr_;
    std::vector<u16> index_;
    std::vector<u8> bg_;
    FrameLine lines_[240];
    u64 trace_hash_;
    u32 trace_cycle_;
    u32 ring_frame_;
    ~Records() { delete cart_; }

    void take() {
        cpu_ = cpu;
        hw_ = hw;
        ppu_ = ppu;
        apu_ = apu;
        region_ = hw_region_timing;
        extra_ = hw_extra_timing;
        zapper_ = hw_zapper;
        *cart_ = hw_cart;
        chr_.assign(hw_cart.chr, hw_cart.chr + (size_t)hw_cart.chr_pages * 1024);
        index_.assign(hw_frame_index, hw_frame_index + 256 * 240);
        bg_.assign(hw_frame_bg, hw_frame_bg + 256 * 240);
        memcpy(lines_, hw_frame_lines, sizeof lines_);
        trace_hash_ = cyc_trace_hash;
        trace_cycle_ = cyc_trace_cycle;
        ring_frame_ = cyc_ring_frame;
    }
    void put_back() {
        cpu = cpu_;
        hw = hw_;
        ppu = ppu_;
        apu = apu_;
        hw_region_timing = region_;
        hw_extra_timing = extra_;
        hw_zapper = zapper_;
        // The buffers belong to the cartridge loaded now; only their contents are records.
        u8 *prg = hw_cart.prg, *chr = hw_cart.chr;
        hw_cart = *cart_;
        hw_cart.prg = prg;
        hw_cart.chr = chr;
        memcpy(hw_cart.chr, chr_.data(), chr_.size());
        memcpy(hw_frame_index, index_.data(), index_.size() * sizeof(u16));
        memcpy(hw_frame_bg, bg_.data(), bg_.size());
        memcpy(hw_frame_lines, lines_, sizeof lines_);
        cyc_trace_hash = trace_hash_;
        cyc_trace_cycle = trace_cycle_;
        cyc_ring_frame = ring_frame_;
        hw_frame_done = hw_frame_end_hit = hw_observe_hit = 0;
        ppu_state_reloaded();
    }
};

FrameHashes frame_hashes() {
    return FrameHashes{cyc_hw_state_hash(), cyc_mem_state_hash(), cyc_trace_hash};
}

std::vector<FrameHashes> run(Records *take, int from = 0) {
    std::vector<FrameHashes> out;
    for (int f = from; f < FRAMES; f++) {
        cyc_run_frame();
        out.push_back(frame_hashes());
        if (take && f + 1 == TAKE_AT) take->take();
    }
    return out;
}

bool boot_bytes(const std::vector<u8> &bytes) {
    char err[256] = "";
    if (!cyc_load_ines(bytes.data(), bytes.size(), err, sizeof err)) {
        ADD_FAILURE() << err;
        return false;
    }
    cyc_power_on(0);
    cyc_run_power_on();
    cyc_trace_enabled = 1;
    return true;
}

// Rendering on, NMI each frame moving the scroll and the pulse channel's pitch, and a main
// loop that keeps RAM changing.
Image fixture() {
    Image im(0, 1, 1);
    for (int i = 0; i < 8192; i++) im.chr()[i] = (u8)(i * 7 + (i >> 4));
    im.at(0xC000, {
                      0x78, 0xD8, 0xA2, 0xFF, 0x9A,             // SEI CLD LDX #$FF TXS
                      0x2C, 0x02, 0x20, 0x10, 0xFB,             // wait for vertical blank
                      0x2C, 0x02, 0x20, 0x10, 0xFB,             // twice
                      0xA9, 0x0F, 0x8D, 0x15, 0x40,             // LDA #$0F STA $4015
                      0xA9, 0xBF, 0x8D, 0x00, 0x40,             // LDA #$BF STA $4000
                      0xA9, 0xFD, 0x8D, 0x02, 0x40,             // LDA #$FD STA $4002
                      0xA9, 0x00, 0x8D, 0x03, 0x40,             // LDA #$00 STA $4003
                      0xA9, 0x90, 0x8D, 0x00, 0x20,             // LDA #$90 STA $2000
                      0xA9, 0x1E, 0x8D, 0x01, 0x20,             // LDA #$1E STA $2001
                      0xE6, 0x10, 0xA5, 0x10, 0x9D, 0x00, 0x03, // loop: INC $10 LDA $10 STA $0300,X
                      0xE8, 0x4C, 0x2D, 0xC0,                   // INX JMP loop
                  });
    im.at(0xC100, {
                      0x48, 0xE6, 0x11, 0xA5, 0x11,             // nmi: PHA INC $11 LDA $11
                      0x8D, 0x05, 0x20, 0x8D, 0x05, 0x20,       // STA $2005 STA $2005
                      0x8D, 0x02, 0x40, 0xAD, 0x16, 0x40,       // STA $4002 LDA $4016
                      0x68, 0x40,                               // PLA RTI
                  });
    im.vectors(0xC100, 0xC000, 0xC000);
    return im;
}

std::vector<u8> read_file(const std::string &path) {
    std::vector<u8> out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return out;
    u8 buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

void check_image(const std::string &name, const std::vector<u8> &bytes) {
    SCOPED_TRACE(name);
    Records records;
    ASSERT_TRUE(boot_bytes(bytes));
    std::vector<FrameHashes> first = run(&records);
    ASSERT_TRUE(boot_bytes(bytes));
    std::vector<FrameHashes> second = run(nullptr);
    for (int f = 0; f < FRAMES; f++) ASSERT_TRUE(first[f] == second[f]) << "frame " << f;
    // Frames must differ from one another, or the comparison proves nothing.
    EXPECT_FALSE(first[TAKE_AT] == first[TAKE_AT + 1]);

    records.put_back();
    std::vector<FrameHashes> again = run(nullptr, TAKE_AT);
    for (int f = TAKE_AT; f < FRAMES; f++)
        ASSERT_TRUE(first[f] == again[f - TAKE_AT])
            << "frame " << f << " after restoring: hw " << (first[f].hw == again[f - TAKE_AT].hw)
            << " mem " << (first[f].mem == again[f - TAKE_AT].mem) << " trace "
            << (first[f].trace == again[f - TAKE_AT].trace);
    cyc_trace_enabled = 0;
}

} // namespace

TEST(Determinism, FixtureRunsRepeatAndRestore) { check_image("fixture", fixture().bytes); }

TEST(Determinism, PublicImagesRepeatAndRestore) {
    const char *env = getenv("PELQUIN_TESTROMS");
    std::string dir = env && *env ? env : PELQUIN_TESTROMS_DIR;
    const char *images[] = {
        "accuracycoin/AccuracyCoin.nes",
        "nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes",
        "nes-test-roms/instr_test-v5/all_instrs.nes",
    };
    int ran = 0;
    for (const char *rel : images) {
        std::vector<u8> bytes = read_file(dir + "/" + rel);
        if (bytes.empty()) continue;
        check_image(rel, bytes);
        ran++;
    }
    if (!ran) GTEST_SKIP() << "no public test images under " << dir;
}
