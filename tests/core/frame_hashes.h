// Power-on and a run of frames with each frame's state hashes, for the tests that hold a fast
// path to its reference (the catch-up schedule against lockstep, the DMA at once against the
// per-cycle DMA): CPU, picture processor, audio unit, board and memory hashes, the picture, the
// audio samples and the trace hash of a traced frame. The caller selects the path first.
#pragma once
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "core/trace.h"
#include "runtime/run_loop.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

inline u64 frame_fold(u64 h, const void *p, size_t n) {
    const u8 *b = (const u8 *)p;
    for (size_t i = 0; i < n; i++) h = h * 131 + b[i];
    return h;
}

struct FrameHashes {
    u64 cpu, ppu, apu, board, memory, picture, audio, trace;
    bool operator==(const FrameHashes &o) const { return memcmp(this, &o, sizeof o) == 0; }
};

// The names of the hashes two frames disagree on.
inline std::string frame_differences(const FrameHashes &a, const FrameHashes &b) {
    static const char *names[] = {"cpu", "ppu", "apu", "board", "memory", "picture", "audio", "trace"};
    std::string s;
    const u64 *x = &a.cpu, *y = &b.cpu;
    for (int i = 0; i < 8; i++)
        if (x[i] != y[i]) s += std::string(s.empty() ? "" : ", ") + names[i];
    return s + " differ";
}

// Runs `frames` frames of the image from power-on at alignment (PAL: clock phase) `align`;
// before_frame(f) runs before frame f (controller input), and frame `traced` (-1: none) runs
// with the cycle trace on.
template <class BeforeFrame>
std::vector<FrameHashes> run_frame_hashes(const std::vector<u8> &image, bool pal, int align, int frames,
                                          int traced, BeforeFrame before_frame) {
    std::vector<FrameHashes> out;
    region_request = pal ? 1 : 0;
    char err[256] = "";
    if (!cyc_load_ines(image.data(), image.size(), err, sizeof err)) {
        ADD_FAILURE() << err;
        region_request = 0;
        return out;
    }
    cyc_power_on(align);
    cyc_run_power_on();
    cyc_run_native = false;
    cyc_audio_enable(44100);
    static i16 samples[8192];
    for (int f = 0; f < frames; f++) {
        before_frame(f);
        cyc_trace_enabled = f == traced;
        cyc_trace_hash = 0;
        cyc_run_frame();
        cyc_trace_enabled = 0;
        FrameHashes h;
        h.cpu = frame_fold(frame_fold(hw.cycles, &cpu, sizeof cpu), &hw, sizeof hw);
        h.ppu = ppu_state_hash(0);
        h.apu = apu_state_hash(0);
        h.board = hw_cart_state_hash(0);
        h.memory = cyc_mem_state_hash() ^ cyc_hw_state_hash();
        h.picture = frame_fold(frame_fold(0, hw_frame_index, sizeof hw_frame_index), hw_frame_lines,
                               sizeof hw_frame_lines);
        u64 a = 0;
        for (int n; (n = cyc_audio_read(samples, 8192)) > 0;) a = frame_fold(a, samples, (size_t)n * sizeof(i16));
        h.audio = a;
        h.trace = cyc_trace_hash;
        out.push_back(h);
    }
    cyc_audio_enable(0);
    region_request = 0;
    return out;
}
