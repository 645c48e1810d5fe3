// The host's disk control: side names, scripted events and the host disk interface, on a
// loaded two-disk image.
#include "fds/disk_image.h"
#include "fds/disk_save.h"
#include "fds/drive.h"
#include "fds_test_images.h"
#include "host/disk_events.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The image vector is static, so its bytes stay valid after this returns, until the next load
// replaces them. The fatal asserts only leave this function, so a test carries on even when
// loading fails.
void load(int sides) {
    static std::vector<u8> img;
    img = id_image(sides);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    std::vector<u8> bios(8192, 0);
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), &o));
    // Opening with a null path may print, and the tests compare captured output exactly, so the
    // text is swallowed here. The capture has to end before return, because GoogleTest allows one
    // stdout capture at a time.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fds_save_open(nullptr, nullptr, nullptr, img.data(), img.size(), &o));
    testing::internal::GetCapturedStdout();
    // Each test starts with no scripted events and side 0 selected, whatever an earlier test left
    // behind.
    disk_events_clear();
    cyc_host_disk_select(0);
}

TEST(DiskControl, SideNames) {
    // A digit and a letter name a disk and its face: "3B" is (3 - 1) * 2 + 1 = 5. A bare letter
    // means the first disk, and bare digits are the side index itself, up to 255. Refused text
    // gives -1, including disk 0, a two-digit disk before a letter, and any letter past B.
    const struct {
        const char *text;
        int side;
    } rows[] = {{"3B", 5}, {"1a", 0}, {"9B", 17}, {"b", 1}, {"A", 0}, {"12", 12}, {"255", 255},
                {"256", -1}, {"0A", -1}, {"10A", -1}, {"", -1}, {"1C", -1}, {"-1", -1}};
    for (const auto &r : rows) EXPECT_EQ(parse_side(r.text), r.side) << r.text;
}

TEST(DiskControl, EventVerbs) {
    disk_events_clear();
    // Each verb has a short and a DISK_ form. Select needs a side, insert can go without one,
    // eject accepts an argument, and action refuses one. A side that does not parse, such as "0A",
    // refuses the whole event.
    const struct {
        const char *verb, *arg;
        bool ok;
    } rows[] = {
        {"eject", nullptr, true},     {"DISK_EJECT", "1B", true}, {"insert", nullptr, true},
        {"DISK_INSERT", "2", true},   {"select", "A", true},      {"select", nullptr, false},
        {"action", nullptr, true},    {"DISK_ACTION", "1", false}, {"insert", "0A", false},
        {"flip", nullptr, false},
    };
    // Counts the accepted rows, six of the ten, so the check below also shows that a refused event
    // leaves nothing in the queue.
    int ok = 0;
    for (const auto &r : rows) {
        EXPECT_EQ(add_disk_event(7, r.verb, r.arg), r.ok) << r.verb;
        ok += r.ok;
    }
    EXPECT_EQ(disk_event_count(), ok);
    disk_events_clear();
}

TEST(DiskControl, ScriptedEventsRunInOrderAndInsertPutsBackTheEjectedSide) {
    load(4);
    // Puts side 2 in the drive in place of the boot side. The scripted eject at f=5 then takes out
    // side 2, and the insert at f=8, which names no side, has to bring back that one and not side
    // 0.
    ASSERT_TRUE(cyc_fds_eject());
    ASSERT_TRUE(cyc_fds_insert(2));
    ASSERT_TRUE(add_disk_event(5, "insert", nullptr));
    ASSERT_TRUE(add_disk_event(5, "eject", nullptr)); // same frame: runs after the insert
    // Added after the frame 5 events but due before them, so events must run by frame and not by
    // order of adding. Side 3 exists on this four-side image; the refusal comes from the occupied
    // drive.
    ASSERT_TRUE(add_disk_event(3, "select", "3"));
    ASSERT_TRUE(add_disk_event(8, "insert", nullptr));
    ASSERT_TRUE(add_disk_event(9, "select", "7"));
    testing::internal::CaptureStdout();
    for (long f = 0; f < 10; f++) disk_tick(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[cyc disk] f=3 select side 3 (refused: drive not empty or no such side)\n"
              "[cyc disk] f=5 insert side 0 (refused: drive not empty or no such side)\n"
              "[cyc disk] f=5 eject\n"
              "[cyc disk] f=8 insert side 2\n"
              "[cyc disk] f=9 select side 7 (refused: drive not empty or no such side)\n");
    EXPECT_EQ(cyc_fds_side(), 2) << "the side that went out came back";
    // A state load continues at its frame: earlier events are skipped.
    disk_events_clear();
    ASSERT_TRUE(add_disk_event(2, "eject", nullptr));
    ASSERT_TRUE(add_disk_event(6, "eject", nullptr));
    // Drops the eject of frame 2. The tick for frame 5 then prints nothing, and the eject of frame
    // 6 still runs.
    disk_events_skip_before(5);
    testing::internal::CaptureStdout();
    disk_tick(5);
    disk_tick(6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc disk] f=6 eject\n");
    disk_events_clear();
}

// An event added for a frame the cursor has passed runs at the next tick, once; the events
// that already ran do not run again.
TEST(DiskControl, AnEventBehindTheCursorStillRuns) {
    load(2);
    ASSERT_TRUE(add_disk_event(2, "eject", nullptr));
    ASSERT_TRUE(add_disk_event(4, "insert", "1"));
    ASSERT_TRUE(add_disk_event(9, "eject", nullptr));
    testing::internal::CaptureStdout();
    // After these ticks the events of frames 2 and 4 have run and side 1 is in the drive. The
    // event of frame 9 is still ahead.
    for (long f = 0; f <= 5; f++) disk_tick(f);
    ASSERT_TRUE(add_disk_event(3, "eject", nullptr)); // between two events that ran
    // Added last but due first, so at tick 6 it runs before the eject of frame 3. It finds side 1
    // still in the drive and is refused; the other order would have let the select succeed.
    ASSERT_TRUE(add_disk_event(1, "select", "0"));    // before them all
    for (long f = 6; f <= 10; f++) disk_tick(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[cyc disk] f=2 eject\n"
              "[cyc disk] f=4 insert side 1\n"
              "[cyc disk] f=6 select side 0 (refused: drive not empty or no such side)\n"
              "[cyc disk] f=6 eject\n"
              "[cyc disk] f=9 eject (drive already empty)\n")
        << "late events run by their frames, at the next tick";
    EXPECT_EQ(cyc_fds_side(), -1);
    disk_events_clear();
}

TEST(DiskControl, HostInterface) {
    load(2);
    testing::internal::CaptureStdout();
    // The first argument of insert and eject is the frame printed in the log, and the second
    // argument of insert is the side.
    EXPECT_FALSE(cyc_host_disk_insert(1, 1)) << "the drive is not empty";
    EXPECT_TRUE(cyc_host_disk_eject(2));
    EXPECT_FALSE(cyc_host_disk_eject(3));
    EXPECT_EQ(cyc_host_disk_selected(), 0);
    // Select returns the number of sides, not the selected one, which is why selecting the absent
    // side 5 also returns 2.
    EXPECT_EQ(cyc_host_disk_select(1), 2u);
    EXPECT_EQ(cyc_host_disk_selected(), 1);
    EXPECT_EQ(cyc_host_disk_select(5), 2u);
    EXPECT_EQ(cyc_host_disk_selected(), 1) << "no such side: the selection stays";
    EXPECT_TRUE(cyc_host_disk_insert(4, 1));
    // A press takes a time and a frame. The first press only peeks and leaves the disk in; the
    // second, 100 time units later, ejects side 1 and queues side 0, the next side in a circle of
    // two.
    EXPECT_EQ(cyc_host_disk_press(1000, 10), DISK_ACTION_PEEK);
    EXPECT_EQ(cyc_host_disk_press(1100, 11), DISK_ACTION_SWAP);
    // The queued side goes in 30 frames after the eject, 11 + 30 = 41, which is the last frame
    // this loop runs.
    for (long f = 12; f <= 41; f++) cyc_host_disk_frame((u64)f * 16, f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[cyc disk] f=2 eject side 0\n"
              "[cyc disk] f=4 insert side 1\n"
              "[cyc disk] f=10 disk action: peek (side 1, target -1)\n"
              "[cyc disk] f=11 eject side 1 (disk action)\n"
              "[cyc disk] f=11 disk action: swap (side -1, target 0)\n"
              "[cyc disk] f=41 insert side 0 (disk action)\n");
    EXPECT_EQ(cyc_fds_side(), 0);
    // The host's eject cancels a queued action.
    testing::internal::CaptureStdout();
    cyc_host_disk_press(5000, 50);
    cyc_host_disk_press(5100, 51);
    // A direct insert while the second swap waits for its turn. With the same 30-frame gap that
    // swap would be due at f=81, so the loop runs past it, and target -1 shows that nothing is
    // queued any more.
    cyc_host_disk_insert(52, 1);
    for (long f = 53; f < 100; f++) cyc_host_disk_frame((u64)f * 16, f);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cyc_fds_side(), 1);
    EXPECT_EQ(cyc_host_disk_action()->target, -1);
}

} // namespace

namespace {

// A restored state may carry side numbers from a larger disk. The selection falls back to side 0,
// the pending and current sides become -1, and the due frame passes through because it is not a
// side number.
TEST(DiskControl, StateFieldsNamingNoSideOfThisDiskAreDropped) {
    load(2);
    HostDiskAction in = {7, 100, 5, -9, 1};
    host_disk_state_set(&in);
    HostDiskAction out;
    host_disk_state_get(&out);
    EXPECT_EQ(out.selected_side, 0);
    EXPECT_EQ(out.pending_side, -1);
    EXPECT_EQ(out.current_side, -1);
    EXPECT_EQ(out.due_frame, 100);
    in = {1, 40, 0, 1, 0};
    // Sides 0 and 1 both exist on this image, so the fields come back unchanged.
    host_disk_state_set(&in);
    host_disk_state_get(&out);
    EXPECT_EQ(out.selected_side, 1);
    EXPECT_EQ(out.pending_side, 0);
    EXPECT_EQ(out.current_side, 1);
    // The state just restored holds a pending side. Cancelling it keeps that insertion from
    // reaching a later test through the shared action.
    cyc_disk_action_cancel(cyc_host_disk_action());
}

} // namespace
