#!/bin/sh
# Checks that `cmake --install` puts the plug-in bundles where Linux hosts look for a user's plug-ins,
# ~/.vst3 and ~/.lv2, complete and unchanged, and installs nothing else with them.
#
# The install runs under DESTDIR, so the real home folder is never touched: the files land in
# <scratch>/root/<home>/... instead of /<home>/...
#
# Usage: check_install.sh <build dir> <scratch dir> <home the build was configured with>
#                         <built .vst3 bundle> <built .lv2 bundle> <LV2 plug-in URI>

set -u

build_dir=$1
scratch=$2
home=$3
built_vst3=$4
built_lv2=$5
uri=$6

fail()
{
    echo "check_install: FAIL: $*" >&2
    exit 1
}

root="$scratch/root"
rm -rf "$scratch"
mkdir -p "$root" || fail "cannot make $root"

DESTDIR="$root" cmake --install "$build_dir" --component plugins > "$scratch/install.log" 2>&1 \
    || fail "cmake --install failed: $(cat "$scratch/install.log")"

vst3_dir="$root$home/.vst3/$(basename "$built_vst3")"
lv2_dir="$root$home/.lv2/$(basename "$built_lv2")"

[ -d "$vst3_dir" ] || fail "no VST3 bundle at ~/.vst3; installed files: $(cd "$root" && find . -type f)"
[ -d "$lv2_dir" ] || fail "no LV2 bundle at ~/.lv2; installed files: $(cd "$root" && find . -type f)"

# Whole bundles, byte for byte: a host loads the shared object from inside the bundle.
diff -r "$built_vst3" "$vst3_dir" > "$scratch/diff.txt" 2>&1 || fail "installed VST3 bundle differs: $(cat "$scratch/diff.txt")"
diff -r "$built_lv2" "$lv2_dir" > "$scratch/diff.txt" 2>&1 || fail "installed LV2 bundle differs: $(cat "$scratch/diff.txt")"

for so in "$vst3_dir"/Contents/*/*.so "$lv2_dir"/*.so; do
    [ -x "$so" ] || fail "installed shared object '$so' lost its execute permission"
done

stray=$(cd "$root" && find . -type f | grep -v -e "^\.$home/\.vst3/$(basename "$built_vst3")/" \
                                              -e "^\.$home/\.lv2/$(basename "$built_lv2")/")
[ -z "$stray" ] || fail "the plugins component installs more than the two bundles: $stray"

# The installed LV2 copy must be loadable where it landed.
HOME="$scratch" LV2_PATH="$root$home/.lv2" lv2ls 2>&1 | grep -qxF "$uri" || fail "lv2ls does not find $uri in the installed ~/.lv2"

echo "check_install: OK: bundles installed in $home/.vst3 and $home/.lv2"
