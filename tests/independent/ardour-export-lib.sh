# Shared by check_independent_hosts.sh and repeat-exports.sh: one fresh DAW session that exports the
# test region through Sorrel EQ, and its comparison with sorrel-render. Source it; needs `here`.

# Silence before the region, longer than the longest latency (37119 samples). In the DAW the plug-in
# has been running long before the export, sorrel-render starts from prepare; with this lead both
# meet the region after the same silence, whatever the DAW played before (see ardour-export.lua).
ardour_lead_samples=48000
ardour_region_samples=144000 # 3 s of generated signal
ardour_latency=(0 320 16895 37119)
ardour_difference_limit_db=-100

# Ardour 7.3's AVX-512 mixing routine (x86_avx512f_mix_buffers_no_gain) stores whole vectors at an
# unaligned destination: mixing n samples changes up to 7 floats past dst[n - 1]. Its export mixes
# the tail of a wrapped delay line into a 1024-float buffer at such an offset, so on a CPU with
# AVX-512 an export corrupts the heap in about one session in four, whatever plug-in is inserted
# (the DAW's own ACE EQ and ACE Amplifier included; sorrel_ardour_mix_check shows the routine's
# fault). ARDOUR_FPU_FLAGS replaces the DAW's CPU detection: the flags it would detect (flush-to-zero
# 0x1, denormals-are-zero 0x2, SSE 0x4, SSE2 0x8, AVX 0x10, FMA 0x40) without AVX-512F (0x80) select
# its AVX routines, which stay inside their buffers.
# SORREL_ARDOUR_AVX512=keep leaves the DAW's detection alone (to count its crashes).
ardour_fpu_flags() {
    [ "${SORREL_ARDOUR_AVX512:-}" = keep ] && return 0
    grep -qw avx512f /proc/cpuinfo || return 0
    local flags=$((0x1 | 0x2 | 0x4 | 0x8))
    grep -qw avx /proc/cpuinfo && flags=$((flags | 0x10))
    grep -qw fma /proc/cpuinfo && flags=$((flags | 0x40))
    echo "$flags"
}

# ardour_prepare_home HOME VST3_BUNDLE LV2_BUNDLE: the bundles where the DAW looks for them, and the
# test's generator script and export preset in the DAW's user configuration.
ardour_prepare_home() {
    mkdir -p "$1/.vst3" "$1/.lv2" "$1/.config/ardour7"
    cp -r "$2" "$1/.vst3/"
    cp -r "$3" "$1/.lv2/"
    # The DAW trusts its VST3 cache only when the cache file's mtime is later, in whole seconds, than
    # the module's: a scan in the second the bundle was copied leaves a cache it rejects, and a
    # session then reports "Scan Failed" and cannot instantiate the VST3. Date the copy in the past.
    find "$1/.vst3" -exec touch -d '1 hour ago' {} +
    cp -r "$here/ardour-config/scripts" "$here/ardour-config/export" "$1/.config/ardour7/"
}

# ardour_export HOME WORK FORMAT MODE REFRESH_LIB: one fresh session in WORK/session exporting to
# WORK/export; the DAW's output goes to WORK/log. Returns the DAW's exit status.
ardour_export() {
    local home="$1" work="$2" format="$3" mode="$4" refresh="$5" status=0
    mkdir -p "$work/export"
    (
        cd "$work"
        fpu="$(ardour_fpu_flags)"
        [ -n "$fpu" ] && export ARDOUR_FPU_FLAGS="$fpu"
        ulimit -c 0
        lv2_path="$home/.lv2"
        [ "$format" = ACE ] && lv2_path+=":/usr/lib/lv2" # the DAW's own plug-ins
        HOME="$home" LV2_PATH="$lv2_path" LD_PRELOAD="$refresh" SORREL_SESSION_DIR="$work/session" \
            SORREL_FORMAT="$format" SORREL_PHASE_MODE="$mode" SORREL_EXPORT_DIR="$work/export" \
            SORREL_LEAD_SAMPLES="$ardour_lead_samples" SORREL_REGION_SAMPLES="$ardour_region_samples" \
            timeout 180 ardour7-lua "$here/ardour-export.lua" > "$work/log" 2>&1
    ) || status=$?
    # A Lua error leaves the interpreter with status 0 or 1; say so either way.
    if [ "$status" = 0 ] && ! grep -q '^sorrel: exported' "$work/log"; then
        status=1
    fi
    return "$status"
}

# ardour_compare WORK MODE SORREL_RENDER: renders the bounced region (after the same silence) with
# the settings the session set and compares the DAW's export with it; prints one line.
ardour_compare() {
    local work="$1" mode="$2" render="$3"
    local sources=() sets=() latency
    mapfile -t sources < <(sed -n 's/^sorrel: source //p' "$work/log")
    mapfile -t sets < <(sed -n 's/^sorrel: set /--set\n/p' "$work/log")
    latency="$(sed -n 's/^sorrel: latency //p' "$work/log")"
    [ "${#sources[@]}" = 2 ] || { echo "the session named ${#sources[@]} sources, not 2"; return 1; }
    [ "$latency" = "${ardour_latency[$mode]}" ] ||
        { echo "the host reports a latency of $latency samples, not ${ardour_latency[$mode]}"; return 1; }
    sox -M "${sources[0]}" "${sources[1]}" -e floating-point -b 32 "$work/input.wav" pad "${ardour_lead_samples}s" 0 \
        2> /dev/null || { echo "sox could not merge the bounced sources"; return 1; }
    "$render" "$work/input.wav" "$work/reference.wav" --float --compensate-latency "${sets[@]}" > "$work/render.log" 2>&1 ||
        { cat "$work/render.log"; return 1; }
    echo -n "latency $latency, "
    python3 "$here/compare_wav.py" "$work/export/sorrel-export.wav" "$work/reference.wav" "$ardour_difference_limit_db"
}
