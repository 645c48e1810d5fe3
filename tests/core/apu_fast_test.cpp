// The audio unit's fast path (apu_run_cycles) against its reference step (apu_cycle once per
// cycle): from the same state both must reach the same unit record, the same output record and
// bit-identical samples, however the cycles are split; and apu_quiet_cycles must never promise
// a quiet cycle on which the reference changes an IRQ flag or asks for a sample fetch.
//
// Two sources of states: random register schedules driven against a bare unit (the DMC's
// fetches served as the DMA unit would), and test images run on the whole console, stopped at
// random cycles for an isolated comparison.
#include "apu_rig.h"
#include "core/apu/apu_fast.h"
#include "core/apu/apu_internal.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "tests/file_bytes.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Rng {
    u64 s;
    u32 next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (u32)(s >> 11);
    }
    u32 below(u32 n) { return n ? next() % n : 0; }
};

struct UnitCopy {
    ApuState a;
    AudioOutput o;
};
UnitCopy g_saved, g_ref;

void save(UnitCopy &c) {
    c.a = apu;
    c.o = audio;
}
void restore(const UnitCopy &c) {
    apu = c.a;
    audio = c.o;
}

// Where the two runs first differ, or empty.
std::string difference(const UnitCopy &r) {
    const u8 *x = (const u8 *)&r.a, *y = (const u8 *)&apu;
    for (u32 i = 0; i < sizeof(ApuState); i++)
        if (x[i] != y[i]) return "apu record byte " + std::to_string(i);
    const AudioOutput &o = r.o;
    if (o.enabled != audio.enabled || o.mix_dirty != audio.mix_dirty ||
        o.last_dmc != audio.last_dmc)
        return "output flags";
    if (o.sum != audio.sum || o.count != audio.count || o.position != audio.position ||
        o.mix != audio.mix)
        return "output integrator";
    if (o.prev_in != audio.prev_in || o.y1 != audio.y1 || o.y2 != audio.y2 || o.y3 != audio.y3)
        return "output filters";
    if (o.write_index != audio.write_index || o.read_index != audio.read_index ||
        o.fill != audio.fill)
        return "ring indexes";
    if (memcmp(o.ring, audio.ring, sizeof o.ring)) return "ring samples";
    return "";
}

// What the CPU sees of the unit between accesses: the IRQ line's sources (a frame flag with
// interrupts allowed reaches the line at the next sample) and the DMA requests.
u32 visible() {
    return (u32)((apu.frame_irq && !apu.irq_inhibit) | apu.frame_irq_out << 1 |
                 apu.dmc_irq << 2 | apu.dmc_dma << 3 | apu.dmc_dma_halt << 4);
}

// Runs n reference cycles (with the IRQ sample's raise of the frame output after each when
// `sample`); fails the test on a cycle inside the promised quiet count whose step changed
// what the CPU sees.
void reference_run(u64 n, u32 quiet, const char *where, u64 at, bool sample = false) {
    u32 v = visible();
    for (u64 i = 0; i < n; i++) {
        apu_cycle();
        if (sample && apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
        if (i < quiet && visible() != v) {
            ADD_FAILURE() << where << ": cycle " << i << " of " << quiet
                          << " promised quiet changed the IRQ/DMA lines (at " << at << ")";
            quiet = 0;
        }
    }
}

void fast_run(u64 n, Rng &split, bool sample = false) {
    while (n) {
        u32 c = (u32)(split.below(4) == 0 ? 1 + split.below((u32)std::min<u64>(n, 8))
                                          : 1 + split.below((u32)std::min<u64>(n, 70000)));
        if (sample)
            apu_fast_catch_up(c);
        else
            apu_run_cycles(c);
        n -= c;
    }
}

// ---- random register schedules on the bare unit ----

void random_action(Rng &r) {
    static const u8 any_reg[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A,
                                 0x0B, 0x0C, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13};
    u32 kind = r.below(100);
    if (kind < 55) {
        u8 reg = any_reg[r.below(sizeof any_reg)];
        u8 v = (u8)r.next();
        // Short samples end often (IRQs, loops, aborted fetches).
        if (reg == 0x13 && r.below(4)) v = (u8)r.below(3);
        // Short noise and triangle periods give dense events.
        if (reg == 0x0A && r.below(3) == 0) v = (u8)r.below(4);
        apu_write((u16)(0x4000 | reg), v);
    } else if (kind < 62) {
        // Periods on the edges of the channels' silent ranges: a pulse below 8 or swept past
        // $7FF ($400 with shift 0, $556 with shift 1), a triangle below 2.
        static const u16 pulse_periods[] = {6, 7, 8, 9, 0x3FF, 0x400, 0x555, 0x556};
        static const u8 sweeps[] = {0x00, 0x01, 0x08, 0x09};
        u16 base = r.below(2) ? 0x4000 : 0x4004;
        u16 period = pulse_periods[r.below(8)];
        apu_write((u16)(base + 1), sweeps[r.below(4)]);
        apu_write((u16)(base + 2), (u8)period);
        apu_write((u16)(base + 3), (u8)((r.next() & 0xF8) | period >> 8));
        apu_write(0x400A, (u8)r.below(4));
        apu_write(0x400B, (u8)(r.next() & 0xF8));
    } else if (kind < 70) {
        apu_write(0x4015, r.below(3) ? 0x1F : (u8)r.next());
    } else if (kind < 78) {
        apu_write(0x4017, (u8)(r.below(4) << 6));
    } else if (kind < 88) {
        apu_read_status();
    } else if (kind < 94) {
        apu_write(0x4016, (u8)r.below(2));
    } else if (kind < 98) {
        apu_read_controller((int)r.below(2));
    } else {
        hw_set_controller((int)r.below(2), (u8)r.next());
    }
}

u32 random_gap(Rng &r) {
    switch (r.below(4)) {
    case 0: return 1 + r.below(8);
    case 1: return 1 + r.below(200);
    case 2: return 1 + r.below(5000);
    default: return 1 + r.below(40000);
    }
}

// One schedule; in lockstep with the same seed both variants cut the same segments, so their
// logs of the lines the CPU sees compare one to one. `action` runs the schedule's next access
// and returns the cycles until the one after it.
using Action = u32 (*)(Rng &r);

u32 random_step(Rng &r) {
    random_action(r);
    return random_gap(r);
}

std::vector<u64> drive(bool fast, u64 seed, u64 total, Action action = random_step) {
    Rng act{seed * 0x9E3779B97F4A7C15ull + 1}, split{seed ^ 0xA5A5A5A5DEADBEEFull};
    std::vector<u64> log;
    u64 now = 0, next_action = action == random_step ? random_gap(act) : 1;
    int dma_wait = 0;
    while (now < total) {
        u32 q = apu_quiet_cycles();
        u64 seg = q ? q : 1;
        if (next_action > now) seg = std::min(seg, next_action - now);
        seg = std::min(seg, total - now);
        if (fast)
            fast_run(seg, split, true);
        else
            reference_run(seg, q, "schedule", now, true);
        now += seg;
        // The DMA unit serves a request a few cycles after it is made.
        log.push_back(now << 8 | visible());
        if (apu.dmc_dma && ++dma_wait >= 3) {
            if (apu.dmc_playing || apu.implicit_abort) dmc_dma_get();
            apu.dmc_dma_halt = 0;
            dma_end_of_cycle();
            apu.dmc_dma = 0;
            dma_wait = 0;
        }
        if (now == next_action) next_action = now + action(act);
    }
    return log;
}

struct ScheduleCase {
    bool pal;
    int rate; // 0: audio output off
    int console;
    u64 seed;
};

const ScheduleCase schedule_cases[] = {
    {false, 0, 1, 1},      {false, 0, 1, 2},      {true, 0, 1, 3},
    {false, 48000, 1, 4},  {false, 44100, 1, 5},  {false, 48000, 2, 6},
    {true, 48000, 1, 7},   {true, 44100, 2, 8},   {false, 8000, 1, 9},
    {false, 192000, 1, 10}, {true, 96000, 1, 11}, {false, 48000, 1, 12},
};

class ApuFastSchedule : public ::testing::TestWithParam<int> {};

TEST_P(ApuFastSchedule, SameStateSamplesAndLines) {
    const ScheduleCase &c = schedule_cases[GetParam()];
    rig_power_on(c.pal);
    apu_set_console(c.console);
    if (c.rate) {
        ASSERT_TRUE(apu_audio_enable(true, c.rate));
    }
    const u64 total = 900000; // about 30 frames
    save(g_saved);
    std::vector<u64> ref_log = drive(false, c.seed, total);
    save(g_ref);
    restore(g_saved);
    std::vector<u64> fast_log = drive(true, c.seed, total);
    EXPECT_EQ(difference(g_ref), "");
    ASSERT_EQ(ref_log.size(), fast_log.size());
    for (size_t i = 0; i < ref_log.size(); i++)
        ASSERT_EQ(ref_log[i], fast_log[i]) << "segment " << i;
    if (c.rate) {
        EXPECT_GT(audio.write_index + audio.fill, 0u);
    }
    apu_audio_enable(false, 0);
    apu_set_console(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApuFastSchedule,
                         ::testing::Range(0, (int)(sizeof schedule_cases / sizeof schedule_cases[0])));

// With the reference selected the fast entry is the plain loop.
TEST(ApuFastSchedule, ReferenceSwitchStepsEachCycle) {
    rig_power_on(false);
    ASSERT_TRUE(apu_audio_enable(true, 48000));
    apu_write(0x4015, 0x0F);
    apu_write(0x4000, 0xBF);
    apu_write(0x4002, 0x40);
    apu_write(0x4003, 0x08);
    save(g_saved);
    for (int i = 0; i < 50000; i++) apu_cycle();
    save(g_ref);
    restore(g_saved);
    apu_fast_on = 0;
    apu_run_cycles(50000);
    apu_fast_on = 1;
    EXPECT_EQ(difference(g_ref), "");
    apu_audio_enable(false, 0);
}

// The DMC at every rate, looping, with its IRQ or plain, with short and long samples, under
// each frame counter mode, the $4017 writes on put and get cycles, the IRQ acknowledged and the
// sample restarted as a game's handler does: the catch-up body against the reference.
struct DmcCase {
    bool pal;
    int rate; // 0: audio output off
};
// The output rates include the ends of the range and lengths of odd binary expansions: the
// output position's roundings as it counts cycles differ with each.
const DmcCase dmc_cases[] = {{false, 0},     {true, 0},      {false, 48000}, {true, 44100},
                             {false, 8000},  {true, 192000}, {false, 22050}, {true, 31999},
                             // Lengths just below 32, 64 and 128 cycles with their last bit set:
                             // the emitting addition lands above the power of two and rounds.
                             {false, 55999}, {true, 51963},  {false, 27969}, {true, 12991}};

u32 g_dmc_reg, g_dmc_step;

u32 dmc_step(Rng &r) {
    const u32 i = g_dmc_step++;
    if (i == 0) {
        apu_write(0x4010, (u8)g_dmc_reg);
        apu_write(0x4011, (u8)r.below(128));
        apu_write(0x4012, (u8)r.below(4));
        apu_write(0x4013, (u8)(g_dmc_reg >> 8));
        apu_write(0x4015, 0x10);
        return 1;
    }
    switch (r.below(6)) {
    case 0: apu_write(0x4017, (u8)(r.below(4) << 6)); break; // the parity falls as it may
    case 1: apu_read_status(); break;
    case 2: apu_write(0x4015, 0x10); break;
    case 3: apu_write(0x4015, r.below(4) ? 0x10 : 0x00); break;
    case 4: apu_write(0x4010, (u8)((g_dmc_reg & 0xC0) | r.below(16))); break;
    default: apu_write(0x4011, (u8)r.below(128)); break;
    }
    return 1 + (r.below(3) ? r.below(20000) : r.below(9));
}

class ApuFastDmc : public ::testing::TestWithParam<int> {};

TEST_P(ApuFastDmc, EveryRateLoopAndIrq) {
    const DmcCase &c = dmc_cases[GetParam()];
    for (u32 flags = 0; flags < 3; flags++)
        for (u32 rate = 0; rate < 16; rate++)
            for (u32 len = 0; len < 2; len++) {
                rig_power_on(c.pal);
                if (c.rate) {
                    ASSERT_TRUE(apu_audio_enable(true, c.rate));
                }
                apu_write(0x4017, (u8)((rate & 3) << 6));
                if (rate & 4) apu_cycle();
                g_dmc_reg = (flags == 0 ? 0x80 : flags == 1 ? 0x40 : 0x00) | rate | (len ? 1 : 0) << 8;
                const u64 seed = (u64)GetParam() << 16 | flags << 8 | rate << 1 | len;
                save(g_saved);
                g_dmc_step = 0;
                std::vector<u64> ref_log = drive(false, seed, 150000, dmc_step);
                save(g_ref);
                restore(g_saved);
                g_dmc_step = 0;
                std::vector<u64> fast_log = drive(true, seed, 150000, dmc_step);
                ASSERT_EQ(difference(g_ref), "") << "flags " << flags << " rate " << rate << " len " << len;
                ASSERT_EQ(ref_log, fast_log) << "flags " << flags << " rate " << rate << " len " << len;
                apu_audio_enable(false, 0);
            }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApuFastDmc,
                         ::testing::Range(0, (int)(sizeof dmc_cases / sizeof dmc_cases[0])));

// ---- test images on the whole console ----

// One frame of the image; `between` runs after every instruction.
template <typename F> void run_frame(F between) {
    hw_frame_end_hit = 0;
    hw_frame_done = 0;
    if (cpu.power_on) cpu_power_on_sequence();
    while (!hw_frame_end_hit) {
        if (cpu.jammed) cpu_jam_cycle();
        else cpu_interp_step();
        if (hw_frame_done && !hw_frame_end_hit) hw_frame_done = 0;
        between();
    }
}

struct ImageRow {
    const char *image; // under the test-image folder, or "@name" for a fixture of this build
    bool pal;
    int rate; // 0: audio output off
};

const ImageRow image_rows[] = {
    {"nes-test-roms/apu_test/rom_singles/1-len_ctr.nes", false, 48000},
    {"nes-test-roms/apu_test/rom_singles/3-irq_flag.nes", false, 0},
    {"nes-test-roms/apu_test/rom_singles/4-jitter.nes", true, 0},
    {"nes-test-roms/apu_test/rom_singles/5-len_timing.nes", false, 44100},
    {"nes-test-roms/apu_test/rom_singles/6-irq_flag_timing.nes", true, 48000},
    {"nes-test-roms/apu_test/rom_singles/7-dmc_basics.nes", false, 48000},
    {"nes-test-roms/apu_test/rom_singles/8-dmc_rates.nes", true, 0},
    {"accuracycoin/AccuracyCoin.nes", false, 48000},
    {"accuracycoin/AccuracyCoin.nes", true, 0},
    {"@demo.nes", false, 48000},
    {"@demo.nes", true, 44100},
    {"@demo.nes", false, 0},
    // The DMC playing at its fastest rate with its IRQ and the frame IRQ, every frame.
    {"@native_x1005_ops.nes", false, 0},
    {"@native_x1005_ops.nes", false, 48000},
    {"@native_x1005_ops.nes", true, 0},
};

std::string image_path(const char *image) {
    if (image[0] == '@') return std::string(PELQUIN_BINARY_DIR) + "/roms/" + (image + 1);
    std::string root = getenv("PELQUIN_TESTROMS") ? getenv("PELQUIN_TESTROMS") : PELQUIN_TESTROMS_DIR;
    return root + "/" + image;
}

class ApuFastImage : public ::testing::TestWithParam<int> {};

// Every few thousand cycles of the run the unit is compared in isolation over a random stretch
// (up to two frames), then put back so the run goes on as if untouched.
TEST_P(ApuFastImage, IsolatedStretchesMatch) {
    const ImageRow &row = image_rows[GetParam()];
    const std::string path = image_path(row.image);
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    char err[256];
    ASSERT_TRUE(cyc_load_ines(image.data(), image.size(), err, sizeof err)) << err;
    cyc_set_region(row.pal ? 1 : 0);
    cyc_power_on(GetParam() & 3);
    cpu_power_on();
    if (row.rate) {
        ASSERT_TRUE(apu_audio_enable(true, row.rate));
    }
    Rng r{0x1234567u + (u64)GetParam()}, split{99u + (u64)GetParam()};
    u64 next_check = 1000;
    int checks = 0;
    std::string failure;
    auto check = [&] {
        if (hw.cycles < next_check || !failure.empty()) return;
        next_check = hw.cycles + 2000 + r.below(30000);
        u64 n = 1 + r.below(60000);
        save(g_saved);
        u32 q = apu_quiet_cycles();
        reference_run(n, q, row.image, hw.cycles);
        save(g_ref);
        restore(g_saved);
        fast_run(n, split);
        std::string d = difference(g_ref);
        restore(g_saved);
        if (!d.empty())
            failure = d + " at cycle " + std::to_string(hw.cycles) + ", " + std::to_string(n) +
                      " cycles";
        checks++;
    };
    for (int f = 0; f < 90 && failure.empty(); f++) run_frame(check);
    EXPECT_EQ(failure, "") << row.image;
    EXPECT_GT(checks, 30);
    apu_audio_enable(false, 0);
    cyc_set_region(0);
}

INSTANTIATE_TEST_SUITE_P(Images, ApuFastImage,
                         ::testing::Range(0, (int)(sizeof image_rows / sizeof image_rows[0])));

// Through the catch-up scheduler on the whole console, the fast body against the reference
// body: every frame's machine hashes (a late deadline moves an IRQ or a fetch, and the CPU's
// path with it) and every output sample.
struct WholeRun {
    std::vector<u64> hashes;
    std::vector<i16> samples;
};

WholeRun run_whole(const std::vector<u8> &image, bool pal, int rate, bool fast, int frames) {
    WholeRun out;
    char err[256];
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        ADD_FAILURE() << err;
        return out;
    }
    apu_fast_on = fast ? 1 : 0;
    cyc_set_region(pal ? 1 : 0);
    cyc_power_on(1);
    cpu_power_on();
    if (rate) {
        EXPECT_TRUE(apu_audio_enable(true, rate));
    }
    static i16 buf[AUDIO_RING_SIZE];
    for (int f = 0; f < frames; f++) {
        run_frame([] {});
        hw_sched_sync();
        out.hashes.push_back(cyc_hw_state_hash() * 31 + cyc_mem_state_hash());
        int n = apu_audio_read(buf, AUDIO_RING_SIZE);
        out.samples.insert(out.samples.end(), buf, buf + n);
    }
    apu_fast_on = 1;
    apu_audio_enable(false, 0);
    cyc_set_region(0);
    return out;
}

class ApuFastWhole : public ::testing::TestWithParam<int> {};

TEST_P(ApuFastWhole, ScheduledRunsMatchTheReferenceBody) {
    const ImageRow &row = image_rows[GetParam()];
    const std::string path = image_path(row.image);
    std::vector<u8> image = test_file_bytes(path);
    if (image.empty()) GTEST_SKIP() << "test image absent (" << path << ")";
    WholeRun ref = run_whole(image, row.pal, row.rate, false, 60);
    WholeRun fast = run_whole(image, row.pal, row.rate, true, 60);
    ASSERT_EQ(ref.hashes.size(), fast.hashes.size());
    for (size_t f = 0; f < ref.hashes.size(); f++)
        ASSERT_EQ(ref.hashes[f], fast.hashes[f]) << row.image << " frame " << f;
    EXPECT_EQ(ref.samples.size() > 0, row.rate != 0);
    EXPECT_TRUE(ref.samples == fast.samples) << row.image << ": output samples differ";
}

INSTANTIATE_TEST_SUITE_P(Images, ApuFastWhole,
                         ::testing::Range(0, (int)(sizeof image_rows / sizeof image_rows[0])));

} // namespace
