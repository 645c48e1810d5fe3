// The command line as users of Linux tools expect it: --help and --version, missing values,
// --name=value, and the headless run's progress line (on a terminal only) and time line.
#include "run_program.h"
#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(UserCommandLine, HelpGoesToStandardOutputAndSucceeds) {
    for (const char *flag : {"--help", "-h"}) {
        ProgramResult r = run_program(runtime_program(), {"--frames", "5", flag, demo_rom()});
        EXPECT_EQ(r.code, 0) << flag;
        EXPECT_EQ(r.err, "") << flag;
        EXPECT_EQ(r.out.rfind("usage: " + runtime_program() + " <rom.nes | disk.fds>", 0), 0u)
            << r.out;
        EXPECT_NE(r.out.find("--help, -h"), std::string::npos) << r.out;
        // Nothing ran.
        EXPECT_EQ(r.out.find("mode="), std::string::npos) << r.out;
    }
}

// Every option the parser knows (each name quoted on its own in its source) is in --help.
TEST(UserCommandLine, HelpNamesEveryOption) {
    std::string source = read_file(std::string(PELQUIN_SOURCE_DIR) + "/host/options.cpp");
    ASSERT_NE(source, "");
    ProgramResult r = run_program(runtime_program(), {"--help"});
    std::regex name("\"(--[a-z0-9-]+)\"");
    int seen = 0;
    for (std::sregex_iterator it(source.begin(), source.end(), name), end; it != end; ++it) {
        std::string option = (*it)[1];
        seen++;
        EXPECT_TRUE(std::regex_search(r.out, std::regex(option + "([^a-z0-9-]|$)"))) << option;
    }
    EXPECT_GT(seen, 50);
}

TEST(UserCommandLine, VersionNamesTheProgramAndTheProjectVersion) {
    const std::pair<std::string, std::string> programs[] = {{runtime_program(), "pelquin-runtime"},
                                                            {game_program(), "pelquin"}};
    for (auto &[path, name] : programs) {
        ProgramResult r = run_program(path, {"--version"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        // The commit follows when the build came from a git checkout.
        std::regex form(name + " " + PELQUIN_VERSION +
                        "( \\(commit [0-9a-f]{7,40}(-dirty)?\\))?\n");
        EXPECT_TRUE(std::regex_match(r.out, form)) << r.out;
    }
}

struct Case {
    std::vector<std::string> args; // "ROM" is the demo image
    const char *message;           // the whole of standard error
};

const Case value_cases[] = {
    {{"ROM", "--frames"}, "--frames: needs a value\n"},
    {{"ROM", "--hash-out"}, "--hash-out: needs a value\n"},
    {{"ROM", "--tcp"}, "--tcp: needs a value\n"},
    {{"ROM", "--spam", "3"}, "--spam: needs two values\n"},
    {{"--frames=", "ROM"}, "--frames: expected a number\n"},
    {{"--frames=x1", "ROM"}, "--frames: expected a number\n"},
    {{"--headless=1", "ROM"}, "--headless: takes no value\n"},
    {{"--bogus=1", "ROM"}, "unknown argument: --bogus=1\n"},
    {{"--region=ntcs", "ROM"}, "--region: ntsc or pal\n"},
    {{"ROM", "--spam=3"}, "--spam: needs two values\n"},
};

TEST(UserCommandLine, MissingValuesAndJoinedValues) {
    for (const Case &c : value_cases) {
        std::vector<std::string> args;
        std::string line;
        for (auto &a : c.args)
            args.push_back(a == "ROM" ? demo_rom() : a), line += a + " ";
        ProgramResult r = run_program(runtime_program(), args);
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_EQ(r.err, c.message) << line;
        EXPECT_EQ(r.out, "") << line;
    }
}

// "--name=value" runs exactly as "--name value": same hash lines, same summary.
TEST(UserCommandLine, JoinedValuesRunAsSeparateOnes) {
    std::string dir = temp_folder();
    ProgramResult a =
        run_program(runtime_program(), {"--frames", "12", "--hash-out", dir + "/a.txt", "--region",
                                        "pal", demo_rom()});
    ProgramResult b = run_program(runtime_program(), {"--frames=12", "--hash-out=" + dir + "/b.txt",
                                                      "--region=pal", demo_rom()});
    EXPECT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(b.code, 0) << b.err;
    std::string ha = read_file(dir + "/a.txt");
    EXPECT_NE(ha, "");
    EXPECT_EQ(ha, read_file(dir + "/b.txt"));
    EXPECT_NE(b.out.find("frames=12 "), std::string::npos) << b.out;
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

TEST(UserCommandLine, ARuntimeWithoutNativeCodeSaysItInterprets) {
    ProgramResult r = run_program(runtime_program(), {"--frames", "3", demo_rom()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("mode=interpreter frames=3 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("native_cycles"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cycle_seed_file"), std::string::npos) << r.out;
}

// The summary ends with the wall time and speed.
std::string last_line(const std::string &out) {
    size_t end = out.size() && out.back() == '\n' ? out.size() - 1 : out.size();
    size_t start = out.rfind('\n', end ? end - 1 : 0);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

TEST(HeadlessProgress, EveryRunEndsWithItsTimeLine) {
    ProgramResult r = run_program(runtime_program(), {"--frames", "20", demo_rom()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::regex form("time: 20 frames in [0-9]+\\.[0-9]{2} s, [0-9]+\\.[0-9] frames/s");
    EXPECT_TRUE(std::regex_match(last_line(r.out), form)) << r.out;
}

// Paced to real time, 180 frames take three seconds: long enough for the line.
const std::vector<std::string> long_run = {"--realtime", "--frames", "180"};

TEST(HeadlessProgress, ATerminalSeesOneLineRewrittenThenCleared) {
    std::vector<std::string> args = long_run;
    args.push_back(demo_rom());
    ProgramResult r = run_on_terminal(runtime_program(), args, "", 60);
    EXPECT_EQ(r.code, 0) << r.err;
    // Each rewrite returns to the line's start and erases it; the last erase leaves it empty.
    std::regex rewrite("\r\033\\[Kframe [0-9]+ of 180, [0-9]+ frames/s, [0-9]+ s left");
    EXPECT_TRUE(std::regex_search(r.err, rewrite)) << r.err;
    EXPECT_EQ(r.err.find('\n'), std::string::npos) << r.err;
    ASSERT_GE(r.err.size(), 4u);
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K") << r.err;
    EXPECT_TRUE(std::regex_match(last_line(r.out),
                                 std::regex("time: 180 frames in [0-9.]+ s, [0-9.]+ frames/s")))
        << r.out;
}

TEST(HeadlessProgress, APipeOrAShortRunSeesNone) {
    std::vector<std::string> args = long_run;
    args.push_back(demo_rom());
    ProgramResult piped = run_program(runtime_program(), args, "", 60);
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    ProgramResult brief =
        run_on_terminal(runtime_program(), {"--realtime", "--frames", "30", demo_rom()}, "", 60);
    EXPECT_EQ(brief.code, 0);
    EXPECT_EQ(brief.err, "");
}

} // namespace
