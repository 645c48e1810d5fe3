// The host's disk control: side names, scripted disk events (from --fds-event and input
// scripts) run by frame, the drive operations handed to the one-button disk action, and the
// eject / insert / select / press / choose interface of the window and the TCP commands.
#pragma once
#include "core/types.h"
#include "fds/disk_action.h"

enum DiskEventKind : u8 { DISK_EV_EJECT, DISK_EV_INSERT, DISK_EV_SELECT, DISK_EV_ACTION };

struct DiskEvent {
    i32 frame;
    u8 kind;
    i32 side; // -1 none
};

// "1A".."9B", "A"/"B", or a decimal 0..255; -1 for anything else.
int parse_side(const char *text);
// Adds an event (kept sorted by frame, after those already at its frame; one for a frame the
// cursor has passed runs at the next tick); false for an unknown verb, a bad side, a missing
// required side or an argument to "action".
bool add_disk_event(i32 frame, const char *verb, const char *argument);
int disk_event_count();
const DiskEvent *disk_event_at(int index);
void disk_events_clear();
// Moves the cursor past the events before `frame` (a state load continues there).
void disk_events_skip_before(long frame);
// Runs every event due at `frame`, in list order.
void disk_tick(long frame);

// The host's disk action (made with the host's drive operations on first use).
DiskAction *cyc_host_disk_action();
DiskActionKind cyc_host_disk_press(u64 time_ms, long frame);
DiskActionKind cyc_host_disk_choose(u64 time_ms, long frame, i32 side);
void cyc_host_disk_frame(u64 time_ms, long frame);
bool cyc_host_disk_eject(long frame);
bool cyc_host_disk_insert(long frame, i32 side);
i32 cyc_host_disk_selected();
// A side below the count becomes the selected side; returns the count either way.
u32 cyc_host_disk_select(i32 side);

// The host's disk fields of save states.
struct HostDiskAction {
    i32 selected_side;
    i64 due_frame;
    i32 pending_side;
    i32 current_side;
    u8 waiting;
};
void host_disk_state_get(HostDiskAction *out);
void host_disk_state_set(const HostDiskAction *in);
