#!/usr/bin/env bash
# The unit, host and editor-host suites under AddressSanitizer and UndefinedBehaviorSanitizer: builds
# the sanitizer tree (scripts/sanitizer-tree.sh) and runs its tests under a virtual X display. Any
# sanitizer report ends its process, so the test that caused it fails with the report in its output.
#
# Left out: the real-time tests and the soak (their allocator replacements cannot share a process
# with ASan's; scripts/rtsan.sh covers the real-time scenarios), the page's tests (JavaScript), and
# the independent hosts and their parameter checks (host_values), which load our modules into hosts
# not built with the sanitizer runtimes those modules need.
# Usage: scripts/sanitize.sh [extra ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"

start=$(date +%s)
"$root/scripts/sanitizer-tree.sh"
echo "sanitize: build took $(( $(date +%s) - start )) s"

# LeakSanitizer checks every test process at exit; the framework's known leaks are listed, with their
# causes, in the suppressions file.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/sanitizers/lsan-suppressions.txt:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
start=$(date +%s)
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure -j "$SORREL_JOBS" --timeout 1800 \
    -L 'unit|host|gui' -E '^(independent_hosts|host_values)$' "$@"
echo "sanitize: ctest took $(( $(date +%s) - start )) s"
