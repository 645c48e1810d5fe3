// Input and Zapper scripts. Steps must come in frame order: a script whose frames go back
// would silently replay out of order, so it is refused with the line number.
#include "host/input_script.h"
#include "host/disk_events.h"
#include "platform/platform.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

u8 input_held[4];
static InputStep *s_steps;
static int s_count, s_cap, s_pos;
static bool s_window;

static ZapperStep *z_steps;
static int z_count, z_cap, z_pos;

void input_clear() {
    s_count = s_pos = 0;
    s_window = false;
    memset(input_held, 0, sizeof input_held);
}
int input_step_count() { return s_count; }
const InputStep *input_step_at(int i) { return i >= 0 && i < s_count ? &s_steps[i] : nullptr; }

static bool push_step(InputStep st) {
    if (s_count == s_cap) {
        int cap = s_cap ? s_cap * 2 : 64;
        auto *grown = (InputStep *)realloc(s_steps, (size_t)cap * sizeof(InputStep));
        if (!grown) return false;
        s_steps = grown;
        s_cap = cap;
    }
    s_steps[s_count++] = st;
    return true;
}

static u8 button_bit(const char *name, size_t n) {
    static const struct {
        const char *name;
        u8 bit;
    } names[] = {{"A", 0x80},  {"B", 0x40},    {"SELECT", 0x20}, {"START", 0x10},
                 {"UP", 0x08}, {"DOWN", 0x04}, {"LEFT", 0x02},   {"RIGHT", 0x01}};
    for (auto &b : names)
        if (strlen(b.name) == n && strncasecmp(b.name, name, n) == 0) return b.bit;
    return 0; // unknown names are ignored
}

bool load_input(const char *path) {
    if (pq_is_folder(path)) {
        fprintf(stderr, "cannot read input %s: it is a folder, not a file\n", path);
        return false;
    }
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "cannot read input %s: %s\n", path, strerror(errno));
        return false;
    }
    s_count = s_pos = 0;
    int disk_before = disk_event_count();
    char line[1024];
    int number = 0;
    long last_frame = -1;
    bool ok = true;
    while (ok && fgets(line, sizeof line, f)) {
        number++;
        // An over-long line keeps its first 1,023 characters; the rest is not another line.
        if (!strchr(line, '\n')) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        char *p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (!*p || *p == '\n' || *p == '\r' || *p == '#') continue;
        if (!isdigit((unsigned char)*p)) continue; // a line without a frame number
        errno = 0;
        char *end;
        long frame = strtol(p, &end, 10);
        if (errno || frame > INT_MAX) {
            fprintf(stderr, "%s:%d: frame number out of range\n", path, number);
            ok = false;
            break;
        }
        if (frame < last_frame) {
            fprintf(stderr, "%s:%d: frame %ld comes before the previous step's frame %ld\n", path,
                    number, frame, last_frame);
            ok = false;
            break;
        }
        last_frame = frame;
        p = end;
        while (*p == ' ' || *p == '\t') p++;
        if (strncmp(p, "DISK_", 5) == 0) {
            char verb[32] = "", side[32] = "";
            sscanf(p, "%31s %31s", verb, side);
            if (!add_disk_event((i32)frame, verb, side[0] ? side : nullptr)) {
                p[strcspn(p, "\r\n")] = 0;
                fprintf(stderr, "%s: bad disk command: %s\n", path, p);
                ok = false;
            }
            continue;
        }
        InputStep st = {(i32)frame, 0, 0};
        if (p[0] >= '1' && p[0] <= '4' && p[1] == ':') {
            st.port = (u8)(p[0] - '1');
            p += 2;
        }
        while (*p && *p != '\n' && *p != '\r') {
            while (*p == '+' || *p == ' ' || *p == '\t') p++;
            size_t n = strcspn(p, "+ \t\r\n");
            if (n == 0) break;
            if (!(n == 1 && *p == '-')) st.buttons |= button_bit(p, n);
            p += n;
        }
        if (!push_step(st)) {
            fprintf(stderr, "%s: out of memory\n", path);
            ok = false;
        }
    }
    if (ok && ferror(f)) {
        fprintf(stderr, "cannot read input %s\n", path);
        ok = false;
    }
    fclose(f);
    if (!ok) {
        s_count = 0;
        return false;
    }
    printf("input: %d steps, %d disk events from %s\n", s_count,
           disk_event_count() - disk_before, path);
    return true;
}

void input_apply_due(long frame) {
    while (s_pos < s_count && s_steps[s_pos].frame <= frame) {
        input_held[s_steps[s_pos].port & 3] = s_steps[s_pos].buttons;
        s_pos++;
    }
}

void input_mark_window() { s_window = true; }

bool cyc_host_window_replay(long frame, u8 *bytes, int length) {
    if (!s_window) return false;
    input_apply_due(frame);
    int n = length < 4 ? length : 4;
    for (int i = 0; i < n; i++) bytes[i] = input_held[i];
    return true;
}

void zapper_clear() { z_count = z_pos = 0; }
int zapper_step_count() { return z_count; }

bool load_zapper(const char *path, bool have_port) {
    if (!have_port) {
        fputs("--zapper-input needs a Zapper port\n", stderr);
        return false;
    }
    if (pq_is_folder(path)) {
        fprintf(stderr, "cannot read Zapper input %s: it is a folder, not a file\n", path);
        return false;
    }
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "cannot read Zapper input %s\n", path);
        return false;
    }
    z_count = z_pos = 0;
    char line[512];
    bool ok = true;
    long last = -1;
    while (ok && fgets(line, sizeof line, f)) {
        char *hash = strchr(line, '#');
        if (hash) *hash = 0;
        char *p = line;
        while (isspace((unsigned char)*p)) p++;
        if (!*p) continue;
        long v[4];
        int n = 0;
        ok = true;
        while (ok && *p) {
            errno = 0;
            char *end;
            long x = strtol(p, &end, 10);
            if (end == p || errno || (*end && !isspace((unsigned char)*end)) || n == 4 ||
                x < INT_MIN || x > INT_MAX)
                ok = false;
            else v[n++] = x;
            p = end;
            while (isspace((unsigned char)*p)) p++;
        }
        ok = ok && n == 4 && v[0] >= 0 && v[0] >= last && (v[3] == 0 || v[3] == 1);
        if (!ok) break;
        last = v[0];
        if (z_count == z_cap) {
            int cap = z_cap ? z_cap * 2 : 64;
            auto *grown = (ZapperStep *)realloc(z_steps, (size_t)cap * sizeof(ZapperStep));
            if (!grown) {
                ok = false;
                break;
            }
            z_steps = grown;
            z_cap = cap;
        }
        z_steps[z_count++] = {(i32)v[0], (i32)v[1], (i32)v[2], (i32)v[3]};
    }
    fclose(f);
    if (!ok) {
        z_count = 0;
        fprintf(stderr, "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n", path);
    }
    return ok;
}

const ZapperStep *zapper_next_due(long frame) {
    if (z_pos < z_count && z_steps[z_pos].frame <= frame) return &z_steps[z_pos++];
    return nullptr;
}

void zapper_skip_before(long frame) {
    while (z_pos < z_count && z_steps[z_pos].frame < frame) z_pos++;
}
