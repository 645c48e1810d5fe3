// Outputs that name an input, through the programs: every output option against every input
// option, spelled as a detour and as a symlink, is refused before the run with one line, and
// the input keeps its bytes.
#include "run_program.h"
#include "services/savestate.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folder {
    std::string dir = temp_folder();
    ~Folder() { (void)!system(("rm -rf " + dir).c_str()); }
};

struct OptionUse {
    const char *option;                 // as printed in the message; null for the image
    std::vector<std::string> (*args)(const std::string &path);
    bool save;                          // covered by the saves' own messages against the image
};

std::vector<std::string> plain(const char *o, const std::string &p) { return {o, p}; }

// Output options, with the companions their parse needs.
const OptionUse outputs[] = {
    {"--hash-out", [](const std::string &p) { return plain("--hash-out", p); }, false},
    {"--trace-out",
     [](const std::string &p) { return std::vector<std::string>{"--trace-out", p, "--trace-frame", "0"}; },
     false},
    {"--state-out",
     [](const std::string &p) { return std::vector<std::string>{"--state-out", p, "--state-frame", "0"}; },
     false},
    {"--mem-out",
     [](const std::string &p) { return std::vector<std::string>{"--mem-out", p, "--mem-frame", "0"}; },
     false},
    {"--wav-out", [](const std::string &p) { return plain("--wav-out", p); }, false},
    {"--ring-out", [](const std::string &p) { return plain("--ring-out", p); }, false},
    {"--frame-log", [](const std::string &p) { return plain("--frame-log", p); }, false},
    {"--miss-log", [](const std::string &p) { return plain("--miss-log", p); }, false},
    {"--capture-log", [](const std::string &p) { return plain("--capture-log", p); }, false},
    {"--ram-view-list", [](const std::string &p) { return plain("--ram-view-list", p); }, false},
    {"--screenshot", [](const std::string &p) { return plain("--screenshot", p); }, false},
    {"--present-out", [](const std::string &p) { return plain("--present-out", p); }, false},
    {"--save-state",
     [](const std::string &p) { return std::vector<std::string>{"--save-state", "0:" + p}; }, false},
    {"--save-file", [](const std::string &p) { return plain("--save-file", p); }, true},
    {"--config", [](const std::string &p) { return plain("--config", p); }, false},
};

const OptionUse inputs[] = {
    {nullptr, [](const std::string &p) { return std::vector<std::string>{p}; }, true},
    {"--input", [](const std::string &p) { return plain("--input", p); }, false},
    {"--zapper-input", [](const std::string &p) { return plain("--zapper-input", p); }, false},
    {"--load-state", [](const std::string &p) { return plain("--load-state", p); }, false},
    {"--fds-bios", [](const std::string &p) { return plain("--fds-bios", p); }, false},
    {"--fds-import-ips", [](const std::string &p) { return plain("--fds-import-ips", p); }, false},
    {"--save-file", [](const std::string &p) { return plain("--save-file", p); }, true},
    {"--datach-save-file", [](const std::string &p) { return plain("--datach-save-file", p); }, true},
    {"--miss-log", [](const std::string &p) { return plain("--miss-log", p); }, false},
    {"--capture-log", [](const std::string &p) { return plain("--capture-log", p); }, false},
    {"--virtual-pad", [](const std::string &p) { return plain("--virtual-pad", p); }, false},
    {"--config", [](const std::string &p) { return plain("--config", p); }, false},
};

std::string describe(const char *option, const std::string &path) {
    return option ? std::string(option) + " " + path : "the image " + path;
}

TEST(SameFile, NoOutputReplacesAnyInput) {
    Folder t;
    const std::string precious = "precious input bytes";
    std::string rom = demo_rom();
    int pairs = 0;
    for (const OptionUse &out : outputs) {
        for (const OptionUse &in : inputs) {
            // A file read and rewritten by one option is one file; saves against the image and
            // each other keep their own messages (tested with the saves).
            if (in.option && !strcmp(in.option, out.option)) continue;
            if (in.save && out.save) continue;
            for (int spelling = 0; spelling < 2; spelling++) {
                std::string input = t.dir + "/input.bin";
                write_file(input, precious);
                std::string link = t.dir + "/link.bin";
                unlink(link.c_str());
                ASSERT_EQ(symlink(input.c_str(), link.c_str()), 0);
                std::string out_path = spelling == 0 ? t.dir + "/sub/../input.bin" : link;
                std::vector<std::string> args = {"--frames", "1"};
                for (auto &a : out.args(out_path)) args.push_back(a);
                for (auto &a : in.args(input)) args.push_back(a);
                if (in.option) args.push_back(rom);
                ProgramResult r = run_program(runtime_program(), args, t.dir, 30);
                std::string line;
                for (auto &a : args) line += a + " ";
                EXPECT_EQ(r.code, 2) << line;
                const std::string tail = "; an output never replaces an input\n";
                std::string want = describe(out.option, out_path) + " is the same file as " +
                                   describe(in.option, input) + tail;
                // An input that is rewritten too (a save, a merged log, the settings) may be
                // the one named as the output.
                std::string other = describe(in.option, input) + " is the same file as " +
                                    describe(out.option, out_path) + tail;
                EXPECT_TRUE(r.err == want || r.err == other) << line << "\n" << r.err;
                EXPECT_EQ(r.out, "") << line;
                EXPECT_EQ(read_file(input), precious) << line;
                pairs++;
            }
        }
    }
    EXPECT_GT(pairs, 300);
}

// Numbered pictures: a picture the run would write under an input's name (by its number, or
// through a link that exists already) is refused; numbers the run never writes are not.
TEST(SameFile, NumberedPicturesAgainstInputs) {
    Folder t;
    std::string rom = demo_rom(), shot = t.dir + "/shot.png";
    write_file(t.dir + "/shot_00010.png", "state");
    write_file(t.dir + "/shot_00011.png", "state");
    ProgramResult r = run_program(runtime_program(),
                                  {"--frames", "20", "--screenshot", shot, "--shot-every", "5",
                                   "--load-state", t.dir + "/shot_00010.png", rom});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "--screenshot " + t.dir + "/shot_00010.png is the same file as --load-state " +
                         t.dir + "/shot_00010.png; an output never replaces an input\n");
    // Frame 11 is never a multiple of 5; frame 25 lies beyond the run: the state itself is read.
    for (const char *frames : {"20", "12"}) {
        r = run_program(runtime_program(), {"--frames", frames, "--screenshot", shot, "--shot-every",
                                            "5", "--load-state", t.dir + "/shot_00011.png", rom});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("--load-state " + t.dir + "/shot_00011.png: "), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("same file"), std::string::npos) << r.err;
    }
    std::string copy = t.dir + "/game.nes";
    write_file(copy, read_file(rom));
    ASSERT_EQ(symlink(copy.c_str(), (t.dir + "/shot_00015.png").c_str()), 0);
    r = run_program(runtime_program(),
                    {"--frames", "20", "--screenshot", shot, "--shot-every", "5", copy});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "--screenshot " + t.dir + "/shot_00015.png is the same file as the image " +
                         copy + "; an output never replaces an input\n");
    EXPECT_EQ(read_file(copy), read_file(rom));
}

// A folder where a file belongs is refused before the run; a save state "file" that is a
// folder is refused by the loader itself too (the control server's load_state reaches it).
TEST(SameFile, FoldersAreNotFiles) {
    Folder t;
    std::string rom = demo_rom();
    const char *options[] = {"--load-state", "--input", "--fds-bios", "--hash-out", "--save-file"};
    for (const char *o : options) {
        ProgramResult r = run_program(runtime_program(), {"--frames", "1", o, t.dir, rom});
        EXPECT_EQ(r.code, 2) << o;
        EXPECT_EQ(r.err, std::string(o) + " " + t.dir + " is a folder, not a file\n") << o;
    }
    char msg[256] = "";
    EXPECT_FALSE(cyc_state_load_file(t.dir.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "that is a folder, not a save state file");
}

} // namespace
