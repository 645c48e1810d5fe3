// The identity check of a build that carries native code: the cartridge metadata key and
// digest, and the header variants under which an image still counts as the game's own.
#pragma once
#include "core/cart/cart.h"
#include "core/types.h"

constexpr int HOST_IDENTITY_KEY_BYTES = 60;

u32 host_fnv1a32(const u8 *data, size_t size);
// The 60-byte key: fifteen little-endian u32 fields of the header, with the NES 2.0 flag and
// the timing replaced by `nes2` and `timing`.
void host_identity_key(const CartImageInfo *info, u8 nes2, u8 timing,
                       u8 out[HOST_IDENTITY_KEY_BYTES]);
u32 host_cart_digest(const CartImageInfo *info, u8 nes2, u8 timing);
// The fixed key fields of a disk image.
void host_disk_identity_info(CartImageInfo *out);

// True when some header variant of `info` (region `pal`) has the expected digest.
bool host_identity_metadata_matches(const CartImageInfo *info, bool pal, u32 expected);
