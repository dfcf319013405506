#!/bin/sh
# Checks the built LV2 bundle the way LV2 hosts and tools read it:
#   1. lilv (lv2ls, lv2info) finds the plug-in by its URI in the bundle's folder, loads its Turtle
#      without a warning, and sees the name, vendor, stereo ports, latency port and preset;
#   2. the Turtle states the release version;
#   3. sord_validate checks the Turtle against the LV2 specifications. JUCE's Turtle writer deviates
#      from the schemas in a few known ways (listed below); every other error fails the check.
#
# Usage: check_lv2_bundle.sh <bundle.lv2> <plug-in URI> <LV2 schema folder> <version>

set -u

bundle=$1
uri=$2
schema_dir=$3
version=$4

product_name="Sorrel EQ"
vendor_name="Corvo Audio"
audio_ports_per_direction=2

fail()
{
    echo "check_lv2_bundle: FAIL: $*" >&2
    exit 1
}

for tool in lv2ls lv2info sord_validate; do
    command -v "$tool" > /dev/null || fail "$tool not found (scripts/packages-test.txt: lilv-utils, sordi)"
done

[ -f "$bundle/manifest.ttl" ] || fail "no manifest.ttl in '$bundle' (was the LV2 target built?)"
[ -f "$bundle/dsp.ttl" ] || fail "no dsp.ttl in '$bundle'"

work=$(mktemp -d) || fail "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT

# lilv reads only LV2_PATH when it is set; an empty HOME keeps ~/.lv2 out as well. The LV2 core
# bundle comes along (only it, not the other installed bundles) so lilv can name the class.
mkdir "$work/specs" && ln -s "$schema_dir/core.lv2" "$work/specs/core.lv2" || fail "cannot link $schema_dir/core.lv2"
lv2_path="$(dirname "$bundle"):$work/specs"

# --- 1. lilv --------------------------------------------------------------------------------------
HOME="$work" LV2_PATH="$lv2_path" lv2ls > "$work/lv2ls.txt" 2>&1 || fail "lv2ls failed: $(cat "$work/lv2ls.txt")"
grep -qxF "$uri" "$work/lv2ls.txt" || fail "lv2ls does not list $uri; it lists: $(cat "$work/lv2ls.txt")"

HOME="$work" LV2_PATH="$lv2_path" lv2info "$uri" > "$work/info.txt" 2> "$work/info.err" \
    || fail "lv2info cannot load $uri: $(cat "$work/info.err")"
[ -s "$work/info.err" ] && fail "lilv complained while loading the bundle: $(cat "$work/info.err")"

info_field()
{
    sed -n "s/^[[:space:]]*$1:[[:space:]]*//p" "$work/info.txt" | head -n 1
}

[ "$(info_field Name)" = "$product_name" ] || fail "lv2info name is '$(info_field Name)', expected '$product_name'"
info_field "Class" | grep -q '^Equaliser Plugin$' || fail "lv2info class is '$(info_field Class)', expected Equaliser Plugin"
info_field "Author Email" | grep -q '^file:' && fail "the author's e-mail resolves to a file: $(info_field "Author Email")"
[ "$(info_field Author)" = "$vendor_name" ] || fail "lv2info author is '$(info_field Author)', expected '$vendor_name'"
info_field "Has latency" | grep -q '^yes' || fail "lv2info reports no latency port"

inputs=$(grep -c 'Symbol:[[:space:]]*audio_in_' "$work/info.txt")
outputs=$(grep -c 'Symbol:[[:space:]]*audio_out_' "$work/info.txt")
[ "$inputs" -eq "$audio_ports_per_direction" ] && [ "$outputs" -eq "$audio_ports_per_direction" ] \
    || fail "lv2info lists $inputs audio inputs and $outputs audio outputs, expected $audio_ports_per_direction each"

# A preset without a name is rejected by some hosts; the one program is listed as "Default".
grep -A1 '^[[:space:]]*Presets:' "$work/info.txt" | grep -q '^[[:space:]]*Default$' \
    || fail "lv2info lists no preset named Default"

# --- 2. version -----------------------------------------------------------------------------------
grep -q "doap:revision \"$version\"" "$bundle/dsp.ttl" || fail "dsp.ttl does not state doap:revision \"$version\""

# --- 3. sord_validate -----------------------------------------------------------------------------
# The specifications the bundle's Turtle uses (and those they build on), from lv2-dev. The folder may
# hold installed plug-ins too, so only these bundles are read.
specs="core atom buf-size event instance-access midi options parameters patch port-groups port-props
       presets resize-port state time ui units urid schemas"
schema_files=""
for spec in $specs; do
    [ -d "$schema_dir/$spec.lv2" ] || fail "LV2 schema bundle $schema_dir/$spec.lv2 is missing (install lv2-dev)"
    schema_files="$schema_files $(ls "$schema_dir/$spec.lv2"/*.ttl | tr '\n' ' ')"
done

# shellcheck disable=SC2086 # the schema list is split on purpose; its paths have no spaces
sord_validate $schema_files "$bundle"/*.ttl > "$work/validate.txt" 2>&1
grep -q '^Found [0-9]* errors among' "$work/validate.txt" \
    || fail "sord_validate did not finish: $(head -n 20 "$work/validate.txt")"

# Each error is a line "error: <what>" followed by its subject, predicate and object on indented
# lines. One kind that JUCE 7.0.5's Turtle writer always produces is tolerated: lv2:portProperty
# (enumeration, toggled) on lv2:Parameter subjects. The schema allows it on ports only, but hosts
# (JUCE's own among them) read it on parameters to show switches and menus, so it stays. The
# class, doap:Project, UI-list and preset-property errors that JUCE's output also had are mended
# after the build (scripts/fix-lv2-metadata.py) and fail this check if they come back.
awk -v uri="$uri" '
    function flush()
    {
        if (message == "")
            return
        record = message " |" fields
        if (message ~ /Subject not in domain <http:\/\/lv2plug.in\/ns\/lv2core#Port>/ \
                && index(fields, " " uri ":") == 1 && fields ~ /lv2core#portProperty /)
            known["portProperty on parameters"]++
        else
            unknown[++numUnknown] = record
        message = ""
        fields = ""
    }
    /^error: / { flush(); message = $0; next }
    /^Found / { flush(); next }
    /^[[:space:]]+[^[:space:]]/ { sub(/^[[:space:]]+/, ""); fields = fields " " $0; next }
    END {
        flush()
        for (k in known)
            printf "tolerated: %d x %s\n", known[k], k
        for (i = 1; i <= numUnknown; ++i)
            printf "UNEXPECTED: %s\n", unknown[i]
        exit numUnknown > 0
    }
' "$work/validate.txt" > "$work/classified.txt"
status=$?

cat "$work/classified.txt"
[ "$status" -eq 0 ] || fail "sord_validate found errors in the bundle's Turtle (UNEXPECTED lines above)"

echo "check_lv2_bundle: OK: $uri"
