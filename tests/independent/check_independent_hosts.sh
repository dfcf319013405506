#!/usr/bin/env bash
# Loads the built bundles in hosts that share no code with ours: a DAW's VST3 scanner (which opens
# the module, its factory and the processor component) and the same DAW running the LV2 build in a
# session with a rolling transport. Usage: check_independent_hosts.sh VST3_BUNDLE LV2_BUNDLE
set -euo pipefail
vst3="$1"
lv2="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

fail() { echo "independent hosts: $*" >&2; exit 1; }
command -v ardour7-lua > /dev/null || fail "ardour7-lua is missing (scripts/setup.sh installs the ardour package)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.lv2"
cp -r "$lv2" "$work/home/.lv2/"

echo "== VST3: the DAW's scanner"
out="$(HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -v -f "$vst3" 2>&1)" \
    || { echo "$out"; fail "the VST3 scanner failed"; }
echo "$out" | grep -E 'FactoryInfo|Found Plugin|VST3Info'
for want in "Found Plugin: Sorrel EQ" 'vendor="Corvo Audio"' 'version="1.3.1"' 'category="Fx"' \
            'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="0"'; do
    grep -qF "$want" <<< "$out" || fail "VST3 scan lacks: $want"
done

echo "== LV2: a session in the DAW"
out="$(HOME="$work/home" LV2_PATH="$work/home/.lv2:/usr/lib/lv2" SORREL_SESSION_DIR="$work/session" \
       timeout 180 ardour7-lua "$here/ardour-session.lua" 2>&1)" || { echo "$out"; fail "the LV2 session failed"; }
echo "$out" | grep '^sorrel:' || { echo "$out"; fail "the LV2 session did not report"; }
grep -q "^Error" <<< "$out" && { echo "$out"; fail "the LV2 session raised an error"; }
echo "independent hosts: OK"
