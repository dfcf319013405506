#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer tree (scripts/sanitizer-tree.sh: clang, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs them.
#
#   scripts/fuzz.sh              the CI run: every committed seed replayed, then a fixed number of
#                                mutations from a fixed random seed, starting from the committed
#                                seeds only. The same clone always gives the same verdict.
#   scripts/fuzz.sh --long [S [N]]  the open-ended search for developers: S seconds per target
#                                (default 900), or N executions if that comes first, with a corpus
#                                kept in build-sanitizers/corpus/ between runs. Every
#                                input that crashes, hangs or leaks is written straight into
#                                tests/fuzz/seeds/<target>/, so once fixed it is a regression case
#                                that every CI run replays: commit it with the fix.
#
# SORREL_FUZZ_STATE_RUNS and SORREL_FUZZ_PROCESS_RUNS set the CI run's mutation counts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"

mode=ci
seconds=900
long_runs=-1
if [ "${1:-}" = "--long" ]; then
    mode=long
    seconds="${2:-$seconds}"
    long_runs="${3:-$long_runs}"
elif [ $# -gt 0 ]; then
    echo "usage: scripts/fuzz.sh [--long [seconds per target [executions per target]]]" >&2
    exit 2
fi

"$root/scripts/sanitizer-tree.sh" sorrel_state_fuzzer sorrel_process_fuzzer

# LeakSanitizer on: libFuzzer checks every input that allocated more than it freed, and the process
# at exit (the framework's known leaks are in the suppressions file).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A single input that runs this long is a hang: the run fails on it.
per_input_timeout=10

no_aslr=(setarch "$(uname -m)" -R)
if [ "$mode" = ci ] && ! "${no_aslr[@]}" true 2> /dev/null; then
    echo "fuzz: cannot turn off address randomisation here; the statistics may vary between runs" >&2
    no_aslr=(env)
fi

# run_target NAME TITLE CI_RUNS EXTRA_FLAGS...
run_target() {
    local name="$1" title="$2" runs="$3"
    shift 3
    local seeds="$root/tests/fuzz/seeds/$name"
    local log="$build/$name-fuzz.log"
    mkdir -p "$seeds"

    # print_funcs=0: naming newly covered functions runs the symbolizer and dominates the wall time.
    local common=(-timeout="$per_input_timeout" -rss_limit_mb=4096 -print_final_stats=1 -print_funcs=0 "$@")
    if [ "$mode" = ci ]; then
        # A fresh, empty corpus directory each time: new units go there, never into the repository,
        # and nothing from an earlier run changes what this one does.
        local scratch
        scratch="$(mktemp -d "$build/corpus-$name-XXXXXX")"
        echo "fuzz: $title: $(ls "$seeds" | wc -l) committed seeds, then $runs mutations from seed 1"
        # Without address randomisation: libFuzzer feeds the operands of traced comparisons back into
        # its mutations, and pointers compared in the framework would differ from run to run.
        (cd "$build" && "${no_aslr[@]}" "$build/sorrel_${name}_fuzzer" -seed=1 -runs="$runs" "${common[@]}" \
            -artifact_prefix="$build/$name-" "$scratch" "$seeds") 2> "$log" \
            || { tail -n 60 "$log"; rm -rf "$scratch"; echo "fuzz: $title: FAILED"; exit 1; }
        rm -rf "$scratch"
    else
        local corpus="$build/corpus/$name"
        mkdir -p "$corpus"
        echo "fuzz: $title for $seconds s (findings go to $seeds/)"
        (cd "$build" && "$build/sorrel_${name}_fuzzer" -max_total_time="$seconds" -runs="$long_runs" "${common[@]}" \
            -artifact_prefix="$seeds/found-" "$corpus" "$seeds") 2> "$log" \
            || { tail -n 60 "$log"; echo "fuzz: $title: FAILED; the input is in $seeds/"; exit 1; }
    fi

    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log" | sed "s/^/fuzz: $name /"
    echo "fuzz: $title: passed"
}

run_target state "setStateInformation" "${SORREL_FUZZ_STATE_RUNS:-20000}" \
    -max_len=65536 -dict="$root/tests/fuzz/state.dict"
# The processor reads the clock once per block (the editor's poll timeout, the analyzer's time
# stamps); traced comparisons would carry its readings into the mutations, so the CI run does not
# trace them for this target.
process_cmp=()
if [ "$mode" = ci ]; then
    process_cmp=(-use_cmp=0)
fi
run_target process "processBlock with arbitrary settings and audio" "${SORREL_FUZZ_PROCESS_RUNS:-4000}" \
    -max_len=4096 "${process_cmp[@]}"
