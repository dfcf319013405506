#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 "Sorrel EQ.vst3" on Debian 12 with MinGW-w64, into build-win/.
#
#   scripts/build-windows.sh                 # the plug-in bundle and the zip for Windows users
#   scripts/build-windows.sh TARGET...       # only those Ninja targets
#   scripts/build-windows.sh --deps-only     # the packages and the MinGW libraries, nothing else
#
# Steps: installs the packages in scripts/packages-windows.txt that are missing; builds FFTW and expat
# for MinGW once, from Debian's own source packages, into a prefix keyed by their versions (reused by
# every later run and every clone: ${SORREL_WIN_DEPS:-~/.cache/sorrel-eq/win-deps}); configures
# build-win/ (Ninja, cmake/toolchains/mingw-w64-x86_64.cmake) and builds.
#
# The source packages are fetched with a private apt configuration (a deb-src list, lists and cache
# of its own under the deps folder), so the machine's apt configuration is left as it is.
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="${SORREL_WIN_BUILD_DIR:-$root/build-win}"
deps="${SORREL_WIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/sorrel-eq/win-deps}"
triple=x86_64-w64-mingw32

# Upstream versions built; the Debian revision is whatever bookworm (with its security updates) serves
# for them, and it keys the prefix, so a security update of the source package is built afresh.
fftw_version=3.3.10
expat_version=2.5.0
jpeg_version=2.1.5
png_version=1.6.39

# Heavy compiles yield to the other work on the machine.
nice_cmd=(nice -n "${SORREL_NICE:-19}")

install_packages() {
    mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$root/scripts/packages-windows.txt")
    local missing=() pkg
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return
    fi
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "build-windows: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        --no-install-recommends "${missing[@]}"
}

# apt-get with a configuration of our own: only Debian's source indices, in our own folders.
private_apt() {
    apt-get -o Dir::Etc::SourceList="$deps/apt/sources.list" -o Dir::Etc::SourceParts="$deps/apt/none" \
        -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" \
        -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}

private_apt_update() {
    if [ -f "$deps/apt/updated" ]; then
        return
    fi
    mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/apt/none"
    cat >"$deps/apt/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
    private_apt update -qq
    touch "$deps/apt/updated"
}

# Prints the Debian versions of source package $1 whose upstream version is $2, newest first, or fails.
source_versions() {
    local versions
    # An epoch ("1:") is not part of the upstream version.
    versions="$(private_apt_cache showsrc "$1" |
        awk -v up="$2" '/^Version:/ { v = $2; sub(/^[0-9]+:/, "", v); if (index(v, up "-") == 1) print $2 }' | sort -Vr)"
    if [ -z "$versions" ]; then
        echo "build-windows: Debian serves no $1 of upstream version $2" >&2
        return 1
    fi
    echo "$versions"
}

private_apt_cache() {
    apt-cache -o Dir::Etc::SourceList="$deps/apt/sources.list" -o Dir::Etc::SourceParts="$deps/apt/none" \
        -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" "$@"
}

# The newest finished prefix of package $1 at upstream version $2, if any: a built prefix is reused
# without asking the network.
built_prefix() {
    local stamp
    stamp="$(find "$deps" -mindepth 2 -maxdepth 2 -path "$deps/$1-$2-*/.done" 2>/dev/null | sort -V | tail -n 1)"
    if [ -n "$stamp" ]; then dirname "$stamp"; fi
}

# Unpacks the newest source package $1 of upstream version $2 that the mirror serves (Debian's patches
# applied) into $deps/src/$1-<Debian version without epoch> and prints that version. A mirror may list a security
# update before it serves its files, so older revisions are tried in turn.
fetch_source() {
    local version work dir
    for version in $(source_versions "$1" "$2"); do
        work="$deps/src/$1-${version#*:}.fetch"
        rm -rf "$work" "$deps/src/$1-${version#*:}"
        mkdir -p "$work"
        if (cd "$work" && private_apt source -qq "$1=$version" >>"$deps/logs/$1.log" 2>&1); then
            dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
            mv "$dir" "$deps/src/$1-${version#*:}"
            rm -rf "$work"
            echo "$version"
            return
        fi
        echo "build-windows: $1 $version could not be fetched; trying an older revision" >&2
        rm -rf "$work"
    done
    echo "build-windows: no source of $1 $2 could be fetched (see $deps/logs/$1.log)" >&2
    return 1
}

# Configures, builds and installs a CMake project from source folder $1 into prefix $2 for MinGW,
# logging to $3.
cmake_install() {
    local src="$1" prefix="$2" log="$3"
    shift 3
    if ! { cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
        "${nice_cmd[@]}" ninja -C "$src/build" -j "$SORREL_JOBS" install; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "build-windows: building $src failed (log: $log)" >&2
        return 1
    fi
}

# Builds Debian source package $1 of upstream version $2 for MinGW, once, into $deps/$1-<Debian
# version> and prints that prefix; $3 is the CMake project's folder inside the sources (or "."), $4
# what is built; the rest are CMake arguments.
build_dep() {
    local package="$1" upstream="$2" subdir="$3" what="$4"
    shift 4
    local prefix version name src
    prefix="$(built_prefix "$package" "$upstream")"
    if [ -n "$prefix" ]; then
        echo "$prefix"
        return
    fi
    private_apt_update
    version="$(fetch_source "$package" "$upstream")"
    name="$package-${version#*:}"
    prefix="$deps/$name"
    src="$deps/src/$name/$subdir"
    echo "build-windows: building $what ($package $version) into $prefix" >&2
    rm -rf "$prefix"
    if [ "$package" = expat ]; then
        # Debian builds expat with its configure script, which defines the feature macros as 1; the
        # security fixes it carries test them with `#if XML_DTD == 1`, which the CMake build's empty
        # definitions cannot pass.
        sed -i 's/^#cmakedefine \(XML_[A-Z_]*\)$/#cmakedefine \1 1/' "$src/expat_config.h.cmake"
    fi
    cmake_install "$src" "$prefix" "$deps/logs/$package-build.log" "$@" >&2
    if [ "$package" = libjpeg-turbo ]; then
        # JUCE's loader reaches into the library's internals (JPEG_INTERNALS), as Debian's -dev
        # package allows by shipping this header too.
        cp "$src/jpegint.h" "$prefix/include/"
        # The Windows jconfig.h declares `boolean` only when the RPC headers have not (windows.h reads
        # them); JUCE includes it inside a namespace of its own and names jpeglibNamespace::boolean,
        # so it must be declared there every time. Both declarations are the same unsigned char.
        sed -i '/^#ifndef __RPCNDR_H__/{n;n;/^#endif/d}' "$prefix/include/jconfig.h"
        sed -i '/^#ifndef __RPCNDR_H__/d' "$prefix/include/jconfig.h"
    fi
    touch "$prefix/.done"
    rm -rf "$deps/src/$name"
    echo "$prefix"
}

# The Linux packages first (JUCE's modules and tools, node and the page's npm packages, Python for the
# resource scripts), then the Windows ones.
"$root/scripts/setup.sh"
install_packages
mkdir -p "$deps/logs" "$deps/src"
# Single precision only: the plug-in's transforms are all fftwf_. No threads library: plans are
# executed by one thread at a time. FFTW's CMake build finds no aligned allocator in MinGW's C library;
# WITH_OUR_MALLOC is its own (the switch its configure script offers for Windows).
fftw_prefix="$(build_dep fftw3 "$fftw_version" . "FFTW (float, static, SSE2 and AVX)" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DCMAKE_C_FLAGS=-DWITH_OUR_MALLOC -DENABLE_FLOAT=ON \
    -DENABLE_SSE=ON -DENABLE_SSE2=ON -DENABLE_AVX=ON -DENABLE_THREADS=OFF -DENABLE_OPENMP=OFF -DDISABLE_FORTRAN=ON)"
# Debian's source package holds the library in expat/.
expat_prefix="$(build_dep expat "$expat_version" expat "expat (static)" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON)"
# Debian's JUCE reads PNG and JPEG images with the system's libpng and libjpeg (its bundled copies are
# removed). The plug-in decodes no images, so libjpeg-turbo is built without its assembly (no nasm).
jpeg_prefix="$(build_dep libjpeg-turbo "$jpeg_version" . "libjpeg-turbo (static, no SIMD)" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF)"
png_prefix="$(build_dep libpng1.6 "$png_version" . "libpng (static)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include)"

if [ "${1:-}" = --deps-only ]; then
    echo "build-windows: libraries in $fftw_prefix $expat_prefix $jpeg_prefix $png_prefix"
    exit 0
fi

# Configured once, and again when a dependency was rebuilt into a new prefix.
prefixes="$fftw_prefix;$expat_prefix;$jpeg_prefix;$png_prefix"
if [ ! -f "$build/build.ninja" ] || ! grep -qxF "SORREL_WIN_PREFIXES:STRING=$prefixes" "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" -DSORREL_WIN_PREFIXES="$prefixes"
fi

if [ "$#" -eq 0 ]; then
    set -- sorrel_core_VST3 sorrel_windows_zip
fi
"${nice_cmd[@]}" ninja -C "$build" -j "$SORREL_JOBS" "$@"
