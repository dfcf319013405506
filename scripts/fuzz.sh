#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in their
# own tree and runs each for a bounded time. Usage: scripts/fuzz.sh [seconds per target] (default 60)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
seconds="${1:-60}"
build="$root/build-fuzz"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORREL_FUZZ=ON
fi
ninja -C "$build" -j "$SORREL_JOBS" sorrel_state_fuzzer sorrel_process_fuzzer

corpus="$build/corpus/state"
mkdir -p "$corpus"
cd "$build" # libFuzzer writes crash reproducers into the working directory
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "fuzz: setStateInformation for ${seconds} s"
"$build/sorrel_state_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -dict="$root/tests/fuzz/state.dict" -print_final_stats=1 "$corpus" "$root/tests/fuzz/seeds" \
    2> "$build/state-fuzz.log" || { tail -n 60 "$build/state-fuzz.log"; echo "fuzz: FAILED"; exit 1; }
grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/state-fuzz.log" || true
echo "fuzz: setStateInformation survived ${seconds} s"

corpus="$build/corpus/process"
mkdir -p "$corpus"
echo "fuzz: processBlock with arbitrary settings and audio for ${seconds} s"
"$build/sorrel_process_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 "$corpus" \
    2> "$build/process-fuzz.log" || { tail -n 60 "$build/process-fuzz.log"; echo "fuzz: FAILED"; exit 1; }
grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/process-fuzz.log" || true
echo "fuzz: processBlock survived ${seconds} s"
