#!/usr/bin/env bash
# Configures (once) and builds the sanitizer tree: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer over our code (JUCE's modules plain, at -O1: cmake/Sanitizers.cmake),
# and the fuzz targets.
# scripts/sanitize.sh runs the test suites in it and scripts/fuzz.sh its fuzzers.
# Usage: scripts/sanitizer-tree.sh [ninja targets...]; prints nothing but the build's own output.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"

if [ ! -f "$build/build.ninja" ]; then
    # Line tables are all the sanitizers' stack traces need, at a fraction of full debug info's size.
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
        -DSORREL_FUZZ=ON
fi
ninja -C "$build" -j "$SORREL_JOBS" "$@"
