// Window start-up and shutdown: options from the host, the prelaunch step (settings and
// mods), SDL window, renderer, streaming texture, queued audio, controllers and the TCP
// server. The per-frame loop is in window_loop.cpp.
#include "frontend/tcp_server.h"
#include "frontend/window.h"
#include "frontend/window_deps.h"
#include "frontend/window_internal.h"
#include "host/deps.h"
#include "services/host_extras.h"
#include "host/diagnostics.h"
#include "host/host.h"
#include "fds/disk_image.h"
#include "platform/platform.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

WindowState s_win;
static bool s_defaults_set;
static const CycHostExtras *s_extras;

// [Game] keys the game build keeps itself, through its extras.
static void game_keys_load(void *, const char *key, const char *value) {
    if (s_extras && s_extras->game_setting_load) s_extras->game_setting_load(s_extras->user, key, value);
}
static void game_keys_save(void *, FILE *stream) {
    if (s_extras && s_extras->game_setting_save) s_extras->game_setting_save(s_extras->user, stream);
}
const SettingsExtension GAME_KEYS = {nullptr, game_keys_load, game_keys_save};

static void init_defaults() {
    if (s_defaults_set) return;
    s_defaults_set = true;
    s_win.exit_after = -1;
    s_win.aim_x = s_win.aim_y = -1;
    cyc_settings_default(&s_win.set);
}

void cyc_sdl_option(const char *name, const char *value) {
    init_defaults();
    if (!value) value = "";
    if (strcmp(name, "--virtual-pad") == 0) snprintf(s_win.vpad_path, sizeof s_win.vpad_path, "%s", value);
    else if (strcmp(name, "--exit-after") == 0) s_win.exit_after = atol(value);
    else if (strcmp(name, "--config") == 0) {
        // A path cut to fit would name another file, which would then be written.
        if (strlen(value) >= sizeof s_win.settings_path) {
            fprintf(stderr, "--config: the path is longer than %zu characters\n",
                    sizeof s_win.settings_path - 1);
            s_win.option_refused = 1;
        } else {
            snprintf(s_win.settings_path, sizeof s_win.settings_path, "%s", value);
        }
    }
    else if (strcmp(name, "--tcp") == 0) s_win.tcp_port = atoi(value);
    else if (strcmp(name, "--hidden") == 0) s_win.hidden = 1;
    else if (strcmp(name, "--uncapped") == 0) s_win.uncapped = 1;
    else if (strcmp(name, "--pause-unfocused") == 0) s_win.pause_unfocused = 1;
}

void cyc_sdl_image_path(const char *path) {
    init_defaults();
    snprintf(s_win.image_path, sizeof s_win.image_path, "%s", path ? path : "");
}

void cyc_sdl_present_out(const char *base, int every) {
    init_defaults();
    snprintf(s_win.present_out, sizeof s_win.present_out, "%s", base ? base : "");
    s_win.present_every = every;
}

// The folder part of the settings path with `name` in place of the file name.
static void beside_settings(const char *name, char *out, size_t size) {
    const char *p = s_win.settings_path;
    const char *a = strrchr(p, '/'), *b = strrchr(p, '\\');
    const char *cut = a > b ? a : b;
    if (!cut) snprintf(out, size, "%s", name);
    else snprintf(out, size, "%.*s%s", (int)(cut - p + 1), p, name);
}

const char *cyc_sdl_settings_path() {
    return s_win.settings_path[0] ? s_win.settings_path : cyc_settings_default_path();
}

void window_save_settings() {
    if (!s_win.settings_path[0] || s_win.settings_kept) return;
    if (s_win.settings_default) pq_make_parent_folders(s_win.settings_path);
    if (!cyc_settings_save(&s_win.set, s_win.settings_path, &GAME_KEYS))
        fprintf(stderr, "cannot write the settings file %s\n", s_win.settings_path);
}

int cyc_sdl_prelaunch(const char *image_path, i8 hle[2], const char **bios) {
    init_defaults();
    if (s_win.option_refused) return 2;
    s_extras = cyc_session_extras();
    if (image_path && !s_win.image_path[0]) cyc_sdl_image_path(image_path);
    if (!s_win.settings_path[0]) {
        snprintf(s_win.settings_path, sizeof s_win.settings_path, "%s", cyc_settings_default_path());
        s_win.settings_default = 1;
    }
    cyc_settings_default(&s_win.set);
    bool read = cyc_settings_load(&s_win.set, s_win.settings_path, stderr, &GAME_KEYS);
    // A missing file is written fresh below; one that exists but cannot be read holds the
    // player's settings: it is said once and never written over in this run.
    int read_errno = errno;
    struct stat st;
    bool missing = !read && stat(s_win.settings_path, &st) != 0 && errno == ENOENT;
    if (!read && !missing) {
        fprintf(stderr, "cannot read the settings file %s (%s); it is left as it is, and this run's "
                        "settings changes are not saved\n",
                s_win.settings_path, strerror(read_errno));
        s_win.settings_kept = 1;
    }
    char kb[1100];
    beside_settings("keybinds.ini", kb, sizeof kb);
    UserSettings old;
    cyc_settings_default(&old);
    if (cyc_settings_load(&old, kb, nullptr, nullptr)) {
        if (!(s_win.set.flags & SETTINGS_READ_MOUSE) && (old.flags & SETTINGS_READ_MOUSE))
            s_win.set.ZapperMouse = old.ZapperMouse;
        if (!(s_win.set.flags & SETTINGS_READ_CROSSHAIR) && (old.flags & SETTINGS_READ_CROSSHAIR))
            s_win.set.Crosshair = old.Crosshair;
    }
    if (!read) window_save_settings();
    s_win.fds = cyc_fds_image_file(s_win.image_path) > 0;
    // Mods come from the "mods" folder beside the program; the session decides what a missing
    // folder means.
    char mods[1100], msg[600] = "";
    char folder[1024];
    pq_program_folder(folder, sizeof folder);
    snprintf(mods, sizeof mods, "%s/mods", folder);
    if (!cyc_session_mods_init(mods, msg, sizeof msg)) {
        fprintf(stderr, "%s\n", msg);
        cyc_sdl_error_box("Mods", msg);
        return 2;
    }
    if (!cyc_session_mods_start(s_win.image_path, msg, sizeof msg)) {
        cyc_diagnostics_error("%s\n", msg);
        cyc_sdl_error_box("Mods", msg);
        return 2;
    }
    SDL_version v;
    SDL_GetVersion(&v);
    const UserSettings &s = s_win.set;
    cyc_diagnostics_note("settings scale=%d fullscreen=%d integer=%d linear=%d audio=%d volume=%d "
                         "skip_launcher=%d view=%d SDL=%u.%u.%u platform=%s",
                         s.WindowScale, s.Fullscreen, s.IntegerScale, s.LinearFilter,
                         s.AudioEnabled, s.Volume, s.SkipLauncher, s.ViewMode, v.major, v.minor,
                         v.patch, SDL_GetPlatform());
    if (s.ViewMode != 0 && s_extras && s_extras->settings_value)
        s_extras->settings_value(s_extras->user, (u32)s.ViewMode);
    if (hle) hle[0] = s.AutoSwap, hle[1] = s.FastLoad;
    if (bios) *bios = s.Bios[0] ? s.Bios : nullptr;
    return 0;
}

bool cyc_sdl_error_box(const char *title, const char *text) {
    cyc_diagnostics_note("error title=%s text=%s", title, text);
    const char *drv = getenv("SDL_VIDEODRIVER");
    if (s_win.hidden || (drv && (strcmp(drv, "dummy") == 0 || strcmp(drv, "offscreen") == 0)))
        return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}

void cyc_sdl_title(const char *source, char *out, size_t size) {
    if (!source) source = "";
    const char *a = strrchr(source, '/'), *b = strrchr(source, '\\');
    const char *cut = a > b ? a : b;
    char t[256];
    snprintf(t, sizeof t, "%s", cut ? cut + 1 : source);
    if (cut) {
        char *dot = strrchr(t, '.');
        if (dot && dot != t) *dot = 0;
    }
    snprintf(out, size, "%s", t);
}

const u32 *window_picture(int *w, int *h) {
    const CycHostExtras *x = s_extras;
    if (x && x->present) {
        int ew = 0, eh = 0;
        const u32 *p = x->present(x->user, &ew, &eh);
        if (p && ew >= 1 && eh >= 1 && ew <= 8192 && eh <= 8192) {
            s_win.renderer_made = 0;
            *w = ew, *h = eh;
            return p;
        }
    }
    s_win.renderer_made = 1;
    const u32 *p = cyc_render_present(w, h);
    if (!p || *w < 1 || *h < 1 || *w > 8192 || *h > 8192) {
        *w = 256, *h = 240;
        return nullptr;
    }
    return p;
}

static void integer_rule() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(s_win.renderer, &ow, &oh);
    bool on = s_win.set.IntegerScale && ow >= s_win.tex_w && oh >= s_win.tex_h;
    if (on != (bool)s_win.integer_on) {
        SDL_RenderSetIntegerScale(s_win.renderer, on ? SDL_TRUE : SDL_FALSE);
        s_win.integer_on = on;
    }
}

void window_integer_rule() { integer_rule(); }

bool window_ensure_texture(int w, int h) {
    if (s_win.texture && w == s_win.tex_w && h == s_win.tex_h) return true;
    if (s_win.texture) SDL_DestroyTexture(s_win.texture);
    s_win.texture = SDL_CreateTexture(s_win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!s_win.texture) return false;
    s_win.tex_w = w, s_win.tex_h = h;
    SDL_SetTextureScaleMode(s_win.texture, s_win.set.LinearFilter ? SDL_ScaleModeLinear
                                                                  : SDL_ScaleModeNearest);
    SDL_RenderSetLogicalSize(s_win.renderer, w, h);
    integer_rule();
    return true;
}

void window_apply_settings() {
    if (!s_win.window) return;
    u32 flags = SDL_GetWindowFlags(s_win.window);
    u32 fs = flags & SDL_WINDOW_FULLSCREEN_DESKTOP;
    int want = s_win.set.Fullscreen;
    if (want == 1) {
        if (fs != SDL_WINDOW_FULLSCREEN_DESKTOP)
            SDL_SetWindowFullscreen(s_win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        u32 target = want == 2 ? SDL_WINDOW_FULLSCREEN : 0;
        if (fs != target) SDL_SetWindowFullscreen(s_win.window, target);
        if (want != 2)
            SDL_SetWindowSize(s_win.window, s_win.set.WindowScale * s_win.tex_w,
                              s_win.set.WindowScale * s_win.tex_h);
    }
    SDL_RenderSetLogicalSize(s_win.renderer, s_win.tex_w, s_win.tex_h);
    integer_rule();
    if (s_win.texture)
        SDL_SetTextureScaleMode(s_win.texture, s_win.set.LinearFilter ? SDL_ScaleModeLinear
                                                                      : SDL_ScaleModeNearest);
}

void window_open_pads() {
    for (int i = 0; i < s_win.pad_count; i++) SDL_GameControllerClose(s_win.pads[i]);
    s_win.pad_count = 0;
    int n = SDL_NumJoysticks();
    for (int j = 0; j < n && s_win.pad_count < BIND_PADS; j++) {
        if (!SDL_IsGameController(j)) continue;
        SDL_GameController *gc = SDL_GameControllerOpen(j);
        if (!gc) continue;
        int k = s_win.pad_count++;
        s_win.pads[k] = gc;
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(gc)),
                                  s_win.pad_guid[k], sizeof s_win.pad_guid[k]);
        const char *name = SDL_GameControllerName(gc);
        printf("[cyc input] controller %d: %s (%s)\n", k, name ? name : "?", s_win.pad_guid[k]);
    }
    fflush(stdout);
}

static bool create_renderer() {
    s_win.renderer = SDL_CreateRenderer(s_win.window, -1, SDL_RENDERER_ACCELERATED);
    if (!s_win.renderer) s_win.renderer = SDL_CreateRenderer(s_win.window, -1, SDL_RENDERER_SOFTWARE);
    return s_win.renderer != nullptr;
}

static bool start_window(const char *title) {
    int w = 256, h = 240;
    window_picture(&w, &h);
    u32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s_win.hidden) flags |= SDL_WINDOW_HIDDEN;
    s_win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    w * s_win.set.WindowScale, h * s_win.set.WindowScale, flags);
    if (!s_win.window || !create_renderer()) return false;
    if (s_win.set.VSync) {
        if (SDL_RenderSetVSync(s_win.renderer, 1) == 0) {
            s_win.vsync_supported = 1;
        } else if (SDL_RenderSetVSync(s_win.renderer, 0) == 0) {
            s_win.vsync_supported = 1;
        } else {
            SDL_DestroyRenderer(s_win.renderer);
            if (!create_renderer()) return false;
        }
    }
    s_win.vsync_active = 0;
    if (s_win.set.VSync && !s_win.uncapped && s_win.vsync_supported)
        s_win.vsync_active = SDL_RenderSetVSync(s_win.renderer, 1) == 0;
    else if (s_win.vsync_supported)
        SDL_RenderSetVSync(s_win.renderer, 0);
    if (s_win.set.VSync)
        fprintf(stderr, "vsync %s\n", s_win.vsync_supported
                                          ? "available: disabled while fast-forwarding or uncapped"
                                          : "unavailable: presenting without synchronization");
    if (!window_ensure_texture(w, h)) return false;
    window_apply_settings();
    SDL_RendererInfo info;
    const char *rname = SDL_GetRendererInfo(s_win.renderer, &info) == 0 ? info.name : "unknown";
    cyc_diagnostics_note("game window ready driver=%s renderer=%s flags=%u texture=%dx%d displays=%d",
                         SDL_GetCurrentVideoDriver(), rname, info.flags, w, h,
                         SDL_GetNumVideoDisplays());
    cyc_video_window_ready();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(s_win.renderer, &ow, &oh);
    cyc_video_window_resized(ow, oh);
    return true;
}

static void start_audio() {
    SDL_AudioSpec want{}, got{};
    want.freq = cyc_session_audio_rate(48000);
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 1024;
    s_win.audio_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    s_win.audio_rate = 0;
    if (s_win.audio_dev) {
        s_win.audio_rate = got.freq;
        if (cyc_audio_enable(got.freq)) SDL_PauseAudioDevice(s_win.audio_dev, 0);
    } else {
        cyc_diagnostics_error("SDL audio: %s (continuing without sound)\n", SDL_GetError());
    }
    const char *drv = SDL_GetCurrentAudioDriver();
    cyc_diagnostics_note("audio device=%u driver=%s rate=%d game_controllers=%d", s_win.audio_dev,
                         drv ? drv : "none", s_win.audio_rate, SDL_NumJoysticks());
}

static void start_tcp() {
    int port = s_win.tcp_port;
    if (port == 0) {
        const char *env = getenv("PELQUIN_CYC_TCP");
        if (env) {
            port = atoi(env);
        } else {
            char dbg[1100];
            beside_settings("debug.ini", dbg, sizeof dbg);
            struct stat st;
            if (stat(dbg, &st) == 0) port = 4370;
        }
    }
    if (port < 1) return;
    window_register_commands();
    if (s_extras && s_extras->add_commands) s_extras->add_commands(s_extras->user);
    if (cyc_tcp_start(port)) printf("[cyc tcp] listening on 127.0.0.1:%d\n", port);
    else fprintf(stderr, "[cyc tcp] cannot listen on port %d\n", port);
    fflush(stdout);
}

void window_loop(); // window_loop.cpp
extern double window_elapsed_seconds();

// The window, renderer and texture made so far, then SDL itself.
static void release_video() {
    if (s_win.texture) SDL_DestroyTexture(s_win.texture);
    if (s_win.renderer) SDL_DestroyRenderer(s_win.renderer);
    if (s_win.window) SDL_DestroyWindow(s_win.window);
    s_win.texture = nullptr, s_win.renderer = nullptr, s_win.window = nullptr;
    SDL_Quit();
}

static void shutdown_window() {
    cyc_diagnostics_note("game loop ended; releasing SDL resources");
    window_save_settings();
    window_refuse_ui_shots("screenshot: the window closed before its next present");
    cyc_tcp_stop();
    if (s_win.audio_dev) SDL_CloseAudioDevice(s_win.audio_dev);
    s_win.audio_dev = 0;
    for (int i = 0; i < s_win.pad_count; i++) SDL_GameControllerClose(s_win.pads[i]);
    s_win.pad_count = 0;
    if (s_win.vjoy) {
        SDL_JoystickClose(s_win.vjoy);
        SDL_JoystickDetachVirtual(s_win.vjoy_index);
        s_win.vjoy = nullptr;
    }
    release_video();
}

static const char no_display[] =
    "cannot open a window: %s; run headless instead (--headless or --frames N)\n";

// SDL falls back to an invisible driver when no display answers; a window run then shows
// nothing, so only a driver the user chose (SDL_VIDEODRIVER) may be one of those.
static bool user_chose_video_driver() {
    const char *drv = getenv("SDL_VIDEODRIVER");
    return drv && *drv;
}

bool cyc_sdl_display_ready() {
    const char *x = getenv("DISPLAY"), *w = getenv("WAYLAND_DISPLAY");
    if (user_chose_video_driver() || (x && *x) || (w && *w)) return true;
    fprintf(stderr, no_display, "no display (DISPLAY and WAYLAND_DISPLAY are not set)");
    return false;
}

// SDL's video, checked to be a display: false after the one-line message.
static bool start_video() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        char why[400];
        snprintf(why, sizeof why, "no display (%s)", SDL_GetError());
        fprintf(stderr, no_display, why);
        return false;
    }
    const char *drv = SDL_GetCurrentVideoDriver();
    if (!user_chose_video_driver() && drv &&
        (strcmp(drv, "offscreen") == 0 || strcmp(drv, "dummy") == 0)) {
        fprintf(stderr, no_display, "no display answered (SDL chose its invisible driver)");
        SDL_Quit();
        return false;
    }
    return true;
}

int cyc_sdl_main(const char *title_source, int scale) {
    init_defaults();
    if (s_win.uncapped && s_win.exit_after <= 0) {
        fputs("--uncapped requires a positive --exit-after frame limit\n", stderr);
        return 2;
    }
    char title[256];
    cyc_sdl_title(title_source, title, sizeof title);
    SDL_SetMainReady();
    if (s_win.hidden) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    cyc_diagnostics_note("initializing SDL video/controllers/audio");
    if (!start_video()) return 2;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        char msg[512];
        snprintf(msg, sizeof msg, "SDL initialization failed: %s", SDL_GetError());
        fprintf(stderr, "%s\n", msg);
        cyc_sdl_error_box("Cannot start game", msg);
        SDL_Quit();
        return 1;
    }
    if (!s_win.settings_path[0]) cyc_settings_default(&s_win.set);
    if (scale > 0) s_win.set.WindowScale = scale > 8 ? 8 : scale;
    if (!start_window(title)) {
        char msg[512];
        snprintf(msg, sizeof msg, "Could not create the game window or renderer: %s", SDL_GetError());
        fprintf(stderr, "%s\n", msg);
        cyc_sdl_error_box("Cannot start game", msg);
        // Nothing ran: no settings written, no loop-end note.
        release_video();
        return 1;
    }
    start_audio();
    if (s_win.vpad_path[0] && vpad_read_script(s_win.vpad_path)) vpad_attach();
    start_tcp();
    window_open_pads();
    s_win.frames_done = (long)cyc_ring_frame;
    s_win.running = 1;
    window_loop();
    shutdown_window();
    return 0;
}
