#!/usr/bin/env bash
# What hosts that share no code with ours read of the plug-in's parameters, before anything is set,
# after the host sets values, after a preset load followed at once by a host change, and after the
# session is saved and reopened:
#   1. a DAW (its headless Lua tool, Dummy backend) with the LV2 and the VST3 build in one session
#      (host-values.lua: descriptions and values as the DAW reads them);
#   2. the LV2 values the plug-in itself holds, from the states the DAW saved (lv2_state_values.py);
#   3. a small LV2 host (jalv, JACK's dummy driver, under Xvfb) loading the saved state: its generic
#      controls start at each property's lv2:default and follow the values the plug-in announces,
#      so the announcements must carry every restored value that differs from its default.
# Ardour 7's LV2 property controls show only what the host itself has set (0 before that, 0 again
# after reopening; later versions start them at lv2:default and follow the plug-in): they are
# printed, not checked.
# Usage: check_host_values.sh VST3_BUNDLE LV2_BUNDLE SORREL_RENDER
set -euo pipefail
vst3="$1"
lv2="$2"
render="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
uri="https://corvo.audio/plugins/sorrel-eq"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

fail() { echo "host values: $*" >&2; exit 1; }
# The DAW's AVX-512 mixing routine writes past its buffers (see ardour-export-lib.sh): steer it away.
source "$here/ardour-export-lib.sh"
fpu="$(ardour_fpu_flags)"
[ -n "$fpu" ] && export ARDOUR_FPU_FLAGS="$fpu"
for tool in ardour7-lua jalv.gtk3 jackd jack_wait xvfb-run python3; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

work="$(mktemp -d)"
jack_pid=""
cleanup() {
    [ -n "$jack_pid" ] && kill "$jack_pid" 2> /dev/null && wait "$jack_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
home="$work/home"
mkdir -p "$home/.lv2" "$home/.vst3"
cp -r "$lv2" "$home/.lv2/"
cp -r "$vst3" "$home/.vst3/"
# The DAW trusts the scanner's cache only when it is newer than the module, to the second.
find "$home/.vst3" -exec touch -d "@$(($(date +%s) - 10))" {} +

# The catalogue as the renderer lists it: id kind default min max choices name.
"$render" --list-params --json | python3 -c '
import json, sys
for p in json.load(sys.stdin):
    print(p["id"], p["kind"], repr(p["default"]), repr(p["min"]), repr(p["max"]), len(p.get("choices", [])), p["name"])
' > "$work/catalogue.txt"

# The DAW finds a VST3 through its scanner's cache.
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -q -f "$home/.vst3/$(basename "$vst3")" \
    || fail "the DAW's VST3 scanner failed"

session="$work/session"
run_phase() {
    local out
    out="$(HOME="$home" LV2_PATH="$home/.lv2:/usr/lib/lv2" VST3_PATH="$home/.vst3" SORREL_SESSION_DIR="$session" \
           SORREL_PHASE="$1" SORREL_EXPECTED="$work/catalogue.txt" timeout 180 ardour7-lua "$here/host-values.lua" 2>&1)" \
        || { echo "$out"; fail "the DAW session ($1) failed"; }
    grep -a '^sorrel:' <<< "$out" | grep -v '^sorrel: FAIL' || true
    grep -a '^sorrel: FAIL' <<< "$out" | head -n 40 >&2 || true
    grep -aqx 'sorrel: failures 0' <<< "$out" || { grep -a '^Error' <<< "$out" >&2; fail "the DAW read wrong values ($1)"; }
}

# The state the saved session names for the LV2 track's plug-in. (The DAW writes a new one only when
# the plug-in's state differs from the one it loaded.)
lv2_state() {
    local name dir
    name="$(grep -o 'state-dir="state[0-9]*"' "$session/sorrel.ardour" | cut -d'"' -f2)"
    [ "$(wc -l <<< "$name")" = 1 ] && [ -n "$name" ] || fail "the session names no single LV2 state: $name"
    dir="$(dirname "$(grep -l "$uri" "$session"/plugins/*/"$name"/state.ttl)")"
    [ -d "$dir" ] || fail "the session's LV2 state $name is missing"
    echo "$dir"
}

# Checks "id value" lines on standard input against the arguments id=value (a tolerance of 1e-3 of
# the value, at least 1e-3).
expect_values() {
    python3 -c '
import sys
got = dict(line.split()[:2] for line in sys.stdin if line.strip())
bad = []
for pair in sys.argv[2:]:
    key, want = pair.split("=")
    have = got.get(key)
    if have is None or abs(float(have) - float(want)) > 1e-3 * max(1.0, abs(float(want))):
        bad.append(f"{key} is {have}, expected {want}")
print(sys.argv[1] + ": " + ("; ".join(bad) if bad else "as expected"))
sys.exit(1 if bad else 0)
' "$@"
}
# What the host set and kept; b5_gain was set right after a preset load that reset 49 parameters,
# which b2_gain and b2_on show.
kept=(amount=150 b1_freq=2500 phaseMode=2 b1_on=1 b5_gain=-4 b2_gain=0 b2_on=0 output=0)

echo "== the DAW: a new session"
run_phase create
state="$(lv2_state)"
"$here/lv2_state_values.py" "$state/state.ttl" | expect_values "LV2 state the DAW saved" "${kept[@]}" \
    || fail "the plug-in did not hold the host's values"

echo "== the DAW: the session reopened"
run_phase reopen
reopened="$(lv2_state)"
[ "$reopened" = "$state" ] && echo "the DAW found the reopened plug-in's state identical to the one it loaded"
"$here/lv2_state_values.py" "$reopened/state.ttl" | expect_values "LV2 state after reopening" "${kept[@]}" \
    || fail "the plug-in lost values when the session was reopened"

echo "== jalv: the saved state loaded"
# A JACK server of this test's own; no client may start another.
export JACK_DEFAULT_SERVER="sorrel-host-values-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack_pid=$!
jack_wait --wait --timeout 60 > /dev/null || { cat "$work/jackd.log"; fail "the JACK server did not start"; }
dump="$work/jalv.txt"
HOME="$home" LV2_PATH="$home/.lv2:/usr/lib/lv2" timeout 60 xvfb-run -a stdbuf -oL \
    jalv.gtk3 --generic-ui --dump --load "$reopened" > "$dump" 2>&1 &
jalv_pid=$!
# The announcements come with the first cycles; wait for the last value checked, then stop.
for _ in $(seq 1 550); do
    grep -q "sorrel-eq:b5_gain>" "$dump" && break
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.1
done
sleep 1
kill "$jalv_pid" 2> /dev/null || true
wait "$jalv_pid" 2> /dev/null || true
# Its generic controls ask for the values with patch:Get when they open (the framework's plug-in
# side does not answer it; the announcements below are what they show).
grep -q "a patch:Get" "$dump" || { cat "$dump"; fail "jalv did not run its generic controls"; }
# Pairs of property and value from the plug-in's patch:Set messages, in the order they came.
announced="$(python3 -c '
import re, sys
text = open(sys.argv[1]).read()
for block in text.split("## Plugin => UI")[1:]:
    prop = re.search(r"patch:property <[^>]*:([A-Za-z0-9_]+)>", block)
    value = re.search(r"patch:value \"([^\"]+)\"", block)
    if prop and value:
        print(prop.group(1), value.group(1))
' "$dump")"
echo "jalv: the plug-in announced $(wc -l <<< "$announced") values after loading the state:" $announced
# Its controls show the lv2:default of every property the plug-in did not announce: those must be
# exactly the ones at their defaults.
expect_values "jalv's controls" amount=150 b1_freq=2500 phaseMode=2 b1_on=1 b5_gain=-4 <<< "$announced" \
    || { cat "$dump" | tail -n 40; fail "jalv was not told the restored values"; }
echo "host values: OK"
