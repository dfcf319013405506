#!/usr/bin/env bash
# Builds the Windows x64 tree (scripts/build-windows.sh) and runs its tests under Wine, on a virtual
# X display, in a Wine prefix of its own inside the build tree, created afresh on every run so that
# nothing a previous run left in it (registry keys, files under drive C:) can change a result.
#
#   scripts/test-windows.sh [ctest arguments...]      e.g. -R windows.host
#
# scripts/test.sh (and so CI) runs it after the Linux suites.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SORREL_WIN_BUILD_DIR:-$root/build-win}"

"$root/scripts/build-windows.sh" sorrel_core_VST3 sorrel_windows_zip sorrel_design_tests sorrel_win_host_tests \
    sorrel_win_dsp_tests sorrel_win_phase_tests sorrel_win_seams_tests sorrel_win_webview2_tests \
    sorrel_win_editor_webview2_tests
# windows.platform_exchange compares with the Linux build's host tests (already built under scripts/test.sh).
"$root/scripts/build.sh" sorrel_host_tests

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs .NET or Wine's HTML engine, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix's wineserver outlives the programs it served; it is this run's to stop.
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
start=$(date +%s)
# The first start's programs finish with the display they were given still there.
xvfb-run -a -s "-nolisten tcp" sh -c 'wineboot --init && wineserver --wait'
echo "test-windows: Wine prefix created in $(( $(date +%s) - start )) s"

start=$(date +%s)
# One test at a time: each runs a whole Wine process tree, and the host test plays 16 instances.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --test-dir "$build" -L windows --output-on-failure "$@"
echo "test-windows: ctest took $(( $(date +%s) - start )) s"
