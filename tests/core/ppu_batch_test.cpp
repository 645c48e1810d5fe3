// The batched picture-processor path against the reference steps: machine states reached by
// running test images (NTSC alignments 0-3 and PAL; NROM, MMC3, MMC5 and X1-005 boards), then
// the same picture steps run both ways in chunks split at random points, with the same
// register accesses ($2000-$2007: rendering switched on and off mid-line, 8x16 sprites, scroll
// and address writes, $2002/$2004/$2007 reads) between chunks. After every chunk the whole
// PPU record, the frame outputs, the CHR RAM and the board's state must agree.
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

void power_on(int align, bool pal) {
    memset(&hw, 0, sizeof hw);
    hw_region_timing = RegionTiming{};
    hw_extra_timing = ExtraScanlineTiming{};
    hw_region_timing.pal = pal;
    hw_region_timing.phase = pal ? (u8)(align % 5) : 0;
    hw.align = (u8)(pal ? 0 : align & 3);
    for (int i = 0; i < 2048; i++) hw.ram[i] = (((i >> 4) & 1) != !((i >> 1) & 1)) ? 0xF0 : 0x0F;
    hw_cart_power_on();
    ppu_power_on();
    apu_power_on();
    hw_frame_done = 0;
    hw_dma_stalls = 0;
    if ((pal ? hw_region_timing.phase : hw.align) == 2) ppu_half_dot();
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

// Whether the first picture step after the clock's position is a half-dot.
bool next_step_is_half() {
    int last = hw_region_timing.pal ? 15 : 11;
    int phase = hw_region_timing.phase;
    for (int t = hw.tick;; t++) {
        if (t > last) {
            t = 0;
            phase = (phase + 1) % 5;
        }
        int r = hw_region_timing.pal ? (t + phase) % 5 : (t + hw.align) & 3;
        if (r == 0) return false;
        if (r == 2) return true;
    }
}

u64 fold(u64 h, const void *p, size_t n) {
    const u8 *b = (const u8 *)p;
    for (size_t i = 0; i < n; i++) h = h * 131 + b[i];
    return h;
}

struct Snapshot {
    PpuState p;
    CartState c;
    std::vector<u8> chr;
    std::vector<u16> index;
    std::vector<u8> bg;
    FrameLine lines[240];
};

void save(Snapshot &s) {
    s.p = ppu;
    s.c = hw_cart;
    s.chr.assign(hw_cart.chr, hw_cart.chr + (hw_cart.chr ? cart_chr_buffer_bytes() : 0));
    s.index.assign(hw_frame_index, hw_frame_index + 256 * 240);
    s.bg.assign(hw_frame_bg, hw_frame_bg + 256 * 240);
    memcpy(s.lines, hw_frame_lines, sizeof s.lines);
}

void restore(const Snapshot &s) {
    ppu = s.p;
    hw_cart = s.c;
    if (!s.chr.empty()) memcpy(hw_cart.chr, s.chr.data(), s.chr.size());
    memcpy(hw_frame_index, s.index.data(), sizeof hw_frame_index);
    memcpy(hw_frame_bg, s.bg.data(), sizeof hw_frame_bg);
    memcpy(hw_frame_lines, s.lines, sizeof hw_frame_lines);
    ppu_state_reloaded();
}

u32 next(u32 &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// One reference picture step: a half-dot or a dot, whichever is next.
void reference_step(bool &half) {
    if (half) ppu_half_dot();
    else ppu_dot();
    half = !half;
}

// The test-name suffix of an alignment (4 is PAL).
std::string alignment_suffix(int a) { return a == 4 ? std::string("_pal") : "_alignment" + std::to_string(a); }

// One chunk of the plan: picture steps, then a register access (kind 0: none).
struct Chunk {
    u32 steps;
    u8 kind;
    u8 value;
};

std::vector<Chunk> make_plan(u32 seed, u32 total) {
    std::vector<Chunk> plan;
    u32 sum = 0;
    while (sum < total) {
        Chunk c;
        u32 r = next(seed) % 100;
        // Mostly short chunks (a CPU cycle or a few), some of a line or more, a few whole
        // stretches of many lines.
        c.steps = r < 50 ? 1 + next(seed) % 24 : r < 85 ? 1 + next(seed) % 700 : 1 + next(seed) % 40000;
        c.kind = next(seed) % 3 ? 0 : (u8)(1 + next(seed) % 14);
        c.value = (u8)next(seed);
        plan.push_back(c);
        sum += c.steps;
    }
    return plan;
}

// What the register reads returned, folded (both paths must read the same values).
u64 s_reads;

// Register accesses outside any CPU cycle: the clock does not run inside them, so both paths
// see the same steps.
void apply(const Chunk &c) {
    hw_isolated = 1;
    static const u8 masks[] = {0x1E, 0x18, 0x08, 0x10, 0x00, 0x1E, 0x1F, 0xFE, 0x0A, 0x14};
    switch (c.kind) {
    case 0: break;
    case 1: ppu_write(0x2001, masks[c.value % 10]); break;
    case 2: ppu_write(0x2000, (u8)(c.value & 0x3B)); break; // no NMI enable; 8x16 sprites often
    case 3: ppu_write(0x2005, c.value); break;
    case 4: ppu_write(0x2006, (u8)(c.value & 0x3F)); break;
    case 5: ppu_write(0x2006, c.value); break;
    case 6: ppu_write(0x2003, c.value); break;
    case 7: ppu_write(0x2004, c.value); break;
    case 8: s_reads = s_reads * 131 + ppu_read(0x2002); break;
    case 9: s_reads = s_reads * 131 + ppu_read(0x2004); break;
    case 10: s_reads = s_reads * 131 + ppu_read(0x2007); break;
    case 11: ppu_write(0x2007, c.value); break;
    case 12: ppu_write(0x2001, 0x1E); break;
    case 13: ppu_write(0x2001, (u8)(c.value & 0xE1)); break; // off, greyscale and emphasis
    case 14:
        // v into the palette ($3F00-$3F1F), the write landing a few dots later.
        ppu_read(0x2002);
        ppu_write(0x2006, 0x3F);
        ppu_write(0x2006, (u8)(c.value & 0x1F));
        break;
    default: break;
    }
    hw_isolated = 0;
}

struct Outputs {
    PpuState p;
    u64 frame, chr, board, reads;
    u8 flags; // the frame's end, an observed line
};

Outputs outputs() {
    Outputs o;
    o.p = ppu;
    o.reads = s_reads;
    o.flags = (u8)(hw_frame_done | hw_frame_end_hit << 1 | hw_observe_hit << 2);
    u64 m = fold(0, hw_frame_index, sizeof hw_frame_index);
    m = fold(m, hw_frame_bg, sizeof hw_frame_bg);
    o.frame = fold(m, hw_frame_lines, sizeof hw_frame_lines);
    o.chr = hw_cart.chr_is_ram && hw_cart.chr ? fold(0, hw_cart.chr, hw_cart.chr_size) : 0;
    // The whole register record: the hash leaves out fields such as MMC3's A12 low cycle.
    o.board = fold(hw_cart_state_hash(0), &hw_cart.regs, sizeof hw_cart.regs);
    return o;
}

std::vector<Outputs> run_plan(const Snapshot &s, const std::vector<Chunk> &plan, bool half_first,
                              bool batch) {
    restore(s);
    s_reads = 0;
    hw_frame_done = hw_frame_end_hit = hw_observe_hit = 0;
    std::vector<Outputs> out;
    bool half = half_first;
    for (const Chunk &c : plan) {
        if (batch) {
            ppu_batch_run(c.steps, half);
            if (c.steps & 1) half = !half;
        } else {
            for (u32 i = 0; i < c.steps; i++)
                reference_step(half);
        }
        out.push_back(outputs());
        apply(c);
    }
    return out;
}

// The first field of the record where two states differ.
std::string first_difference(const PpuState &a, const PpuState &b) {
    const u8 *x = (const u8 *)&a, *y = (const u8 *)&b;
    for (int i = 0; i < ppu_field_count; i++)
        for (u32 k = 0; k < ppu_fields[i].size; k++)
            if (x[ppu_fields[i].offset + k] != y[ppu_fields[i].offset + k])
                return std::string(ppu_fields[i].name) + "[" + std::to_string(k) + "]";
    if (memcmp(a.oam, b.oam, sizeof a.oam)) return "oam";
    if (memcmp(a.palette, b.palette, sizeof a.palette)) return "palette";
    if (memcmp(a.ciram, b.ciram, sizeof a.ciram)) return "ciram";
    if (memcmp(&a, &b, sizeof a)) return "io_next_deadline or padding";
    return "";
}

struct BatchRow {
    const char *image; // under the test images, or "@name" in the build's roms folder
    int lead_frames;
};

// An image row: "@name" is a fixture built beside the tests, anything else a public test image.
std::string row_path(const char *image) {
    if (image[0] == '@') return std::string(PELQUIN_BINARY_DIR) + "/roms/" + (image + 1);
    std::string root = getenv("PELQUIN_TESTROMS") ? getenv("PELQUIN_TESTROMS") : PELQUIN_TESTROMS_DIR;
    return root + "/" + image;
}

// What differs between two chunks' outputs (the register reads' values included), or "" when
// they agree.
std::string outputs_difference(const Outputs &want, const Outputs &got) {
    std::string d = first_difference(want.p, got.p);
    if (!d.empty()) d = "field " + d;
    if (want.frame != got.frame) d += " frame";
    if (want.chr != got.chr) d += " chr";
    if (want.board != got.board) d += " board";
    if (want.reads != got.reads) d += " reads";
    return d;
}

const BatchRow batch_rows[] = {
    {"@demo.nes", 12},
    {"@mmc5_fixture.nes", 8},
    {"@native_x1005_ops.nes", 8},
    {"nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes", 20},
    {"nes-test-roms/sprite_hit_tests_2005.10.05/09.timing_basics.nes", 20},
    {"nes-test-roms/sprite_overflow_tests/3.Timing.nes", 20},
    {"nes-test-roms/ppu_open_bus/ppu_open_bus.nes", 20},
    {"@quiet_fixture.nes", 10},
};

} // namespace

// Alignment 4 is PAL.
class PpuBatch : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PpuBatch, BatchEqualsReferenceSteps) {
    const BatchRow &row = batch_rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    bool pal = align == 4;
    std::string path = row_path(row.image);
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(pal ? 1 : align, pal);
    u32 seed = 1234u + (u32)std::get<0>(GetParam()) * 31u + (u32)align;
    // Three starting points per case: after the lead-in frames and twice more, each after a
    // random number of instructions so that the start falls anywhere in the frame.
    for (int start = 0; start < 3; start++) {
        int frames = start == 0 ? row.lead_frames : 3;
        for (int f = 0; f < frames; f++) run_frame();
        u32 extra = next(seed) % 20000;
        for (u32 i = 0; i < extra && !cpu.jammed; i++) cpu_interp_step();
        Snapshot s;
        save(s);
        bool half_first = next_step_is_half();
        std::vector<Chunk> plan = make_plan(seed + (u32)start, 3 * 89342 * 2);
        std::vector<Outputs> want = run_plan(s, plan, half_first, false);
        std::vector<Outputs> got = run_plan(s, plan, half_first, true);
        restore(s);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++) {
            std::string d = outputs_difference(want[i], got[i]);
            ASSERT_EQ(d, "") << row.image << " alignment " << align << " start " << start << " chunk " << i
                             << " (line " << want[i].p.scanline << " dot " << want[i].p.dot << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, PpuBatch,
    ::testing::Combine(::testing::Range(0, (int)(sizeof batch_rows / sizeof batch_rows[0])),
                       ::testing::Range(0, 5)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        int a = std::get<1>(info.param);
        return "row" + std::to_string(std::get<0>(info.param)) +
               alignment_suffix(a);
    });

// The catch-up's batched steps against its reference loop on boards that watch A12 (MMC3's
// counter and filter, which read each dot's CPU cycle; SUROM, whose PRG follows A12 while its
// CHR registers differ in bit 4): the same master-tick stretches both ways, with register
// accesses and board writes ($C000-$E001 on MMC3, CHR register 1 on MMC1) between them. After
// every stretch the PPU record, the frame outputs and the board's state must agree.
namespace {

struct TickedRow {
    const char *image;
    int lead_frames;
};

const TickedRow ticked_rows[] = {
    {"@mmc3_fixture.nes", 20},
    {"@mmc3_fixture.nes", 44},
    {"@mmc1_fixture.nes", 6},
    {"nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes", 20},
    {"nes-test-roms/mmc3_test_2/rom_singles/3-A12_clocking.nes", 20},
};

void board_write(u8 which, u8 value) {
    hw_isolated = 1;
    if (hw_cart.board == 1) {
        // Five serial writes of CHR register 1: bit 4 against register 0's.
        u8 v = (u8)(value & 0x11);
        for (int i = 0; i < 5; i++, v >>= 1) hw_cart_cpu_write(0xC000, v);
    } else {
        static const u16 regs[] = {0xC000, 0xC001, 0xE000, 0xE001};
        hw_cart_cpu_write(regs[which & 3], (u8)(value & 0x3F));
    }
    hw_isolated = 0;
}

std::vector<Outputs> run_ticked(const Snapshot &s, const std::vector<Chunk> &plan, u64 m0, bool batch) {
    restore(s);
    s_reads = 0;
    const u8 paths = ppu_batch_paths;
    ppu_batch_paths = batch;
    std::vector<Outputs> out;
    hw_ppu_pos = m0;
    u64 m = m0;
    for (const Chunk &c : plan) {
        m += hw_region_timing.pal ? (u64)c.steps * 5 / 2 + 1 : (u64)c.steps * 2;
        ppu_catch_up(m);
        out.push_back(outputs());
        apply(c);
        if (c.value % 5 == 0) board_write((u8)(c.steps + c.kind), c.value);
    }
    ppu_batch_paths = paths;
    return out;
}

} // namespace

class PpuBatchTicked : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PpuBatchTicked, CatchUpEqualsReferenceLoop) {
    const TickedRow &row = ticked_rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    bool pal = align == 4;
    std::string path = row_path(row.image);
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(pal ? 1 : align, pal);
    u32 seed = 777u + (u32)std::get<0>(GetParam()) * 31u + (u32)align;
    for (int start = 0; start < 3; start++) {
        int frames = start == 0 ? row.lead_frames : 3;
        for (int f = 0; f < frames; f++) run_frame();
        u32 extra = next(seed) % 20000;
        for (u32 i = 0; i < extra && !cpu.jammed; i++) cpu_interp_step();
        hw_sched_sync();
        // The first tick at or after the CPU's whose step is the one the PPU owes next.
        bool half = next_step_is_half();
        const u64 n = pal ? 16 : 12;
        hw_pal_k = (u8)((hw_region_timing.phase + 5 - hw.cycles % 5) % 5);
        u64 m0 = hw.cycles * n + 1;
        for (;; m0++) {
            u32 r = pal ? (u32)((m0 + hw_pal_k) % 5) : (u32)((m0 + hw.align) & 3);
            if (r == (half ? 2u : 0u)) break;
        }
        Snapshot s;
        save(s);
        std::vector<Chunk> plan = make_plan(seed + (u32)start, 3 * 89342 * 2);
        std::vector<Outputs> want = run_ticked(s, plan, m0, false);
        std::vector<Outputs> got = run_ticked(s, plan, m0, true);
        restore(s);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++) {
            std::string d = outputs_difference(want[i], got[i]);
            ASSERT_EQ(d, "") << row.image << " alignment " << align << " start " << start << " chunk " << i
                             << " (line " << want[i].p.scanline << " dot " << want[i].p.dot << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, PpuBatchTicked,
    ::testing::Combine(::testing::Range(0, (int)(sizeof ticked_rows / sizeof ticked_rows[0])),
                       ::testing::Range(0, 5)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        int a = std::get<1>(info.param);
        return "row" + std::to_string(std::get<0>(info.param)) +
               alignment_suffix(a);
    });

// A sprite-0 hit on the last two dots of a batched tile: the hit is in s0hit at the half-dot
// after its pixel and in s0hit_late a half-dot later, as the reference steps have it, also
// when the run stops right at the tile's end.
TEST(PpuBatchSprite0, HitAtTileEnd) {
    std::vector<u8> image = test_file_bytes(std::string(PELQUIN_BINARY_DIR) + "/roms/demo.nes");
    if (image.empty()) GTEST_SKIP() << "demo image absent";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(0, false);
    for (int f = 0; f < 12; f++) run_frame();
    // Reference steps up to line 100 dot 0, the next step a dot.
    bool half = next_step_is_half();
    for (int i = 0; i < 2 * 341 * 262 * 2 && !(ppu.scanline == 100 && ppu.dot == 0 && !half); i++)
        reference_step(half);
    ASSERT_TRUE(ppu.scanline == 100 && ppu.dot == 0 && ppu.show_bg && ppu.show_spr);
    for (int x = 12; x <= 15; x++) {
        // Slot 0 opaque with its counter at x: its first pixel is dot x + 1 (the tile of dots
        // 9-16 runs batched), over the opaque background of the line's first two tiles.
        ppu.spr_x[0] = (u8)x;
        ppu.fine_x = 0;
        ppu.spr_lo[0] = ppu.spr_hi[0] = 0xFF;
        ppu.spr_attr[0] = 0;
        ppu.bg_lo = ppu.bg_hi = 0xFFFF;
        ppu.cur_has_s0 = ppu.can_s0hit = 1;
        ppu.s0hit = ppu.s0hit_late = 0;
        ppu_state_reloaded();
        Snapshot s;
        save(s);
        for (u32 steps : {32u, 34u}) {
            std::vector<Chunk> plan = {{steps, 0, 0}, {16, 0, 0}};
            std::vector<Outputs> want = run_plan(s, plan, false, false);
            std::vector<Outputs> got = run_plan(s, plan, false, true);
            restore(s);
            EXPECT_EQ(want[0].p.s0hit, 1) << "x " << x;
            for (size_t i = 0; i < want.size(); i++)
                EXPECT_EQ(first_difference(want[i].p, got[i].p), "")
                    << "x " << x << " steps " << steps << " chunk " << i;
        }
    }
}

namespace {

// Quiet lines (rendering off, vertical blank): what each case does between its chunks.
struct QuietRow {
    const char *name;
    const char *image; // in the build's roms folder
    int lead_frames;
    u8 kinds[6]; // the register accesses drawn (0: none)
    u8 focus;    // 1: short chunks with the access around line 241 dot 1 and the pre-render line's dot 1
    int observe; // hw_observe_line
};

const QuietRow quiet_rows[] = {
    // Rendering off for whole frames: chunks of up to two frames, no access.
    {"off_whole_frames", "native_x1005_ops.nes", 8, {0}, 0, -1},
    // The same with observed lines: the flag is raised at the line's start.
    {"off_observed_line", "native_x1005_ops.nes", 8, {0}, 0, 100},
    {"off_observed_line0", "native_x1005_ops.nes", 8, {0}, 0, 0},
    // Rendering switched off and on at random dots (off with greyscale and emphasis too).
    {"off_on", "demo.nes", 12, {1, 12, 13}, 0, -1},
    // Palette writes between stretches of rendering (off, v into the palette, $2007 writes,
    // on again; greyscale and emphasis with it): the tiles' colour tables follow the palette.
    {"palette_mid_frame", "demo.nes", 12, {13, 14, 11, 11, 12, 1}, 0, -1},
    // v pointing into the palette while off: the backdrop is the entry it points at, and
    // $2007 writes change that entry.
    {"palette_hack", "native_x1005_ops.nes", 8, {14, 11, 13}, 0, -1},
    // Address, data and OAM accesses while off: the bus follows v, the state machine's dots,
    // OAM read from dot 321.
    {"vram_access", "native_x1005_ops.nes", 8, {4, 5, 10, 11, 6, 7}, 0, -1},
    // Greyscale and emphasis changes while off.
    {"grey_emphasis", "native_x1005_ops.nes", 8, {13}, 0, -1},
    // $2002 reads dot by dot around the flag's set and clear, rendering off and on.
    {"vblank_reads_off", "native_x1005_ops.nes", 8, {8}, 1, -1},
    {"vblank_reads_on", "demo.nes", 12, {8}, 1, -1},
};

// Dots from the current position forward to (line, dot) within the frame's loop.
u32 dots_to(int line, int dot) {
    int lines = hw_region_timing.pal ? 312 : 262;
    int here = ppu.scanline * 341 + ppu.dot, there = line * 341 + dot;
    return (u32)((there - here + lines * 341) % (lines * 341));
}

// The next chunk of a case, decided from where the picture processor stands (the plan is
// made on the reference steps and replayed on both paths).
Chunk quiet_chunk(const QuietRow &row, u32 &seed) {
    Chunk c;
    c.value = (u8)next(seed);
    int nk = 0;
    while (nk < 6 && row.kinds[nk]) nk++;
    c.kind = nk && next(seed) % 2 ? row.kinds[next(seed) % nk] : 0;
    if (row.focus) {
        int pre = hw_region_timing.pal ? 311 : 261;
        u32 d = dots_to(241, 0), e = dots_to(pre, 0);
        u32 n = d < e ? d : e;
        if (n > 8 && n < 340 * 300) {
            // Jump to a few dots before the event (the reads then walk across it).
            c.steps = 2 * (n - 2 - next(seed) % 6) + next(seed) % 2;
            c.kind = 0;
            return c;
        }
        c.steps = 1 + next(seed) % 3;
        c.kind = 8;
        if (ppu.dot > 30 && ppu.dot < 300) c.steps = 2 * 300; // past the event
        return c;
    }
    u32 r = next(seed) % 100;
    if (r < 30) {
        // To a line edge or the end of the pixels: where the batched runs split.
        static const u16 edges[] = {0, 1, 2, 3, 4, 5, 255, 256, 257, 259, 260, 320, 321, 322, 338, 339, 340};
        int dot = edges[next(seed) % (sizeof edges / sizeof edges[0])];
        int line = ppu.scanline + (next(seed) % 3 && dot > ppu.dot ? 0 : 1);
        u32 n = dots_to(line % (hw_region_timing.pal ? 312 : 262), dot);
        c.steps = n ? 2 * n - next(seed) % 2 : 1;
    } else if (!nk) c.steps = 1 + next(seed) % (4 * 89342);
    else c.steps = r < 60 ? 1 + next(seed) % 24 : r < 92 ? 1 + next(seed) % 700 : 1 + next(seed) % 60000;
    return c;
}

} // namespace

// Alignment 4 is PAL.
class PpuBatchQuiet : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PpuBatchQuiet, QuietLinesEqualReferenceSteps) {
    const QuietRow &row = quiet_rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    bool pal = align == 4;
    std::string path = std::string(PELQUIN_BINARY_DIR) + "/roms/" + row.image;
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(pal ? 1 : align, pal);
    for (int f = 0; f < row.lead_frames; f++) run_frame();
    u32 seed = 777u + (u32)std::get<0>(GetParam()) * 57u + (u32)align;
    u32 extra = next(seed) % 20000;
    for (u32 i = 0; i < extra && !cpu.jammed; i++) cpu_interp_step();
    // OAM of all kinds of bytes: what the rendering lines read from dot 321 shows.
    for (int i = 0; i < 256; i++) ppu.oam[i] = (u8)next(seed);
    hw_observe_line = row.observe;
    Snapshot s;
    save(s);
    bool half_first = next_step_is_half();
    // The plan: made on the reference steps, about four frames long.
    std::vector<Chunk> plan;
    restore(s);
    bool half = half_first;
    for (u32 total = 0; total < 4 * 89342 * 2;) {
        Chunk c = quiet_chunk(row, seed);
        for (u32 i = 0; i < c.steps; i++)
            reference_step(half);
        apply(c);
        plan.push_back(c);
        total += c.steps;
    }
    std::vector<Outputs> want = run_plan(s, plan, half_first, false);
    std::vector<Outputs> got = run_plan(s, plan, half_first, true);
    restore(s);
    hw_observe_line = -1;
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) {
        std::string d = first_difference(want[i].p, got[i].p);
        ASSERT_TRUE(d.empty() && want[i].frame == got[i].frame && want[i].reads == got[i].reads &&
                    want[i].flags == got[i].flags)
            << row.name << " alignment " << align << " chunk " << i << " (line "
            << want[i].p.scanline << " dot " << want[i].p.dot << "): "
            << (d.empty() ? "" : "field " + d) << (want[i].frame != got[i].frame ? " frame" : "")
            << (want[i].reads != got[i].reads ? " reads" : "")
            << (want[i].flags != got[i].flags ? " frame flags" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PpuBatchQuiet,
    ::testing::Combine(::testing::Range(0, (int)(sizeof quiet_rows / sizeof quiet_rows[0])),
                       ::testing::Range(0, 5)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        int a = std::get<1>(info.param);
        return std::string(quiet_rows[std::get<0>(info.param)].name) +
               alignment_suffix(a);
    });

namespace {

// Sprite scenes over the demo's background: OAM, $2000 and $2001 set at a random point of a
// frame, then two frames of picture steps run both ways in chunks split at random points,
// with OAM address, OAM data and status accesses between some chunks.
struct SpriteRow {
    const char *name;
    u8 control;   // $2000 (8x16 sprites, pattern tables)
    u8 mask;      // $2001 (left-column clipping, greyscale, emphasis)
    int sprites;  // sprites placed at random (the rest off screen)
    int crowd;    // of them, how many share a band of eight lines (nine or more: overflow)
    u8 s0x;       // sprite 0's X (over the solid background of the band)
    u8 oam_addr;  // $2003 before the frame (misaligned: the evaluation's odd start)
    bool oam_ops; // $2003 / $2004 accesses between chunks
};

const SpriteRow sprite_rows[] = {
    {"few_8x8", 0x00, 0x1E, 6, 0, 20, 0, false},
    {"many_8x8", 0x00, 0x1E, 64, 12, 21, 0, false},
    {"hit_each_pixel", 0x00, 0x1E, 16, 0, 22, 0, false},
    {"hit_last_tile", 0x00, 0x1E, 16, 0, 247, 0, false},
    {"tall_8x16", 0x20, 0x1E, 24, 10, 23, 0, false},
    {"clip_both", 0x00, 0x18, 24, 4, 3, 0, false},
    {"clip_sprites", 0x00, 0x1A, 24, 4, 5, 0, false},
    {"clip_background", 0x00, 0x1C, 24, 4, 1, 0, false},
    {"grey_emphasis", 0x00, 0xFF, 24, 4, 24, 0, false},
    {"sprites_only", 0x00, 0x14, 24, 4, 25, 0, false},
    {"background_only", 0x00, 0x0A, 24, 4, 26, 0, false},
    {"overflow_misaligned", 0x00, 0x1E, 40, 14, 27, 0x05, false},
    {"oam_access_mid_line", 0x00, 0x1E, 32, 9, 28, 0, true},
    {"tall_oam_access", 0x20, 0x1E, 48, 12, 29, 0x02, true},
};

void place_sprites(const SpriteRow &row, u32 seed) {
    // The background: both nametables a random mix of the blank, solid, checker, stripe and
    // ball tiles under random attributes.
    for (int i = 0; i < 2048; i++)
        ppu.ciram[i] = (u8)((i & 0x3FF) >= 0x3C0 ? next(seed) : next(seed) % 7);
    static const u8 xs[] = {0, 1, 2, 6, 7, 8, 9, 15, 16, 17, 100, 247, 248, 249, 254, 255};
    int band = 40 + (int)(next(seed) % 150);
    for (int i = 0; i < 64; i++) {
        u8 *e = &ppu.oam[i * 4];
        if (i >= row.sprites) {
            e[0] = (u8)(0xEF + next(seed) % 17); // below the picture
            e[1] = e[2] = e[3] = (u8)next(seed);
            continue;
        }
        e[0] = (u8)(i < row.crowd ? band + (int)(next(seed) % 8) : next(seed) % 240);
        e[1] = (u8)(next(seed) % 9); // blank, solid, checker, stripes, ball
        e[2] = (u8)(next(seed) & 0xE3);
        e[3] = next(seed) % 3 ? xs[next(seed) % 16] : (u8)next(seed);
    }
    // Sprite 0: a solid tile on the band, X from the row; its hit falls inside a batched tile
    // at a pixel that differs from row to row (alignment and fine X move it further).
    ppu.oam[0] = (u8)band;
    ppu.oam[1] = (u8)((row.control & 0x20) ? 2 : 1 + next(seed) % 3); // 8x16: tiles 2 and 3
    ppu.oam[2] = (u8)(next(seed) & 0x03);
    ppu.oam[3] = row.s0x;
}

std::vector<Chunk> sprite_plan(u32 seed, u32 total, bool oam_ops) {
    std::vector<Chunk> plan;
    u32 sum = 0;
    while (sum < total) {
        Chunk c;
        u32 r = next(seed) % 100;
        c.steps = r < 40   ? 1 + next(seed) % 24
                  : r < 85 ? 1 + next(seed) % 700
                           : 1 + next(seed) % 30000;
        static const u8 kinds[] = {6, 7, 9, 8};
        c.kind = oam_ops && next(seed) % 4 == 0 ? kinds[next(seed) % 4] : 0;
        c.value = (u8)next(seed);
        plan.push_back(c);
        sum += c.steps;
    }
    return plan;
}

} // namespace

// Alignment 4 is PAL.
class PpuBatchSprites : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PpuBatchSprites, BatchEqualsReferenceSteps) {
    const SpriteRow &row = sprite_rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    bool pal = align == 4;
    std::vector<u8> image = test_file_bytes(std::string(PELQUIN_BINARY_DIR) + "/roms/demo.nes");
    if (image.empty()) GTEST_SKIP() << "demo image absent";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(pal ? 1 : align, pal);
    u32 seed = 977u + (u32)std::get<0>(GetParam()) * 131u + (u32)align;
    for (int f = 0; f < 8; f++) run_frame();
    u32 extra = next(seed) % 20000;
    for (u32 i = 0; i < extra && !cpu.jammed; i++) cpu_interp_step();
    place_sprites(row, seed);
    hw_isolated = 1;
    ppu_write(0x2000, row.control);
    ppu_write(0x2001, row.mask);
    ppu_write(0x2003, row.oam_addr);
    hw_isolated = 0;
    Snapshot s;
    save(s);
    bool half_first = next_step_is_half();
    std::vector<Chunk> plan = sprite_plan(seed, 2 * 89342 * 2, row.oam_ops);
    std::vector<Outputs> want = run_plan(s, plan, half_first, false);
    std::vector<Outputs> got = run_plan(s, plan, half_first, true);
    restore(s);
    ASSERT_EQ(want.size(), got.size());
    int hits = 0;
    for (size_t i = 0; i < want.size(); i++) {
        hits += want[i].p.s0hit && (i == 0 || !want[i - 1].p.s0hit);
        std::string d = first_difference(want[i].p, got[i].p);
        ASSERT_TRUE(d.empty() && want[i].frame == got[i].frame)
            << row.name << " alignment " << align << " chunk " << i << " (line "
            << want[i].p.scanline << " dot " << want[i].p.dot << "): "
            << (d.empty() ? "" : "field " + d) << (want[i].frame != got[i].frame ? " frame" : "");
    }
    // Sprite 0 over the solid band hits in each frame where both layers show.
    if ((row.mask & 0x18) == 0x18) {
        EXPECT_GE(hits, 1) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PpuBatchSprites,
    ::testing::Combine(::testing::Range(0, (int)(sizeof sprite_rows / sizeof sprite_rows[0])),
                       ::testing::Range(0, 5)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        int a = std::get<1>(info.param);
        return std::string(sprite_rows[std::get<0>(info.param)].name) +
               alignment_suffix(a);
    });

// The evaluation's skip over sprites out of range from an OAM address a $2003 write left
// misaligned mid-line: the first step goes to the next whole sprite, and the byte the last
// skipped step read is the one in the OAM latches and secondary OAM, whether the walk then
// meets a sprite in range, the run's end or the end of OAM.
TEST(PpuBatchSprites, MisalignedOamAddressInEvaluation) {
    std::vector<u8> image = test_file_bytes(std::string(PELQUIN_BINARY_DIR) + "/roms/demo.nes");
    if (image.empty()) GTEST_SKIP() << "demo image absent";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(0, false);
    for (int f = 0; f < 12; f++) run_frame();
    bool half = next_step_is_half();
    for (int i = 0; i < 4 * 341 * 262 && !(ppu.scanline == 100 && ppu.dot == 60 && !half); i++)
        reference_step(half);
    ASSERT_TRUE(ppu.scanline == 100 && ppu.dot == 60 && ppu.show_bg && ppu.show_spr);
    struct Case {
        u8 addr;   // $2003 after dot 72
        int ahead; // whole sprites out of range after it before one in range (-1: none)
    };
    const Case cases[] = {{0x05, 0}, {0x05, 3}, {0x42, 1}, {0x43, -1}, {0xF9, 0}, {0xFD, -1}};
    for (const Case &c : cases) {
        for (int i = 0; i < 64; i++) ppu.oam[i * 4] = (u8)(0xF0 - i); // all out of range
        for (int i = 0; i < 256; i++)
            if ((i & 3) && (i & 3) != (c.addr & 3)) ppu.oam[i] = (u8)(i * 7);
        ppu.oam[c.addr] = 0x20; // the byte read at the misaligned address: out of range
        if (c.ahead >= 0) ppu.oam[((c.addr & 0xFC) + 4 + 4 * c.ahead) & 0xFF] = 97; // line 100
        Snapshot s;
        save(s);
        // Dots 61-72 (the clear's end and the evaluation's first pairs), the $2003 write, then
        // the tile of dots 73-80 and more.
        for (u32 steps : {16u, 40u, 400u}) {
            std::vector<Chunk> plan = {{24, 6, c.addr}, {steps, 0, 0}, {200, 0, 0}};
            std::vector<Outputs> want = run_plan(s, plan, false, false);
            std::vector<Outputs> got = run_plan(s, plan, false, true);
            restore(s);
            for (size_t i = 0; i < want.size(); i++)
                EXPECT_EQ(first_difference(want[i].p, got[i].p), "")
                    << "address " << (int)c.addr << " ahead " << c.ahead << " steps " << steps
                    << " chunk " << i;
        }
    }
}

// The CPU-cycle tail (ticks 1-11 of an in-step NTSC cycle run by ppu_clock_cpu_tail: idle dots
// at once after the sampling tick, span and quiet dots without the dispatch) against the same
// ticks one by one on the general path, from the states a plan of steps and register accesses
// reaches (rendering on and off, mid-line switches, v in the palette): after every tail the
// whole PPU record, the frame outputs, the NMI and IRQ inputs must agree.
namespace {

// Whether the first step of ticks 1-11 at this alignment is a half-dot, and whether the step
// after them is.
bool tail_starts_half(int align) {
    for (int t = 1;; t++) {
        int r = (t + align) & 3;
        if (r == 0 || r == 2) return r == 2;
    }
}
bool half_after_tail(int align) {
    bool half = tail_starts_half(align);
    for (int t = 1; t <= 11; t++) {
        int r = (t + align) & 3;
        if (r == 0) half = true;
        else if (r == 2) half = false;
    }
    return half;
}

// What a tail can change: the PPU record, the frame outputs of its line and the next (the
// ticks one by one may wrap the line), the board's registers, the NMI and IRQ inputs.
struct TailOutputs {
    PpuState p;
    u64 frame, board, lines;
};

TailOutputs tail_outputs(int line) {
    TailOutputs t;
    t.p = ppu;
    u64 m = 0;
    for (int l = line; l <= line + 1 && l < 240; l++) {
        m = fold(m, &hw_frame_index[l * 256], 256 * sizeof(u16));
        m = fold(m, &hw_frame_bg[l * 256], 256);
        m = fold(m, &hw_frame_lines[l], sizeof(FrameLine));
    }
    t.frame = m;
    t.board = fold(hw_cart_state_hash(0), &hw_cart.regs, sizeof hw_cart.regs);
    t.lines = (u64)cpu.nmi_line << 16 | (u64)cpu.nmi_pending << 8 | hw.irq_line;
    return t;
}

// One CPU cycle's ticks 1-11: through the tail where it takes them (fast), else tick by tick.
void run_tail(bool fast) {
    const u8 paths = ppu_fast_paths;
    ppu_fast_paths = fast;
    if (!fast || !ppu_clock_cpu_tail(hw.align))
        for (int t = 1; t <= 11; t++) hw_run_tick(t);
    else if (hw_cart.late_clock)
        hw_cart_cpu_clock_late();
    ppu_fast_paths = paths;
}

} // namespace

class PpuBatchTail : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PpuBatchTail, TailEqualsTicks) {
    const BatchRow &row = batch_rows[std::get<0>(GetParam())];
    int align = std::get<1>(GetParam());
    std::string path = row_path(row.image);
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    power_on(align, false);
    for (int f = 0; f < row.lead_frames; f++) run_frame();
    u32 seed = 4321u + (u32)std::get<0>(GetParam()) * 31u + (u32)align;
    u32 extra = next(seed) % 20000;
    for (u32 i = 0; i < extra && !cpu.jammed; i++) cpu_interp_step();
    hw_sched_sync();
    s_reads = 0;
    bool half = next_step_is_half();
    int tails = 0;
    for (int i = 0; i < 800; i++) {
        // Up to four lines of steps and a register access now and then, then the step that
        // puts the next one where the tail's first step is.
        Chunk c;
        c.steps = 1 + next(seed) % 2800;
        c.kind = next(seed) % 3 ? 0 : (u8)(1 + next(seed) % 14);
        c.value = (u8)next(seed);
        for (u32 k = 0; k < c.steps || half != tail_starts_half(align); k++)
            reference_step(half);
        apply(c);
        hw_isolated = 1;
        Snapshot s;
        save(s);
        const CpuState cpu0 = cpu;
        const u8 irq0 = hw.irq_line;
        const ApuState apu0 = apu;
        const int line = ppu.scanline;
        // The fast tail first, from the state as the steps left it (a reload leaves the
        // dot mode to be decided again), then the ticks from the same state.
        run_tail(true);
        TailOutputs got = tail_outputs(line);
        restore(s);
        cpu = cpu0;
        hw.irq_line = irq0;
        apu = apu0;
        run_tail(false);
        TailOutputs want = tail_outputs(line);
        hw_isolated = 0;
        std::string d = first_difference(want.p, got.p);
        if (!d.empty()) d = "field " + d;
        if (want.frame != got.frame) d += " frame";
        if (want.board != got.board) d += " board";
        if (want.lines != got.lines) d += " nmi/irq inputs";
        ASSERT_EQ(d, "") << row.image << " alignment " << align << " tail " << i << " (line "
                         << s.p.scanline << " dot " << s.p.dot << ")";
        half = half_after_tail(align);
        tails++;
    }
    EXPECT_GT(tails, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PpuBatchTail,
    ::testing::Combine(::testing::Range(0, (int)(sizeof batch_rows / sizeof batch_rows[0])),
                       ::testing::Range(0, 4)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        return "row" + std::to_string(std::get<0>(info.param)) + "_alignment" +
               std::to_string(std::get<1>(info.param));
    });
