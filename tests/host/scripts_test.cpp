// Input and Zapper scripts, and the miss log's merge of its three line forms.
#include "core/cart/cart.h"
#include "host/deps.h"
#include "host/disk_events.h"
#include "host/input_script.h"
#include "host/outputs.h"
#include "run_program.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

struct Folder {
    std::string dir = temp_folder();
    ~Folder() { (void)!system(("rm -rf " + dir).c_str()); }
};

TEST(InputScript, PortsNamesAndHeldBytes) {
    Folder t;
    std::string path = t.dir + "/in.txt";
    write_file(path, "# comment\n"
                     "\n"
                     "  0 a+Start\n"
                     "\t3 4:A\n"
                     "5 2:left right\n"
                     "5 up+Jump\n"       // unknown names are ignored
                     "8 -\n"
                     "not a step\n"
                     "9 DISK_INSERT 1B\n"
                     "12\n");
    input_clear();
    disk_events_clear();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(load_input(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "input: 6 steps, 1 disk events from " + path + "\n");
    ASSERT_EQ(input_step_count(), 6);
    ASSERT_EQ(disk_event_count(), 1);
    EXPECT_EQ(disk_event_at(0)->side, 1);
    struct {
        long frame;
        u8 held[4];
    } expect[] = {{0, {0x90, 0, 0, 0}}, {2, {0x90, 0, 0, 0}},   {3, {0x90, 0, 0, 0x80}},
                  {5, {0x08, 0x03, 0, 0x80}}, {8, {0, 0x03, 0, 0x80}}, {12, {0, 0x03, 0, 0x80}}};
    for (auto &e : expect) {
        input_apply_due(e.frame);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(input_held[p], e.held[p]) << "frame " << e.frame << " port " << p;
    }
}

TEST(InputScript, OverLongLineIsOneLine) {
    Folder t;
    std::string path = t.dir + "/in.txt";
    // 1,500 characters: the text past the buffer ("7 b") must not become a step of its own.
    write_file(path, "0 a" + std::string(1100, ' ') + "7 b" + std::string(394, ' ') + "\n9 start\n");
    ASSERT_TRUE(load_input(path.c_str()));
    ASSERT_EQ(input_step_count(), 2);
    EXPECT_EQ(input_step_at(1)->frame, 9);
    input_clear();
}

TEST(InputScript, DecreasingFramesAndBadDiskCommandsAreRefused) {
    Folder t;
    std::string path = t.dir + "/in.txt";
    write_file(path, "10 A\n4 B\n");
    input_clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_input(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ":2: frame 4 comes before the previous step's frame 10\n");
    EXPECT_EQ(input_step_count(), 0);
    write_file(path, "3 DISK_SELECT\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_input(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": bad disk command: DISK_SELECT\n");
}

TEST(InputScript, WindowReplayOnlyForAWindowScript) {
    Folder t;
    std::string path = t.dir + "/in.txt";
    write_file(path, "0 B\n2 3:SELECT\n");
    input_clear();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(load_input(path.c_str()));
    testing::internal::GetCapturedStdout();
    u8 pads[4] = {};
    EXPECT_FALSE(cyc_host_window_replay(0, pads, 4));
    input_mark_window();
    EXPECT_TRUE(cyc_host_window_replay(2, pads, 3));
    EXPECT_EQ(pads[0], 0x40);
    EXPECT_EQ(pads[2], 0x20);
    EXPECT_EQ(pads[3], 0); // only `length` bytes are copied
}

TEST(ZapperScript, FourNumbersInOrder) {
    Folder t;
    std::string path = t.dir + "/z.txt";
    const std::pair<const char *, bool> cases[] = {
        {"0 128 120 1  # aim at the middle\n\n5 0 0 0\n5 10 10 1\n", true},
        {"0 1 2 1 9\n", false},   // a fifth item
        {"5 1 2 1\n4 1 2 0\n", false}, // frames go back
        {"0 1 2 2\n", false},     // trigger 0 or 1
        {"-1 1 2 0\n", false},
        {"0 1 x 0\n", false},
    };
    for (auto &c : cases) {
        write_file(path, c.first);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_zapper(path.c_str(), true), c.second) << c.first;
        std::string err = testing::internal::GetCapturedStderr();
        if (!c.second) {
            EXPECT_EQ(err, path + ": Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n");
        }
    }
    write_file(path, cases[0].first);
    ASSERT_TRUE(load_zapper(path.c_str(), true));
    EXPECT_EQ(zapper_step_count(), 3);
    EXPECT_EQ(zapper_next_due(4)->x, 128);
    EXPECT_EQ(zapper_next_due(4), nullptr);
    EXPECT_EQ(zapper_next_due(5)->trigger, 0);
    EXPECT_EQ(zapper_next_due(5)->trigger, 1);
}

TEST(MissLog, MergesAllThreeLineFormsAndSaturates) {
    Folder t;
    // A 32 KB NROM image: eight 4 KB banks mapped in order.
    std::string img = make_ines(2, 1, 0, 0);
    ASSERT_TRUE(cyc_load_ines((const u8 *)img.data(), img.size(), nullptr, 0));
    size_t slots = cyc_run_miss_slots();
    ASSERT_GE(slots, 8u * 32768u);
    std::vector<u32> counts(slots, 0);
    cyc_run_miss = counts.data();
    cyc_run_ram_miss = nullptr;
    cyc_run_ram_opcodes = nullptr;
    cyc_run_miss[3 << 15 | 0x3123] = 2;           // bank 3 at $B123, this run
    cyc_run_miss[7 << 15 | 0x7FFC] = 0xFFFFFFF0u; // near the ceiling
    std::string path = t.dir + "/miss.log";
    write_file(path, "# old header\n"
                     "4k:03:B123 5\n"    // 4 KB form
                     "1:F000 7\n"        // 16 KB form: bank 1, address bit 12 picks 4 KB bank 7
                     "FFFC 100\n"        // address only: the bank mapped there now (7)
                     "4k:40:8000 1\n"    // a bank beyond the PRG is ignored
                     "7000 9\n");        // below $8000 ignored
    testing::internal::CaptureStdout();
    ASSERT_TRUE(write_miss_log(path.c_str(), "cyc_interp"));
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "miss-log: 2 ROM addresses started an instruction on the interpreter this "
                    "run -> " + path + "\n");
    std::string text = read_file(path);
    EXPECT_EQ(text,
              "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
              "# Written by cyc_interp --miss-log (merged across runs).\n"
              "4k:03:B123 7\n"
              "4k:07:F000 7\n"
              "4k:07:FFFC 4294967295\n");
    cyc_run_miss = nullptr;
}

} // namespace
