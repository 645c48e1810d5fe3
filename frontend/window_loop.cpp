// One window loop iteration per emulated frame: virtual-controller steps, hold countdown,
// TCP requests, SDL events, input evaluation, shortcut edges, the frame, audio, present and
// pacing against the performance counter.
#include "frontend/tcp_server.h"
#include "frontend/window_deps.h"
#include "frontend/window_internal.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "host/deps.h"
#include "host/host.h"
#include "host/input_script.h"
#include "host/png.h"
#include "services/host_extras.h"
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool window_ensure_texture(int w, int h);
void window_integer_rule();

static u64 s_freq, s_period, s_point, s_last_present, s_start;

static bool focus_paused() {
    if (!s_win.pause_unfocused || s_win.hidden) return false;
    return !(SDL_GetWindowFlags(s_win.window) & SDL_WINDOW_INPUT_FOCUS);
}

static void read_frame(InputSnapshot *s) {
    memset(s, 0, sizeof *s);
    int n = 0;
    const u8 *keys = SDL_GetKeyboardState(&n);
    s->key_count = BIND_KEYS;
    for (int i = 0; i < BIND_KEYS; i++)
        s->key_down[i] = (i < n && keys[i]) || s_win.key_hold[i] > 0;
    s->pad_count = s_win.pad_count;
    for (int p = 0; p < s_win.pad_count; p++) {
        SDL_GameController *gc = s_win.pads[p];
        u32 m = 0;
        for (int b = 0; b < BIND_PAD_BUTTONS; b++)
            if (SDL_GameControllerGetButton(gc, (SDL_GameControllerButton)b)) m |= 1u << b;
        s->pad_buttons[p] = m;
        for (int a = 0; a < BIND_AXES; a++)
            s->pad_axes[p][a] = SDL_GameControllerGetAxis(gc, (SDL_GameControllerAxis)a);
        memcpy(s->pad_guid[p], s_win.pad_guid[p], 40);
    }
}

static void countdown_holds() {
    for (int i = 0; i < BIND_KEYS; i++) {
        if (s_win.key_hold[i] > 0 && --s_win.key_hold[i] == 0) {
            SDL_Event e{};
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            e.key.keysym.scancode = (SDL_Scancode)i;
            e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)i);
            e.key.windowID = SDL_GetWindowID(s_win.window);
            SDL_PushEvent(&e);
        }
    }
    for (int i = 0; i < BIND_PAD_BUTTONS; i++)
        if (s_win.vbutton_hold[i] > 0 && --s_win.vbutton_hold[i] == 0) vpad_set_button(i, false);
    for (auto &h : s_win.action_hold)
        if (h > 0) h--;
    for (auto &h : s_win.shortcut_hold)
        if (h > 0) h--;
}

// The joystick instance ids of the open controllers, in pad order.
static void pad_ids(SDL_JoystickID ids[BIND_PADS]) {
    for (int k = 0; k < s_win.pad_count && k < BIND_PADS; k++)
        ids[k] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s_win.pads[k]));
}

static void poll_events() {
    SDL_Event e;
    bool unfocused = focus_paused();
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_CONTROLLERBUTTONDOWN) {
            SDL_JoystickID ids[BIND_PADS];
            pad_ids(ids);
            cyc_input_note_event(&s_win.taps, &e, ids, s_win.pad_count);
        }
        // The game build sees each event first, tagged with the player whose pad moved.
        if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
            cyc_session_event(&e, 0xFFFFFFFFu);
        } else if (!unfocused) {
            u32 tag = 0xFFFFFFFFu;
            if (e.type == SDL_CONTROLLERAXISMOTION) {
                InputSnapshot snap;
                read_frame(&snap);
                int assigned[2];
                cyc_input_assign(&s_win.set.input, &snap, assigned);
                for (int p = 0; p < 2; p++) {
                    int k = assigned[p];
                    if (k >= 0 && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                      s_win.pads[k])) == e.caxis.which)
                        tag = (u32)p;
                }
            }
            cyc_session_event(&e, tag);
        }
        switch (e.type) {
        case SDL_QUIT:
            s_win.running = 0;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int ow = 0, oh = 0;
                SDL_GetRendererOutputSize(s_win.renderer, &ow, &oh);
                window_integer_rule();
                cyc_video_window_resized(ow, oh);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            window_open_pads();
            break;
        default:
            break;
        }
    }
}

// Screenshots never overwrite: each takes the next number with no file in the working folder,
// so a new run goes on after the last run's pictures.
static void take_screenshot() {
    static char name[64];
    for (int tries = 0; tries < 100000; tries++) {
        snprintf(name, sizeof name, "cyc_shot_%04d.png", s_win.shot_number++);
        struct stat st;
        if (stat(name, &st) != 0 && errno == ENOENT) break;
    }
    int w = 0, h = 0;
    const u32 *pic = window_picture(&w, &h);
    if (pic && cyc_write_png(name, pic, w, h)) printf("saved %s\n", name);
    else fprintf(stderr, "cannot write %s\n", name);
}

static void zapper_aim() {
    CycZapperInfo z;
    cyc_zapper_state(&z);
    if (z.port == 0 || s_win.zapper_tcp) return;
    int mx = 0, my = 0;
    u32 b = SDL_GetMouseState(&mx, &my);
    int trigger = (b & SDL_BUTTON(SDL_BUTTON_LEFT)) ? 1 : 0;
    if (s_win.set.ZapperMouse && SDL_GetMouseFocus() == s_win.window) {
        int x = -1, y = -1;
        window_zapper_point(mx, my, &x, &y, &s_win.aim_x, &s_win.aim_y);
        cyc_set_zapper(x, y, trigger);
    } else {
        s_win.aim_x = s_win.aim_y = -1;
        cyc_set_zapper(-1, -1, 0);
    }
}

bool window_zapper_point(int wx, int wy, int *x, int *y, int *px, int *py) {
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(s_win.renderer, wx, wy, &lx, &ly);
    int w = 256, h = 240;
    window_picture(&w, &h);
    int ix = (int)lx, iy = (int)ly;
    bool inside = lx >= 0 && ly >= 0 && ix < w && iy < h;
    if (px) *px = inside ? ix : -1;
    if (py) *py = inside ? iy : -1;
    if (w > 256) ix -= s_win.renderer_made ? cyc_render_native_origin(w) : w / 2 - 128;
    if (lx < 0 || ly < 0 || ix < 0 || ix >= 256 || iy < 0 || iy >= 240) {
        *x = *y = -1;
        return false;
    }
    *x = ix, *y = iy;
    return true;
}

static void draw_crosshair(int pw) {
    CycZapperInfo z;
    cyc_zapper_state(&z);
    if (z.port == 0 || !s_win.set.Crosshair) return;
    int x = s_win.aim_x, y = s_win.aim_y;
    if (s_win.zapper_tcp) {
        x = z.x, y = z.y;
        if (pw > 256 && x >= 0) x += s_win.renderer_made ? cyc_render_native_origin(pw) : pw / 2 - 128;
    }
    if (x < 0 || x >= pw) return;
    SDL_Rect r1 = {x - 5, y - 1, 11, 3}, r2 = {x - 1, y - 5, 3, 11};
    SDL_SetRenderDrawColor(s_win.renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(s_win.renderer, &r1);
    SDL_RenderFillRect(s_win.renderer, &r2);
    SDL_SetRenderDrawColor(s_win.renderer, 255, 255, 255, 255);
    SDL_RenderDrawLine(s_win.renderer, x - 4, y, x + 4, y);
    SDL_RenderDrawLine(s_win.renderer, x, y - 4, x, y + 4);
}

// Reads the whole output in ARGB8888 (alpha ignored by the writer).
static bool read_output(const char *path, int *ow, int *oh) {
    SDL_Rect vp;
    SDL_RenderGetViewport(s_win.renderer, &vp);
    SDL_RenderSetViewport(s_win.renderer, nullptr);
    SDL_GetRendererOutputSize(s_win.renderer, ow, oh);
    bool ok = false;
    if (*ow > 0 && *oh > 0) {
        u32 *px = (u32 *)malloc((size_t)*ow * *oh * 4);
        if (px && SDL_RenderReadPixels(s_win.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px,
                                       *ow * 4) == 0)
            ok = cyc_write_png(path, px, *ow, *oh);
        free(px);
    }
    SDL_RenderSetViewport(s_win.renderer, &vp);
    return ok;
}

// The disk toast's text, kept for drawing and for the TCP state.
static void disk_toast(u64 ticks) {
    DiskToast t;
    s_win.toast_visible = cyc_disk_action_toast(cyc_host_disk_action(), ticks, &t);
    if (!s_win.toast_visible) return;
    char key[64];
    cyc_binding_hint(&s_win.set.input.shortcuts[SC_DISK], key, sizeof key);
    cyc_disk_toast_text(&t, key, s_win.toast_title, sizeof s_win.toast_title, s_win.toast_body,
                        sizeof s_win.toast_body);
}

void window_refuse_ui_shots(const char *why) {
    for (int i = 0; i < s_win.ui_shot_count; i++) {
        const UiShot &u = s_win.ui_shots[i];
        if (u.client == 0 || u.client != cyc_tcp_client_serial()) continue;
        cyc_tcp_err(u.id, why);
        cyc_tcp_owe(-1);
    }
    s_win.ui_shot_count = 0;
}

static void present() {
    int w = 0, h = 0;
    const u32 *pic = window_picture(&w, &h);
    static u32 *copy;
    static size_t copy_words;
    if (pic && s_win.toast_visible) {
        size_t words = (size_t)w * h;
        if (words > copy_words) {
            u32 *grown = (u32 *)realloc(copy, words * 4);
            if (grown) copy = grown, copy_words = words;
        }
        if (words <= copy_words) {
            memcpy(copy, pic, words * 4);
            cyc_overlay_toast(copy, w, h, s_win.toast_title, s_win.toast_body);
            pic = copy;
        }
    }
    bool tex = pic && window_ensure_texture(w, h);
    if (tex) SDL_UpdateTexture(s_win.texture, nullptr, pic, w * 4);
    SDL_SetRenderDrawColor(s_win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_win.renderer);
    if (tex) {
        SDL_Rect dst = {0, 0, w, h};
        SDL_RenderCopy(s_win.renderer, s_win.texture, nullptr, &dst);
        draw_crosshair(w);
        // Each waiting ui screenshot of the connected client is written and answered; those of
        // a client that has gone are dropped (no other client gets their replies).
        for (int i = 0; i < s_win.ui_shot_count; i++) {
            const UiShot &u = s_win.ui_shots[i];
            if (u.client == 0 || u.client != cyc_tcp_client_serial()) continue;
            int ow = 0, oh = 0;
            if (read_output(u.path, &ow, &oh)) {
                char q[1100], fields[1200];
                cyc_tcp_quote(u.path, q, sizeof q);
                snprintf(fields, sizeof fields, "\"path\":%s,\"size\":[%d,%d]", q, ow, oh);
                cyc_tcp_ok(u.id, fields);
            } else {
                cyc_tcp_err(u.id, SDL_GetError());
            }
            cyc_tcp_owe(-1);
        }
        s_win.ui_shot_count = 0;
        if (s_win.present_out[0] && s_win.present_every > 0 &&
            s_win.iterations % s_win.present_every == 0) {
            const char *base = s_win.present_out;
            const char *dot = strrchr(base, '.');
            const char *slash = strrchr(base, '/');
            if (dot && slash && dot < slash) dot = nullptr;
            int stem = dot ? (int)(dot - base) : (int)strlen(base);
            char path[1200];
            snprintf(path, sizeof path, "%.*s_%05ld%s", stem, base, s_win.frames_done,
                     dot ? dot : ".png");
            int ow, oh;
            if (!read_output(path, &ow, &oh)) fprintf(stderr, "cannot write %s\n", path);
        }
    }
    SDL_RenderPresent(s_win.renderer);
    s_last_present = SDL_GetPerformanceCounter();
    cyc_video_apply_pending();
}

static void queue_audio(bool paced) {
    static i16 block[4096];
    int n;
    while ((n = cyc_audio_read(block, 4096)) > 0) {
        cyc_session_audio_mix(block, (u64)n);
        s_win.produced_samples += (u64)n;
        if (!s_win.audio_dev || !paced || !s_win.set.AudioEnabled) continue;
        if (SDL_GetQueuedAudioSize(s_win.audio_dev) >= (u32)(s_win.audio_rate / 10) * 2) continue;
        if (s_win.set.Volume < 100)
            for (int i = 0; i < n; i++) block[i] = (i16)(s_win.set.Volume * block[i] / 100);
        SDL_QueueAudio(s_win.audio_dev, block, (u32)n * 2);
        s_win.queued_samples += (u64)n;
    }
}

static void pace(bool paced) {
    u64 now = SDL_GetPerformanceCounter();
    if (!paced || s_win.uncapped) {
        s_point = now;
        return;
    }
    s_point += s_period;
    if (now < s_point) {
        u64 ms = (s_point - now) * 1000 / s_freq;
        if (ms > 1) SDL_Delay((u32)(ms - 1));
        while (SDL_GetPerformanceCounter() < s_point) {
        }
    } else if (now - s_point > s_freq / 4) {
        s_point = now;
    }
}

static void iteration() {
    vpad_apply_steps();
    countdown_holds();
    cyc_tcp_poll();
    poll_events();
    InputSnapshot snap;
    read_frame(&snap);
    cyc_input_take_taps(&s_win.taps, &snap);
    InputEvaluation ev;
    cyc_input_eval(&s_win.set.input, &snap, &ev);
    for (int i = 0; i < HOLD_ACTIONS; i++)
        if (s_win.action_hold[i] > 0) ev.pads[i / 8] |= (u8)(0x80 >> (i % 8));
    for (int i = 0; i < BIND_SHORTCUTS; i++)
        if (s_win.shortcut_hold[i] > 0) ev.shortcut[i] = 1;
    u8 edge[BIND_SHORTCUTS];
    for (int i = 0; i < BIND_SHORTCUTS; i++) {
        edge[i] = ev.shortcut[i] && !s_win.shortcut_prev[i];
        s_win.shortcut_prev[i] = ev.shortcut[i];
    }
    if (edge[SC_FULLSCREEN]) {
        s_win.set.Fullscreen = s_win.set.Fullscreen == 0 ? 1 : 0;
        window_apply_settings();
        window_save_settings();
    }
    if (edge[SC_SCREENSHOT]) take_screenshot();
    u64 ticks = SDL_GetTicks64();
    if (s_win.fds) {
        if (edge[SC_DISK]) cyc_host_disk_press(ticks, s_win.frames_done);
        disk_toast(ticks);
    }
    bool paused = focus_paused();
    bool fast_load = s_win.fds && cyc_host_frame_unpaced();
    bool paced = !ev.shortcut[SC_FAST_FORWARD] && !fast_load;
    if (!paused) {
        u8 bytes[2] = {ev.pads[0], ev.pads[1]};
        cyc_host_window_replay(s_win.frames_done, bytes, 2);
        cyc_host_disk_frame(ticks, s_win.frames_done);
        cyc_session_logical_input(bytes, 2);
        u8 copy[2] = {bytes[0], bytes[1]};
        cyc_session_input(copy);
        cyc_set_controller(0, copy[0]);
        cyc_set_controller(1, copy[1]);
        zapper_aim();
        cyc_session_frame_begin();
        cyc_run_frame();
        cyc_session_frame_end();
        s_win.frames_done++;
        cyc_host_frame_done(s_win.frames_done);
    }
    queue_audio(paced);
    bool skip = false;
    if (!paced || s_win.uncapped) {
        if (s_win.vsync_active) {
            if (SDL_RenderSetVSync(s_win.renderer, 0) == 0) s_win.vsync_active = 0;
            else skip = true;
        }
    } else if ((bool)s_win.set.VSync != (bool)s_win.vsync_active && s_win.vsync_supported) {
        // The flag follows what the renderer accepted: a refused change keeps the old mode.
        int want = s_win.set.VSync ? 1 : 0;
        if (SDL_RenderSetVSync(s_win.renderer, want) == 0) s_win.vsync_active = (u8)want;
    }
    u64 now = SDL_GetPerformanceCounter();
    if (s_win.vsync_active && !paused && now >= s_point + s_period &&
        now - s_last_present < 6 * s_period)
        skip = true;
    if (fast_load && now - s_last_present < s_period) skip = true;
    if (!skip) present();
    s_win.iterations++;
    if (s_win.exit_after >= 0 && s_win.frames_done >= s_win.exit_after) s_win.running = 0;
    pace(paced);
}

double window_elapsed_seconds() {
    return (double)(SDL_GetPerformanceCounter() - s_start) / (double)s_freq;
}

void window_loop() {
    s_freq = SDL_GetPerformanceFrequency();
    s_period = (u64)(cyc_host_frame_seconds() * (double)s_freq);
    s_point = s_start = SDL_GetPerformanceCounter();
    s_last_present = 0;
    long first = s_win.frames_done;
    SDL_SetWindowTitle(s_win.window, SDL_GetWindowTitle(s_win.window));
    while (s_win.running) iteration();
    if (s_win.uncapped) {
        double secs = window_elapsed_seconds();
        long frames = s_win.frames_done - first;
        printf("window benchmark: ppu=%s frames=%ld seconds=%.6f fps=%.3f cycles=%llu "
               "native_cycles=%llu audio_device=%u audio_enabled=%u produced_samples=%llu "
               "queued_samples=%llu\n",
               cyc_ppu_implementation(), frames, secs, secs > 0 ? frames / secs : 0.0,
               (unsigned long long)cyc_cycle_count(), (unsigned long long)cyc_run_native_cycles,
               s_win.audio_dev ? 1u : 0u, s_win.set.AudioEnabled ? 1u : 0u,
               (unsigned long long)s_win.produced_samples,
               (unsigned long long)s_win.queued_samples);
        fflush(stdout);
    }
}
