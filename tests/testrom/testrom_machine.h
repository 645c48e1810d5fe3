// The test-ROM harness's console: power-on, frame loop and the result protocols.
#pragma once
#include "core/types.h"
#include <string>

struct TestromOptions {
    const char *result = nullptr; // nestest p6000 zp_f8 zp_f0 screen accuracycoin
    int frames = 0;               // 0: the protocol's default
    int align = 0;
    int ram_init = -1; // CycRamInit, -1 the machine's default
    bool pal = false;
    bool hashes = false; // print one state-hash line per frame
};

// Loads the image and runs it; false with a reason when it fails its protocol.
bool testrom_run(const TestromOptions &o, const char *image_path, const u8 *data, size_t size,
                 std::string &reason);

// Power-on through the machine interface and the run loop (CPU power-on included).
// ram_init: a CycRamInit fill, or -1 to leave the machine's setting.
void testrom_power_on(int align, bool pal, int ram_init = -1);
// One frame of the run loop (cyc_run_frame).
void testrom_run_frame();
