#!/usr/bin/env bash
# Configures (once) and builds the main tree. Usage: scripts/build.sh [ninja targets...]
# SORREL_CONFIGURE_ARGS (cache settings such as -DSORREL_BUILD_TESTS=OFF) are applied to the tree
# whenever they are given, so one tree serves the demo (no tests) and the test run in turn.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_BUILD_DIR:-$root/build}"
read -r -a configure_args <<< "${SORREL_CONFIGURE_ARGS:-}"

if [ ! -f "$build/build.ninja" ] || [ "${#configure_args[@]}" -gt 0 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure_args[@]}"
fi

ninja -C "$build" -j "$SORREL_JOBS" "$@"
