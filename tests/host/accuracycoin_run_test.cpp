// The whole AccuracyCoin suite through `pelquin-runtime --acccoin`, once per NTSC CPU/picture
// alignment (a console powers on at any of the four): the score line, the image's own tally,
// and no regression against the committed list of passing tests, which holds at every
// alignment. Each alignment is a test of its own so that the runs go in parallel.
#include "run_program.h"
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>

namespace {

const std::string &rom_path() {
    static const std::string p = std::string(PELQUIN_TESTROMS_DIR).append("/accuracycoin/AccuracyCoin.nes");
    return p;
}

std::set<std::string> expected_passes() {
    std::set<std::string> names;
    static const std::string list =
        std::string(PELQUIN_SOURCE_DIR).append("/tests/host/accuracycoin_expected.txt");
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty() && line[0] != '#') names.insert(line);
    }
    return names;
}

class AccuracyCoinRun : public ::testing::TestWithParam<int> {};

TEST_P(AccuracyCoinRun, ScoreMatchesTheImagesTallyAndNothingRegresses) {
    const int align = GetParam();
    if (read_file(rom_path()).empty()) GTEST_SKIP() << "AccuracyCoin not found at " << rom_path();
    if (!machine_ready()) GTEST_SKIP() << "the console core and run loop are stand-ins here";
    // A whole run takes well under a minute; a run loop that stops advancing would hold the
    // test until the harness kills it, so the program gets a limit of its own.
    ProgramResult r = run_program(runtime_program(),
                                  {rom_path(), "--acccoin", "--align", std::to_string(align)}, "", 200);
    if (r.timed_out) {
        if (expected_passes().empty())
            GTEST_SKIP() << "the run did not finish within 200 s (no tests are expected yet)";
        FAIL() << "the run did not finish within 200 s";
    }
    ASSERT_TRUE(r.code == 0 || r.code == 1) << r.err;
    std::istringstream lines(r.out);
    std::string line, last, tally;
    std::set<std::string> not_passing;
    while (std::getline(lines, line)) {
        if (line.rfind("  [", 0) == 0 && line.size() > 9) {
            std::string rest = line.substr(9);
            size_t dollar = rest.rfind(" $");
            std::string name = rest.substr(0, dollar);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            not_passing.insert(name);
        }
        if (line.rfind("AccuracyCoin: the image's own tally", 0) == 0) tally = line;
        if (!line.empty()) last = line;
    }
    int passed = -1, total = -1, failed = -1, skipped = -1, not_run = -1;
    ASSERT_EQ(sscanf(last.c_str(), "AccuracyCoin: %d/%d passed, %d failed, %d skipped, %d not run",
                     &passed, &total, &failed, &skipped, &not_run),
              5)
        << r.out;
    EXPECT_EQ(total, 141);
    EXPECT_EQ(passed + failed + skipped + not_run, total);
    EXPECT_EQ(r.code, (failed || not_run) ? 1 : 0);
    unsigned tests = 0, tally_passed = 0, tally_skipped = 0;
    ASSERT_EQ(sscanf(tally.c_str(), "AccuracyCoin: the image's own tally: %u tests, %u passed, %u skipped",
                     &tests, &tally_passed, &tally_skipped),
              3)
        << r.out;
    EXPECT_EQ((int)tally_passed, passed) << "the host's count differs from the image's own";
    for (const std::string &name : expected_passes())
        EXPECT_EQ(not_passing.count(name), 0u) << "regressed at alignment " << align << ": " << name;
    std::cout << "alignment " << align << ": " << last << "\n";
}

INSTANTIATE_TEST_SUITE_P(Alignments, AccuracyCoinRun, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "align" + std::to_string(i.param);
                         });

} // namespace
