#!/usr/bin/env bash
# Builds and runs every test on a fresh machine: installs what is missing, builds the main tree,
# checks the formatting and the generated tables, builds and tests the design library on its own,
# runs the unit and host tests, then the same suites under ASan and UBSan and the deterministic fuzz
# run, both in the sanitizer tree, then the Windows x64 build (MinGW) and its tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh" test
start=$(date +%s)
SORREL_CONFIGURE_ARGS="-DSORREL_BUILD_TESTS=ON -DSORREL_BUILD_BENCHMARKS=ON" "$root/scripts/build.sh"
echo "test: build took $(( $(date +%s) - start )) s"

"$root/scripts/check-format.sh"
"$root/scripts/check-generated.sh"
python3 "$root/scripts/check-layers.py"

# The filter design library must build and pass its tests with no JUCE anywhere in sight.
design="$root/build-design-only"
[ -f "$design/build.ninja" ] || cmake -S "$root/source/design" -B "$design" -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C "$design" -j "$SORREL_JOBS"
ctest --test-dir "$design" --output-on-failure -j "$SORREL_JOBS"

start=$(date +%s)
# The editor tests open windows: the whole run gets a virtual X display of its own.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure -j "$SORREL_JOBS" --timeout 900
echo "test: ctest took $(( $(date +%s) - start )) s"

"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh"

# The Windows x64 VST3, cross-built into build-win/ (its MinGW libraries built once into a cache
# folder), and its tests under Wine in a fresh prefix inside that tree.
start=$(date +%s)
"$root/scripts/test-windows.sh"
echo "test: Windows build and Wine tests took $(( $(date +%s) - start )) s"

# The host validators, when this machine has them (scripts/validate-plugins.sh says how to get them).
"$root/scripts/validate-plugins.sh"
