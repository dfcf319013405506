#!/usr/bin/env bash
# The main job on a fresh machine: install what is missing, build, and render the built-in demo.
# Usage: scripts/demo.sh [output folder]   (default: ./sorrel-demo)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" sorrel-render sorrel_core_VST3 sorrel_core_LV2 sorrel_core_Standalone
"${SORREL_BUILD_DIR:-$root/build}/sorrel-render" --demo "${1:-sorrel-demo}" --force
