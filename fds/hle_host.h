// The host's side of the high-level disk layer: the two options resolved from five request
// sources, the words that set them, the live toggle and the status text.
#pragma once
#include "core/types.h"

struct FdsHleRequest {
    i8 auto_swap; // 1, 0, or -1 unset
    i8 fast_load;
};

// Request sources, in slot order.
enum FdsHleSource : u32 {
    HLE_SRC_GAME = 0, // game.toml [fds] hle
    HLE_SRC_SETTINGS, // the in-game setting (cyc_host_hle_user_set)
    HLE_SRC_ENV,      // PELQUIN_FDS_HLE
    HLE_SRC_CLI,      // --fds-hle
    HLE_SRC_TOGGLE,   // the pre-launch choice (config.ini), then the live toggle
    HLE_SRC_COUNT
};

struct FdsHleFacts {
    u8 disk_program;
    u8 anchor_known;
    u32 side_count;
    u32 header_sides; // sides with a readable disk header
    u16 anchor;
    u8 id_pointer;
};

struct FdsHlePlan {
    u8 auto_swap_on;
    u8 fast_load_on;
    u8 auto_swap_refused;
    u8 fast_load_refused;
    const char *reason[2]; // per option ("" when not refused)
    const char *source[2]; // the deciding source's label
};

// One word ("on", "all", "off", "none", "auto-swap", "no-auto-swap", "fast-load",
// "no-fast-load"; case and '_' folded) applied to r. False for any other word.
bool nes_fds_hle_word(const char *word, size_t length, FdsHleRequest *r);
// Words separated by commas, spaces or tabs into one request (starting unset). On an unknown
// word returns false with *bad at it.
bool nes_fds_hle_parse(const char *text, FdsHleRequest *out, const char **bad);

FdsHleRequest *cyc_host_hle_request(u32 source);
void cyc_host_hle_set_facts(const FdsHleFacts *facts);
// Resolves the plan, configures the layer and prints the "fds hle:" line when asked for.
void hle_apply();
const FdsHlePlan *cyc_host_hle_plan();
const char *cyc_host_hle_text();
// axis 0 auto-swap, 1 fast-load: the toggle flips what is on now; returns the status text.
const char *cyc_host_hle_toggle(int axis);
// The settings request of an axis: negative unset, else on when nonzero.
void cyc_host_hle_user_set(int axis, int value);
bool cyc_host_frame_unpaced();
// Clears requests, facts and plan (tests, and a new run).
void cyc_host_hle_reset();
