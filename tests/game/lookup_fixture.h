// Fixtures for the English layer's tests: a fresh working folder per test (the layer reads and
// writes its files there), and a small 128 KB Korrel X1-005 cartridge that calls the game's
// text routine the way the game does.
//
// The cartridge: the reset code at $E000 maps 8 KB bank 11 at $C000 (4 KB banks 22 and 23 at
// $C000 and $D000; another bank on request) and waits until RAM $44 is non-zero; then it loops: X,
// Y from RAM $40/$41, a JSR that returns to $D3D3 (STX $1A; STY $1B; JSR $DE64), then X, Y from
// $42/$43 and a JSR that returns to $D3E5 (STX $1A; STY $1B; JSR $DE84), and again.
#pragma once
#include "core/cart/cart.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "runtime/run_loop.h"
#include "services/mod_api.h"
#include "tests/runtime/test_machine.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lookupfx {

// Runs the test inside a new empty folder and goes back (and removes it) afterwards.
class WorkFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/pelquin_game_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path old_, dir_;
};

inline std::string read_text(const char *path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "<missing>";
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_text(const char *path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline bool exists(const char *path) {
    return std::filesystem::exists(path);
}

inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

constexpr u32 kPrgSize = 128 * 1024;

struct TextCart {
    testm::Image image{80, 8, 1};
    u8 bank8; // 8 KB bank mapped at $C000

    explicit TextCart(u8 bank = 11) : bank8(bank) {
        put_cpu(0xE000, {0x78, 0xA9, bank, 0x8D, 0xFE, 0x7E, 0xA2, 0xFF, 0x9A, // map, stack
                         0xA5, 0x44, 0xF0, 0xFC,                               // wait $44
                         0xA6, 0x40, 0xA4, 0x41, 0x4C, 0xD0, 0xD3});           // first text
        put_cpu(0xE100, {0x60});
        put_cpu(0xD3D0, {0x20, 0x00, 0xE1, 0x86, 0x1A, 0x84, 0x1B, 0x20, 0x64, 0xDE});
        put_cpu(0xD3E2, {0x20, 0x00, 0xE1, 0x86, 0x1A, 0x84, 0x1B, 0x20, 0x84, 0xDE});
        put_cpu(0xDE64, {0x68, 0x68, 0xA6, 0x42, 0xA4, 0x43, 0x4C, 0xE2, 0xD3});
        put_cpu(0xDE84, {0x68, 0x68, 0x4C, 0x09, 0xE0});
        image.vectors(0xE000, 0xE000, 0xE000);
    }
    u8 *prg() { return image.bytes.data() + 16; }
    // PRG offset of a CPU address at $C000-$FFFF.
    u32 offset_of(u16 address) const {
        if (address >= 0xE000) return 0x1E000u + (address - 0xE000u);
        return bank8 * 0x2000u + (address & 0x1FFFu);
    }
    void put(u32 offset, std::initializer_list<u8> bytes) {
        for (u8 b : bytes)
            prg()[offset++] = b;
    }
    void put(u32 offset, const std::vector<u8> &bytes) {
        for (u8 b : bytes)
            prg()[offset++] = b;
    }
    void put_cpu(u16 address, std::initializer_list<u8> bytes) { put(offset_of(address), bytes); }
    void put_cpu(u16 address, const std::vector<u8> &bytes) { put(offset_of(address), bytes); }

    // Loads, powers on and runs one frame so the text banks are mapped; the text routine is
    // not called until go() is.
    void boot() {
        std::string err = testm::boot(image);
        ASSERT_EQ(err, "");
        cyc_cpu_ram()[0x44] = 0;
        cyc_run_frame();
        ASSERT_EQ(hw_prg_bank4(0xD000), 2u * bank8 + 1);
    }
    // Sets the two text pointers and the text cursor, then lets the loop run for a frame.
    void go(u16 first, u16 second, u8 column, u8 row) {
        u8 *ram = cyc_cpu_ram();
        ram[0x40] = (u8)first;
        ram[0x41] = (u8)(first >> 8);
        ram[0x42] = (u8)second;
        ram[0x43] = (u8)(second >> 8);
        ram[0x37] = column;
        ram[0x38] = row;
        ram[0x44] = 1;
        cyc_run_frame();
    }
};

// Lines 193..232 as the game's dialogue band shows them: background table $1000, scroll x 16,
// scroll y = line + 239.
inline void set_dialogue_layout() {
    for (int line = 193; line <= 232; line++) {
        testm::ScrollV s = testm::scroll_to_v(16, line + 239);
        hw_frame_lines[line] = FrameLine{s.v, s.fine_x, 0x10, 0x08};
    }
}

// The first nametable all blank.
inline void clear_first_nametable() {
    for (int i = 0; i < 0x400; i++)
        ppu.ciram[i] = 0xFF;
}

} // namespace lookupfx
