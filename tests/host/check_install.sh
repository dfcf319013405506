#!/bin/sh
# Checks that `cmake --install` puts the plug-in bundles where Linux hosts look for a user's plug-ins,
# ~/.vst3 and ~/.lv2, complete and unchanged, and installs nothing else with them.
#
# The home folder is read when installing, so the check points HOME at a scratch folder and the
# real one is never touched.
#
# Usage: check_install.sh <build dir> <scratch dir> <built .vst3 bundle> <built .lv2 bundle> <LV2 plug-in URI>

set -u

build_dir=$1
scratch=$2
built_vst3=$3
built_lv2=$4
uri=$5

fail()
{
    echo "check_install: FAIL: $*" >&2
    exit 1
}

root="$scratch/root"
home="$root/home"
rm -rf "$scratch"
mkdir -p "$home" || fail "cannot make $home"

HOME="$home" cmake --install "$build_dir" --component plugins > "$scratch/install.log" 2>&1 \
    || fail "cmake --install failed: $(cat "$scratch/install.log")"

vst3_dir="$home/.vst3/$(basename "$built_vst3")"
lv2_dir="$home/.lv2/$(basename "$built_lv2")"

[ -d "$vst3_dir" ] || fail "no VST3 bundle at ~/.vst3; installed files: $(cd "$root" && find . -type f)"
[ -d "$lv2_dir" ] || fail "no LV2 bundle at ~/.lv2; installed files: $(cd "$root" && find . -type f)"

# Whole bundles, byte for byte: a host loads the shared object from inside the bundle.
diff -r "$built_vst3" "$vst3_dir" > "$scratch/diff.txt" 2>&1 || fail "installed VST3 bundle differs: $(cat "$scratch/diff.txt")"
diff -r "$built_lv2" "$lv2_dir" > "$scratch/diff.txt" 2>&1 || fail "installed LV2 bundle differs: $(cat "$scratch/diff.txt")"

for so in "$vst3_dir"/Contents/*/*.so "$lv2_dir"/*.so; do
    [ -x "$so" ] || fail "installed shared object '$so' lost its execute permission"
done

stray=$(cd "$root" && find . -type f | grep -v -e "^\./home/\.vst3/$(basename "$built_vst3")/" \
                                              -e "^\./home/\.lv2/$(basename "$built_lv2")/")
[ -z "$stray" ] || fail "the plugins component installs more than the two bundles: $stray"

# The installed LV2 copy must be loadable where it landed.
HOME="$scratch" LV2_PATH="$home/.lv2" lv2ls 2>&1 | grep -qxF "$uri" || fail "lv2ls does not find $uri in the installed ~/.lv2"

echo "check_install: OK: bundles installed in \$HOME/.vst3 and \$HOME/.lv2"
