// A wait loop run ahead to the deadline (runtime/run_loop_wait.cpp), beside the run loop's
// instruction-by-instruction path it stands in for.
#pragma once
#include "core/types.h"

// After an interpreted instruction that left PC at or below its own address.
void cyc_run_wait_back(u16 pc);

// The register poll form (runtime/run_loop_wait_poll.cpp): after the backward branch at
// branch_pc closed an iteration that began at head_cycle with the CPU record at the head
// unchanged; true when it ran iterations ahead, the last ending at least `margin` cycles
// before the deadline.
bool cyc_run_wait_poll(u16 branch_pc, u64 head_cycle, u64 margin);
// The iterations it takes: a read and a branch, with an immediate compare between.
constexpr u64 WAIT_POLL_MIN_CYCLES = 7, WAIT_POLL_MAX_CYCLES = 9;
