// Where a window run keeps the user's files: the XDG folders, their defaults under the home
// folder, and portable mode (a config.ini or saves/ beside the program wins). Also the window
// run without a display, which ends at once with one line.
#include "run_program.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A copy of the program in a folder of its own, so "beside the program" is a test's folder.
std::string copy_program(const std::string &dir) {
    std::string copy = dir + "/bin/pelquin-runtime";
    mkdir((dir + "/bin").c_str(), 0755);
    write_file(copy, read_file(runtime_program()));
    chmod(copy.c_str(), 0755);
    return copy;
}

const std::vector<std::string> window_env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                             "PELQUIN_CYC_TCP"};

struct FolderCase {
    const char *name;
    bool portable;                // config.ini and saves/ made beside the program first
    std::vector<std::string> env; // "D" in a value is the case's folder
    const char *config, *save;    // where they must land, under the case's folder
};

const FolderCase folder_cases[] = {
    {"xdg",
     false,
     {"XDG_CONFIG_HOME=D/cfg", "XDG_DATA_HOME=D/data"},
     "cfg/pelquin/config.ini",
     "data/pelquin/saves/game.sav"},
    {"defaults",
     false,
     {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME=D/home"},
     "home/.config/pelquin/config.ini",
     "home/.local/share/pelquin/saves/game.sav"},
    {"relative ignored",
     false,
     {"XDG_CONFIG_HOME=cfg", "XDG_DATA_HOME=data", "HOME=D/home"},
     "home/.config/pelquin/config.ini",
     "home/.local/share/pelquin/saves/game.sav"},
    {"portable",
     true,
     {"XDG_CONFIG_HOME=D/cfg", "XDG_DATA_HOME=D/data"},
     "bin/config.ini",
     "bin/saves/game.sav"},
};

std::string with_folder(std::string s, const std::string &dir) {
    size_t at = s.find("=D/");
    if (at != std::string::npos) s.replace(at + 1, 1, dir);
    return s;
}

TEST(UserFolders, SettingsAndBatterySavesGoToTheXdgFoldersOrBesideTheProgram) {
    // A battery-backed MMC1 cartridge: the window run keeps its save without --save-file.
    std::string rom = make_ines(2, 1, 0x12, 0);
    for (const FolderCase &c : folder_cases) {
        std::string dir = temp_folder();
        std::string prog = copy_program(dir);
        write_file(dir + "/game.nes", rom);
        if (c.portable) {
            write_file(dir + "/bin/config.ini", "[Audio]\nVolume = 55\n");
            mkdir((dir + "/bin/saves").c_str(), 0755);
        }
        std::vector<std::string> env = window_env;
        for (const std::string &e : c.env)
            env.push_back(with_folder(e, dir));
        ProgramResult r = run_program(prog, {dir + "/game.nes", "--exit-after", "2"}, dir, 60, env);
        EXPECT_EQ(r.code, 0) << c.name << "\n" << r.err;
        EXPECT_NE(read_file(dir + "/" + c.config), "") << c.name;
        EXPECT_NE(read_file(dir + "/" + c.save), "") << c.name;
        if (c.portable) {
            // The settings file beside the program was read (its value kept) and nothing was
            // made in the XDG folders.
            EXPECT_NE(read_file(dir + "/" + c.config).find("Volume = 55\n"), std::string::npos);
            EXPECT_FALSE(exists(dir + "/cfg")) << c.name;
            EXPECT_FALSE(exists(dir + "/data")) << c.name;
        } else {
            EXPECT_FALSE(exists(dir + "/bin/config.ini")) << c.name;
            EXPECT_FALSE(exists(dir + "/bin/saves")) << c.name;
        }
        EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
    }
}

// Folders made for the user's files are the user's own.
TEST(UserFolders, NewFoldersAreOwnerOnly) {
    std::string dir = temp_folder();
    std::vector<std::string> env = window_env;
    env.push_back("XDG_CONFIG_HOME=" + dir + "/cfg");
    env.push_back("XDG_DATA_HOME=" + dir + "/data");
    write_file(dir + "/game.nes", make_ines(2, 1, 0x12, 0));
    ProgramResult r =
        run_program(copy_program(dir), {dir + "/game.nes", "--exit-after", "1"}, dir, 60, env);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char *f : {"/cfg/pelquin", "/data/pelquin", "/data/pelquin/saves"}) {
        struct stat st;
        ASSERT_EQ(stat((dir + f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    }
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

TEST(UserFolders, AWindowRunWithoutADisplaySaysSoAndEnds) {
    std::string dir = temp_folder();
    ProgramResult r = run_program(runtime_program(), {demo_rom(), "--exit-after", "1"}, dir, 60,
                                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.code, 2);
    const std::string line = "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are "
                             "not set); run headless instead (--headless or --frames N)\n";
    ASSERT_GE(r.err.size(), line.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line);
    // Nothing was loaded or run.
    EXPECT_EQ(r.out, "");
    // A display that does not answer: SDL's own video start fails, or it falls back to its
    // invisible driver; either way the run ends with one line.
    ProgramResult x = run_program(runtime_program(), {demo_rom(), "--exit-after", "1"}, dir, 60,
                                  {"DISPLAY=:97", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(x.code, 2) << x.err;
    EXPECT_NE(x.err.find("cannot open a window: no display"), std::string::npos) << x.err;
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

} // namespace
