#!/bin/sh
# Speed of the console model: builds speed_bench in BUILD (default build) and prints, for the
# demo, AccuracyCoin's menu and suite and the board-80 fixture (native and interpreted),
# frames per second (best and median of 5) and callgrind instructions per frame; then the
# same under PELQUIN_LOCKSTEP=1 (the reference schedule) unless --no-lockstep is given.
#   bench/speed.sh [BUILD] [--no-lockstep] [speed_bench options...]
set -e
build=build
case "$1" in -*|"") ;; *) build=$1; shift ;; esac
lockstep=1
if [ "$1" = "--no-lockstep" ]; then lockstep=0; shift; fi
cmake --build "$build" --target speed_bench >/dev/null
echo "== catch-up schedule"
PELQUIN_LOCKSTEP=0 "$build/bench/speed_bench" "$@"
if [ $lockstep = 1 ]; then
    echo "== lockstep (PELQUIN_LOCKSTEP=1)"
    PELQUIN_LOCKSTEP=1 "$build/bench/speed_bench" "$@"
fi
