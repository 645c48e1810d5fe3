// The window's TCP commands: liveness, state, input holds (keys, virtual controller buttons,
// actions), screenshots, memory reads, the event ring, save states, width modes, window size
// and quit. Arguments are looked up by key in the raw request line.
#include "core/machine.h"
#include "core/ring.h"
#include "frontend/tcp_server.h"
#include "frontend/window_deps.h"
#include "frontend/window_internal.h"
#include "host/deps.h"
#include "host/png.h"
#include "services/hooks.h"
#include "services/mod_api.h"
#include "fds/drive.h"
#include <cctype>
#include <cstring>

// Each handler gets the request id and the raw line, pulls its arguments out by key, acts on s_win
// or the emulated machine, and answers through cyc_tcp_ok or cyc_tcp_err. The exception is a ui
// screenshot, which is queued and leaves a reply owed. Handlers run synchronously inside
// cyc_tcp_poll, so a slow one holds up the caller; input commands therefore only store a frame
// count in s_win and return. That count comes from here: 3 when absent, otherwise clamped to
// 1..36000. window_register_commands puts the handlers in the server's table, and the server
// ignores their return value.
static long frames_arg(const char *line) {
    long n = 3;
    cyc_tcp_long(line, "frames", &n);
    return n < 1 ? 1 : n > 36000 ? 36000 : n;
}

static int cmd_ping(int id, const char *) {
    char f[64];
    snprintf(f, sizeof f, "\"frame\":%ld", s_win.frames_done);
    cyc_tcp_ok(id, f);
    return 0;
}

// Presses a key by way of a real SDL event, so it reaches the program through the same queue as
// the keyboard. Scancode 0 and anything from BIND_KEYS up are refused, because sc indexes
// key_hold.
static int cmd_key(int id, const char *line) {
    char name[64];
    int sc = 0;
    if (!cyc_tcp_str(line, "name", name, sizeof name) || !cyc_key_parse(name, &sc) || sc == 0 ||
        sc >= BIND_KEYS) {
        cyc_tcp_err(id, "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")");
        return 0;
    }
    // Only a key that is not already held gets a key-down event. A second request during a hold
    // just replaces the remaining frame count, so no repeated press is seen.
    if (s_win.key_hold[sc] == 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = (SDL_Scancode)sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)sc);
        e.key.windowID = s_win.window ? SDL_GetWindowID(s_win.window) : 0;
        SDL_PushEvent(&e);
    }
    s_win.key_hold[sc] = (i32)frames_arg(line);
    cyc_tcp_ok(id, nullptr);
    return 0;
}

static int cmd_pad(int id, const char *line) {
    char text[128];
    int code = 0;
    if (!cyc_tcp_str(line, "buttons", text, sizeof text)) {
        cyc_tcp_err(id, "pad: buttons is SDL controller button names joined by + "
                        "(\"leftshoulder\", \"a+start\")");
        return 0;
    }
    // Two kinds of code are accepted. A single button is its index plus one, so code 1 becomes bit
    // 0; above PAD_CHORD_BASE the remainder already is the button mask. Other codes, such as an
    // axis, leave the mask at 0 and are refused below.
    u32 mask = 0;
    if (cyc_pad_parse(text, &code)) {
        if (code >= 1 && code < PAD_AXIS_BASE) mask = 1u << (code - 1);
        else if (code > PAD_CHORD_BASE) mask = (u32)(code - PAD_CHORD_BASE);
    }
    if (!mask) {
        cyc_tcp_err(id, "pad: unknown button names");
        return 0;
    }
    // The virtual controller is attached on first use, and only after the names parsed, so a bad
    // request creates no device. Events are pumped before window_open_pads so that SDL has noticed
    // the new device by the time the pads are opened.
    if (!s_win.vjoy) {
        if (!vpad_attach()) {
            cyc_tcp_err(id, "pad: no virtual controller");
            return 0;
        }
        SDL_PumpEvents();
        window_open_pads();
    }
    i32 n = (i32)frames_arg(line);
    // Bit b stands for SDL controller button b: a mask of 0x41 holds buttons 0 and 6, which are A
    // and Start. The comma keeps both the press and its hold count under the if.
    for (int b = 0; b < BIND_PAD_BUTTONS; b++)
        if (mask & (1u << b)) vpad_set_button(b, true), s_win.vbutton_hold[b] = n;
    cyc_tcp_ok(id, nullptr);
    return 0;
}

static int cmd_action(int id, const char *line) {
    char name[32];
    long player = 1;
    cyc_tcp_long(line, "player", &player);
    if (!cyc_tcp_str(line, "name", name, sizeof name)) {
        cyc_tcp_err(id, "action: name");
        return 0;
    }
    // Shortcuts are searched before buttons, so a name found in both tables means the shortcut.
    // They ignore player, which is why its range is checked only after this loop.
    i32 n = (i32)frames_arg(line);
    for (int i = 0; i < BIND_SHORTCUTS; i++) {
        if (strcmp(name, cyc_shortcut_key(i)) == 0) {
            s_win.shortcut_hold[i] = n;
            cyc_tcp_ok(id, nullptr);
            return 0;
        }
    }
    if (player == 1 || player == 2) {
        for (int i = 0; i < BIND_BUTTONS; i++) {
            if (strcmp(name, cyc_button_key(i)) == 0) {
                // Both players share one array with eight entries each: player 2 with button index
                // 3 lands in entry 11.
                s_win.action_hold[(player - 1) * 8 + i] = n;
                cyc_tcp_ok(id, nullptr);
                return 0;
            }
        }
    }
    cyc_tcp_err(id, "action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a "
                    "button (a ... right)");
    return 0;
}

static int cmd_disk(int id, const char *line) {
    if (!s_win.fds) {
        cyc_tcp_err(id, "disk: not a disk program");
        return 0;
    }
    // cyc_tcp_str leaves the buffer alone when the key is absent or its value is not a quoted
    // string, so a request without "do" counts as a press.
    char verb[16] = "press";
    cyc_tcp_str(line, "do", verb, sizeof verb);
    long side = -1;
    cyc_tcp_long(line, "side", &side);
    u64 ticks = SDL_GetTicks64();
    long f = s_win.frames_done;
    bool ok;
    // An out-of-range side is folded into -1, the same as no side given. choose and insert then
    // fail on side >= 0 before the drive is called, while press and eject never look at it.
    if (side < -1 || side > 255) side = -1;
    if (!strcmp(verb, "press")) ok = cyc_host_disk_press(ticks, f) != DISK_ACTION_NONE;
    else if (!strcmp(verb, "choose")) ok = side >= 0 && cyc_host_disk_choose(ticks, f, (i32)side) != DISK_ACTION_NONE;
    else if (!strcmp(verb, "eject")) ok = cyc_host_disk_eject(f);
    else if (!strcmp(verb, "insert")) ok = side >= 0 && cyc_host_disk_insert(f, (i32)side);
    else {
        cyc_tcp_err(id, "disk: do is press, choose, eject or insert");
        return 0;
    }
    if (ok) cyc_tcp_ok(id, nullptr);
    else cyc_tcp_err(id, "disk: refused (see the drive state)");
    return 0;
}

// The name stays registered, so a client gets this specific answer rather than the server's
// "unknown command".
static int cmd_menu(int id, const char *) {
    cyc_tcp_err(id, "menu: built without loomkit-ui");
    return 0;
}

// Sets one axis to 1 (on), 0 (off) or -1; any value text other than "on" or "off" ends up as -1.
// The setting is stored first, then passed to the host as axis 0 (auto-swap) or 1 (fast-load),
// then saved. The reply carries the host's text as it stands after the change.
static int cmd_hle(int id, const char *line) {
    char axis[32], value[16];
    if (!cyc_tcp_str(line, "axis", axis, sizeof axis) ||
        !cyc_tcp_str(line, "value", value, sizeof value)) {
        cyc_tcp_err(id, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)");
        return 0;
    }
    i8 *field = strcmp(axis, "auto-swap") == 0   ? &s_win.set.AutoSwap
                : strcmp(axis, "fast-load") == 0 ? &s_win.set.FastLoad
                                                 : nullptr;
    if (!field) {
        cyc_tcp_err(id, "hle: unknown axis");
        return 0;
    }
    *field = strcmp(value, "on") == 0 ? 1 : strcmp(value, "off") == 0 ? 0 : -1;
    cyc_host_hle_user_set(field == &s_win.set.AutoSwap ? 0 : 1, *field);
    window_save_settings();
    char q[200], f[220];
    // The limit of 96 is what keeps the quoted text within f. cyc_tcp_quote stops early when space
    // runs out but still writes the closing quote, so a shortened text remains a valid JSON
    // string.
    cyc_tcp_quote(cyc_host_hle_text(), q, 96);
    snprintf(f, sizeof f, "\"hle\":%s", q);
    cyc_tcp_ok(id, f);
    return 0;
}

// The picture layer is written and answered at once. The ui layer can only be taken when the
// window next presents, so it is queued and nothing is sent here on success.
static int cmd_screenshot(int id, const char *line) {
    char layer[32] = "picture", path[1024];
    cyc_tcp_str(line, "layer", layer, sizeof layer);
    if (!cyc_tcp_str(line, "path", path, sizeof path)) {
        cyc_tcp_err(id, "screenshot: path");
        return 0;
    }
    if (strcmp(layer, "picture") == 0) {
        int w = 0, h = 0;
        const u32 *pic = window_picture(&w, &h);
        if (!pic || !cyc_write_png(path, pic, w, h)) {
            cyc_tcp_err(id, "cannot write the file");
            return 0;
        }
        char q[1100], f[1200];
        cyc_tcp_quote(path, q, sizeof q);
        snprintf(f, sizeof f, "\"path\":%s,\"size\":[%d,%d]", q, w, h);
        cyc_tcp_ok(id, f);
    } else if (strcmp(layer, "ui") == 0) {
        // Answered at the next present; every request keeps its own place and gets one reply.
        if (s_win.ui_shot_count == UI_SHOTS) {
            cyc_tcp_err(id, "screenshot: 16 ui screenshots already wait for the next present");
            return 0;
        }
        // The client serial is kept beside the request id because ids are chosen by clients and
        // may repeat, while each accepted connection gets a new serial.
        UiShot &u = s_win.ui_shots[s_win.ui_shot_count++];
        u.id = id;
        u.client = cyc_tcp_client_serial();
        snprintf(u.path, sizeof u.path, "%s", path);
        // The owed count keeps the server from closing a client that has already shut its sending
        // side. Without it, a script that sends its request and half-closes would lose the
        // deferred reply.
        cyc_tcp_owe(1);
    } else {
        cyc_tcp_err(id, "screenshot: layer is picture (the game alone) or ui (what the window "
                        "presents)");
    }
    return 0;
}

// Returns the bytes as upper-case hex. Numbers are parsed with base 0, so 49152, 0xC000 and the
// quoted "0xC000" name the same address, and a leading zero means octal.
static int cmd_read_ram(int id, const char *line) {
    long addr = 0, len = 1;
    cyc_tcp_long(line, "addr", &addr);
    cyc_tcp_long(line, "len", &len);
    // The range may end exactly at 65536 but not pass it: addr 65535 with len 1 is accepted, with
    // len 2 refused. This also means the u16 cast below never wraps to address 0.
    if (len < 1 || len > 4096 || addr < 0 || addr + len > 65536) {
        cyc_tcp_err(id, "read_ram: addr, len (<= 4096)");
        return 0;
    }
    // Sized for the longest reply: 7 characters of prefix, 8192 hex digits, the closing quote and
    // the terminator make 8201 of 8208 bytes. Raising the len limit means raising this too.
    static char f[16 + 2 * 4096];
    size_t n = (size_t)snprintf(f, sizeof f, "\"hex\":\"");
    for (long i = 0; i < len; i++) {
        u8 b = 0;
        // An address that cannot be peeked is reported as 00, so the reply keeps two digits per
        // requested byte and offsets stay aligned. The client cannot tell such a byte from a real
        // zero.
        if (!cyc_debug_peek((u16)(addr + i), &b)) b = 0;
        n += (size_t)snprintf(f + n, sizeof f - n, "%02X", b);
    }
    snprintf(f + n, sizeof f - n, "\"");
    cyc_tcp_ok(id, f);
    return 0;
}

static int cmd_ring_dump(int id, const char *line) {
    char path[1024];
    long first = 0, last = -1;
    if (!cyc_tcp_str(line, "path", path, sizeof path)) {
        cyc_tcp_err(id, "ring_dump: path [first, last]");
        return 0;
    }
    cyc_tcp_long(line, "first", &first);
    cyc_tcp_long(line, "last", &last);
    // Mode "w" empties an existing file as soon as it opens. With neither first nor last given,
    // the defaults 0 and -1 become the full range 0 to 0xFFFFFFFF.
    FILE *f = fopen(path, "w");
    if (!f) {
        cyc_tcp_err(id, "cannot write the file");
        return 0;
    }
    // Event numbers are 32-bit: a negative first starts at the oldest, a negative or too large
    // last runs to the newest.
    u32 from = first < 0 ? 0u : first > 0xFFFFFFFFl ? 0xFFFFFFFFu : (u32)first;
    u32 to = last < 0 || last > 0xFFFFFFFFl ? 0xFFFFFFFFu : (u32)last;
    cyc_ring_dump(f, from, to);
    fclose(f);
    cyc_tcp_ok(id, nullptr);
    return 0;
}

static int cmd_save_state(int id, const char *line) {
    // msg starts empty so that a failure that fills in no text still gives cyc_tcp_err a valid
    // string.
    char path[1024], msg[256] = "";
    if (!cyc_tcp_str(line, "path", path, sizeof path)) {
        cyc_tcp_err(id, "save_state: path");
        return 0;
    }
    if (!cyc_state_save_file(path, msg, sizeof msg)) {
        cyc_tcp_err(id, msg);
        return 0;
    }
    cyc_tcp_ok(id, nullptr);
    return 0;
}

static int cmd_load_state(int id, const char *line) {
    char path[1024], msg[256] = "";
    if (!cyc_tcp_str(line, "path", path, sizeof path)) {
        cyc_tcp_err(id, "load_state: path");
        return 0;
    }
    if (!cyc_state_load_file(path, msg, sizeof msg)) {
        cyc_tcp_err(id, msg);
        return 0;
    }
    // Reached only after a successful load; a failed one returns above with the window's state
    // untouched. The window's frame counter is taken over from the ring, so later replies count
    // from the loaded point instead of the old one.
    s_win.frames_done = (long)cyc_ring_frame;
    cyc_session_state_loaded();
    // Sound queued before the load belongs to the abandoned timeline and would otherwise still
    // play.
    if (s_win.audio_dev) SDL_ClearQueuedAudio(s_win.audio_dev);
    char f[64];
    snprintf(f, sizeof f, "\"frame\":%ld", s_win.frames_done);
    cyc_tcp_ok(id, f);
    return 0;
}

// Indexed by mode number, so the order must match what window_video_mode_parse returns.
static const char *const MODE_NAMES[5] = {"stock", "16:9", "21:9", "32:9", "fit"};

// Lower-cased, with X, x, - and _ as ':' ("16x9" is "16:9").
int window_video_mode_parse(const char *text) {
    // At most 15 characters are kept. A longer text is cut, which cannot produce a false match
    // because the longest accepted name, "adaptive", has 8.
    char m[16];
    size_t i = 0;
    for (; text[i] && i < sizeof m - 1; i++) {
        char c = text[i];
        m[i] = (c == 'X' || c == 'x' || c == '-' || c == '_') ? ':' : (char)tolower((unsigned char)c);
    }
    m[i] = 0;
    if (!strcmp(m, "stock") || !strcmp(m, "4:3") || !strcmp(m, "off") || !strcmp(m, "0")) return 0;
    if (!strcmp(m, "16:9")) return 1;
    if (!strcmp(m, "21:9")) return 2;
    if (!strcmp(m, "32:9")) return 3;
    if (!strcmp(m, "fit") || !strcmp(m, "adaptive") || !strcmp(m, "auto")) return 4;
    return -1;
}

// Doubles as a query: without a quoted mode string nothing changes and the current values are
// returned. An unquoted value such as 1 also counts as no mode. The reply is read back after any
// change, and drawable is [0,0] when there is no renderer.
static int cmd_video(int id, const char *line) {
    char mode[16];
    if (cyc_tcp_str(line, "mode", mode, sizeof mode)) {
        int m = window_video_mode_parse(mode);
        if (m < 0) {
            cyc_tcp_err(id, "video: mode is stock, 16:9, 21:9, 32:9 or fit");
            return 0;
        }
        cyc_video_set_mode((unsigned)m);
    }
    int cur = cyc_video_mode();
    int ow = 0, oh = 0;
    if (s_win.renderer) SDL_GetRendererOutputSize(s_win.renderer, &ow, &oh);
    char f[256];
    snprintf(f, sizeof f,
             "\"mode\":\"%s\",\"width\":%d,\"native_x0\":%d,\"drawable\":[%d,%d],\"compositor\":%s",
             cur >= 0 && cur <= 4 ? MODE_NAMES[cur] : "?", cyc_video_width(),
             cyc_video_native_x0(), ow, oh, cyc_render_has_compositor() ? "true" : "false");
    cyc_tcp_ok(id, f);
    return 0;
}

static int cmd_window_size(int id, const char *line) {
    long w = 0, h = 0;
    // Both sizes are required, with w in 64..8192 and h in 60..8192. Without a window the request
    // still succeeds and does nothing.
    if (!cyc_tcp_long(line, "w", &w) || !cyc_tcp_long(line, "h", &h) || w < 64 || w > 8192 ||
        h < 60 || h > 8192) {
        cyc_tcp_err(id, "window_size: w, h");
        return 0;
    }
    if (s_win.window) SDL_SetWindowSize(s_win.window, (int)w, (int)h);
    cyc_tcp_ok(id, nullptr);
    return 0;
}

// The three structs are zeroed before they are filled, and the counters are cast to unsigned long
// long to match %llu whatever their declared width.
static int cmd_mod_stats(int id, const char *) {
    HookSiteStats hs{};
    cyc_hooks_stats(-1, &hs);
    ModCallStats ms{};
    cyc_mod_stats(&ms);
    PresentStats ps{};
    cyc_render_stats(&ps);
    char f[640];
    snprintf(f, sizeof f,
             "\"hook_sites\":%u,\"armed\":%s,\"fired\":%llu,\"handled\":%llu,\"mismatched\":%llu,"
             "\"scopes\":%llu,\"calls\":%llu,\"call_cycles\":%llu,\"call_failures\":%llu,"
             "\"composed\":%llu,\"pillarboxed\":%llu,\"native\":%llu",
             (unsigned)cyc_native_hook_site_count, cyc_hooks_armed ? "true" : "false",
             (unsigned long long)hs.fired, (unsigned long long)hs.handled,
             (unsigned long long)hs.mismatches, (unsigned long long)ms.scopes,
             (unsigned long long)ms.calls, (unsigned long long)ms.cycles,
             (unsigned long long)ms.failed, (unsigned long long)ps.composed,
             (unsigned long long)ps.pillarboxed, (unsigned long long)ps.native);
    cyc_tcp_ok(id, f);
    return 0;
}

static int cmd_quit(int id, const char *) {
    // The reply goes out before running is cleared. If the socket does not take it at once it
    // waits in the server's output, which cyc_tcp_stop tries to flush one last time.
    cyc_tcp_ok(id, nullptr);
    s_win.running = 0;
    return 0;
}

// Gives the x at which the 256-pixel native picture starts inside a picture w wide. Without a
// renderer to ask, it is taken as centred: w = 344 gives 172 - 128 = 44.
static int native_origin(int w) {
    if (w <= 256) return 0;
    return s_win.renderer_made ? cyc_render_native_origin(w) : w / 2 - 128;
}

static int cmd_zapper(int id, const char *line) {
    CycZapperInfo z;
    cyc_zapper_state(&z);
    if (z.port == 0) {
        cyc_tcp_err(id, "no Zapper attached");
        return 0;
    }
    // Starting from the current aim and trigger lets a request change one of them and keep the
    // rest: sending only "trigger" leaves the aim where it was.
    long x = z.x, y = z.y, wx = 0, wy = 0;
    bool trigger = z.trigger != 0;
    bool gx = cyc_tcp_long(line, "x", &x), gy = cyc_tcp_long(line, "y", &y);
    bool gt = cyc_tcp_bool(line, "trigger", &trigger);
    // Window coordinates count only as a pair, and then take precedence over x and y. The aim
    // stays at -1,-1 if there is no renderer to map the point.
    if (cyc_tcp_long(line, "window_x", &wx) && cyc_tcp_long(line, "window_y", &wy)) {
        int ix = -1, iy = -1;
        if (s_win.renderer) window_zapper_point((int)wx, (int)wy, &ix, &iy, nullptr, nullptr);
        s_win.zapper_tcp = 1;
        cyc_set_zapper(ix, iy, trigger);
    } else if (gx || gy || gt) {
        s_win.zapper_tcp = 1;
        cyc_set_zapper((int)x, (int)y, trigger);
    }
    bool mouse;
    // Runs after the aiming above, which has set zapper_tcp, so one request can aim and still hand
    // control back with "mouse" true. Leaving "mouse" out keeps whatever the aiming decided.
    if (cyc_tcp_bool(line, "mouse", &mouse)) s_win.zapper_tcp = !mouse;
    // The state is read again so that the reply shows the aim and trigger now in force rather than
    // those from before the request.
    cyc_zapper_state(&z);
    int w = 256, h = 240;
    window_picture(&w, &h);
    char f[512];
    snprintf(f, sizeof f,
             "\"port\":%u,\"aim\":[%d,%d],\"trigger\":%s,\"light\":%s,\"mouse\":%s,"
             "\"mouse_enabled\":%s,\"crosshair\":%s,\"picture_width\":%d,\"native_origin\":%d",
             (unsigned)z.port, z.x, z.y, z.trigger ? "true" : "false", z.light ? "true" : "false",
             s_win.zapper_tcp ? "false" : "true", s_win.set.ZapperMouse ? "true" : "false",
             s_win.set.Crosshair ? "true" : "false", w, native_origin(w));
    cyc_tcp_ok(id, f);
    return 0;
}

static int cmd_state(int id, const char *) {
    static char f[4096];
    // The defaults are two quote characters, not empty text: these buffers are pasted into the
    // JSON unquoted, so each must already hold a complete string. Toast text replaces them only
    // while a toast is visible.
    char title[200] = "\"\"", body[450] = "\"\"", hint[64], qhint[100];
    if (s_win.toast_visible) {
        cyc_tcp_quote(s_win.toast_title, title, 160);
        cyc_tcp_quote(s_win.toast_body, body, 400);
    }
    cyc_binding_hint(&s_win.set.input.shortcuts[SC_DISK], hint, sizeof hint);
    cyc_tcp_quote(hint, qhint, sizeof qhint);
    int w = 256, h = 240;
    window_picture(&w, &h);
    // Drive functions are called only for a disk program; otherwise the reply has side -1, sides
    // 0, and motor and writing false.
    bool fds = s_win.fds;
    char qhle[200] = "\"\"", qsave[200] = "\"\"";
    if (fds) {
        cyc_tcp_quote(cyc_host_hle_text(), qhle, 96);
        cyc_tcp_quote(cyc_host_disk_save_status(), qsave, 96);
    }
    int n = snprintf(f, sizeof f,
                     "\"frame\":%ld,\"menu_open\":false,\"fds\":%s,\"side\":%d,\"sides\":%u,"
                     "\"motor\":%s,\"writing\":%s,\"toast\":{\"visible\":%s,\"title\":%s,"
                     "\"body\":%s},\"hle\":%s,\"disk_save\":%s,\"disk_binding\":%s,"
                     "\"picture\":[%d,%d],\"dev_ui\":false,\"loomkit_ui\":false,\"native\":%s,"
                     "\"vsync_requested\":%s,\"vsync_active\":%s,\"pads\":[",
                     s_win.frames_done, fds ? "true" : "false", fds ? cyc_fds_side() : -1,
                     fds ? cyc_fds_side_count() : 0u, fds && cyc_fds_motor_on() ? "true" : "false",
                     fds && cyc_fds_writing() ? "true" : "false",
                     s_win.toast_visible ? "true" : "false", title, body, qhle, qsave, qhint, w, h, cyc_run_native ? "true" : "false", s_win.set.VSync ? "true" : "false",
                     s_win.vsync_active ? "true" : "false");
    // Pads stop being added once the text reaches 1983 characters, which leaves over 2000 bytes of
    // f for the entry in progress and the closing bracket.
    for (int p = 0; p < s_win.pad_count && n < 1983; p++) {
        u32 m = 0;
        // Same bit layout as the pad command's mask, so A and Start held together read as 1 + 64 =
        // 65.
        for (int b = 0; b < BIND_PAD_BUTTONS; b++)
            if (SDL_GameControllerGetButton(s_win.pads[p], (SDL_GameControllerButton)b)) m |= 1u << b;
        n += snprintf(f + n, sizeof f - n, "%s{\"guid\":\"%s\",\"buttons\":%u}", p ? "," : "",
                      s_win.pad_guid[p], m);
    }
    snprintf(f + n, sizeof f - n, "]");
    cyc_tcp_ok(id, f);
    return 0;
}

// The server copies each name but keeps only a pointer to the summary, so summaries must outlive
// the registration, as these literals do. Lookup takes the first match, so a later command with a
// name already in the table is never reached. The table holds 64 entries and silently ignores
// more; "help" is added by cyc_tcp_start if it is missing.
void window_register_commands() {
    static const struct {
        const char *name, *summary;
        TcpHandler fn;
    } rows[] = {
        {"ping", "liveness; the frame counter", cmd_ping},
        {"zapper", "aim x/y, trigger, mouse true; optional window_x/window_y", cmd_zapper},
        {"state", "frame, menu, drive, toast, HLE, disk save, bindings, build", cmd_state},
        {"key", "hold an SDL key through the bindings: name, frames", cmd_key},
        {"pad", "hold virtual game controller buttons: buttons (a+start), frames", cmd_pad},
        {"action", "hold an action: name (a..right, disk, menu, ...), player, frames", cmd_action},
        {"disk", "the drive: do press|choose|eject|insert, side", cmd_disk},
        {"menu", "the runtime menu: open true|false, nav up|down|left|right|accept|back|toggle",
         cmd_menu},
        {"hle", "an HLE axis as the menu sets it: axis, value on|off|default", cmd_hle},
        {"screenshot", "layer picture (the game) | ui (what the window presents), path",
         cmd_screenshot},
        {"read_ram", "CPU address space bytes: addr, len", cmd_read_ram},
        {"ring_dump", "the always-on event ring to a file: path, first, last", cmd_ring_dump},
        {"save_state", "write a save state (cyc_state): path", cmd_save_state},
        {"load_state", "load a save state: path", cmd_load_state},
        {"video", "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", cmd_video},
        {"window_size", "resize the window (Fit follows its drawable): w, h", cmd_window_size},
        {"mod_stats", "hook sites, isolated calls, compositor counts", cmd_mod_stats},
        {"quit", "close the window (the disk save is written first)", cmd_quit},
    };
    for (const auto &r : rows) cyc_tcp_register(r.name, r.summary, r.fn);
}
