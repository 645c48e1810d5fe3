// The batched path's whole-tile chains (ppu_batch_tile.cpp), called by the stretch loop in
// ppu_batch.cpp for visible lines on the span path (NTSC, rendering on and settled).
#pragma once
#include "core/types.h"

// The sprite-evaluation chain of dots first..last (first odd, last even, 1 <= first,
// last <= 256): secondary-OAM clear and evaluation with the half-dots' OAM-buffer copies and
// the secondary-OAM reset count-down, as the span dots leave them.
void batch_eval_run(int first, int last);

// The pixel chain of dots d0..d0+7 (d0 = 8k + 1 <= 249) with their half-dots: the colour delay
// line, the pixels (background, sprite units, priority, sprite-0 hit), the outputs, the
// sprite units' count-down and shifts, the sprite-0 latches and the eight background shifts
// (before the tile's commit, which the fetch chain does). first: dots 1-8, with the left-eight
// clipping and no output before dot 4.
void batch_tile_pixels(int d0, bool first);
