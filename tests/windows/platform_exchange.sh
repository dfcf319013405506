#!/usr/bin/env bash
# The Linux and the Windows VST3 exchange state and compare output (tests/host/PlatformExchangeTest.cpp):
# the Linux host tests write their files, the Windows ones under Wine check them and write theirs, and
# the Linux ones check those.
#
#   platform_exchange.sh LINUX_HOST_TESTS WINDOWS_HOST_TESTS FOLDER
set -euo pipefail
linux_tests="$1" windows_tests="$2" folder="$3"
[ -x "$linux_tests" ] || { echo "platform_exchange: $linux_tests is missing (scripts/build.sh sorrel_host_tests)" >&2; exit 1; }

rm -rf "$folder"
mkdir -p "$folder"
filter=(--gtest_filter=PlatformExchange.* --gtest_also_run_disabled_tests)

echo "== Linux writes"
SORREL_EXCHANGE_DIR="$folder" SORREL_EXCHANGE_PEER="" "$linux_tests" "${filter[@]}"
# Wine gives the build machine's root as drive Z:.
echo "== Windows reads Linux's files and writes its own"
SORREL_EXCHANGE_DIR="Z:$folder" SORREL_EXCHANGE_PEER=linux wine "$windows_tests" "${filter[@]}"
echo "== Linux reads Windows' files"
SORREL_EXCHANGE_DIR="$folder" SORREL_EXCHANGE_PEER=windows "$linux_tests" "${filter[@]}"
