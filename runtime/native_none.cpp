// The tables and constants of a program without native code. Weak: a game library generated
// by tools/pelquin_gen, linked as object files, replaces every one of them.
#include "runtime/native.h"
#include "runtime/ramview.h"
#include "services/hooks.h"

#define PQ_WEAK __attribute__((weak))

PQ_WEAK extern const CycNativeView VIEWS[256] = {};
PQ_WEAK extern const u8 PRG_CODE_BYTES[16384] = {};
PQ_WEAK extern const char *const cyc_native_program_name = nullptr;
PQ_WEAK extern const char *const cyc_native_display_name = nullptr;
PQ_WEAK extern const int cyc_native_console = 0;
PQ_WEAK extern const u32 cyc_native_fds_bios_crc32 = 0;
PQ_WEAK extern const char *const cyc_native_fds_image_path = nullptr;
PQ_WEAK extern const char *const cyc_native_fds_bios_path = nullptr;
PQ_WEAK extern const char *const cyc_native_fds_hle = nullptr;
PQ_WEAK extern const u32 cyc_native_prg_hash = 0;
PQ_WEAK extern const u32 cyc_native_cart_hash = 0;
PQ_WEAK extern const u32 cyc_native_ram_view_count = 0;
PQ_WEAK extern const CycRamView *const cyc_native_ram_views = nullptr;
PQ_WEAK extern const CycHookSite *const cyc_native_hook_sites = nullptr;
PQ_WEAK extern const u32 cyc_native_hook_site_count = 0;

