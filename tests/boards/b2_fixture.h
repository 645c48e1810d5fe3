// A synthetic cartridge for the board tests: every 4 KB PRG page and 1 KB CHR page holds its
// own page number, so a slot's contents tell which bank it shows.
#pragma once
#include "boards/board.h"
#include "boards/boards2.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <cstdlib>
#include <cstring>
#include <vector>

struct B2Cart {
    std::vector<u8> prg, chr;

    // The loader owns (and frees) the memory hw_cart points to; hand the test's own buffers
    // back before anything else loads an image.
    ~B2Cart() {
        if (hw_cart.prg == prg.data()) hw_cart.prg = nullptr, hw_cart.prg_size = 0, hw_cart.prg_pages = 0;
        if (hw_cart.chr == chr.data()) hw_cart.chr = nullptr, hw_cart.chr_size = 0, hw_cart.chr_pages = 0;
    }

    void load(int board, int sub = 0, u32 prg_kb = 256, u32 chr_kb = 256, u32 wram_kb = 8, bool chr_ram = false) {
        release_loaded();
        memset(&hw_cart, 0, sizeof hw_cart);
        prg.assign(prg_kb * 1024, 0);
        for (size_t i = 0; i < prg.size(); i++) prg[i] = (u8)(i >> 12);
        chr.assign(chr_kb * 1024, 0);
        for (size_t i = 0; i < chr.size(); i++) chr[i] = (u8)(i >> 10);
        hw_cart.prg = prg.data();
        hw_cart.prg_size = (u32)prg.size();
        hw_cart.prg_pages = hw_cart.prg_size / 4096;
        hw_cart.chr = chr.data();
        hw_cart.chr_size = (u32)chr.size();
        hw_cart.chr_pages = hw_cart.chr_size / 1024;
        hw_cart.chr_is_ram = chr_ram;
        hw_cart.info.prg_rom_size = hw_cart.prg_size;
        hw_cart.info.chr_rom_size = chr_ram ? 0 : hw_cart.chr_size;
        hw_cart.info.prg_ram_size = wram_kb * 1024;
        hw_cart.info.mapper = (u16)board;
        hw_cart.info.submapper = (u8)sub;
        hw_cart.board = (u16)board;
        hw_cart.wram_size = wram_kb * 1024;
        for (EepromState &e : hw_cart.eeprom) memset(e.data, 0xFF, sizeof e.data);
        memset(&hw, 0, sizeof hw);
        hw.cycles = 1000;
        hw_cart_power_on();
    }
    // Memory that the image loader allocated (malloc) for a cartridge a test loaded.
    void release_loaded() {
        if (hw_cart.prg && hw_cart.prg != prg.data()) free(hw_cart.prg);
        if (hw_cart.chr && hw_cart.chr != chr.data()) free(hw_cart.chr);
        hw_cart.prg = hw_cart.chr = nullptr;
    }
    // One CPU cycle with a write in it (the board clock runs first, as in the bus cycle).
    static void write(u16 a, u8 v) {
        hw.cycles++;
        if (hw_cart.cpu_clock_on) hw_cart_cpu_clock();
        hw_cart_cpu_write(a, v);
    }
    static void clock(int n = 1) {
        for (int i = 0; i < n; i++) {
            hw.cycles++;
            if (hw_cart.cpu_clock_on) hw_cart_cpu_clock();
        }
    }
    static int read(u16 a) {
        u8 v = 0;
        return hw_cart_cpu_read(a, &v) ? v : -1;
    }
    // 8 KB bank shown in CPU window w ($8000 + w * $2000), from the page tag.
    static int prg8(int w) {
        i32 off = hw_cart.prg_off[w * 2];
        if (off & 0x40000000) return -2;
        if (off & (i32)0x80000000) return -1;
        return off >> 13;
    }
    static int chr1(int s) { return hw_cart.chr_off[s] >> 10; }
};
