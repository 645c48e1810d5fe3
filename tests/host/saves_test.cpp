// Battery saves through the programs: exact sizes, nothing written by a refused run, both
// regions attempted when one fails.
#include "core/cart/cart.h"
#include "host/host.h"
#include "host/saves.h"
#include "platform/platform.h"
#include "run_program.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folder {
    std::string dir = temp_folder();
    ~Folder() { (void)!system(("rm -rf " + dir).c_str()); }
};

TEST(Saves, LoadedExactlyAndWrittenBack) {
    Folder t;
    std::string rom = t.dir + "/battery.nes", save = t.dir + "/battery.sav";
    std::string img = make_ines(1, 1, 0x12, 0); // MMC1 with the battery bit
    write_file(rom, img);
    ASSERT_TRUE(cyc_load_ines((const u8 *)img.data(), img.size(), nullptr, 0));
    const size_t size = cyc_nvram_size(0);
    ASSERT_GT(size, 0u);
    // A missing save is not an error; the end of the run writes the region.
    ProgramResult r = run_program(runtime_program(), {"--frames", "0", "--save-file", save, rom});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(save).size(), size);
    // A save of the right size goes in and comes back out unchanged.
    std::string pattern(size, '\0');
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = (char)(i * 7 + 1);
    write_file(save, pattern);
    r = run_program(runtime_program(), {"--frames", "0", "--save-file", save, rom});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(save), pattern);
    // One byte short or long is refused and the file is left alone.
    for (size_t len : {size - 1, size + 1}) {
        std::string wrong(len, 'x');
        write_file(save, wrong);
        r = run_program(runtime_program(), {"--frames", "0", "--save-file", save, rom});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "invalid save " + save + ": expected exactly " + std::to_string(size) +
                             " bytes\n");
        EXPECT_EQ(read_file(save), wrong);
    }
}

TEST(Saves, ARegionWithoutStorageIsRefused) {
    Folder t;
    std::string rom = t.dir + "/plain.nes", save = t.dir + "/plain.sav";
    write_file(rom, make_ines(1, 1, 0x00, 0));
    ProgramResult r = run_program(runtime_program(), {"--frames", "0", "--save-file", save, rom});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "save region 0 has no nonvolatile storage\n");
    EXPECT_EQ(access(save.c_str(), F_OK), -1);
}

TEST(Saves, BothRegionsAreWrittenWhenTheFirstFails) {
    Folder t;
    // Mapper 157 (Datach) keeps two EEPROMs: region 0 the 128-byte one, region 1 the 256-byte.
    std::string img = make_ines(1, 0, 0xD2, 0x90);
    ASSERT_TRUE(cyc_load_ines((const u8 *)img.data(), img.size(), nullptr, 0));
    if (cyc_nvram_size(0) == 0 || cyc_nvram_size(1) == 0)
        GTEST_SKIP() << "the Datach board's EEPROMs are not in this build yet";
    HostRun run = {};
    std::string bad = t.dir + "/missing-folder/a.sav", good = t.dir + "/b.sav";
    run.save0 = bad.c_str();
    run.save1 = good.c_str();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host_write_battery_saves(&run));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "cannot write save " + bad + "; previous file retained\n");
    EXPECT_EQ(read_file(good).size(), cyc_nvram_size(1));
}

// Without a saves/ folder beside the program, battery saves go to the user's data folder.
TEST(Saves, DefaultPathIsInTheUserDataFolder) {
    // Earlier builds made an empty saves/ beside this test program; it would mean portable
    // mode here.
    char folder[1024];
    pq_program_folder(folder, sizeof folder);
    std::string beside = std::string(folder) + "/saves";
    rmdir(beside.c_str());
    struct stat old;
    if (stat(beside.c_str(), &old) == 0) GTEST_SKIP() << beside << " exists: portable mode";
    std::string dir = temp_folder();
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    char out[1024];
    ASSERT_TRUE(default_save_path("/games/Some Game (J).nes", "sav", out));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(std::string(out), dir + "/pelquin/saves/Some Game (J).sav");
    struct stat st; // the folder was made
    ASSERT_EQ(stat((dir + "/pelquin/saves").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

} // namespace

namespace {

// Two images with one file name in different folders: the first keeps "saves/game.sav" and
// its PRG hash is recorded beside it; the second leaves that save alone, uses a name with its
// own hash and says so; the first finds its save again. The program is copied into the
// folder, since default saves live beside the program.
TEST(Saves, TwoImagesOfOneNameKeepTheirOwnSaves) {
    Folder t;
    std::string bin = t.dir + "/bin", prog = bin + "/pelquin-runtime";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // A saves/ folder beside the program keeps the saves there (portable mode).
    ASSERT_EQ(mkdir((bin + "/saves").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t.dir + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t.dir + "/b").c_str(), 0755), 0);
    write_file(prog, read_file(runtime_program()));
    ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
    std::string img_a = make_ines(1, 1, 0x12, 0), img_b = make_ines(2, 1, 0x12, 0);
    std::string rom_a = t.dir + "/a/game.nes", rom_b = t.dir + "/b/game.nes";
    write_file(rom_a, img_a);
    write_file(rom_b, img_b);
    char hex_a[16], hex_b[16];
    ASSERT_TRUE(cyc_load_ines((const u8 *)img_b.data(), img_b.size(), nullptr, 0));
    snprintf(hex_b, sizeof hex_b, "%08X", cyc_prg_hash());
    ASSERT_TRUE(cyc_load_ines((const u8 *)img_a.data(), img_a.size(), nullptr, 0));
    snprintf(hex_a, sizeof hex_a, "%08X", cyc_prg_hash());
    ASSERT_STRNE(hex_a, hex_b);
    const size_t size = cyc_nvram_size(0);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("PELQUIN_CYC_TCP");
    auto window = [&](const std::string &rom) {
        return run_program(prog, {rom, "--exit-after", "2", "--hidden"}, t.dir, 60);
    };
    std::string save = bin + "/saves/game.sav", other = bin + "/saves/game-" + hex_b + ".sav";
    ProgramResult r = window(rom_a);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(save).size(), size);
    EXPECT_EQ(read_file(save + ".prg-hash"), std::string(hex_a) + "\n");
    std::string mine(size, '\0');
    for (size_t i = 0; i < size; i++) mine[i] = (char)(i * 13 + 5);
    write_file(save, mine);

    r = window(rom_b);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string line = "save: " + save + " belongs to another image (PRG hash " + hex_a +
                       "); this image (PRG hash " + hex_b + ") saves to " + other + "\n";
    size_t at = r.out.find(line);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("save: ", at + 1), std::string::npos) << "one line: " << r.out;
    EXPECT_EQ(read_file(save), mine);
    EXPECT_EQ(read_file(save + ".prg-hash"), std::string(hex_a) + "\n");
    EXPECT_EQ(read_file(other).size(), size);
    EXPECT_EQ(read_file(other + ".prg-hash"), std::string(hex_b) + "\n");

    r = window(rom_a);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("save: "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(save), mine) << "the first image's save came back";
}

} // namespace
