// The SDL window front end: options handed over by the host, the prelaunch step (settings,
// mods) and the window's main loop.
#pragma once
#include "core/types.h"

void cyc_sdl_option(const char *name, const char *value);
void cyc_sdl_image_path(const char *path);
void cyc_sdl_present_out(const char *base, int every);
// 0, or 2 when the mods folder fails. hle gets the AutoSwap and FastLoad requests (1 on,
// 0 off, -1 default); bios the BIOS path from the settings (null when none).
int cyc_sdl_prelaunch(const char *image_path, i8 hle[2], const char **bios);
// 0 after an orderly end, 1 when SDL, the window or the renderer cannot be made, 2 for
// --uncapped without a positive --exit-after.
int cyc_sdl_main(const char *title_source, int scale);
bool cyc_sdl_error_box(const char *title, const char *text);
// The settings file the window reads and writes (known after the pre-launch step).
const char *cyc_sdl_settings_path();
// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or SDL_VIDEODRIVER
// names the driver. Otherwise false after the one-line message on standard error.
bool cyc_sdl_display_ready();

// The title shown for a title source (last path component; with a folder part the
// extension is cut).
void cyc_sdl_title(const char *source, char *out, size_t size);
