#!/bin/sh
# The catch-up schedule against the lockstep reference on every image of the shared manifest
# and the build's fixtures, at alignments 0-3 and PAL phases 0 and 3: per-frame state, memory,
# picture, audio and traced-frame hashes (tests/core/catchup_equivalence_test.cpp, its
# WholeManifest case), sharded over JOBS processes.
#   bench/catchup_equivalence.sh [BUILD] [JOBS] [FRAMES]   (defaults: build, 8, 600)
build=${1:-build}
jobs=${2:-8}
frames=${3:-600}
cmake --build "$build" --target test_core >/dev/null || exit 2
tmp=$(mktemp -d)
i=0
while [ $i -lt "$jobs" ]; do
    PELQUIN_CATCHUP_FULL=1 PELQUIN_CATCHUP_FRAMES=$frames PELQUIN_CATCHUP_SHARD=$i/$jobs \
        "$build/tests/test_core" --gtest_filter='CatchUpEquivalenceFull.*' >"$tmp/$i.log" 2>&1 &
    i=$((i + 1))
done
wait
status=0
for f in "$tmp"/*.log; do
    grep -E "differ|runs compared|Failure" "$f"
    grep -q "\[  PASSED  \] 1 test" "$f" || status=1
done
rm -rf "$tmp"
[ $status = 0 ] && echo "catch-up equivalence: all shards identical" || echo "catch-up equivalence: DIFFERENCES"
exit $status
