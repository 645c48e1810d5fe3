/*
 * Checks that user settings survive the trip between an ini file and the UserSettings record. Most
 * tests hand ini text to a helper that writes it to a throwaway folder, loads it over the defaults
 * and returns the error lines, so a test can check both the stored fields and the messages. The
 * save test goes the other way, checking the written text and then loading it into a second
 * record. The last tests cover files that cannot be read or written and the default location.
 */
#include "frontend/settings.h"
#include <SDL2/SDL.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so the template must be a writable array,
        // not a pointer to a literal.
        char tmpl[] = "/tmp/pelquin_settings_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)!system(cmd.c_str()); }
    std::string file(const char *name) const { return path + "/" + name; }
};

void write(const std::string &path, const std::string &text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a caller loads it.
    std::ofstream(path) << text;
}

std::string read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Loads `text` into a default record; returns the error lines.
std::string load(const std::string &text, UserSettings *s, const SettingsExtension *ext = nullptr) {
    TempDir d;
    std::string p = d.file("config.ini");
    write(p, text);
    cyc_settings_default(s);
    char *buf = nullptr;
    size_t len = 0;
    FILE *err = open_memstream(&buf, &len);
    EXPECT_TRUE(cyc_settings_load(s, p.c_str(), err, ext));
    // open_memstream only guarantees buf and len after a flush or close, so the stream is closed
    // before they are read; the buffer then belongs to the caller and is freed.
    fclose(err);
    std::string out(buf, len);
    free(buf);
    // Error lines name the path; strip it so tests compare the rest.
    std::string r;
    size_t pos = 0;
    while ((pos = out.find(p, pos)) != std::string::npos) out.erase(pos, p.size());
    return out;
}

TEST(Settings, Defaults) {
    UserSettings s;
    cyc_settings_default(&s);
    EXPECT_EQ(s.WindowScale, 3);
    EXPECT_EQ(s.IntegerScale, 1);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Depth, 100);
    EXPECT_EQ(s.Interval, 4);
    EXPECT_EQ(s.AutoSwap, -1);
    EXPECT_EQ(s.FastLoad, -1);
    EXPECT_EQ(s.input.source[0], 1);
    EXPECT_EQ(s.input.source[1], 2);
    EXPECT_EQ(s.input.shortcuts[SC_REWIND].pad, 1272);
}

TEST(Settings, ValuesClampedAndBadLinesReported) {
    UserSettings s;
    std::string err = load("[Display]\nWindowScale = 12\nFullscreen=-4\nVSync = 7\n"
                           "[Audio]\nVolume = 3x\nEnabled = 0 \n"
                           "[Rewind]\nDepth = 1\nInterval = 99\n",
                           &s);
    EXPECT_EQ(s.WindowScale, 8);
    EXPECT_EQ(s.Fullscreen, 0);
    EXPECT_EQ(s.VSync, 1);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.AudioEnabled, 0);
    EXPECT_EQ(s.Depth, 4);
    EXPECT_EQ(s.Interval, 60);
    EXPECT_EQ(err, ":6: cannot read Volume = 3x (kept the default)\n");
}

TEST(Settings, WindowScaleUnreadableKeepsDefault) {
    UserSettings s;
    // Comments and blank lines count towards the reported line number, and the message repeats the
    // key in the case the file used.
    std::string err = load("# comment\n; other\n\n[display]\nwindowscale = 3x\n", &s);
    EXPECT_EQ(s.WindowScale, 3);
    EXPECT_EQ(err, ":5: cannot read windowscale = 3x (kept the default)\n");
}

TEST(Settings, SectionPrefixesAreExact) {
    UserSettings s;
    // Case matters in "Keyboard." and "Player" but not in "Shortcuts": the first and third
    // sections are ignored, so disk stays D and a stays Z.
    load("[keyboard.shortcuts]\ndisk = F1\n[Keyboard.SHORTCUTS]\nmenu = F2\n"
         "[Keyboard.player1]\na = Q\n[Keyboard.Player2]\nb = W\n[Gamepad.Player1]\na = y\n",
         &s);
    EXPECT_EQ(s.input.shortcuts[SC_DISK].key, SDL_SCANCODE_D);
    EXPECT_EQ(s.input.shortcuts[SC_MENU].key, SDL_SCANCODE_F2);
    EXPECT_EQ(s.input.buttons[0][0].key, SDL_SCANCODE_Z);
    EXPECT_EQ(s.input.buttons[1][1].key, SDL_SCANCODE_W);
    // Pad bindings hold the SDL button number plus one, which keeps button A, number 0 in SDL,
    // distinct from zero.
    EXPECT_EQ(s.input.buttons[0][0].pad, SDL_CONTROLLER_BUTTON_Y + 1);
}

TEST(Settings, InputKeysAndBindingErrors) {
    UserSettings s;
    std::string err = load("[Input]\nPlayer2Source = 0\nplayer1Source = 0\nPlayer1DEVICE = abc\n"
                           "Player1Deadzone = 150\n[Gamepad.Shortcuts]\ndisk = a+\n"
                           "[Keyboard.Player1]\nstart = NoSuchKey\n",
                           &s);
    EXPECT_EQ(s.input.source[1], 0);
    EXPECT_EQ(s.input.source[0], 1);
    EXPECT_STREQ(s.input.device[0], "abc");
    EXPECT_EQ(s.input.deadzone[0], 100);
    // The default survives the bad "a+": left shoulder is SDL button 9, stored as 10.
    EXPECT_EQ(s.input.shortcuts[SC_DISK].pad, 10);
    EXPECT_EQ(err, ":7: cannot read disk = a+ (kept the default)\n"
                   ":9: cannot read start = NoSuchKey (kept the default)\n");
}

TEST(Settings, ZapperAndFdsWords) {
    UserSettings s;
    std::string err = load("[Zapper]\nMouse = OFF\nCrosshair = maybe\n"
                           "[FDS]\nAutoSwap =\nFastLoad = On\nBios = /x/bios.rom\n",
                           &s);
    EXPECT_EQ(s.ZapperMouse, 0);
    // Only the Mouse line sets a flag here; the unreadable Crosshair line leaves none.
    EXPECT_EQ(s.flags, SETTINGS_READ_MOUSE);
    EXPECT_EQ(s.Crosshair, 1);
    // An empty AutoSwap value gives -1 and no error line.
    EXPECT_EQ(s.AutoSwap, -1);
    EXPECT_EQ(s.FastLoad, 1);
    EXPECT_STREQ(s.Bios, "/x/bios.rom");
    EXPECT_EQ(err, ":3: cannot read Crosshair = maybe (kept the default)\n");
}

void ext_load(void *ctx, const char *key, const char *value) {
    std::string *seen = (std::string *)ctx;
    *seen += std::string(key) + "=" + value + ";";
}
void ext_save(void *, FILE *f) { fputs("Lang = en\n", f); }

TEST(Settings, GameSectionGoesToTheExtension) {
    std::string seen;
    SettingsExtension ext = {&seen, ext_load, ext_save};
    UserSettings s;
    load("[Game]\nViewMode = 9\nLang = en\n[Other]\nLang = fr\n", &s, &ext);
    // ViewMode is clamped to 2 and not passed on; the extension sees just the unknown key of
    // [Game], not the same key under [Other].
    EXPECT_EQ(s.ViewMode, 2);
    EXPECT_EQ(seen, "Lang=en;");
}

TEST(Settings, SaveThenLoadRoundTrips) {
    TempDir d;
    std::string p = d.file("config.ini");
    UserSettings a;
    cyc_settings_default(&a);
    a.WindowScale = 5;
    a.Fullscreen = 2;
    a.Volume = 40;
    a.AutoSwap = 0;
    a.FastLoad = 1;
    snprintf(a.PlayerName, sizeof a.PlayerName, "Ana");
    snprintf(a.input.device[1], 40, "030000005e040000");
    a.input.buttons[1][3].key = SDL_SCANCODE_KP_ENTER;
    a.input.shortcuts[SC_SCREENSHOT].pad = 1144;
    a.ViewMode = 1;
    SettingsExtension ext = {nullptr, nullptr, ext_save};
    ASSERT_TRUE(cyc_settings_save(&a, p.c_str(), &ext));
    std::string text = read(p);
    EXPECT_EQ(text.rfind("# Pelquin cycle-backend settings: the launcher", 0), 0u);
    EXPECT_NE(text.find("[FDS]\n# on, off, or default (the game's own setting)\nAutoSwap = off\n"
                        "FastLoad = on\n"),
              std::string::npos);
    EXPECT_NE(text.find("[Gamepad.Shortcuts]\ndisk = leftshoulder\n"), std::string::npos);
    EXPECT_NE(text.find("[Game]\nViewMode = 1\nLang = en\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    UserSettings b;
    cyc_settings_default(&b);
    // The file still holds the extension's Lang line, so this also shows that loading succeeds
    // without an extension.
    ASSERT_TRUE(cyc_settings_load(&b, p.c_str(), stderr, nullptr));
    b.flags = a.flags; // read flags are set by loading the [Zapper] keys
    EXPECT_EQ(b.flags, a.flags);
    // This compares raw bytes, including padding and whatever follows the end of each string, so
    // both records must start from identical defaults.
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
}

TEST(Settings, MissingFileAndFailedWriteKeepThings) {
    TempDir d;
    UserSettings s;
    cyc_settings_default(&s);
    // A value other than the default of 100, so a failed load that reset the record would show.
    s.Volume = 7;
    EXPECT_FALSE(cyc_settings_load(&s, d.file("absent.ini").c_str(), nullptr, nullptr));
    EXPECT_EQ(s.Volume, 7);
    // A file that opens but fails on reading (a folder of that name) counts as unreadable and
    // changes nothing.
    ASSERT_EQ(mkdir(d.file("folder.ini").c_str(), 0755), 0);
    // Cleared so that the EISDIR below can only come from this load.
    errno = 0;
    EXPECT_FALSE(cyc_settings_load(&s, d.file("folder.ini").c_str(), nullptr, nullptr));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(s.Volume, 7);
    std::string p = d.file("config.ini");
    write(p, "old");
    EXPECT_FALSE(cyc_settings_save(&s, (d.file("no/such/dir/config.ini")).c_str(), nullptr));
    EXPECT_EQ(read(p), "old");
}

TEST(Settings, DefaultPathIsBesideTheProgram) {
    std::string p = cyc_settings_default_path();
    // "/config.ini" is 11 characters long; a shorter path would make the subtraction below wrap
    // around and substr throw.
    ASSERT_GT(p.size(), 11u);
    EXPECT_EQ(p.substr(p.size() - 11), "/config.ini");
}

} // namespace
