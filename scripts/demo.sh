#!/usr/bin/env bash
# The main job on a fresh machine: install what is missing, build, and render the built-in demo.
# Usage: scripts/demo.sh [output folder]   (default: ./sorrel-demo)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only what building and rendering need: the test stack (hosts, browsers, sanitizers) is the test
# command's to install.
"$root/scripts/setup.sh" build
SORREL_CONFIGURE_ARGS="-DSORREL_BUILD_TESTS=OFF -DSORREL_BUILD_BENCHMARKS=OFF" \
    "$root/scripts/build.sh" sorrel-render sorrel_core_VST3 sorrel_core_LV2 sorrel_core_Standalone
"${SORREL_BUILD_DIR:-$root/build}/sorrel-render" --demo "${1:-sorrel-demo}" --force
