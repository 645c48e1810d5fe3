// The command line as a user meets it: each refusal's message and exit code, and the usage
// text byte for byte.
#include "run_program.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const char *const usage_lines =
    " <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
    "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
    "       [--datach-save-file FILE] (shared internal EEPROM)\n"
    "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
    "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
    "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
    "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
    "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
    "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
    "       [--console nes|famicom|default]\n"
    "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
    "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
    "            [--fds-profile mesen|mesen2|hardware] [--fds-crc computed|mesen]\n"
    "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|mesen]\n"
    "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]\n"
    "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
    "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
    "       [--region ntsc|pal] (game default, or NES 2.0 header)\n"
    "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
    "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
    "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
    "       [--present-out FILE [--present-every N] [--present-size WxH]]\n";

// The window's pre-launch step offers the "mods" folder beside the program, which this build
// answers with one line before anything else.
std::string mods_line(const std::string &prog) {
    return "[mods] this program is built without mod support; " +
           prog.substr(0, prog.rfind('/')) + "/mods is not read\n";
}

TEST(CommandLine, UsageTextByteForByte) {
    for (const std::string &prog : {runtime_program(), game_program()}) {
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{}, std::vector<std::string>{"--headless"}}) {
            ProgramResult r = run_program(prog, args);
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err, (args.empty() ? mods_line(prog) : "") + "usage: " + prog + usage_lines);
            EXPECT_EQ(r.out, "");
        }
    }
}

// With no arguments the window's pre-launch step still runs (it reads the settings and writes
// them when there are none, in the user's configuration folder) before the usage text ends
// the run.
TEST(CommandLine, NoArgumentsRunsThePreLaunchStepFirst) {
    std::string dir = temp_folder();
    std::string copy = dir + "/pelquin-runtime";
    write_file(copy, read_file(runtime_program()));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    ProgramResult r = run_program(copy, {}, "", 0, {"XDG_CONFIG_HOME=" + dir + "/cfg"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, mods_line(copy) + "usage: " + copy + usage_lines);
    EXPECT_NE(read_file(dir + "/cfg/pelquin/config.ini"), "");
    (void)!system(("rm -rf " + dir).c_str());
}

struct Case {
    std::vector<std::string> args; // "ROM" is replaced by the demo image
    const char *message;           // the whole of standard error
};

// Refusals made while reading the command line: nothing is loaded, the message is all.
const Case parse_cases[] = {
    {{"--headless", "--frames", "1O0", "ROM"}, "--frames: expected a number\n"},
    {{"--frames", "-5", "ROM"}, "--frames: expected a number\n"},
    {{"--frames", "99999999999", "ROM"}, "--frames: expected a number\n"},
    {{"--frames", "", "ROM"}, "--frames: expected a number\n"},
    {{"--align", "1.5", "ROM"}, "--align: expected a number\n"},
    {{"--scale", "two", "ROM"}, "--scale: expected a number\n"},
    {{"--trace-frame", "7x", "ROM"}, "--trace-frame: expected a number\n"},
    {{"--shot-every", "-1", "ROM"}, "--shot-every: expected a number\n"},
    {{"--present-every", "x", "ROM"}, "--present-every: expected a number\n"},
    {{"--spam-seed", "-1", "ROM"}, "--spam-seed: expected a number\n"},
    {{"--spam", "1", "x", "ROM"}, "--spam: expected a number\n"},
    {{"--barcode-module-cycles", "1e3", "ROM"}, "--barcode-module-cycles: expected a number\n"},
    {{"--zapper-port", "10", "ROM"}, "--zapper-port: 0, 1 or 2\n"},
    {{"--zapper-port", "-1", "ROM"}, "--zapper-port: 0, 1 or 2\n"},
    {{"--extra-scanlines", "263", "ROM"}, "--extra-scanlines: 0..262\n"},
    {{"--extra-scanlines", "-1", "ROM"}, "--extra-scanlines: 0..262\n"},
    {{"--extra-scanlines", "5x", "ROM"}, "--extra-scanlines: 0..262\n"},
    {{"--ring-frames", "5:4", "ROM"}, "--ring-frames: expected FIRST:LAST\n"},
    {{"--ring-frames", "-1:3", "ROM"}, "--ring-frames: expected FIRST:LAST\n"},
    {{"--frame-log-frames", "1:2x", "ROM"}, "--frame-log-frames: expected FIRST:LAST\n"},
    {{"--region", "ntcs", "ROM"}, "--region: ntsc or pal\n"},
    {{"--console", "snes", "ROM"}, "--console: nes, famicom or default\n"},
    {{"--ram-init", "random", "ROM"}, "--ram-init: zeros, ones or pattern\n"},
    {{"--frame-log-at", "never", "ROM"}, "--frame-log-at: vblank or mesen\n"},
    {{"--fds-profile", "fast", "ROM"}, "--fds-profile: mesen, mesen2 or hardware\n"},
    {{"--fds-crc", "none", "ROM"}, "--fds-crc: computed or mesen\n"},
    {{"--fds-write-at", "tail", "ROM"}, "--fds-write-at: head or mesen\n"},
    {{"--fds-boot-disk", "0A", "ROM"}, "--fds-boot-disk: none or a side\n"},
    {{"--fds-event", "12", "ROM"},
     "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
    {{"--fds-event", "12:select", "ROM"},
     "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
    {{"--fds-event", "-3:eject", "ROM"},
     "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
    {{"--present-size", "0x240", "ROM"}, "--present-size: WxH\n"},
    {{"--present-size", "256x240junk", "ROM"}, "--present-size: WxH\n"},
    {{"--save-state", "5", "ROM"}, "--save-state: FRAME:FILE\n"},
    {{"--save-state", "-1:x.state", "ROM"}, "--save-state: FRAME:FILE\n"},
    {{"--save-state", "5:", "ROM"}, "--save-state: FRAME:FILE\n"},
    {{"--bogus", "ROM"}, "unknown argument: --bogus\n"},
    {{"ROM", "second.nes"}, "unknown argument: second.nes\n"},
    {{"ROM", "--frames"}, "--frames: needs a value\n"},
    {{"--headless", "--frames", "10", "--trace-frame", "10", "ROM"},
     "--trace-frame: frame 10 is beyond the run's last frame 9\n"},
    {{"--frames", "3", "--mem-frame", "3", "--mem-out", "m.txt", "ROM"},
     "--mem-frame: frame 3 is beyond the run's last frame 2\n"},
    {{"--frames", "3", "--frame-log", "f.log", "--frame-log-frames", "5:6", "ROM"},
     "--frame-log-frames: frame 5 is beyond the run's last frame 2\n"},
    {{"--headless", "/nonexistent/game.nes"},
     "cannot load selected ROM (invalid or unsupported cartridge)\n"
     "/nonexistent/game.nes: cannot open it: No such file or directory\n"},
    {{"--tcp", "80x", "ROM"}, "--tcp: expected a number\n"},
    {{"--tcp", "65536", "ROM"}, "--tcp: expected a number\n"},
    {{"--tcp", "", "ROM"}, "--tcp: expected a number\n"},
    {{"--exit-after", "ten", "ROM"}, "--exit-after: expected a number\n"},
    {{"--exit-after", "-1", "ROM"}, "--exit-after: expected a number\n"},
    // An output without its frame would write nothing and report success.
    {{"--trace-out", "t.txt", "ROM"}, "--trace-out needs --trace-frame\n"},
    {{"--state-out", "s.txt", "--frames", "2", "ROM"}, "--state-out needs --state-frame\n"},
    {{"--mem-out", "m.txt", "ROM"}, "--mem-out needs --mem-frame\n"},
};

std::vector<std::string> expand(const std::vector<std::string> &args) {
    std::vector<std::string> out;
    for (auto &a : args) out.push_back(a == "ROM" ? demo_rom() : a);
    return out;
}

TEST(CommandLine, RefusalsWhileParsing) {
    for (const Case &c : parse_cases) {
        ProgramResult r = run_program(runtime_program(), expand(c.args));
        std::string line;
        for (auto &a : c.args) line += a + " ";
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_EQ(r.err, c.message) << line;
        EXPECT_EQ(r.out, "") << line;
    }
}

// Refusals after the image was read: the message is the last line of standard error and the
// run writes nothing.
TEST(CommandLine, RefusalsAfterLoading) {
    std::string dir = temp_folder();
    std::string notrom = dir + "/notes.nes", fds = dir + "/disk.fds", script = dir + "/in.txt",
                zap = dir + "/zap.txt", badzap = dir + "/badzap.txt";
    write_file(notrom, "this is not a cartridge image at all");
    std::string shortrom = dir + "/short.nes", empty = dir + "/empty.nes";
    write_file(shortrom, std::string("NES\x1A\x02\x01", 6) + std::string(10, '\0') +
                             std::string(16384, '\xEA'));
    write_file(empty, "");
    write_file(fds, std::string("FDS\x1A\x01", 5) + std::string(65500, '\0'));
    write_file(script, "# two steps out of order\n10 A\n5 B\n");
    write_file(zap, "0 10 10 1\n");
    write_file(badzap, "0 10 10 1 7\n");
    std::string rom = demo_rom();
    std::string linked = dir + "/linked.nes";
    ASSERT_EQ(symlink(rom.c_str(), linked.c_str()), 0);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--headless", notrom},
         "cannot load selected ROM (invalid or unsupported cartridge)\n" + notrom +
             ": neither an iNES or NES 2.0 cartridge nor a disk image (36 bytes)\n"},
        {{"--headless", shortrom},
         "cannot load selected ROM (invalid or unsupported cartridge)\n" + shortrom +
             ": the image is shorter than its header's PRG and CHR sizes\n"},
        {{"--headless", empty},
         "cannot load selected ROM (invalid or unsupported cartridge)\n" + empty +
             ": the file is empty\n"},
        {{"--headless", dir},
         "cannot load selected ROM (invalid or unsupported cartridge)\n" + dir +
             ": it is a folder, not a file\n"},
        {{"--frames", "2", "--load-state", dir, rom}, "--load-state " + dir + " is a folder, not a file\n"},
        {{"--frames", "2", "--zapper-port", "1", "--zapper-input", dir, rom},
         "--zapper-input " + dir + " is a folder, not a file\n"},
        {{"--frames", "2", "--input", dir, rom}, "--input " + dir + " is a folder, not a file\n"},
        {{"--headless", fds},
         fds + " needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give "
               "--fds-bios FILE.\n"},
        {{"--acccoin", fds}, "--acccoin/--spam need a cartridge\n"},
        {{"--headless", "--save-file", rom, rom},
         "save files must be different from the ROM image\n"},
        {{"--headless", "--save-file", linked, rom},
         "save files must be different from the ROM image\n"},
        {{"--headless", "--save-file", dir + "/a.sav", "--datach-save-file", dir + "/./a.sav", rom},
         "cartridge and Datach saves must use different files\n"},
        {{"--headless", "--align", "4", rom}, "--align: 0..3 for this region\n"},
        {{"--headless", "--align", "-1", rom}, "--align: 0..3 for this region\n"},
        {{"--headless", "--region", "pal", "--align", "5", rom}, "--align: 0..4 for this region\n"},
        {{"--frames", "2", "--hash-out", "/nonexistent/h.txt", rom},
         "cannot write /nonexistent/h.txt\n"},
        {{"--frames", "2", "--wav-out", "/nonexistent/a.wav", rom},
         "cannot write /nonexistent/a.wav\n"},
        {{"--frames", "2", "--frame-log", "/nonexistent/f.log", rom},
         "cannot write /nonexistent/f.log\n"},
        {{"--frames", "2", "--input", script, rom},
         script + ":3: frame 5 comes before the previous step's frame 10\n"},
        {{"--frames", "2", "--zapper-input", zap, rom}, "--zapper-input needs a Zapper port\n"},
        {{"--frames", "2", "--zapper-port", "1", "--zapper-input", badzap, rom},
         badzap + ": Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n"},
        {{"--frames", "2", "--load-state", dir + "/x.state", rom},
         "--load-state " + dir + "/x.state: no save state there\n"},
        {{"--frames", "2", "--screenshot", "/nonexistent/s.png", rom},
         "cannot write /nonexistent/s.png\n"},
        {{"--frames", "4", "--screenshot", dir + "/nodir/s.png", "--shot-every", "2", rom},
         "cannot write " + dir + "/nodir/s_00000.png\n"},
        {{"--frames", "2", "--state-frame", "1", "--state-out", "/nonexistent/s.txt", rom},
         "cannot write /nonexistent/s.txt\n"},
        {{"--frames", "2", "--mem-frame", "0", "--mem-out", "/nonexistent/m.txt", rom},
         "cannot write /nonexistent/m.txt\n"},
    };
    for (auto &c : cases) {
        ProgramResult r = run_program(runtime_program(), c.first, dir);
        std::string line;
        for (auto &a : c.first) line += a + " ";
        EXPECT_EQ(r.code, 2) << line;
        ASSERT_GE(r.err.size(), c.second.size()) << line << "\n" << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.second.size()), c.second) << line;
    }
    // Nothing was written beside the inputs (no save, no partial outputs).
    EXPECT_EQ(read_file(dir + "/a.sav"), "");
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

TEST(CommandLine, FramesZeroRunsNoFrameAndStillSummarises) {
    std::string dir = temp_folder();
    ProgramResult r = run_program(
        runtime_program(), {"--frames", "0", "--hash-out", dir + "/h.txt", demo_rom()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("mode=interpreter frames=0 "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir + "/h.txt"), "");
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

} // namespace
