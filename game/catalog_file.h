// The translation catalogues are the user's own text files; editors commonly save them with a
// UTF-8 byte-order mark, which is skipped before the first line is read (so it never counts
// toward that line's length).
#pragma once
#include <cstdio>

inline void catalog_skip_bom(FILE *f) {
    unsigned char b[3];
    if (fread(b, 1, 3, f) == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return;
    rewind(f);
}
