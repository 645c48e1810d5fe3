#include "game/text_trace.h"
#include "core/cpu/cpu.h"
#include "tests/game/lookup_fixture.h"
#include <regex>

using lookupfx::exists;
using lookupfx::lines_of;
using lookupfx::read_text;
using lookupfx::write_text;

namespace {

const char *kHeader = "TEXT READER TRACE V1\n"
                      "PC column is CPU PC during the cycle, not necessarily instruction start.\n"
                      "PRG_BANK4 identifies the mapping during that access.\n";

class TextTrace : public lookupfx::WorkFolder {
  protected:
    void SetUp() override {
        WorkFolder::SetUp();
        cyc_trace_cycle_hook = nullptr;
        cyc_trace_file = nullptr;
        cyc_trace_enabled = 0;
        // An NROM cartridge: LDA #$D2; STA $2007; STA $3FFF; STA $2006; LDA #$D1; STA $2007;
        // JMP $C000.
        testm::Image img(0, 2, 0);
        img.at(0xC000, {0xA9, 0xD2, 0x8D, 0x07, 0x20, 0x8D, 0xFF, 0x3F, 0x8D, 0x06, 0x20, 0xA9,
                        0xD1, 0x8D, 0x07, 0x20, 0x4C, 0x00, 0xC0});
        ASSERT_EQ(testm::boot(img), "");
    }
    void TearDown() override {
        text_trace_stop();
        cyc_trace_cycle_hook = nullptr;
        cyc_trace_file = nullptr;
        cyc_trace_enabled = 0;
        WorkFolder::TearDown();
    }
    // Drops the request and calls the frame end until it is taken; returns the calls made.
    static int request() {
        write_text("./trace_text.request", "");
        for (int n = 1; n <= 30; n++) {
            text_trace_frame_end();
            if (!exists("./trace_text.request")) return n;
        }
        return 0;
    }
    static void cycle(char kind, u16 address, u8 value, u8 dma = 0) {
        CycCycleEvent e{};
        e.address = address;
        e.value = value;
        e.kind = kind;
        e.dma = dma;
        observe_cycle(&e);
    }
};

} // namespace

TEST_F(TextTrace, RequestIsTakenOnEveryThirtiethCall) {
    EXPECT_GT(request(), 0);
    EXPECT_TRUE(text_trace_active());
    EXPECT_EQ(cyc_trace_cycle_hook, observe_cycle);
    EXPECT_EQ(cyc_trace_enabled, 1);
    EXPECT_EQ(read_text("./text_reader_trace.txt"), kHeader);
    text_trace_stop();
    EXPECT_EQ(cyc_trace_cycle_hook, nullptr);
    EXPECT_EQ(cyc_trace_enabled, 0);
    EXPECT_EQ(request(), 30) << "the count goes on from the last check";
}

TEST_F(TextTrace, AnEventWritesTheHistoryTheCycleAndTheNextSixtyFour) {
    ASSERT_GT(request(), 0);
    cpu.pc = 0xC123;
    for (int i = 0; i < 200; i++)
        cycle('R', (u16)(0x0100 + i), (u8)i);
    cycle('W', 0x2007, 0xD2);
    for (int i = 0; i < 64; i++)
        cycle(i & 1 ? '-' : 'R', (u16)(0xC000 + i), 0x5A);
    cycle('W', 0x2007, 0xD1); // history again, no event
    text_trace_stop();

    std::string want = kHeader;
    want += "\nEVENT 1: PPU DATA WRITE D2\nPC_DURING_CYCLE KIND ADDRESS VALUE PRG_BANK4 DMA\n";
    char line[64];
    for (int i = 8; i < 200; i++) { // the last 192 cycles, oldest first
        snprintf(line, sizeof line, "C123 R %04X %02X 0 0\n", 0x0100 + i, i);
        want += line;
    }
    want += "C123 W 2007 D2 0 0\n";
    for (int i = 0; i < 64; i++) {
        snprintf(line, sizeof line, "C123 %c %04X 5A 4 0\n", i & 1 ? '-' : 'R', 0xC000 + i);
        want += line;
    }
    want += "END_EVENT\n\nTRACE_COMPLETE events=1\n";
    EXPECT_EQ(read_text("./text_reader_trace.txt"), want);
}

TEST_F(TextTrace, OnlyNonDmaWritesOfD2ToTheDataPortAreEvents) {
    struct Case {
        char kind;
        u16 address;
        u8 value, dma;
        bool event;
    } cases[] = {
        {'W', 0x2007, 0xD2, 0, true},  {'W', 0x3FFF, 0xD2, 0, true},  {'W', 0x200F, 0xD2, 0, true},
        {'W', 0x2006, 0xD2, 0, false}, {'W', 0x2007, 0xD1, 0, false}, {'R', 0x2007, 0xD2, 0, false},
        {'W', 0x2007, 0xD2, 1, false}, {'W', 0x4007, 0xD2, 0, false}, {'W', 0x1FFF, 0xD2, 0, false},
        {'-', 0x2007, 0xD2, 0, false},
    };
    for (const Case &c : cases) {
        ASSERT_GT(request(), 0);
        cycle(c.kind, c.address, c.value, c.dma);
        text_trace_stop();
        std::string text = read_text("./text_reader_trace.txt");
        EXPECT_EQ(text.find("EVENT 1:") != std::string::npos, c.event)
            << c.kind << " " << std::hex << c.address << " " << (int)c.value << " " << (int)c.dma;
    }
}

TEST_F(TextTrace, EndsAfterEightEventsOnceTheirLinesAreWritten) {
    ASSERT_GT(request(), 0);
    for (int e = 0; e < 10; e++) {
        cycle('W', 0x2007, 0xD2);
        // D2 writes while lines are pending are lines, not events.
        for (int i = 0; i < (e == 7 ? 10 : 64); i++)
            cycle('W', 0x2007, 0xD2);
        text_trace_frame_end();
        EXPECT_TRUE(text_trace_active()) << e;
        if (e == 7) break;
    }
    for (int i = 0; i < 54; i++)
        cycle('W', 0x2007, 0xD2);
    EXPECT_TRUE(text_trace_active());
    for (int i = 0; i < 20; i++)
        cycle('W', 0x2007, 0xD2); // no ninth event
    text_trace_frame_end();
    EXPECT_FALSE(text_trace_active());
    EXPECT_EQ(cyc_trace_cycle_hook, nullptr);
    std::vector<std::string> lines = lines_of(read_text("./text_reader_trace.txt"));
    int events = 0, ends = 0;
    for (const std::string &l : lines) {
        events += l.rfind("EVENT ", 0) == 0;
        ends += l == "END_EVENT";
    }
    EXPECT_EQ(events, 8);
    EXPECT_EQ(ends, 8);
    EXPECT_EQ(lines.back(), "TRACE_COMPLETE events=8");
}

TEST_F(TextTrace, EndsAfterEighteenHundredFramesWithoutEvents) {
    cyc_trace_enabled = 1; // the value before the trace comes back
    ASSERT_GT(request(), 0);
    for (int f = 1; f < 1800; f++)
        text_trace_frame_end();
    EXPECT_TRUE(text_trace_active());
    text_trace_frame_end();
    EXPECT_FALSE(text_trace_active());
    EXPECT_EQ(cyc_trace_enabled, 1);
    EXPECT_EQ(read_text("./text_reader_trace.txt"),
              std::string(kHeader) + "\nTRACE_COMPLETE events=0\n");
}

namespace {
void other_cycle_hook(const CycCycleEvent *) {}
} // namespace

TEST_F(TextTrace, AnotherTraceOrAnUnwritableFileStopsIt) {
    FILE *host_trace = tmpfile();
    ASSERT_NE(host_trace, nullptr);
    cyc_trace_file = host_trace;
    EXPECT_GT(request(), 0);
    EXPECT_EQ(read_text("./text_reader_trace.txt"), "STOP: Another trace is already active.\n");
    EXPECT_FALSE(text_trace_active());
    EXPECT_EQ(cyc_trace_cycle_hook, nullptr);
    cyc_trace_file = nullptr;
    fclose(host_trace);

    cyc_trace_cycle_hook = other_cycle_hook;
    EXPECT_GT(request(), 0);
    EXPECT_EQ(read_text("./text_reader_trace.txt"), "STOP: Another trace is already active.\n");
    EXPECT_EQ(cyc_trace_cycle_hook, other_cycle_hook);
    cyc_trace_cycle_hook = nullptr;

    // The trace file cannot be created: the request waits.
    std::filesystem::remove("./text_reader_trace.txt");
    std::filesystem::create_directory("./text_reader_trace.txt");
    EXPECT_EQ(request(), 0);
    EXPECT_TRUE(exists("./trace_text.request"));
    EXPECT_FALSE(text_trace_active());
}

TEST_F(TextTrace, TracesTheRunningGame) {
    ASSERT_GT(request(), 0);
    for (int f = 0; f < 5 && text_trace_active(); f++) {
        cyc_run_frame();
        text_trace_frame_end();
    }
    EXPECT_FALSE(text_trace_active());
    std::vector<std::string> lines = lines_of(read_text("./text_reader_trace.txt"));
    std::regex event_cycle("[0-9A-F]{4} W (2007|3FFF) D2 0 0");
    std::regex code_fetch("C0[0-9A-F]{2} R C0[0-9A-F]{2} [0-9A-F]{2} 4 0");
    int events = 0, fetches = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].rfind("EVENT ", 0) != 0) continue;
        events++;
        // History (at most 192 lines), the event's own cycle, 64 lines, END_EVENT.
        size_t end = i + 1;
        while (end < lines.size() && lines[end] != "END_EVENT")
            end++;
        ASSERT_LT(end, lines.size());
        size_t j = end - 65;
        ASSERT_GE(j, i + 2);
        EXPECT_LE(j - (i + 2), 192u);
        EXPECT_TRUE(std::regex_match(lines[j], event_cycle)) << lines[j];
        for (size_t k = j + 1; k < j + 65; k++)
            fetches += std::regex_match(lines[k], code_fetch);
    }
    EXPECT_EQ(events, 8);
    EXPECT_GT(fetches, 0) << "code at $C000 of NROM-256 is bank 4";
    EXPECT_EQ(lines.back(), "TRACE_COMPLETE events=8");
}
