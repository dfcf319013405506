#!/usr/bin/env bash
# ThreadSanitizer over the places where threads hand work to each other: the FIR design worker and
# the engines that take its kernels over (mode changes, swept bands, new rates), states restored
# from the message thread while audio plays, and the editor's feed (the audio thread writes the
# analyzer ring and meters, the message thread's tick reads them and answers the page).
#
# The kernel bank type has its own stress test among them (a writer publishing while a reader
# takes over). Builds the unit tests with clang and -fsanitize=thread in a tree of their own
# (build-tsan) and runs those scenarios. By hand; CI runs ASan and UBSan instead (scripts/sanitize.sh). What TSan cannot
# see: the real-time rules (no allocation, lock or wait on the audio thread) are the guard's and
# RealtimeSanitizer's job (scripts/rtsan.sh), and it only judges the interleavings that happen to
# run, so the scenarios run several times.
# Usage: scripts/tsan.sh [repetitions]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_TSAN_BUILD_DIR:-$root/build-tsan}"
repeat="${1:-3}"

if [ ! -f "$build/build.ninja" ]; then
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
fi
ninja -C "$build" -j "$SORREL_JOBS" sorrel_phase_tests sorrel_plugin_tests sorrel_editor_tests

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:history_size=4}"
status=0
run() {
    local binary="$1" filter="$2"
    echo "tsan: $binary --gtest_filter=$filter (x$repeat)"
    "$build/tests/$binary" --gtest_filter="$filter" --gtest_repeat="$repeat" --gtest_brief=1 || status=1
}
run phase/sorrel_phase_tests 'KernelBank.*:KernelSwap*:*ModeChange*:*Latency*'
run plugin/sorrel_plugin_tests '*WhileAudioPlays*:*Latency*:AnalyzerFeed.*'
run editor/sorrel_editor_tests 'Events.*:Functions.*'
[ "$status" -eq 0 ] && echo "tsan: no reports" || echo "tsan: FAILED (reports above)"
exit "$status"
