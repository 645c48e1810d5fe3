// RAM views: native translations of code the game copies into RAM, valid while their guarded
// bytes still match; and the capture log of RAM code that ran on the interpreter.
#pragma once
#include "core/types.h"
#include "runtime/native.h"
#include <cstdio>

struct CycRamRange {
    u16 address;
    u16 length;
};

struct CycRamView {
    CycChunkFn run;            // starts at cpu.pc, returns with the next PC
    const u16 *entries;        // entry PCs
    const CycRamRange *ranges; // guarded ranges
    const u8 *expected;        // the guarded bytes, range after range
    u16 entry_count;
    u16 range_count;
    u32 hash;  // FNV-1a 32 of the expected bytes
    u32 image; // identifies the capture the view was made from
};

enum RamViewState : u8 { VIEW_UNKNOWN = 0, VIEW_VALID = 1, VIEW_INVALID = 2, VIEW_UNUSABLE = 3 };

// cyc_ramview_stats[] counters.
enum RamViewStat {
    RVS_CYCLES = 0,       // cycles run in views (added by the run loop)
    RVS_ENTRIES,          // view entries
    RVS_VALIDATIONS,
    RVS_REJECTIONS,
    RVS_INVALIDATIONS,    // valid views invalidated by stores
    RVS_EXITS,            // view exits after a code store
    RVS_INTERPRETED,      // RAM instructions interpreted
    RVS_COUNT
};
extern u64 cyc_ramview_stats[RVS_COUNT];
// Set by the store handler when a store invalidated a valid view; views leave after such a store.
extern u8 cyc_ramview_code_dirty;
// Some usable view has an entry (set at power-on): without one the run loop makes no lookup.
extern u8 cyc_ramview_any;

// The views of this program: the build's table unless a test installs its own before power-on.
void cyc_ramview_set_table(const CycRamView *views, u32 count);

void cyc_ramview_power_on();
int cyc_ramview_count();
int cyc_ramview_find(u16 pc);
void cyc_ramview_run(int view);
void cyc_ramview_interp(u16 pc);
void cyc_ramview_frame_end();
int cyc_ramview_state(int view); // RamViewState, or -1 outside the table
size_t cyc_ramview_validity_size();
void cyc_ramview_validity_get(u8 *dst);
void cyc_ramview_validity_set(const u8 *src);
void cyc_ramview_revalidate();
void cyc_ramview_list(FILE *out);
// RAM index of an address: $0000-$07FF -> 0..$7FF; on a disk image also $6000-$DFFF -> $800..
// $87FF; -1 for any other address.
int cyc_ramview_index(u16 address);

// Capture log.
void cyc_ramview_capture_start();
bool cyc_ramview_capturing();
void cyc_ramview_capture_stop(); // frees the tables (tests, and a new session)
void cyc_ramview_capture_volatile(u16 address, u8 value, u32 image);
// Merges the file at path and rewrites it; the header names "cyc_interp", the interpreter the
// log's code ran on, whatever program wrote it (so logs of the game build and of
// pelquin-runtime merge and compare as one). Returns the number of instruction lines, or -1
// when capturing is off or the file cannot be written. *instructions: RAM instructions
// interpreted with no view this run; *variants: instruction lines written (either may be null).
int cyc_ramview_capture_write(const char *path, u64 *instructions = nullptr,
                              long *variants = nullptr);
u64 cyc_ramview_capture_variants(); // instruction variants held
