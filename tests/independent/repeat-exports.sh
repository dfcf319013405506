#!/usr/bin/env bash
# Counts how often fresh DAW sessions crash while exporting through Sorrel EQ: N sessions for each
# format (LV2, VST3) and phase mode, as check_independent_hosts.sh runs one. Not part of CI: the
# figures go to BENCHMARKS.md.
# Usage: repeat-exports.sh N [BUILD_DIR]
#   SORREL_FORMATS="LV2 VST3" and SORREL_MODES="0 1 2 3" choose the sessions; the format ACE puts the
#   DAW's own ACE EQ (its defaults, one session per mode asked for) in place of Sorrel EQ, to tell the
#   DAW's faults from ours; its exports are not compared;
#   SORREL_ARDOUR_AVX512=keep leaves the DAW's AVX-512 routines in use (see ardour-export-lib.sh).
# A crash is a session that ended on a signal (status 128 or more) or that printed a C library
# heap-corruption message; a mismatch is an export that finished but did not match sorrel-render.
set -uo pipefail
count="${1:?usage: repeat-exports.sh N [BUILD_DIR]}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${2:-$here/../../build}"
artefacts="$build/source/sorrel_core_artefacts/Release"
render="$build/sorrel-render"
refresh="$build/tests/independent/libsorrel_ardour_plugin_refresh.so"
source "$here/ardour-export-lib.sh"

for file in "$artefacts/VST3/Sorrel EQ.vst3" "$artefacts/LV2/Sorrel EQ.lv2" "$render" "$refresh"; do
    [ -e "$file" ] || { echo "missing $file: build first (scripts/build.sh)" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ardour_prepare_home "$work/home" "$artefacts/VST3/Sorrel EQ.vst3" "$artefacts/LV2/Sorrel EQ.lv2"
echo "ARDOUR_FPU_FLAGS=$(ardour_fpu_flags) ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'))"
# The DAW's mixing routines on this CPU (sorrel_ardour_mix_check exits 1 when one writes astray).
if [ -x "$build/tests/independent/sorrel_ardour_mix_check" ]; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$build/tests/independent/sorrel_ardour_mix_check" | sed 's/^/mix check: /'
fi

total_crashes=0
total_sessions=0
for format in ${SORREL_FORMATS:-LV2 VST3}; do
    for mode in ${SORREL_MODES:-0 1 2 3}; do
        crashes=0 mismatches=0 messages=""
        for ((i = 1; i <= count; ++i)); do
            run="$work/run"
            rm -rf "$run"
            status=0
            ardour_export "$work/home" "$run" "$format" "$mode" "$refresh" 2> /dev/null || status=$?
            message="$(grep -m1 -oE 'double free[^"]*|corrupted [^"]*|munmap_chunk[^"]*|malloc[^"]*assertion[^"]*|free\(\): [^"]*' "$run/log")"
            if [ "$status" -ge 128 ] || [ -n "$message" ]; then
                crashes=$((crashes + 1))
                messages+="${messages:+; }status $status${message:+ $message}"
            elif [ "$status" != 0 ] ||
                { [ "$format" != ACE ] && ! ardour_compare "$run" "$mode" "$render" > /dev/null; }; then
                mismatches=$((mismatches + 1))
            fi
        done
        echo "$format phase mode $mode: $crashes crashes, $mismatches mismatches in $count sessions${messages:+ ($messages)}"
        total_crashes=$((total_crashes + crashes))
        total_sessions=$((total_sessions + count))
    done
done
echo "total: $total_crashes crashes in $total_sessions sessions"
