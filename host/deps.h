// The interfaces of the other subsystems that the host calls, gathered in one place.
#pragma once
#include "boards/boards2.h"      // Datach barcode
#include "core/cart/cart.h"           // image parser, save regions, PRG digest
#include "core/machine.h"        // power-on, memory views, settings, picture, hashes, dumps
#include "core/ppu/palette.h"
#include "core/ring.h"
#include "core/trace.h"
#include "core/types.h"
#include "runtime/ramview.h"     // RAM views and the capture log
#include "runtime/run_loop.h"    // frames, cycle buckets, miss counters, CPU snapshot
#include "services/host_extras.h" // game options, session calls, present callback
#include "services/render.h"     // presented picture and its counts
#include "services/width.h"      // output width modes
#include <cstdio>
