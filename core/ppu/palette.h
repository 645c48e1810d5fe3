// The 512-entry ARGB palette: 64 colours x 8 emphasis combinations, synthesised from a model
// of the composite signal. Index layout as hw_frame_index: emphasis << 6 | level << 4 | hue.
#pragma once
#include "core/types.h"

extern u32 hw_palette_argb[512];

void hw_palette_init();
