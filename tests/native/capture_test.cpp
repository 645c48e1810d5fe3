// The capture log: counts accumulate across runs through the file, the stack page is never
// recorded, and a damaged file merges without harm.
#include "core/bus.h"
#include "runtime/ramview.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string temp_path(const char *name) {
    return std::string("/tmp/pelquin_capture_") + std::to_string((long)getpid()) + "_" + name;
}

std::string slurp(const std::string &p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void one_run(const std::string &path, int times) {
    cyc_ramview_set_table(nullptr, 0);
    cyc_ramview_power_on();
    cyc_ramview_capture_start();
    hw.ram[0x300] = 0xA9;
    hw.ram[0x301] = 0x05;
    for (int i = 0; i < times; i++) cyc_ramview_interp(0x0300);
    ASSERT_GE(cyc_ramview_capture_write(path.c_str()), 1);
    cyc_ramview_capture_stop();
}

TEST(CaptureLog, TwoRunsAccumulate) {
    std::string p = temp_path("acc");
    remove(p.c_str());
    one_run(p, 2);
    EXPECT_NE(slurp(p).find("insn 0300 A905 2\n"), std::string::npos);
    one_run(p, 3);
    std::string s = slurp(p);
    EXPECT_NE(s.find("insn 0300 A905 5\n"), std::string::npos) << s;
    EXPECT_EQ(s.rfind("# RAM code that ran on the interpreter with no compiled view (cycle backend).\n", 0), 0u);
    EXPECT_NE(s.find("code 0000 "), std::string::npos);
    remove(p.c_str());
}

TEST(CaptureLog, StackPageIsNeverRecorded) {
    std::string p = temp_path("stack");
    remove(p.c_str());
    cyc_ramview_set_table(nullptr, 0);
    cyc_ramview_power_on();
    cyc_ramview_capture_start();
    hw.ram[0x180] = 0xEA;
    cyc_ramview_interp(0x0180);
    EXPECT_EQ(cyc_ramview_capture_write(p.c_str()), 0);
    cyc_ramview_capture_stop();
    std::string s = slurp(p);
    EXPECT_EQ(s.find("insn 0180"), std::string::npos);
    EXPECT_NE(s.find("# Written by cyc_interp --capture-log (merged across runs); game.toml [game] "
                     "cycle_capture_file.\n"),
              std::string::npos);
    remove(p.c_str());
}

TEST(CaptureLog, DamagedFileMergesWithoutHarm) {
    std::string p = temp_path("bad");
    {
        std::ofstream f(p);
        f << "insn zz\n"
             "insn 0300 A9 7\n"              // LDA # needs two bytes
             "insn 9000 A905 1\n"            // no RAM index
             "insn 0300 A905 4294967290\n"   // counts saturate
             "insn 0150 EA 1\n"              // stack page
             "insn 0310 A9GG 1\n"
             "code 0400 00000000 1 0401\n"
             "data 0102\n"                   // short snapshot
             "code 0401 00000000 1 0401\n"   // not a chunk address
             "data 00\n"
             "code 0400 00000000 1 0900\n"   // PC outside the chunk
             "data 00\n"
             "volatile 0300 1FF 00000001 1\n"
             "volatile 0301 05 00000001 3\n"
             "volatile 0301 05\n"
             "code 0400";                     // cut off
    }
    one_run(p, 10);
    std::string s = slurp(p);
    EXPECT_NE(s.find("insn 0300 A905 4294967295\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("insn 0300 A9 "), std::string::npos);
    EXPECT_EQ(s.find("insn 9000"), std::string::npos);
    EXPECT_EQ(s.find("insn 0150"), std::string::npos);
    EXPECT_EQ(s.find("insn 0310"), std::string::npos);
    EXPECT_EQ(s.find("code 0400"), std::string::npos);
    EXPECT_EQ(s.find("code 0401"), std::string::npos);
    EXPECT_EQ(s.find("volatile 0300"), std::string::npos);
    EXPECT_NE(s.find("volatile 0301 05 00000001 3\n"), std::string::npos);
    remove(p.c_str());
}

TEST(CaptureLog, UnwritablePathFailsAndOffWritesNothing) {
    EXPECT_EQ(cyc_ramview_capture_write("/tmp/x"), -1); // not capturing
    cyc_ramview_capture_start();
    EXPECT_EQ(cyc_ramview_capture_write("/nonexistent-dir/capture.txt"), -1);
    cyc_ramview_capture_stop();
}

} // namespace
