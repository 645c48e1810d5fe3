#!/bin/sh
# The CPU's side of the board-80 fixture's frame, native and interpreted: callgrind host
# instructions per frame of the functions that run the 6502 (generated chunks and their cycle
# helpers, the interpreter, the interrupt sequences, the run loop), apart from the chips they
# drive (picture processor, audio unit, DMA, board). The whole-run ratio follows it once the
# chips are cheap.
#   bench/cpu_side.sh [BUILD] [FRAMES]   (defaults: build, 60)
build=${1:-build}
frames=${2:-60}
cmake --build "$build" --target speed_bench >/dev/null || exit 2
tmp=$(mktemp -d)
for w in board80-native board80-interp; do
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/$w.cg" \
        "$build/bench/speed_bench" --inside $w --frames "$frames" >/dev/null 2>&1 || exit 2
    callgrind_annotate --threshold=100 "$tmp/$w.cg" 2>/dev/null | awk -v w=$w -v f="$frames" '
        / PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /:[A-Za-z_].*\(/ {
            n = $1; gsub(",", "", n)
            name = $0; sub(/^[^:]*:/, "", name); sub(/\(.*/, "", name); sub(/.*::/, "", name)
            if (name ~ /^(chunk_|nc_|cyc_native|cpu_|op_|cyc_run|cyc_ramview_run)/) {
                cpu += n
                if (n / f > 2000) top = top sprintf("      %9.0f  %s\n", n / f, name)
            }
        }
        END {
            printf "%-16s total %6.2f M/frame   CPU side %6.3f M/frame\n", w, total / f / 1e6, cpu / f / 1e6
            printf "%s", top
        }'
done
rm -rf "$tmp"
