#!/usr/bin/env bash
# The long soak: sorrel_soak in each phase mode in turn, S seconds per mode (default 3600), seed N
# (default 1). CI runs a short soak over all modes (ctest -L soak); this is the one to leave running.
#
#   scripts/soak.sh [seconds per mode [seed]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3600}"
seed="${2:-1}"
"$root/scripts/build.sh" sorrel_soak
status=0
for mode in 0 1 2 3; do
    echo "soak: phase mode $mode for $seconds s (seed $seed)"
    "${SORREL_BUILD_DIR:-$root/build}/sorrel_soak" --seconds "$seconds" --seed "$seed" --mode "$mode" || status=1
done
exit "$status"
