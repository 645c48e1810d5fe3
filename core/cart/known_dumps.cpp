#include "core/cart/known_dumps.h"

#ifdef PELQUIN_HAVE_KNOWN_DUMPS
const KnownDumpRow nes_known_dumps_builtin[] = {
#include "known_dumps_rows.inc"
};
const u32 nes_known_dumps_builtin_count = sizeof nes_known_dumps_builtin / sizeof(KnownDumpRow);
#else
const KnownDumpRow nes_known_dumps_builtin[1] = {};
const u32 nes_known_dumps_builtin_count = 0;
#endif

const KnownDumpRow *nes_known_dumps = nes_known_dumps_builtin;
u32 nes_known_dumps_count = nes_known_dumps_builtin_count;
