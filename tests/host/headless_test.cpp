// Headless runs of the demo image: repeatable outputs, consistent file sizes, and the frame
// log agreeing with the memory dump and the screenshots.
#include "core/cart/cart.h"
#include "host/deps.h"
#include "host/outputs.h"
#include "png_reader.h"
#include "run_program.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Folder {
    std::string dir = temp_folder();
    ~Folder() { (void)!system(("rm -rf " + dir).c_str()); }
};

u32 le32(const std::string &s, size_t at) {
    return (u32)(u8)s[at] | (u32)(u8)s[at + 1] << 8 | (u32)(u8)s[at + 2] << 16 |
           (u32)(u8)s[at + 3] << 24;
}

#define NEED_MACHINE()                                                                          \
    if (!machine_ready()) GTEST_SKIP() << "the console core and run loop are stand-ins here"

// The summary's detail of the cycles that did not run natively: the $6000+ range reads as the
// disk's PRG RAM on a disk run and as cartridge RAM (or ROM below $8000) otherwise; parts
// that are 0 (but ROM and RAM) are left out.
TEST(HeadlessSummary, InterpretedDetailNamesTheDiskOrTheCartridge) {
    const struct {
        InterpCycles c;
        bool disk;
        const char *line;
    } rows[] = {
        {{100, 50, 25, 0}, true,
         "  interpreted: ROM 100 (10.0%, add to cycle_seed_file)  RAM 50 (5.0%, CPU RAM code no "
         "view covers: --capture-log)  PRG RAM 25 (2.5%, disk code no view covers: "
         "--capture-log)\n"},
        {{100, 50, 25, 10}, false,
         "  interpreted: ROM 100 (10.0%, add to cycle_seed_file)  RAM 50 (5.0%, CPU RAM code no "
         "view covers: --capture-log)  $6000+ 25 (2.5%, cartridge RAM, or ROM below $8000)  "
         "$2000-$5FFF 10 (1.0%)\n"},
        {{0, 0, 0, 0}, true,
         "  interpreted: ROM 0 (0.0%, add to cycle_seed_file)  RAM 0 (0.0%, CPU RAM code no view "
         "covers: --capture-log)\n"},
    };
    for (const auto &r : rows) {
        char *text = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&text, &size);
        ASSERT_TRUE(f);
        print_interp_line(f, 1000, r.c, r.disk);
        fclose(f);
        EXPECT_EQ(std::string(text, size), r.line);
        free(text);
    }
}

TEST(Headless, TwoIdenticalRunsGiveIdenticalFiles) {
    NEED_MACHINE();
    Folder t;
    std::string out[2][3];
    for (int k = 0; k < 2; k++) {
        std::string d = t.dir + "/" + std::to_string(k);
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
        ProgramResult r = run_program(
            runtime_program(), {"--frames", "120", "--hash-out", d + "/h.txt", "--wav-out",
                                d + "/a.wav", "--frame-log", d + "/f.log", demo_rom()});
        ASSERT_EQ(r.code, 0) << r.err;
        out[k][0] = read_file(d + "/h.txt");
        out[k][1] = read_file(d + "/a.wav");
        out[k][2] = read_file(d + "/f.log");
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(out[0][i].empty()) << i;
        EXPECT_TRUE(out[0][i] == out[1][i]) << "output " << i << " differs between runs";
    }
    // One hash line per frame, numbered from 0.
    std::istringstream lines(out[0][0]);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) EXPECT_EQ(line.rfind(std::to_string(n++) + " trace=", 0), 0u) << line;
    EXPECT_EQ(n, 120);
}

TEST(Headless, WavHeaderSizesMatchTheFile) {
    NEED_MACHINE();
    Folder t;
    ProgramResult r = run_program(runtime_program(),
                                  {"--frames", "60", "--wav-out", t.dir + "/a.wav", demo_rom()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(" output stage (the board's default)\n"), std::string::npos) << r.out;
    std::string w = read_file(t.dir + "/a.wav");
    ASSERT_GE(w.size(), 44u);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(w, 4), w.size() - 8);
    EXPECT_EQ(le32(w, 24), 48000u);
    EXPECT_EQ(w.substr(36, 4), "data");
    EXPECT_EQ(le32(w, 40), w.size() - 44);
    if (w.size() == 44) GTEST_SKIP() << "the audio unit gives no samples in this build";
    // About one second of audio: 60 frames at 60.0988 Hz.
    double seconds = (double)(w.size() - 44) / 2 / 48000;
    EXPECT_NEAR(seconds, 60 / 60.0988, 0.01);
}

// Reads the "ram" lines of a memory dump.
std::string ram_of_dump(const std::string &dump) {
    std::string ram;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("ram ", 0) != 0) continue;
        std::istringstream bytes(line.substr(line.find(':') + 1));
        unsigned v;
        while (bytes >> std::hex >> v) ram += (char)v;
    }
    return ram;
}

TEST(Headless, FrameLogAgreesWithMemoryDumpAndScreenshots) {
    NEED_MACHINE();
    Folder t;
    const int frames = 40, probe = 30;
    ProgramResult r = run_program(
        runtime_program(),
        {"--frames", std::to_string(frames), "--frame-log", t.dir + "/f.log", "--mem-frame",
         std::to_string(probe), "--mem-out", t.dir + "/m.txt", "--screenshot", t.dir + "/s.png",
         "--shot-every", "10", demo_rom()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string log = read_file(t.dir + "/f.log");
    ASSERT_GE(log.size(), 12u);
    EXPECT_EQ(log.substr(0, 8), "CYCFRAME");
    EXPECT_EQ(le32(log, 8), 2u);
    // Record header: frame, cycles, then the sizes of the blocks that follow.
    const size_t at = 12;
    u32 nt = le32(log, at + 16), wram = le32(log, at + 20), chr = le32(log, at + 24);
    EXPECT_EQ(le32(log, at + 12), 2048u);
    EXPECT_EQ(le32(log, at + 28), 122880u);
    const size_t record = 36 + 32 + 256 + 2048 + nt + wram + chr + 122880;
    ASSERT_EQ(log.size(), 12 + record * frames);
    auto rec = [&](int f) { return 12 + record * (size_t)f; };
    EXPECT_EQ(le32(log, rec(probe)), (u32)probe);
    // CPU RAM of the probe frame equals the memory dump of that frame.
    std::string ram = ram_of_dump(read_file(t.dir + "/m.txt"));
    ASSERT_EQ(ram.size(), 2048u);
    EXPECT_TRUE(log.compare(rec(probe) + 36 + 32 + 256, 2048, ram) == 0);
    // The index picture through the palette equals that frame's screenshot.
    cyc_power_on(0); // builds the palette table in this process
    for (int f : {0, 10, 20, 30}) {
        char name[64];
        snprintf(name, sizeof name, "/s_%05d.png", f);
        std::string png = read_file(t.dir + name);
        PngDecoded d = png_decode((const u8 *)png.data(), png.size());
        ASSERT_TRUE(d.ok) << name << ": " << d.why;
        ASSERT_EQ(d.argb.size(), 256u * 240u);
        size_t pic = rec(f) + 36 + 32 + 256 + 2048 + nt + wram + chr;
        int differ = 0;
        for (size_t i = 0; i < 256 * 240; i++) {
            u16 index = (u16)((u8)log[pic + 2 * i] | (u8)log[pic + 2 * i + 1] << 8);
            differ += (hw_palette_argb[index & 0x1FF] | 0xFF000000u) != d.argb[i];
        }
        EXPECT_EQ(differ, 0) << name;
    }
    // The final screenshot is the last frame's.
    EXPECT_FALSE(read_file(t.dir + "/s.png").empty());
}

TEST(Headless, ShotEveryZeroWritesOnlyTheFinalPicture) {
    NEED_MACHINE();
    Folder t;
    ProgramResult r = run_program(runtime_program(),
                                  {"--frames", "5", "--screenshot", t.dir + "/s.png",
                                   "--shot-every", "0", "--present-out", t.dir + "/p.png",
                                   "--present-every", "0", demo_rom()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(read_file(t.dir + "/s.png").empty());
    EXPECT_FALSE(read_file(t.dir + "/p.png").empty());
    EXPECT_TRUE(read_file(t.dir + "/s_00000.png").empty());
    EXPECT_TRUE(read_file(t.dir + "/p_00000.png").empty());
}

} // namespace

namespace {

// An output that fails again and again (a full disk) is reported once, and the run ends
// with 2.
TEST(Headless, AFailingOutputIsReportedOnce) {
    NEED_MACHINE();
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    for (const char *option : {"--wav-out", "--hash-out", "--frame-log"}) {
        ProgramResult r =
            run_program(runtime_program(), {"--frames", "30", option, "/dev/full", demo_rom()});
        EXPECT_EQ(r.code, 2) << option;
        size_t at = r.err.find("cannot write /dev/full\n");
        EXPECT_NE(at, std::string::npos) << option << ": " << r.err;
        EXPECT_EQ(r.err.find("cannot write", at + 1), std::string::npos) << option << ": " << r.err;
    }
}

// Ctrl-C or SIGTERM in the middle of a long run: the run stops at a frame boundary, every
// output is finished as at a normal end (the WAV header counts its samples, the hash file
// ends with whole lines, the final screenshot and the battery save are written), and the
// process then ends by the signal.
TEST(Headless, StopSignalFinishesEveryOutput) {
    NEED_MACHINE();
    for (int sig : {SIGINT, SIGTERM}) {
        Folder t;
        std::string rom = t.dir + "/battery.nes";
        std::string img = make_ines(1, 1, 0x12, 0); // MMC1 with the battery bit
        write_file(rom, img);
        ASSERT_TRUE(cyc_load_ines((const u8 *)img.data(), img.size(), nullptr, 0));
        const size_t save_size = cyc_nvram_size(0);
        ASSERT_GT(save_size, 0u);
        std::string hash = t.dir + "/h.txt", wav = t.dir + "/a.wav", shot = t.dir + "/s.png",
                    save = t.dir + "/b.sav";
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!freopen((t.dir + "/out.txt").c_str(), "w", stdout) ||
                !freopen((t.dir + "/err.txt").c_str(), "w", stderr))
                _exit(98);
            std::string prog = runtime_program();
            execl(prog.c_str(), prog.c_str(), "--frames", "1000000", "--hash-out", hash.c_str(),
                  "--wav-out", wav.c_str(), "--screenshot", shot.c_str(), "--save-file",
                  save.c_str(), rom.c_str(), (char *)nullptr);
            _exit(97);
        }
        // Wait until frames are being written, then interrupt.
        auto lines = [&] {
            std::string h = read_file(hash);
            return std::count(h.begin(), h.end(), '\n');
        };
        for (int i = 0; i < 600 && lines() < 30; i++) usleep(10000);
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10000);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        std::string out = read_file(t.dir + "/out.txt"), err = read_file(t.dir + "/err.txt");
        size_t fp = out.find(" frames=");
        ASSERT_NE(fp, std::string::npos) << out;
        long frames = atol(out.c_str() + fp + 8);
        EXPECT_GE(frames, 30);
        EXPECT_LT(frames, 1000000);
        EXPECT_NE(err.find(std::string("stopped by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") +
                           " after frame " + std::to_string(frames - 1) +
                           "; finishing every output\n"),
                  std::string::npos)
            << err;
        std::string h = read_file(hash);
        ASSERT_FALSE(h.empty());
        EXPECT_EQ(h.back(), '\n');
        EXPECT_EQ((long)std::count(h.begin(), h.end(), '\n'), frames);
        std::string w = read_file(wav);
        ASSERT_GT(w.size(), 44u);
        EXPECT_EQ(le32(w, 4), w.size() - 8);
        EXPECT_EQ(le32(w, 40), w.size() - 44);
        EXPECT_EQ(read_file(shot).substr(0, 4), "\x89PNG");
        EXPECT_EQ(read_file(save).size(), save_size);
    }
}

} // namespace
