// A picture-processor world for the English layer's tests: a four-screen cartridge with CHR
// RAM, so each of the four nametables is its own 1 KB of CIRAM, and direct setters for the
// per-line records, pattern bytes, palette, OAM, CPU RAM and the finished frame that the
// renderer's queries read.
#pragma once
#include "core/cart/cart.h"
#include "core/machine.h"
#include "core/ppu/palette.h"
#include "core/ppu/ppu.h"
#include "services/render.h"
#include "tests/runtime/test_machine.h"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace gbw {

// Powers on the four-screen cartridge and clears the frame: every nametable byte blank ($FF),
// every line record showing nothing (scroll 0,0, control 0, mask 0), palette and frame zero.
inline void reset() {
    testm::Image img(0, 1, 0, 0x08);
    std::string err = testm::boot(img);
    ASSERT_EQ(err, "");
    ASSERT_TRUE(hw_cart.info.four_screen);
    memset(ppu.ciram, 0xFF, sizeof ppu.ciram);
    memset(ppu.palette, 0, sizeof ppu.palette);
    memset(ppu.oam, 0xF8, sizeof ppu.oam);
    for (int i = 0; i < 240; i++)
        hw_frame_lines[i] = FrameLine{0, 0, 0, 0};
    for (int i = 0; i < 256 * 240; i++)
        hw_frame_index[i] = 0;
    for (u32 i = 0; i < hw_cart.chr_size; i++)
        hw_cart.chr[i] = 0;
    memset(cyc_cpu_ram(), 0, 0x800);
}

// A line record whose queries report scroll (x, y) with the given control and mask bits.
inline void set_line(int line, int x, int y, u8 control, u8 mask) {
    testm::ScrollV s = testm::scroll_to_v(x, y);
    hw_frame_lines[line] = FrameLine{s.v, s.fine_x, control, mask};
}

// Lines first..first+count-1 showing the background of table $1000 from world (x, y + k).
inline void show_bg(int first, int count, int x, int y, u8 mask = 0x08, u8 control = 0x10) {
    for (int k = 0; k < count; k++)
        if (first + k >= 0 && first + k < 240) set_line(first + k, x, (y + k) % 480, control, mask);
}

// Lines that show the screen straight: line L at scroll y = L + offset (the game's usual 239).
inline void show_screen(int first, int count, int x, int offset = 239, u8 mask = 0x08) {
    for (int k = 0; k < count; k++) {
        int line = first + k;
        set_line(line, x, (line + offset) % 480, 0x10, mask);
    }
}

inline void nt(u16 address, u8 value) {
    ppu.ciram[(address - 0x2000) & 0xFFF] = value;
}
inline void nt(u16 address, std::initializer_list<u8> bytes) {
    for (u8 b : bytes)
        nt(address++, b);
}
inline void nt_text(u16 address, const char *text) {
    while (*text)
        nt(address++, (u8)*text++);
}

// World tile (column mod 64, row mod 60) of the four nametables.
inline void world(int column, int row, u8 value) {
    column &= 63;
    row = ((row % 60) + 60) % 60;
    nt((u16)(0x2000 + 0x400 * ((row / 30) * 2 + column / 32) + 32 * (row % 30) + column % 32),
       value);
}
inline void world_row(int column, int row, std::initializer_list<u8> bytes) {
    for (u8 b : bytes)
        world(column++, row, b);
}

// A pattern byte at a picture-processor address $0000-$1FFF (CHR RAM of the cartridge).
inline void chr(u16 address, u8 value) {
    address &= 0x1FFF;
    hw_cart.chr[((u32)hw_cart.chr_off[address >> 10] + (address & 0x3FF)) % hw_cart.chr_size] =
        value;
}
inline void chr(u16 address, std::initializer_list<u8> bytes) {
    for (u8 b : bytes)
        chr(address++, b);
}

// Palette entry i holds colour index `index`, shown as `argb` (no emphasis).
inline void palette(int i, u8 index, u32 argb) {
    ppu.palette[i & 31] = index;
    hw_palette_argb[index & 0x3F] = argb;
}

// The finished frame: pixel (x, y) of the renderer's picture gets colour index `index`.
inline void frame_pixel(int x, int y, u16 index) {
    hw_frame_index[y * 256 + x] = index;
}
inline void frame_fill(u16 index) {
    for (int i = 0; i < 256 * 240; i++)
        hw_frame_index[i] = index;
}

inline void sprite(int n, u8 y, u8 tile, u8 attr, u8 x) {
    ppu.oam[n * 4] = y;
    ppu.oam[n * 4 + 1] = tile;
    ppu.oam[n * 4 + 2] = attr;
    ppu.oam[n * 4 + 3] = x;
}

// Window frames: a w x h tile frame at world (column, row), interior blank.
inline void frame(int column, int row, int w, int h) {
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            u8 t = 0xFF;
            bool top = r == 0, bottom = r == h - 1, left = c == 0, right = c == w - 1;
            if (top)
                t = left ? 0xC0 : right ? 0xC1 : 0xC4;
            else if (bottom)
                t = left ? 0xC2 : right ? 0xC3 : 0xC4;
            else if (left || right)
                t = 0xC5;
            world(column + c, row + r, t);
        }
}

// Native text codes with their marks: glyph tiles from `glyphs`, marks 32 bytes above
// (tile = (code & $7F) + $80 below $40, else + $86; mark $F4 when bit 7 is set).
inline void native_text(u16 glyphs, std::initializer_list<u8> codes) {
    for (u8 code : codes) {
        u8 v = code & 0x7F;
        nt(glyphs, (u8)(v < 0x40 ? v + 0x80 : v + 0x86));
        nt((u16)(glyphs - 32), (u8)(code & 0x80 ? 0xF4 : 0xFF));
        glyphs++;
    }
}

// Pixels of english_picture in a rectangle equal to `argb`.
inline int count_color(const u32 *picture, int x, int y, int w, int h, u32 argb) {
    int n = 0;
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++)
            if (r >= 0 && r < 240 && c >= 0 && c < 256 && picture[r * 256 + c] == argb) n++;
    return n;
}

// Runs each test in a fresh temporary folder, so status logs and catalogues start empty.
class TempDir {
  public:
    TempDir() {
        old_ = std::filesystem::current_path();
        static int n = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("pelquin_gb_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~TempDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path old_, dir_;
};

inline void write_file(const char *name, const std::string &text) {
    FILE *f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}
inline std::string read_file(const char *name) {
    FILE *f = fopen(name, "rb");
    if (!f) return "";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

} // namespace gbw
