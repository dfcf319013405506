#!/usr/bin/env bash
# Fails when a generated file in the repository is not what its generator makes now: regenerates into a
# temporary directory and compares. Run the generator named in the message to bring a file up to date.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0

# check <generator> <generated path>...
check() {
    local generator="$1"
    shift
    python3 "$root/$generator" --output-root "$work" >/dev/null
    for path in "$@"; do
        if [ ! -f "$root/$path" ]; then
            echo "check-generated: $path is missing; run: python3 $generator" >&2
            status=1
        elif ! cmp -s "$work/$path" "$root/$path"; then
            echo "check-generated: $path differs from what $generator writes; run: python3 $generator" >&2
            diff -u "$root/$path" "$work/$path" | head -n 20 >&2 || true
            status=1
        fi
    done
}

check scripts/generate-passive-tables.py \
    source/design/PassiveTables.h source/design/PassiveTables.cpp web/src/passiveTables.js
check scripts/generate-saturation-tables.py source/dsp/SaturationTables.h source/dsp/SaturationTables.cpp

if [ "$status" -eq 0 ]; then
    echo "check-generated: generated files are current"
fi
exit "$status"
