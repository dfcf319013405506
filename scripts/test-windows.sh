#!/usr/bin/env bash
# Builds the Windows x64 tree (scripts/build-windows.sh) and runs its tests under Wine, on a virtual
# X display, in a Wine prefix of its own inside the build tree (created on first use).
#
#   scripts/test-windows.sh [ctest arguments...]      e.g. -R windows.host --output-on-failure
#
# Not part of scripts/test.sh or CI yet: run it by hand.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SORREL_WIN_BUILD_DIR:-$root/build-win}"

"$root/scripts/build-windows.sh" sorrel_core_VST3 sorrel_design_tests sorrel_win_host_tests sorrel_win_dsp_tests \
    sorrel_win_phase_tests sorrel_win_seams_tests

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs .NET or Wine's HTML engine, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "test-windows: creating the Wine prefix $WINEPREFIX"
    xvfb-run -a wineboot --init
    wineserver --wait
fi

xvfb-run -a ctest --test-dir "$build" -L windows --output-on-failure "$@"
