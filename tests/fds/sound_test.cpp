// The disk sound unit through its registers, without a BIOS.
#include "boards/board.h"
#include "core/cart/cart.h"
#include "fds/disk_image.h"
#include "fds/drive.h"
#include "fds/sound.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

void load(i32 profile) {
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    o.profile = profile;
    std::vector<u8> bios(8192, 0);
    std::vector<u8> img = {'F', 'D', 'S', 0x1A, 1};
    img.resize(16 + FDS_SIDE_SIZE, 0);
    img[16] = 1;
    const char hvc[] = "*NINTENDO-HVC*";
    for (int i = 0; i < 14; i++) img[17 + i] = (u8)hvc[i];
    img[16 + 56] = 2;
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), &o));
}

void wr(u16 a, u8 v) { hw_cart_cpu_write(a, v); }
u8 rd(u16 a, u8 bus) {
    u8 v = bus;
    EXPECT_TRUE(hw_cart_cpu_read(a, &v));
    return v;
}
void clock(u32 n) {
    for (u32 i = 0; i < n; i++) hw_cart_cpu_clock_late();
}

// A ramp wave table: sample i = i.
void ramp() {
    wr(0x4089, 0x80);
    for (int i = 0; i < 64; i++) wr((u16)(0x4040 + i), (u8)i);
    wr(0x4089, 0x00);
}

TEST(FdsSound, PowerOnAndGainAbove32) {
    load(1);
    EXPECT_EQ(fds_sound().master_speed, 0xE8);
    EXPECT_EQ(fds_sound().vol_timer, 0u);
    ramp();
    wr(0x4080, 0x80 | 50); // direct gain 50
    EXPECT_EQ(rd(0x4090, 0xFF), 0xC0 | 50);
    fds_sound().wave_pos = 63;
    clock(1);
    EXPECT_EQ(fds_sound().output, 32 * 36 * 63 / 1152); // the output caps the gain at 32
    u8 bus = 0;
    EXPECT_FALSE(hw_cart_cpu_read(0x4091, &bus));
}

TEST(FdsSound, WaveStepsAtAccumulatorCarry) {
    load(1);
    ramp();
    wr(0x4080, 0x80 | 32);
    wr(0x4087, 0x80); // modulation off
    wr(0x4082, 0x00);
    wr(0x4083, 0x04); // frequency 0x400: one step per 64 cycles
    clock(64);
    EXPECT_EQ(fds_sound().wave_pos, 1);
    clock(64 * 10);
    EXPECT_EQ(fds_sound().wave_pos, 11);
    EXPECT_EQ(rd(0x4045, 0), 11); // table not writable: the current sample
}

TEST(FdsSound, HaltByProfile) {
    for (i32 profile : {0, 1, 2}) {
        load(profile);
        ramp();
        wr(0x4080, 0x80 | 32);
        fds_sound().wave_pos = 10;
        wr(0x4083, 0x80);
        clock(1);
        u8 expect_pos = 0;
        EXPECT_EQ(fds_sound().wave_pos, expect_pos) << profile;
        EXPECT_EQ(fds_sound().output, 0) << profile; // sample 0 in every case
        // With the position set behind the $4083 write, only mesen forces sample 0.
        fds_sound().wave_pos = 10;
        clock(1);
        EXPECT_EQ(fds_sound().output, profile == 0 ? 0 : 32 * 36 * 10 / 1152) << profile;
    }
}

TEST(FdsSound, ModTableWritesOnlyWhileDisabled) {
    load(1);
    wr(0x4087, 0x00);
    wr(0x4088, 3);
    EXPECT_EQ(fds_sound().mod_pos, 0);
    EXPECT_EQ(fds_sound().mod_table[0], 0);
    wr(0x4087, 0x80);
    wr(0x4088, 0x0B);
    wr(0x4088, 4);
    EXPECT_EQ(fds_sound().mod_pos, 4);
    EXPECT_EQ(fds_sound().mod_table[0], 3);
    EXPECT_EQ(fds_sound().mod_table[1], 3);
    EXPECT_EQ(fds_sound().mod_table[3], 4);
}

TEST(FdsSound, EnvelopeTiming) {
    load(1);
    wr(0x408A, 1);      // master speed 1
    wr(0x4080, 0x40 | 0); // increase, speed 0: period 8
    fds_sound().vol.gain = 5;
    clock(8);
    EXPECT_EQ(fds_sound().vol.gain, 6);
    clock(8);
    EXPECT_EQ(fds_sound().vol.gain, 7);
    wr(0x408A, 0); // master speed 0 stops the envelopes
    clock(100);
    EXPECT_EQ(fds_sound().vol.gain, 7);
    // An envelope never reloaded starts at 0 and must run through the 32-bit range.
    load(1);
    wr(0x4084, 0x40);
    fds_sound().mod_timer = 0;
    clock(10);
    EXPECT_EQ(fds_sound().mod_timer, 0xFFFFFFFFu - 9);
}

TEST(FdsSound, ModulationOutput) {
    struct Case {
        u8 counter;
        u8 gain;
        u16 freq;
        i32 out;
    } cases[] = {
        {0x00, 10, 0x100, 0}, {0x01, 16, 0x100, 4}, {0x01, 1, 0x100, 8}, {0x7F, 16, 0x100, -4},
    };
    for (const Case &c : cases) {
        load(1);
        wr(0x4082, (u8)c.freq);
        wr(0x4083, (u8)(c.freq >> 8));
        wr(0x4084, (u8)(0x80 | c.gain));
        wr(0x4085, c.counter);
        EXPECT_EQ(fds_sound().mod_out, c.out) << (int)c.counter << " " << (int)c.gain;
    }
}

TEST(FdsSound, SnapshotAndDump) {
    load(2);
    ramp();
    wr(0x4082, 0x34);
    wr(0x4083, 0x02);
    u8 snap[FDS_AUDIO_SNAPSHOT_SIZE];
    EXPECT_EQ(cyc_fds_audio_state(snap), FDS_AUDIO_SNAPSHOT_SIZE);
    EXPECT_EQ(snap[4] | snap[5] << 8, 0x234);
    EXPECT_EQ(snap[10], 0xE8);
    EXPECT_EQ(snap[107 + 63], 63);
    char buf[8192] = {};
    FILE *f = fmemopen(buf, sizeof buf - 1, "w");
    fds_audio_state_dump(f);
    fclose(f);
    std::string t = buf;
    EXPECT_EQ(t.rfind("fds.vol speed=0 gain=0 off=0 inc=0 freq=234 timer=0\n", 0), 0u) << t;
    EXPECT_NE(t.find("fds.wave 00 01 02"), std::string::npos);
    EXPECT_NE(t.find("\nfds.mod_table 0000"), std::string::npos);
    // The hardware output is low-passed: it moves toward the level, not to it.
    fds_sound().output = 63;
    double a = fds_audio_level();
    EXPECT_GT(a, 0.0);
    EXPECT_LT(a, 63 * 0.00566917917977328);
}

} // namespace
