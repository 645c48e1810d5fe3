// Module state of the window front end, shared by its files (window, loop, TCP commands,
// virtual controller). One instance, owned by the window.
#pragma once
#include "core/types.h"
#include "frontend/bindings.h"
#include "frontend/input_taps.h"
#include "frontend/settings.h"
#include <SDL2/SDL.h>

enum { HOLD_ACTIONS = 16, UI_SHOTS = 16 };

// A TCP "ui" screenshot waiting for the next present, with the client that asked.
struct UiShot {
    int id;
    unsigned client; // cyc_tcp_client_serial() when asked
    char path[1024];
};

struct VirtualPadStep {
    i32 frame;
    u32 buttons;
    i16 axes[BIND_AXES];
};

struct WindowState {
    // options
    char vpad_path[1024];
    long exit_after;
    char settings_path[1024];
    u8 settings_default; // the path is the default one: its folder is made when missing
    int tcp_port;
    u8 hidden, uncapped, pause_unfocused;
    u8 option_refused;  // an option could not be taken: the pre-launch step ends the run
    u8 settings_kept;   // the settings file exists but could not be read: never written
    char image_path[1024];
    char present_out[1024];
    int present_every;
    u8 fds;
    UserSettings set;
    // SDL objects
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    int tex_w, tex_h;
    u8 vsync_supported, vsync_active, integer_on;
    u32 audio_dev;
    int audio_rate;
    SDL_GameController *pads[BIND_PADS];
    char pad_guid[BIND_PADS][40];
    int pad_count;
    SDL_Joystick *vjoy;
    int vjoy_index;
    VirtualPadStep *steps;
    int step_count, step_cap, step_next, steps_applied;
    // holds
    i32 key_hold[BIND_KEYS];
    i32 vbutton_hold[BIND_PAD_BUTTONS];
    i32 action_hold[HOLD_ACTIONS];
    i32 shortcut_hold[BIND_SHORTCUTS];
    u8 shortcut_prev[BIND_SHORTCUTS];
    InputTaps taps; // presses since the last input sampling
    // toast
    u8 toast_visible;
    char toast_title[64], toast_body[256];
    // window screenshot requests, each answered once at the next present
    UiShot ui_shots[UI_SHOTS];
    int ui_shot_count;
    // Zapper
    u8 zapper_tcp;
    int aim_x, aim_y;
    long frames_done;
    long iterations;
    int shot_number;
    u8 running;
    u8 renderer_made; // the last picture came from the renderer
    u64 produced_samples, queued_samples;
};

extern WindowState s_win;

void window_save_settings();
// Answers every waiting ui screenshot of the connected client with an error (the window ends).
void window_refuse_ui_shots(const char *why);
void window_apply_settings();
void window_open_pads();
const u32 *window_picture(int *w, int *h);
bool window_zapper_point(int wx, int wy, int *x, int *y, int *px, int *py);
void window_register_commands();
bool vpad_attach();
bool vpad_read_script(const char *path);
void vpad_apply_steps();
void vpad_set_button(int button, bool down);
