// The batched path's whole-tile chains (ppu_batch_tile.cpp), called by the stretch loop in
// ppu_batch.cpp for visible lines on the span path (NTSC, rendering on and settled).
#pragma once
#include "core/types.h"

// The sprite-evaluation chain of dots first..last (first odd, last even, 1 <= first,
// last <= 256): secondary-OAM clear and evaluation with the half-dots' OAM-buffer copies and
// the secondary-OAM reset count-down, as the span dots leave them.
void batch_eval_run(int first, int last);

// The background bytes of a run of tiles: the shifters and attribute latch before the run,
// then what each tile's commit loads, as the lanes of the shifters: the pattern planes in
// bits 0-7 and 16-23, the attribute latch's two bits filled out in bits 32-39 and 48-55
// (batch_commit_word).
struct BatchBgBytes {
    u64 shifters; // bg_lo, bg_hi, attr_lo, attr_hi
    u8 latch;
    u64 commit[32];
    u16 nt[32], pattern[32]; // each tile's nametable and pattern addresses (batch_fetch_run)
};

PQ_INLINE u64 batch_commit_word(u32 lo, u32 hi, u32 attribute) {
    static constexpr u64 fill[4] = {0, 0xFFull << 32, 0xFFull << 48, 0xFFull << 32 | 0xFFull << 48};
    return lo | (u64)hi << 16 | fill[attribute & 3];
}

// The fetch chain of the n tiles from dot d0 when no board sees the end of a read: the four
// reads of each tile in their order, through the fetch pages while they hold; v stepped (Y
// after dot 256), the bus, the latches and commit as the last tile leaves them. The shifters
// are left to batch_pixel_run.
void batch_fetch_run(int d0, int n, BatchBgBytes &b);

// The pixel chain of the n tiles from dot d0 (d0 = 8k + 1, d0 + 8n - 8 <= 249), each dot with
// its half-dot, after their fetch chain ran (which left the shifters to this call): the
// colour delay line, the pixels (background, sprite units, priority, sprite-0 hit), the
// outputs, the sprite units' count-down and shifts, the sprite-0 latches and the shifters
// as the last tile's commit leaves them. The tile of dots 1-8 clips the left eight pixels and
// sends out nothing before dot 4.
void batch_pixel_run(int d0, int n, const BatchBgBytes &b);
