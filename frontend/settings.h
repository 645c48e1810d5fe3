// The window's settings record and its text file config.ini beside the program: defaults,
// reading with a message per bad line, and writing in a fixed order by replacing the file.
#pragma once
#include "core/types.h"
#include "frontend/bindings.h"
#include <cstdio>

struct UserSettings {
    i32 WindowScale, Fullscreen, IntegerScale, LinearFilter, VSync;
    i32 AudioEnabled, Volume, SkipLauncher;
    i32 RewindEnabled, Depth, Interval;
    char PlayerName[64];
    i32 ViewMode;
    i32 ZapperMouse, Crosshair;
    i32 flags; // bit 0: Mouse read from the file, bit 1: Crosshair read
    i32 HdPackEnabled;
    char HdPackDir[512];
    i8 AutoSwap, FastLoad; // 1 on, 0 off, -1 the game's default
    char Bios[512];
    InputBindings input;
};

enum { SETTINGS_READ_MOUSE = 1, SETTINGS_READ_CROSSHAIR = 2 };

// Keys of the [Game] section that a game build keeps itself.
struct SettingsExtension {
    void *context;
    void (*load)(void *context, const char *key, const char *value);
    void (*save)(void *context, FILE *stream);
};

void cyc_settings_default(UserSettings *s);
// "<program folder>/config.ini".
const char *cyc_settings_default_path();
// False when the file cannot be opened or fails part-way through (errno says why); the record
// is then as it was.
bool cyc_settings_load(UserSettings *s, const char *path, FILE *errors,
                       const SettingsExtension *ext);
bool cyc_settings_save(const UserSettings *s, const char *path, const SettingsExtension *ext);
// The settings file as text (what cyc_settings_save writes); the caller frees it.
char *cyc_settings_text(const UserSettings *s, const SettingsExtension *ext, size_t *length);
