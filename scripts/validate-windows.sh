#!/usr/bin/env bash
# Steinberg's VST3 validator for Windows, cross-built with MinGW from a VST3 SDK source tree you
# provide, run under Wine on the Windows bundle (and on the SDK's own "adelay" sample first, to show
# the validator itself works under Wine). By hand: the SDK is not in Debian, CI cannot fetch it, and
# it never becomes part of this repository.
#
#   SORREL_VST3_SDK=/path/to/vst3sdk scripts/validate-windows.sh
#
# The SDK tree is the vst3sdk repository with its base, cmake, pluginterfaces and public.sdk
# submodules at one release (3.7.14 was used: git clone --branch v3.7.14_build_55 --recursive
# https://github.com/steinbergmedia/vst3sdk). It is copied into build-win/vst3-validator and built
# there with two changes for MinGW, both outside this repository's code:
#   - a wrapper project around it: the SDK decides its platform before its own project() has read
#     the toolchain, so on a Linux machine it would take itself for a Linux build; the wrapper's
#     project() comes first;
#   - its aligned allocation (public.sdk/source/vst/utility/alignedalloc.h) takes the
#     _aligned_malloc/_aligned_free branch it has for Microsoft's compiler: MinGW's C runtime has no
#     std::aligned_alloc.
# The validator's Windows entry point is wmain, which MinGW starts only when linked with -municode;
# both are linked statically, as ours are, so Wine needs no MinGW DLLs beside them. The
# SDK marks a bundle's icon files with Windows' attrib after linking, which Linux does not have: a
# stand-in that does nothing is put on the PATH for the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_WIN_BUILD_DIR:-$root/build-win}"
sdk="${SORREL_VST3_SDK:?set SORREL_VST3_SDK to a VST3 SDK source tree}"
work="$build/vst3-validator"
bundle="$build/source/sorrel_core_artefacts/Release/VST3/Sorrel EQ.vst3"

[ -d "$bundle" ] || { echo "validate-windows: build the bundle first (scripts/build-windows.sh)" >&2; exit 2; }

if [ ! -d "$work/sdk" ]; then
    mkdir -p "$work"
    cp -a "$sdk" "$work/sdk.partial"
    sed -i -e 's/^#ifdef _MSC_VER\r\?$/#if defined(_MSC_VER) || defined(__MINGW32__)/' \
        -e 's/^#elif defined(_MSC_VER)\r\?$/#elif defined(_MSC_VER) || defined(__MINGW32__)/' \
        -e 's/^#if defined(_MSC_VER)\r\?$/#if defined(_MSC_VER) || defined(__MINGW32__)/' \
        "$work/sdk.partial/public.sdk/source/vst/utility/alignedalloc.h"
    mv "$work/sdk.partial" "$work/sdk"
fi
mkdir -p "$work/wrapper"
cat >"$work/wrapper/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.19)
project(sorrel_vst3_validator CXX C)
add_subdirectory("$work/sdk" sdk)
target_link_options(validator PRIVATE -municode -static)
target_link_options(adelay PRIVATE -static)
EOF
if [ ! -f "$work/build/build.ninja" ]; then
    cmake -S "$work/wrapper" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF \
        -DSMTG_CREATE_MODULE_INFO=OFF
fi
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/attrib"
chmod +x "$work/bin/attrib"
PATH="$work/bin:$PATH" nice -n "${SORREL_NICE:-19}" ninja -C "$work/build" -j "$SORREL_JOBS" validator adelay

validator="$(find "$work/build" -name validator.exe | head -n 1)"
sample="$(find "$work/build" -type d -name adelay.vst3 | head -n 1)"

export WINEPREFIX="$build/wineprefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || xvfb-run -a sh -c 'wineboot --init && wineserver --wait'

status=0
for plugin in "$sample" "$bundle"; do
    name="$(basename "$plugin" .vst3)"
    echo "== validator on $name"
    start=$(date +%s)
    if xvfb-run -a wine "$validator" -e "Z:$plugin" >"$work/$name.log" 2>&1; then
        result=passed
    else
        result=FAILED
        status=1
    fi
    echo "validate-windows: $name $result in $(( $(date +%s) - start )) s ($(grep -cE '\[Succeeded\]' "$work/$name.log") succeeded, $(grep -cE '\[Failed\]|\[FAILED\]' "$work/$name.log") failed; log: $work/$name.log)"
done
wineserver -k 2>/dev/null || true
exit $status
