// The batched path's whole-tile chains (ppu_batch_tile.cpp), called by the stretch loop in
// ppu_batch.cpp for visible lines on the span path (NTSC, rendering on and settled).
#pragma once
#include "core/types.h"

// The sprite-evaluation chain of dots first..last (first odd, last even, 1 <= first,
// last <= 256): secondary-OAM clear and evaluation with the half-dots' OAM-buffer copies and
// the secondary-OAM reset count-down, as the span dots leave them.
void batch_eval_run(int first, int last);

// The background bytes of a run of tiles: the shifters and attribute latch before the run,
// then each tile's pattern planes and attribute bits as its commit loads them.
struct BatchBgBytes {
    u64 shifters; // bg_lo, bg_hi, attr_lo, attr_hi
    u8 latch;
    u8 lo[32], hi[32], at[32];
};

// The pixel chain of the n tiles from dot d0 (d0 = 8k + 1, d0 + 8n - 8 <= 249), each dot with
// its half-dot, after their fetch chain ran (which left the shifters to this call): the
// colour delay line, the pixels (background, sprite units, priority, sprite-0 hit), the
// outputs, the sprite units' count-down and shifts, the sprite-0 latches and the shifters
// as the last tile's commit leaves them. The tile of dots 1-8 clips the left eight pixels and
// sends out nothing before dot 4.
void batch_pixel_run(int d0, int n, const BatchBgBytes &b);
