// RAM views with a table of the test's own: validation on first entry, invalidation by a
// store into a guarded byte and revalidation when the bytes return, unusable ranges, the
// view run and the list.
#include "core/bus.h"
#include "core/cpu/cpu.h"
#include "runtime/ramview.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

int s_runs;
// Stands in for a view's native code: it spends one fetch cycle on the bus, then moves the pc to
// $0400, where no table here has an entry, so cyc_ramview_run has nowhere to go on.
void run_to_0400() {
    s_runs++;
    hw_cycle_start(cpu.pc, CYCLE_FETCH);
    hw_read(cpu.pc);
    hw_cycle_finish(true);
    cpu.pc = 0x0400;
}

const u16 E300[] = {0x0300};
const CycRamRange R300[] = {{0x0300, 3}};
const u8 X300[] = {0xA9, 0x05, 0x60};

// RAM is cleared first, so bytes of an earlier test cannot match; tests then copy their code
// straight into hw.ram. They expect the statistics to count from zero after this call.
void install(const CycRamView *views, u32 count) {
    memset(hw.ram, 0, sizeof hw.ram);
    cyc_ramview_set_table(views, count);
    cyc_ramview_power_on();
}

const CycRamView ONE[] = {{run_to_0400, E300, R300, X300, 1, 1, 0x1234, 7}};

TEST(RamView, ValidatesOnFirstEntryOnly) {
    install(ONE, 1);
    memcpy(hw.ram + 0x300, X300, 3);
    EXPECT_EQ(cyc_ramview_find(0x0300), 0);
    EXPECT_EQ(cyc_ramview_state(0), VIEW_VALID);
    EXPECT_EQ(cyc_ramview_find(0x0300), 0);
    EXPECT_EQ(cyc_ramview_stats[RVS_VALIDATIONS], 1u);
    EXPECT_EQ(cyc_ramview_find(0x0301), -1); // not an entry
}

TEST(RamView, MismatchRejects) {
    install(ONE, 1);
    memcpy(hw.ram + 0x300, X300, 3);
    // Only the last of the three guarded bytes differs, so the comparison has to reach the end of
    // the range.
    hw.ram[0x302] = 0xEA;
    EXPECT_EQ(cyc_ramview_find(0x0300), -1);
    EXPECT_EQ(cyc_ramview_state(0), VIEW_INVALID);
    EXPECT_EQ(cyc_ramview_stats[RVS_REJECTIONS], 1u);
}

TEST(RamView, StoreInvalidatesAndReturningBytesRevalidate) {
    install(ONE, 1);
    memcpy(hw.ram + 0x300, X300, 3);
    ASSERT_EQ(cyc_ramview_find(0x0300), 0);
    hw_write(0x0301, 0x05); // unchanged value: no code write
    EXPECT_EQ(cyc_ramview_state(0), VIEW_VALID);
    hw_write(0x0301, 0x06);
    // The store only withdraws the earlier verdict; the bytes are compared at the next find, which
    // then gives VIEW_INVALID.
    EXPECT_EQ(cyc_ramview_state(0), VIEW_UNKNOWN);
    EXPECT_EQ(cyc_ramview_stats[RVS_INVALIDATIONS], 1u);
    EXPECT_EQ(cyc_ramview_code_dirty, 1);
    EXPECT_EQ(cyc_ramview_find(0x0300), -1);
    EXPECT_EQ(cyc_ramview_state(0), VIEW_INVALID);
    // $0B01 less $0800 is $0301, so watching goes by RAM cell. A rejected view must stay watched
    // too, or this store could not bring it back to VIEW_UNKNOWN.
    hw_write(0x0B01, 0x05); // a mirror of $0301: the bytes are back
    EXPECT_EQ(cyc_ramview_state(0), VIEW_UNKNOWN);
    EXPECT_EQ(cyc_ramview_find(0x0300), 0);
    // One validation before the stores and one after; the failed comparison in between does not
    // count.
    EXPECT_EQ(cyc_ramview_stats[RVS_VALIDATIONS], 2u);
}

TEST(RamView, UnusableViewsTakeNoEntriesOrWatches) {
    static const u16 e150[] = {0x0150}, e300[] = {0x0300}, e800[] = {0x0800};
    static const CycRamRange r150[] = {{0x0150, 2}}, rF0[] = {{0x00F0, 0x20}}, r0[] = {{0x0300, 0}},
                             r7FF[] = {{0x07FF, 2}}, rwrap[] = {{0xFFFF, 2}}, r300[] = {{0x0300, 1}};
    // Zeros match the RAM that install clears, so a view refused here is refused for its shape and
    // not its bytes. The 32 bytes cover the longest range, $20.
    static const u8 x[32] = {};
    static const CycRamView bad[] = {
        {run_to_0400, e150, r150, x, 1, 1, 0, 0},  // covers $0150: stack page
        {run_to_0400, e300, rF0, x, 1, 1, 0, 0},   // starts below $0200, reaches $0100
        {run_to_0400, e300, r0, x, 1, 1, 0, 0},    // empty range
        {run_to_0400, e300, r7FF, x, 1, 1, 0, 0},  // leaves RAM
        {run_to_0400, e300, rwrap, x, 1, 1, 0, 0}, // wraps
        {run_to_0400, e800, r300, x, 1, 1, 0, 0},  // entry with no RAM index
    };
    install(bad, 6);
    for (int v = 0; v < 6; v++) EXPECT_EQ(cyc_ramview_state(v), VIEW_UNUSABLE) << v;
    EXPECT_EQ(cyc_ramview_find(0x0150), -1);
    EXPECT_EQ(cyc_ramview_find(0x0300), -1);
    EXPECT_EQ(hw_code_watch[0x150], 0);
    // The last row guards $0300 with a usable range; its entry at $0800 alone must keep the watch
    // off.
    EXPECT_EQ(hw_code_watch[0x300], 0);
}

TEST(RamView, RunCountsEntriesAndStopsWhereNoViewStarts) {
    install(ONE, 1);
    memcpy(hw.ram + 0x300, X300, 3);
    s_runs = 0;
    cpu.pc = 0x0300;
    hw_frame_done = 0;
    cyc_ramview_run(cyc_ramview_find(0x0300));
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(cpu.pc, 0x0400);
    EXPECT_EQ(cyc_ramview_stats[RVS_ENTRIES], 1u);
}

TEST(RamView, WithoutViewsFindFailsAndTheListIsItsHeader) {
    install(nullptr, 0);
    // The counter is a u32 because a u16 would wrap before $10000 and the loop would not end.
    for (u32 a = 0; a < 0x10000; a += 7) ASSERT_EQ(cyc_ramview_find((u16)a), -1);
    char buf[512] = {};
    FILE *f = fmemopen(buf, sizeof buf, "w");
    cyc_ramview_list(f);
    fclose(f);
    EXPECT_STREQ(buf, "# RAM views: index hash first-last entries folded-bytes runs state\n");
}

TEST(RamView, ListLine) {
    install(ONE, 1);
    memcpy(hw.ram + 0x300, X300, 3);
    cyc_ramview_find(0x0300);
    char buf[512] = {};
    FILE *f = fmemopen(buf, sizeof buf, "w");
    cyc_ramview_list(f);
    fclose(f);
    // 0300-0300 spans the entry addresses, not the guarded bytes, which show as the 3.
    EXPECT_NE(std::string(buf).find("view 0 00001234 0300-0300 1 3 1 valid\n"), std::string::npos) << buf;
}

TEST(RamView, RevalidateForgetsStates) {
    install(ONE, 1);
    memcpy(hw.ram + 0x300, X300, 3);
    cyc_ramview_find(0x0300);
    u8 st = 0xFF;
    ASSERT_EQ(cyc_ramview_validity_size(), 1u);
    cyc_ramview_validity_get(&st);
    EXPECT_EQ(st, VIEW_VALID);
    cyc_ramview_revalidate();
    EXPECT_EQ(cyc_ramview_state(0), VIEW_UNKNOWN);
    // The saved byte brings back VIEW_VALID with no find in between.
    cyc_ramview_validity_set(&st);
    EXPECT_EQ(cyc_ramview_state(0), VIEW_VALID);
}

} // namespace
