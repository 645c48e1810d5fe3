// A small NROM cartridge built in memory for the services tests: the reset code counts in
// RAM, writes the picture processor, keeps a CHR-RAM byte moving and loops; NMI is on.
#pragma once
#include "core/cart/cart.h"
#include "core/machine.h"
#include "runtime/run_loop.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

inline std::vector<u8> services_fixture_image() {
    std::vector<u8> img(16 + 32768, 0xEA);
    const u8 header[16] = {'N', 'E', 'S', 0x1A, 2, 0, 0x01, 0};
    memcpy(img.data(), header, 16);
    u8 *prg = img.data() + 16;
    const u8 code[] = {
        0xA9, 0x80, 0x8D, 0x00, 0x20, // LDA #$80, STA $2000 (NMI on)
        0xE6, 0x10,                   // loop: INC $10
        0xA5, 0x10, 0x8D, 0x07, 0x20, // LDA $10, STA $2007
        0x85, 0x11,                   // STA $11
        0x4C, 0x05, 0x80,             // JMP loop
    };
    memcpy(prg, code, sizeof code);
    const u8 nmi[] = {0xE6, 0x20, 0x40}; // INC $20, RTI
    memcpy(prg + 0x100, nmi, sizeof nmi);
    prg[0x7FFA] = 0x00;
    prg[0x7FFB] = 0x81;
    prg[0x7FFC] = 0x00;
    prg[0x7FFD] = 0x80;
    prg[0x7FFE] = 0x00;
    prg[0x7FFF] = 0x81;
    return img;
}

inline void services_fixture_power_on(int region = 0) {
    std::vector<u8> img = services_fixture_image();
    char err[256];
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    cyc_set_region(region);
    cyc_power_on(0);
    cyc_run_power_on();
}

inline void services_run_frames(int n) {
    for (int i = 0; i < n; i++) cyc_run_frame();
}
