// Interpreter speed on the whole console model: emulated CPU cycles per second (as a multiple
// of the NTSC CPU clock) and instructions per second, for an image (default: the bundled
// demo) and for a synthetic loop of mixed instructions in RAM with rendering off.
// Usage: cpu_bench [IMAGE] [FRAMES].
#include "bench/bench_machine.h"
#include "boards/board.h"
#include "core/apu/apu.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/ppu/ppu.h"
#include "core/trace.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static u64 s_insns;

static void report(const char *what, int frames, u64 cycles, double seconds) {
    double mhz = cycles / seconds / 1e6;
    printf("%-28s %6d frames  %8.3f s  %7.1f frames/s  %7.2f M cycles/s (%5.1fx NTSC)  %7.2f M insn/s\n",
           what, frames, seconds, frames / seconds, mhz, mhz / 1.7897727, s_insns / seconds / 1e6);
}

static void bench_image(const char *path, int frames, bool trace) {
    bench_boot(bench_read_file(path), "cpu_bench");
    cyc_trace_enabled = trace;
    s_insns = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) bench_interp_frame(&s_insns);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cyc_trace_enabled = 0;
    report(trace ? "image, trace hash on" : "image", frames, hw.cycles, s);
}

// A loop of loads, stores, read-modify-writes, indexed and indirect modes and branches.
static void bench_synthetic(int frames) {
    static const u8 loop[] = {
        0xA2, 0x00,       // LDX #0
        0xBD, 0x00, 0x02, // LDA $0200,X
        0x7D, 0x00, 0x03, // ADC $0300,X
        0x9D, 0x00, 0x04, // STA $0400,X
        0xFE, 0x00, 0x07, // INC $0700,X
        0xB1, 0x20,       // LDA ($20),Y
        0x91, 0x22,       // STA ($22),Y
        0x48, 0x68,       // PHA, PLA
        0x20, 0x30, 0x00, // JSR $0030
        0xE8,             // INX
        0xD0, 0xE8,       // BNE back to LDA $0200,X
        0x4C, 0x00, 0x01, // JMP $0100
    };
    static u8 prg[0x8000];
    memset(prg, 0xEA, sizeof prg);
    prg[0x7FFC] = 0x00, prg[0x7FFD] = 0x01; // reset to $0100
    static const u8 header[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0};
    std::vector<u8> image(header, header + 16);
    image.insert(image.end(), prg, prg + sizeof prg);
    image.resize(image.size() + 8192);
    bench_boot(image, "cpu_bench");
    memcpy(&hw.ram[0x100], loop, sizeof loop);
    hw.ram[0x30] = 0x60; // RTS
    hw.ram[0x20] = 0x00, hw.ram[0x21] = 0x05;
    hw.ram[0x22] = 0x00, hw.ram[0x23] = 0x06;
    s_insns = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) bench_interp_frame(&s_insns);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    report("synthetic RAM loop, blank", frames, hw.cycles, s);
}

int main(int argc, char **argv) {
    const char *image = argc > 1 ? argv[1] : PELQUIN_BENCH_DEMO_ROM;
    int frames = argc > 2 ? atoi(argv[2]) : 1200;
    if (frames <= 0) frames = 1200;
    bench_image(image, frames, false);
    bench_image(image, frames, true);
    bench_synthetic(frames);
    return 0;
}
