// iNES / NES 2.0 header parsing with the known-dumps corrections, shared by the loader and
// the host's metadata digest.
#pragma once
#include "core/cart/cart.h"

// Parses and corrects the header. On failure returns false and points *why at a one-line
// English reason.
bool ines_parse(const u8 *data, size_t length, CartImageInfo *out, const char **why);
