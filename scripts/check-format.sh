#!/usr/bin/env bash
# Fails when a C++ file of ours differs from what clang-format makes of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E '^(source|tools|tests|benchmarks)/')
if [ "${#files[@]}" -eq 0 ]; then exit 0; fi
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
