#!/usr/bin/env bash
# Loads the built bundles in hosts that share no code with ours: a DAW's VST3 scanner (which opens
# the module, its factory and the processor component), then the same DAW exporting a session
# through the LV2 and through the VST3 in each phase mode, each export compared with sorrel-render
# on the same region with the same settings (after latency compensation on both sides).
# Usage: check_independent_hosts.sh VST3_BUNDLE LV2_BUNDLE SORREL_RENDER REFRESH_LIB
set -euo pipefail
vst3="$1"
lv2="$2"
render="$3"
refresh="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
source "$here/ardour-export-lib.sh"

fail() { echo "independent hosts: $*" >&2; exit 1; }
command -v ardour7-lua > /dev/null || fail "ardour7-lua is missing (scripts/setup.sh installs the ardour package)"
command -v sox > /dev/null || fail "sox is missing (scripts/setup.sh installs it)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ardour_prepare_home "$work/home" "$vst3" "$lv2"

echo "== VST3: the DAW's scanner"
out="$(HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -v -f "$vst3" 2>&1)" \
    || { echo "$out"; fail "the VST3 scanner failed"; }
echo "$out" | grep -E 'FactoryInfo|Found Plugin|VST3Info'
for want in "Found Plugin: Sorrel EQ" 'vendor="Corvo Audio"' 'version="1.3.1"' 'category="Fx"' \
            'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="0"'; do
    grep -qF "$want" <<< "$out" || fail "VST3 scan lacks: $want"
done

fpu="$(ardour_fpu_flags)"
[ -n "$fpu" ] && echo "== (AVX-512 CPU: the DAW runs with ARDOUR_FPU_FLAGS=$fpu, see ardour-export-lib.sh)"
for format in LV2 VST3; do
    for mode in 0 1 2 3; do
        echo "== $format, phase mode $mode: a session exported by the DAW against sorrel-render"
        run="$work/$format-$mode"
        status=0
        ardour_export "$work/home" "$run" "$format" "$mode" "$refresh" || status=$?
        if [ "$status" != 0 ]; then
            tail -n 30 "$run/log"
            fail "the $format session in phase mode $mode ended with status $status"
        fi
        grep -q '^Error' "$run/log" && { cat "$run/log"; fail "the $format session raised an error"; }
        ardour_compare "$run" "$mode" "$render" || fail "the $format export in phase mode $mode does not match sorrel-render"
        rm -rf "$run/session"
    done
done
echo "independent hosts: OK"
