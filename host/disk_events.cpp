// The host's disk control. Every change the user or a script makes to the drive is logged as
// a "[cyc disk]" line, and every eject flushes the disk save, so a swap never loses a write.
#include "host/disk_events.h"
#include "fds/disk_save.h"
#include "fds/drive.h"
#include "fds/fds_entry.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static DiskEvent *s_events;
static int s_count, s_cap, s_next;
static i32 s_selected;
static long s_frame;
static DiskAction s_action;
static bool s_action_made;

int parse_side(const char *t) {
    if (!t || !*t) return -1;
    if (t[0] >= '1' && t[0] <= '9' && (t[1] == 'A' || t[1] == 'a' || t[1] == 'B' || t[1] == 'b') &&
        !t[2])
        return (t[0] - '1') * 2 + ((t[1] == 'B' || t[1] == 'b') ? 1 : 0);
    if (!t[1] && (t[0] == 'A' || t[0] == 'a')) return 0;
    if (!t[1] && (t[0] == 'B' || t[0] == 'b')) return 1;
    int v = 0;
    for (const char *p = t; *p; p++) {
        if (!isdigit((unsigned char)*p)) return -1;
        v = v * 10 + (*p - '0');
        if (v > 255) return -1;
    }
    return v;
}

bool add_disk_event(i32 frame, const char *verb, const char *arg) {
    if (!verb) return false;
    bool has_arg = arg && *arg;
    DiskEvent ev = {frame, 0, -1};
    if (!strcmp(verb, "eject") || !strcmp(verb, "DISK_EJECT")) ev.kind = DISK_EV_EJECT;
    else if (!strcmp(verb, "insert") || !strcmp(verb, "DISK_INSERT")) ev.kind = DISK_EV_INSERT;
    else if (!strcmp(verb, "select") || !strcmp(verb, "DISK_SELECT")) ev.kind = DISK_EV_SELECT;
    else if (!strcmp(verb, "action") || !strcmp(verb, "DISK_ACTION")) ev.kind = DISK_EV_ACTION;
    else return false;
    if (ev.kind == DISK_EV_ACTION && has_arg) return false;
    if (ev.kind == DISK_EV_SELECT && !has_arg) return false;
    if (has_arg) {
        ev.side = parse_side(arg);
        if (ev.side < 0) return false;
    }
    if (s_count == s_cap) {
        int cap = s_cap ? s_cap * 2 : 16;
        DiskEvent *grown = (DiskEvent *)realloc(s_events, (size_t)cap * sizeof *grown);
        if (!grown) return false;
        s_events = grown;
        s_cap = cap;
    }
    int at = s_count;
    while (at > 0 && s_events[at - 1].frame > frame) at--;
    // The events before the cursor have run: an event for a frame already passed goes first
    // among those still to run, so the next tick runs it (late) rather than never, and no
    // event that already ran slides back under the cursor to run twice.
    if (at < s_next) at = s_next;
    memmove(s_events + at + 1, s_events + at, (size_t)(s_count - at) * sizeof *s_events);
    s_events[at] = ev;
    s_count++;
    return true;
}

int disk_event_count() { return s_count; }
const DiskEvent *disk_event_at(int i) { return i >= 0 && i < s_count ? &s_events[i] : nullptr; }
void disk_events_clear() { s_count = s_next = 0; }

void disk_events_skip_before(long frame) {
    while (s_next < s_count && s_events[s_next].frame < frame) s_next++;
}

// ---- drive operations of the disk action

static i32 dd_side(void *) { return cyc_fds_side(); }
static u32 dd_count(void *) { return cyc_is_fds() ? cyc_fds_side_count() : 0; }
static bool dd_motor(void *) { return cyc_fds_motor_on(); }
static bool dd_writing(void *) { return cyc_fds_writing(); }
static const char *dd_save(void *) { return cyc_host_disk_save_status(); }

static bool dd_eject(void *) {
    i32 side = cyc_fds_side();
    if (!cyc_fds_eject()) return false;
    s_selected = side;
    printf("[cyc disk] f=%ld eject side %d (disk action)\n", s_frame, side);
    cyc_host_disk_ejected();
    fflush(stdout);
    return true;
}

static bool dd_insert(void *, i32 side) {
    if (!cyc_fds_insert(side)) return false;
    s_selected = side;
    printf("[cyc disk] f=%ld insert side %u (disk action)\n", s_frame, (unsigned)side);
    fflush(stdout);
    return true;
}

DiskAction *cyc_host_disk_action() {
    if (!s_action_made) {
        static const DiskDriveOps ops = {nullptr, dd_side,  dd_count,   dd_eject,
                                         dd_insert, dd_motor, dd_writing, dd_save};
        cyc_disk_action_init(&s_action, &ops);
        s_action_made = true;
    }
    return &s_action;
}

static void print_action(DiskActionKind kind, u64 time_ms) {
    DiskToast t;
    cyc_disk_action_toast(cyc_host_disk_action(), time_ms, &t);
    printf("[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", s_frame,
           cyc_disk_action_kind_name(kind), t.side, t.target);
}

static const char refused[] = " (refused: drive not empty or no such side)";

void disk_tick(long frame) {
    s_frame = frame;
    for (; s_next < s_count && s_events[s_next].frame <= frame; s_next++) {
        const DiskEvent &e = s_events[s_next];
        switch (e.kind) {
        case DISK_EV_EJECT: {
            i32 side = cyc_fds_side();
            if (side >= 0 && cyc_fds_eject()) {
                s_selected = side;
                printf("[cyc disk] f=%ld eject\n", frame);
                cyc_host_disk_ejected();
            } else {
                printf("[cyc disk] f=%ld eject (drive already empty)\n", frame);
            }
            break;
        }
        case DISK_EV_ACTION: {
            u64 ms = (u64)((double)frame * 1000.0 / 60.0988);
            print_action(cyc_disk_action_press(cyc_host_disk_action(), ms, (i32)frame), ms);
            break;
        }
        case DISK_EV_SELECT: {
            bool ok = cyc_fds_side() < 0 && e.side >= 0 && (u32)e.side < dd_count(nullptr);
            if (ok) s_selected = e.side;
            printf("[cyc disk] f=%ld select side %d%s\n", frame, e.side, ok ? "" : refused);
            break;
        }
        case DISK_EV_INSERT: {
            i32 side = e.side >= 0 ? e.side : s_selected;
            bool ok = cyc_fds_insert(side);
            if (ok) s_selected = side;
            printf("[cyc disk] f=%ld insert side %u%s\n", frame, (unsigned)side, ok ? "" : refused);
            break;
        }
        default: break;
        }
    }
    fflush(stdout);
}

DiskActionKind cyc_host_disk_press(u64 time_ms, long frame) {
    s_frame = frame;
    DiskActionKind k = cyc_disk_action_press(cyc_host_disk_action(), time_ms, (i32)frame);
    print_action(k, time_ms);
    fflush(stdout);
    return k;
}

DiskActionKind cyc_host_disk_choose(u64 time_ms, long frame, i32 side) {
    s_frame = frame;
    return cyc_disk_action_choose(cyc_host_disk_action(), time_ms, (i32)frame, side);
}

void cyc_host_disk_frame(u64 time_ms, long frame) {
    if (!cyc_is_fds()) return;
    s_frame = frame;
    cyc_disk_action_frame(cyc_host_disk_action(), time_ms, (i32)frame);
}

bool cyc_host_disk_eject(long frame) {
    s_frame = frame;
    cyc_disk_action_cancel(cyc_host_disk_action());
    i32 side = cyc_fds_side();
    if (!cyc_fds_eject()) return false;
    s_selected = side;
    printf("[cyc disk] f=%ld eject side %d\n", frame, side);
    cyc_host_disk_ejected();
    fflush(stdout);
    return true;
}

bool cyc_host_disk_insert(long frame, i32 side) {
    s_frame = frame;
    cyc_disk_action_cancel(cyc_host_disk_action());
    if (!cyc_fds_insert(side)) return false;
    s_selected = side;
    printf("[cyc disk] f=%ld insert side %u\n", frame, (unsigned)side);
    fflush(stdout);
    return true;
}

i32 cyc_host_disk_selected() { return s_selected; }

u32 cyc_host_disk_select(i32 side) {
    u32 n = dd_count(nullptr);
    if (side >= 0 && (u32)side < n) s_selected = side;
    return n;
}

void host_disk_state_get(HostDiskAction *out) {
    const DiskAction *a = cyc_host_disk_action();
    out->selected_side = s_selected;
    out->due_frame = a->insert_frame;
    out->pending_side = a->target;
    out->current_side = a->last_side;
    out->waiting = a->waiting;
}

void host_disk_state_set(const HostDiskAction *in) {
    DiskAction *a = cyc_host_disk_action();
    // Sides from a state are kept only when they name a side of this disk (or none).
    i32 n = (i32)dd_count(nullptr);
    auto side_or_none = [n](i32 s) { return s >= 0 && s <= 255 && (n == 0 || s < n) ? s : -1; };
    s_selected = side_or_none(in->selected_side) < 0 ? 0 : in->selected_side;
    a->insert_frame = (i32)in->due_frame;
    a->target = side_or_none(in->pending_side);
    a->last_side = side_or_none(in->current_side);
    a->waiting = in->waiting ? 1 : 0;
}
