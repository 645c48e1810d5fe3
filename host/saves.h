// Cartridge battery saves (raw nonvolatile regions of exact size), the atomic writer every
// host save goes through, the default save path and the same-file test.
#pragma once
#include "core/types.h"

bool save_atomic(const char *path, const void *bytes, size_t length);
// True when the two paths name different files (see pq_paths_distinct).
bool save_paths_distinct(const char *a, const char *b);
bool save_load(const char *path, int region);
bool save_write(const char *path, int region);
bool default_save_path(const char *image_path, const char *extension, char out[1024]);

// The default battery save of a window run. The first image to use "saves/<stem>.sav" owns
// it: its PRG hash is recorded beside it in "<save>.prg-hash" (written with the save). Another
// image of the same file name leaves that save alone and uses "saves/<stem>-<PRG hash>.sav",
// saying so in one line. `owner` receives the record's path for host_write_battery_saves.
bool battery_save_path(const char *image_path, u32 prg_hash, char out[1024], char owner[1040]);
// Writes "<PRG hash>\n" to the owner record unless it already says so.
bool battery_save_record_owner(const char *owner, u32 prg_hash);
