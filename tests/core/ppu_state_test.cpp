// The field table, state dump and power-on state of the picture processor.
#include "core/ppu/ppu_internal.h"
#include "ppu_fixture.h"
#include <cstring>
#include <string>

using namespace ppu_test;

TEST(PpuState, FieldTableCoversTheNamedBytesInOrder) {
    ASSERT_EQ(ppu_field_count, 109);
    EXPECT_STREQ(ppu_fields[0].name, "scanline");
    EXPECT_STREQ(ppu_fields[108].name, "color");
    u32 end = 0, bytes = 0;
    for (int i = 0; i < ppu_field_count; i++) {
        EXPECT_GE(ppu_fields[i].offset, end) << ppu_fields[i].name;
        end = ppu_fields[i].offset + ppu_fields[i].size;
        bytes += ppu_fields[i].size;
    }
    EXPECT_EQ(end, 272u);
    // 272 bytes less the two alignment pads and the next-deadline word.
    EXPECT_EQ(bytes, 272u - 2 - 8);
    struct Row {
        const char *name;
        u32 offset, size;
    } rows[] = {{"io_decay_deadline", 64, 64}, {"read_buffer", 136, 1}, {"rl", 146, 5},
                {"oam2", 180, 32},            {"sprite_row", 220, 2},  {"spr_x", 249, 8},
                {"palc_v_left", 267, 1}};
    for (const Row &r : rows) {
        bool found = false;
        for (int i = 0; i < ppu_field_count; i++)
            if (!strcmp(ppu_fields[i].name, r.name)) {
                found = true;
                EXPECT_EQ(ppu_fields[i].offset, r.offset) << r.name;
                EXPECT_EQ(ppu_fields[i].size, r.size) << r.name;
            }
        EXPECT_TRUE(found) << r.name;
    }
}

static std::string dump_text() {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    ppu_state_dump(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

static std::string dump_line(const std::string &text, const char *name) {
    std::string key = std::string("ppu.") + name + " ";
    size_t p = text.find("\n" + key);
    if (p == std::string::npos) return "";
    size_t e = text.find('\n', p + 1);
    return text.substr(p + 1, e - p - 1);
}

TEST(PpuState, DumpPrintsBytesInMemoryOrderInGroupsOf32) {
    reset(0);
    ppu.dot = 0x0102;
    for (int b = 0; b < 8; b++) ppu.io_decay_deadline[b] = 0x1111111111111111ull * (b + 1);
    std::string text = dump_text();
    EXPECT_EQ(text.substr(0, 18), "ppu.scanline 0000\n");
    EXPECT_EQ(dump_line(text, "dot"), "ppu.dot 0201");
    std::string l = dump_line(text, "io_decay_deadline");
    std::string expect = "ppu.io_decay_deadline ";
    for (int k = 0; k < 64; k++) {
        if (k == 32) expect += " ";
        char h[3];
        snprintf(h, sizeof h, "%02X", 0x11 * (k / 8 + 1));
        expect += h;
    }
    EXPECT_EQ(l, expect);
    EXPECT_EQ(dump_line(text, "oam2"), "ppu.oam2 " + std::string(64, 'F'));
    int lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 109);
}

TEST(PpuState, HashFollowsTheFieldsOnly) {
    reset(0);
    u64 a = ppu_state_hash(7);
    ppu.oam[3] ^= 0xFF;         // OAM belongs to the memory hash
    ppu.io_next_deadline = 123; // not a field
    EXPECT_EQ(ppu_state_hash(7), a);
    ppu.fine_x ^= 1;
    EXPECT_NE(ppu_state_hash(7), a);
}

TEST(PpuState, PowerOnContents) {
    reset(0);
    EXPECT_EQ(ppu.odd_frame, 1);
    EXPECT_EQ(ppu.io_next_deadline, ~0ull);
    EXPECT_EQ(ppu.ciram[0], 0xF0);
    EXPECT_EQ(ppu.ciram[2], 0x0F);
    EXPECT_EQ(ppu.ciram[0x10], 0x0F);
    EXPECT_EQ(ppu.ciram[0x12], 0xF0);
    EXPECT_EQ(ppu.palette[2], 0x28);
    EXPECT_EQ(ppu.palette[22], 0x21);
    EXPECT_EQ(ppu.oam2[31], 0xFF);
    EXPECT_STREQ(cyc_ppu_implementation(), "LLE");
}

TEST(PpuState, LineRecordsTakeScrollAndControlAtDot1) {
    reset(0);
    run_to(241, 10);
    cycle_write(0x2000, 0x38); // sprite table 1, background table 1, 8x16
    cycle_write(0x2005, 0x0D); // fine x 5, coarse x 1
    cycle_write(0x2005, 0x00);
    cycle_write(0x2001, 0xFE); // all shown, emphasis 7
    run_to(10, 2);
    const FrameLine &l = cyc_frame_lines()[10];
    EXPECT_EQ(l.fine_x, 5);
    EXPECT_EQ(l.control, 0x38);
    EXPECT_EQ(l.mask, 0xFE);
    EXPECT_EQ(l.v & 0x1F, 1 + 2); // coarse x after the two prefetched tiles
    EXPECT_EQ((l.v >> 12) & 7, 10 & 7);
}
