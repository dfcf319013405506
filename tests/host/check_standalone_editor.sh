#!/usr/bin/env bash
# The standalone application opens its editor: the page loads and draws (its diagnostics say so on the
# console), and the window is not blank. Usage: check_standalone_editor.sh <standalone executable> <folder for the log and screenshot>
# Needs an X display (scripts/test.sh runs the tests under Xvfb); exits 77 (skipped) without one.
set -euo pipefail
app="$1"
out="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
mkdir -p "$out"
log="$out/standalone.log"
: > "$log"

start=$(date +%s%N)
SORREL_EDITOR_DIAGNOSTICS=1 "$app" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

wait_for() {
    for _ in $(seq 1 200); do
        grep -q "diagnostics: $1" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the standalone exited"; cat "$log"; exit 1; }
        sleep 0.1
    done
    echo "no \"$1\" from the page within 20 s"; cat "$log"; exit 1
}
wait_for "first frame"
echo "standalone: first frame after $(( ($(date +%s%N) - start) / 1000000 )) ms (including start-up)"
grep -q "diagnostics: loaded linux 250 77 200 " "$log" || { echo "the page lacks the relay lists"; cat "$log"; exit 1; }
# The page's checks call every native function once.
wait_for "checks finished"
grep -Eq 'diagnostics: answer getHostFs\(\) [1-9][0-9]*$' "$log" || { echo "getHostFs did not answer"; cat "$log"; exit 1; }

sleep 1
xwd -root -silent -out "$out/standalone.xwd"
# The whole screen holds only the application's window; a drawn page has hundreds of colours.
python3 "$here/xwd_image.py" "$out/standalone.xwd" --min-colours 64 --png "$out/standalone.png"
