#!/usr/bin/env bash
# Runs the host validators on the built VST3 at their strictest, when they are present:
#   - Steinberg's VST3 validator (the SDK's "validator"), every test, extensive mode;
#   - pluginval at strictness level 10, its editor tests included (under Xvfb when there is no display).
# Each tool is taken from $SORREL_VST3_VALIDATOR / $SORREL_PLUGINVAL, else from PATH; a missing tool is
# skipped with a note (exit 0), unless --require is given. Exit 1 when a present tool reports a failure.
#
# Neither tool is in Debian. The validator builds from the VST3 SDK's source (GPLv3 / Steinberg
# licence), its repositories assembled at one release, for example 3.7.13:
#   git clone --branch v3.7.13_build_42 --recursive https://github.com/steinbergmedia/vst3sdk
#   cmake -S vst3sdk -B vst3sdk-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF \
#         -DSMTG_ADD_VSTGUI=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_RUN_VST_VALIDATOR=OFF
#   ninja -C vst3sdk-build validator      # (without gtkmm, leave the editorhost sample out of
#                                         #  public.sdk/samples/vst-hosting/CMakeLists.txt)
#   export SORREL_VST3_VALIDATOR=$PWD/vst3sdk-build/bin/Release/validator
# pluginval builds with CMake from https://github.com/Tracktion/pluginval with the JUCE it pins.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SORREL_BUILD_DIR:-$root/build}"
vst3="$build/source/sorrel_core_artefacts/Release/VST3/Sorrel EQ.vst3"
require=0
[ "${1:-}" = "--require" ] && require=1

[ -d "$vst3" ] || { echo "validate: $vst3 is missing; build first (scripts/build.sh)" >&2; exit 2; }
out="$build/validation"
mkdir -p "$out"
status=0

find_tool() { # env-var-value name
    if [ -n "$1" ]; then echo "$1"; else command -v "$2" || true; fi
}

skip() {
    echo "validate: $1 not found; skipped"
    [ "$require" = 1 ] && status=1
}

validator="$(find_tool "${SORREL_VST3_VALIDATOR:-}" validator)"
if [ -n "$validator" ] && [ -x "$validator" ]; then
    echo "validate: VST3 validator ($validator), extensive tests"
    if "$validator" -e "$vst3" > "$out/vst3-validator.txt" 2>&1; then
        grep -E "Result:|passed|failed" "$out/vst3-validator.txt" | tail -n 3
    else
        status=1
        grep -iE "failed|error" "$out/vst3-validator.txt" | head -n 40
        echo "validate: the VST3 validator reported failures (all of it in $out/vst3-validator.txt)"
    fi
else
    skip "the VST3 validator (SORREL_VST3_VALIDATOR)"
fi

pluginval="$(find_tool "${SORREL_PLUGINVAL:-}" pluginval)"
if [ -n "$pluginval" ] && [ -x "$pluginval" ]; then
    echo "validate: pluginval ($pluginval), strictness 10"
    runner=()
    [ -z "${DISPLAY:-}" ] && runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
    if "${runner[@]}" "$pluginval" --strictness-level 10 --validate-in-process --timeout-ms 600000 \
        --output-dir "$out" --validate "$vst3" > "$out/pluginval.txt" 2>&1; then
        tail -n 3 "$out/pluginval.txt"
    else
        status=1
        grep -iE "FAILED|!!!" "$out/pluginval.txt" | head -n 40
        echo "validate: pluginval reported failures (all of it in $out/pluginval.txt)"
    fi
else
    skip "pluginval (SORREL_PLUGINVAL)"
fi

exit "$status"
