// A wait loop run ahead to the deadline (runtime/run_loop_wait.cpp), beside the run loop's
// instruction-by-instruction path it stands in for.
#pragma once
#include "core/types.h"

// After an interpreted instruction that left PC at or below its own address.
void cyc_run_wait_back();
