// The host's Disk System branch of image loading.
#pragma once
#include "host/host.h"

// True when the run's image is a disk image (QD when its name ends in ".qd" / ".QD").
bool host_is_disk_image(const HostRun *run);
// Locates the BIOS, loads the disk, opens the disk save, resolves the HLE requests and sets
// the run's identity key to the fixed disk key. False after printing why (exit 2).
// launcher_bios: the window's [FDS] Bios (null headless); prelaunch_hle: its AutoSwap and
// FastLoad requests (null headless), taken as the toggle request.
bool host_load_disk(HostRun *run, const char *launcher_bios, const i8 *prelaunch_hle);
