#include "game/attach.h"
#include "core/cpu/cpu.h"
#include "game/compose.h"
#include "game/lookup.h"
#include "game/text_trace.h"
#include "services/render.h"
#include "tests/game/lookup_fixture.h"
#include <cstring>

using lookupfx::exists;
using lookupfx::lines_of;
using lookupfx::read_text;
using lookupfx::write_text;

namespace {

constexpr int kAlteredRow = 16; // PRG $04DD7, where the game has $CA

class Attach : public lookupfx::WorkFolder {
  protected:
    void SetUp() override {
        WorkFolder::SetUp();
        cyc_mod_clear_rom_read_overrides();
        cyc_mod_set_return_hook(nullptr);
        // A 128 KB X1-005 image with the game's prompt bytes (but one), a marked CHR row, and
        // code that maps 8 KB banks 2, 5, 11 and reads three prompt bytes into RAM $00-$02.
        testm::Image img(80, 8, 1);
        u8 *prg = img.bytes.data() + 16;
        for (const PrgPatch &p : patches)
            prg[p.prg_offset] = p.expected;
        prg[patches[kAlteredRow].prg_offset] = 0x00;
        for (int i = 0; i < 16; i++)
            img.chr()[i] = (u8)(0xA0 + i);
        img.at(0xE000, {0xA9, 0x02, 0x8D, 0xFA, 0x7E, 0xA9, 0x05, 0x8D, 0xFC, 0x7E, 0xA9,
                        0x0B, 0x8D, 0xFE, 0x7E, 0xAD, 0x9F, 0x8D, 0x85, 0x00, 0xAD, 0xD7,
                        0x8D, 0x85, 0x01, 0xAD, 0xF9, 0x8D, 0x85, 0x02, 0x4C, 0x1E, 0xE0});
        img.vectors(0xE000, 0xE000, 0xE000);
        ASSERT_EQ(testm::boot(img), "");
    }
    void TearDown() override {
        text_trace_stop();
        cyc_mod_clear_rom_read_overrides();
        cyc_mod_set_return_hook(nullptr);
        WorkFolder::TearDown();
    }
    // Drops the request and calls the frame end until it is taken; returns the calls made.
    static int capture() {
        write_text("./capture_screen.request", "");
        for (int n = 1; n <= 30; n++) {
            translation_capture_frame(0);
            if (!exists("./capture_screen.request")) return n;
        }
        return 0;
    }
};

} // namespace

TEST_F(Attach, TheTableOffersPresentStartAndFrameEndOnly) {
    EXPECT_EQ(cyc_host_extras(), &translation_extras);
    const CycHostExtras &t = translation_extras;
    EXPECT_EQ(t.user, 0u);
    EXPECT_EQ(t.present, english_display_present);
    EXPECT_EQ(t.start, translation_power_on);
    EXPECT_EQ(t.frame_end, translation_capture_frame);
    CycHostExtras rest = t;
    rest.present = nullptr;
    rest.start = nullptr;
    rest.frame_end = nullptr;
    const CycHostExtras none{};
    EXPECT_EQ(memcmp(&rest, &none, sizeof rest), 0) << "every other slot is null";
}

TEST_F(Attach, StartSpellsThePromptAndLogsEveryRow) {
    translation_power_on(0);
    std::string want;
    char line[64];
    for (int i = 0; i < PRG_PATCH_COUNT; i++) {
        snprintf(line, sizeof line, "PRG %05X: %s\n", patches[i].prg_offset,
                 i == kAlteredRow ? "FAILED" : "registered");
        want += line;
    }
    want += "Registered 40 of 41 test bytes.\n";
    EXPECT_EQ(read_text("./menu_translation_test.log"), want);
    EXPECT_EQ(cyc_mod_rom_read_override_count(), 40);
    EXPECT_EQ(cyc_mod_return_hook(), lookup_return_observer);
    EXPECT_EQ(lookupfx::lines_of(read_text("./text_lookup_probe.log")).size(), 2u);

    cyc_run_frame();
    const u8 *ram = cyc_cpu_ram();
    EXPECT_EQ(ram[0], 'E'); // $04D9F
    EXPECT_EQ(ram[1], 0x00) << "the row whose byte differs is left alone";
    EXPECT_EQ(ram[2], 'K'); // $04DF9
}

TEST_F(Attach, PatchTextSpellsThePrompt) {
    std::string text;
    for (const PrgPatch &p : patches)
        text += (char)p.value;
    EXPECT_EQ(text, "ERASE ERASE SAVE?  NO OKERASE SAVE? NO OK");
    const u32 starts[] = {0x04D9F, 0x04DCD, 0x04DDC, 0x04DE0, 0x04DE6, 0x04DF4, 0x04DF8};
    int row = 0;
    for (u32 s : starts)
        for (u32 a = s; row < PRG_PATCH_COUNT && patches[row].prg_offset == a; a++)
            row++;
    EXPECT_EQ(row, PRG_PATCH_COUNT) << "rows run in table order over the seven ranges";
}

TEST_F(Attach, WithoutTheLogThePatchesApplyAllTheSame) {
    std::filesystem::create_directory("./menu_translation_test.log");
    translation_power_on(0);
    EXPECT_EQ(cyc_mod_rom_read_override_count(), 40);
}

TEST_F(Attach, CaptureWritesTheScreenStateSectionBySection) {
    cyc_run_frame();
    for (int i = 0; i < 16; i++)
        ppu.ciram[0x10 + i] = (u8)i;
    for (int i = 0; i < 16; i++)
        cyc_cpu_ram()[0x7F0 + i] = (u8)(0xF0 + i);
    testm::ScrollV s = testm::scroll_to_v(300, 329);
    hw_frame_lines[5] = FrameLine{s.v, s.fine_x, 0x10, 0x1E};
    hw_frame_lines[6] = FrameLine{0x0002, 0, 0x00, 0x00};
    ASSERT_GT(capture(), 0);
    std::vector<std::string> l = lines_of(read_text("./live_screen_capture.txt"));
    ASSERT_EQ(l.size(), 3u + 512 + 2 + 256 + 2 + 128 + 3 + 240 + 2 + 8 + 2);
    size_t chr = 3, nt = chr + 512 + 2, ram = nt + 256 + 2, lines = ram + 128 + 3,
           map = lines + 240 + 2;
    EXPECT_EQ(l[0], "LIVE SCREEN CAPTURE V1");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "[CHR]");
    EXPECT_EQ(l[chr], "0000: A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF");
    EXPECT_EQ(l[chr + 511].substr(0, 5), "1FF0:");
    EXPECT_EQ(l[nt - 2], "");
    EXPECT_EQ(l[nt - 1], "[NAMETABLE]");
    EXPECT_EQ(l[nt + 1], "2010: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(l[nt + 255].substr(0, 5), "2FF0:");
    EXPECT_EQ(l[ram - 1], "[CPU_RAM]");
    EXPECT_EQ(l[ram].substr(0, 5), "0000:");
    EXPECT_EQ(l[ram + 127], "07F0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF");
    EXPECT_EQ(l[lines - 3], "");
    EXPECT_EQ(l[lines - 2], "[LINES]");
    EXPECT_EQ(l[lines - 1], "Y SCROLL_X SCROLL_Y BG_TABLE MASK");
    EXPECT_EQ(l[lines + 5], "5 300 329 1000 1E");
    EXPECT_EQ(l[lines + 6], "6 0 0 0000 00");
    EXPECT_EQ(l[lines + 239].substr(0, 4), "239 ");
    EXPECT_EQ(l[map - 1], "[PRG_MAP]");
    const char *banks[] = {"8000: 4",  "9000: 5",  "A000: 10", "B000: 11",
                           "C000: 22", "D000: 23", "E000: 30", "F000: 31"};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(l[map + i], banks[i]);
    EXPECT_EQ(l[map + 8], "");
    EXPECT_EQ(l[map + 9], "END_CAPTURE");
    for (size_t i = chr; i < chr + 512; i++)
        ASSERT_EQ(l[i].size(), 5u + 16 * 3) << i;
}

TEST_F(Attach, CaptureRequestsAreCheckedEveryThirtiethFrameAndWaitForAWritableFile) {
    EXPECT_GT(capture(), 0);
    EXPECT_TRUE(exists("./live_screen_capture.txt"));
    EXPECT_EQ(capture(), 30);
    std::filesystem::remove("./live_screen_capture.txt");
    std::filesystem::create_directory("./live_screen_capture.txt");
    EXPECT_EQ(capture(), 0);
    EXPECT_TRUE(exists("./capture_screen.request")) << "the request stays in place";
}

TEST_F(Attach, FrameEndAlsoServesTheTextTrace) {
    write_text("./trace_text.request", "");
    for (int n = 0; n < 30 && exists("./trace_text.request"); n++)
        translation_capture_frame(0);
    EXPECT_TRUE(text_trace_active());
    EXPECT_EQ(lines_of(read_text("./text_reader_trace.txt")).front(), "TEXT READER TRACE V1");
}
