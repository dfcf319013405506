#!/usr/bin/env bash
# Runs the processBlock real-time scenarios under RealtimeSanitizer instead of the guard: builds the
# real-time tests with clang 22 and -fsanitize=realtime in a tree of their own (build-rtsan), then
# runs the sanitizer's self-tests and every scenario, each test in its own process. A violation stops
# that test with the sanitizer's report and stack. Optional; CI runs the guard build instead.
#
# Needs Debian bookworm-security's clang-22 and libclang-rt-22-dev; run as root it installs them with
# apt-get, otherwise it names what is missing and stops. A by-hand check: CI does not run it.
# Usage: scripts/rtsan.sh [ctest regular expression]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_RTSAN_BUILD_DIR:-$root/build-rtsan}"
llvm=/usr/lib/llvm-22

have_clang22() { command -v clang++-22 > /dev/null && ls "$llvm"/lib/clang/22/lib/*/libclang_rt.rtsan*.a > /dev/null 2>&1; }
if ! have_clang22; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get > /dev/null; then
        echo "rtsan: installing clang-22 and libclang-rt-22-dev (Debian bookworm-security)"
        DEBIAN_FRONTEND=noninteractive apt-get install -y clang-22 libclang-rt-22-dev
    fi
    if ! have_clang22; then
        echo "rtsan: clang-22 and libclang-rt-22-dev are missing; as root: apt-get install clang-22 libclang-rt-22-dev" >&2
        exit 2
    fi
fi

# Debian's JUCE 7.0.5 has one constructor template that clang 19 and later reject even unused
# (AudioPluginInstance from a plain layout array, which no caller can instantiate). The sanitizer
# build compiles against a copy of the modules with those two lines removed; nothing else differs.
juce_config=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
juce_copy="$build/juce-for-clang"
if [ ! -f "$juce_copy/cmake/JUCEConfig.cmake" ]; then
    rm -rf "$juce_copy"
    mkdir -p "$juce_copy"
    cp -r /usr/share/juce/modules "$juce_copy/modules"
    cp -r "$juce_config" "$juce_copy/cmake"
    sed -i -e "s|/usr/share/juce/modules|$juce_copy/modules|g" -e "s|$juce_config|$juce_copy/cmake|g" \
        "$juce_copy/cmake/JUCEConfig.cmake"
    instance="$juce_copy/modules/juce_audio_processors/processors/juce_AudioPluginInstance.h"
    perl -0pi -e 's/\r?\n *template <size_t numLayouts>\r?\n *AudioPluginInstance \(const short channelLayoutList\[numLayouts\]\[2\]\)[^\r\n]*//' "$instance"
    if grep -q 'AudioPluginInstance (const short channelLayoutList' "$instance"; then
        echo "rtsan: could not remove the layout-array constructor from $instance" >&2
        exit 1
    fi
fi

flags="-fsanitize=realtime -fno-omit-frame-pointer -gline-tables-only"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJUCE_DIR="$juce_copy/cmake" \
        -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=realtime -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=realtime \
        -DSORREL_REALTIME_SANITIZER=ON
fi

start=$(date +%s)
ninja -C "$build" -j "$SORREL_JOBS" sorrel_realtime_tests
echo "rtsan: build took $(( $(date +%s) - start )) s"

export RTSAN_OPTIONS="${RTSAN_OPTIONS:-halt_on_error=true:external_symbolizer_path=$llvm/bin/llvm-symbolizer}"
start=$(date +%s)
ctest --test-dir "$build" --output-on-failure -j "$SORREL_JOBS" -R "${1:-^(RealtimeSanitizer|Equaliser/ProcessBlock)}"
echo "rtsan: tests took $(( $(date +%s) - start )) s"
