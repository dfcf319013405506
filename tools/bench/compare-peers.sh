#!/usr/bin/env bash
# Times our VST3 and LV2 beside the two peer equalisers ARCHITECTURE.md names (LSP Parametric Equalizer
# x32 Stereo and x42-eq, Debian packages lsp-plugins-lv2 and x42-plugins), with matching settings, at
# 48 kHz in blocks of 64 and 512, and prints one table. It installs nothing: a peer that is not
# installed is reported as such and left out.
#
# usage: tools/bench/compare-peers.sh [BUILD_DIR]      (default: build)
#   BENCH_SECONDS  audio measured per run (default 10)
#   BENCH_REPEATS  runs per cell; the table shows the run with the median mean (default 3)
#   BENCH_BLOCKS   block sizes (default "64 512")
#   BENCH_RATE     sample rate (default 48000)
#   BENCH_WARMUP   audio run untimed before each measurement, in seconds (default 2: the FIR modes'
#                  engines take 73 blocks of 512 samples before they convolve)
#   BENCH_CONFIGS  the settings to run (default: all of "none 4 8 max steep fir")
#   BENCH_PLUGINS  the plug-ins to run (default: all of "vst3 lv2 lsp x42")
#
# Settings, found with sorrel-bench --list-params:
#   bells      Q 1 (x42 takes a bandwidth in octaves: 1.39 is Q 1), gains alternating +6 and -6 dB
#              (LSP takes a linear gain: 1.99526 and 0.501187), default filter mode and slope
#   4 bells    at 150, 500, 2000 and 6000 Hz, inside each of x42's four section ranges
#   8 bells    at 100 Hz to 12.8 kHz in octaves (x42 has four bells: left out)
#   max bells  every bell each one has: ours 24, LSP 32 at their default frequencies, x42 4
#   steep      ours only: 24 bells at 96 dB/oct, the most sections a bell can have
#   no band    every filter off (x42's shelves and sections are on by default)
#   fir        the 8 bells in the modes that convolve: ours in "Natural Phase", "Linear Phase" and
#              "Sorrel (Cut/Boost LP)", LSP in its "FIR" and "FFT" equaliser modes (x42 has none)

set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${BENCH_SECONDS:-10}"
repeats="${BENCH_REPEATS:-3}"
blocks="${BENCH_BLOCKS:-64 512}"
rate="${BENCH_RATE:-48000}"
warmup="${BENCH_WARMUP:-2}"
configs="${BENCH_CONFIGS:-none 4 8 max steep fir}"
configs="${configs/fir/8-natural 8-linear 8-cutboost 8-lspfir 8-lspfft}"

bench="$build/sorrel-bench"
artefacts="$build/source/sorrel_core_artefacts/Release"
our_vst3="$artefacts/VST3/Sorrel EQ.vst3"
our_lv2="$artefacts/LV2/Sorrel EQ.lv2"
lsp_uri="http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo"
x42_uri="http://gareus.org/oss/lv2/fil4#stereo"

four_bells=(150 500 2000 6000)
eight_bells=(100 200 400 800 1600 3200 6400 12800)
ours_max=24
lsp_max=32
x42_max=4
x42_bandwidth=1.39 # octaves; Q 1

if [[ ! -x "$bench" ]]; then
    echo "compare-peers: no sorrel-bench in $build; build it with: ninja -C $build sorrel-bench" >&2
    exit 2
fi

# --- what each plug-in is called with -------------------------------------------------------------

# gain_db INDEX: +6 for the first bell, -6 for the second, and so on.
gain_db() { (( $1 % 2 == 1 )) && echo 6 || echo -6; }
gain_linear() { (( $1 % 2 == 1 )) && echo 1.99526 || echo 0.501187; }

# Each *_set function prints one --set assignment a line: COUNT bells at FREQ... (none: the
# plug-in's own default frequencies), optionally at SLOPE.
ours_set()
{
    local count=$1 slope=$2; shift 2
    local freqs=("$@")
    for (( i = 1; i <= count; ++i )); do
        echo "b${i}_on=on"; echo "b${i}_type=Bell"; echo "b${i}_q=1"; echo "b${i}_gain=$(gain_db "$i")"
        (( ${#freqs[@]} > 0 )) && echo "b${i}_freq=${freqs[i - 1]}"
        [[ -n "$slope" ]] && echo "b${i}_slope=$slope"
    done
    return 0
}

lsp_set()
{
    local count=$1; shift
    local freqs=("$@")
    for (( i = 1; i <= count; ++i )); do
        local k=$(( i - 1 ))
        echo "ft_$k=Bell"; echo "q_$k=1"; echo "g_$k=$(gain_linear "$i")"
        (( ${#freqs[@]} > 0 )) && echo "f_$k=${freqs[i - 1]}"
    done
    return 0
}

x42_set()
{
    local count=$1; shift
    local freqs=("$@")
    echo "LSsec=off"; echo "HSsec=off"
    for (( i = 1; i <= x42_max; ++i )); do
        if (( i <= count )); then
            echo "sec$i=on"; echo "q$i=$x42_bandwidth"; echo "gain$i=$(gain_db "$i")"
            (( ${#freqs[@]} > 0 )) && echo "freq$i=${freqs[i - 1]}"
        else
            echo "sec$i=off"
        fi
    done
    return 0
}

# settings CONFIG PEER: the assignments, or "n/a" when the plug-in cannot take that configuration.
settings()
{
    case "$1:$2" in
        none:ours) ;;
        none:lsp) ;;
        none:x42) x42_set 0 ;;
        4:ours) ours_set 4 "" "${four_bells[@]}" ;;
        4:lsp) lsp_set 4 "${four_bells[@]}" ;;
        4:x42) x42_set 4 "${four_bells[@]}" ;;
        8:ours) ours_set 8 "" "${eight_bells[@]}" ;;
        8:lsp) lsp_set 8 "${eight_bells[@]}" ;;
        max:ours) ours_set "$ours_max" "" ;;
        max:lsp) lsp_set "$lsp_max" ;;
        max:x42) x42_set "$x42_max" "${four_bells[@]}" ;;
        steep:ours) ours_set "$ours_max" "96 dB/oct" ;;
        8-natural:ours) ours_set 8 "" "${eight_bells[@]}"; echo "phaseMode=Natural Phase" ;;
        8-linear:ours) ours_set 8 "" "${eight_bells[@]}"; echo "phaseMode=Linear Phase" ;;
        8-cutboost:ours) ours_set 8 "" "${eight_bells[@]}"; echo "phaseMode=Sorrel (Cut/Boost LP)" ;;
        8-lspfir:lsp) lsp_set 8 "${eight_bells[@]}"; echo "mode=FIR" ;;
        8-lspfft:lsp) lsp_set 8 "${eight_bells[@]}"; echo "mode=FFT" ;;
        *) echo "n/a" ;;
    esac
}

bells_of()
{
    case "$1:$2" in
        none:*) echo 0 ;;
        max:ours | steep:ours) echo "$ours_max" ;;
        max:lsp) echo "$lsp_max" ;;
        max:x42) echo "$x42_max" ;;
        8-*) echo 8 ;;
        *) echo "$1" ;;
    esac
}

# --- which plug-ins are there ---------------------------------------------------------------------

declare -A target kind label
target[vst3]="$our_vst3"; kind[vst3]=ours; label[vst3]="Sorrel EQ VST3"
target[lv2]="$our_lv2";   kind[lv2]=ours;  label[lv2]="Sorrel EQ LV2"
target[lsp]="$lsp_uri";   kind[lsp]=lsp;   label[lsp]="LSP Para EQ x32 Stereo"
target[x42]="$x42_uri";   kind[x42]=x42;   label[x42]="x42-eq Stereo"

present=()
for p in ${BENCH_PLUGINS:-vst3 lv2 lsp x42}; do
    if "$bench" "${target[$p]}" --list-params > /dev/null 2>&1; then
        present+=("$p")
    else
        case "$p" in
            vst3 | lv2) echo "compare-peers: our ${p^^} bundle is not built: ${target[$p]}" >&2 ;;
            lsp) echo "compare-peers: LSP Parametric Equalizer is not installed (Debian: lsp-plugins-lv2); left out" >&2 ;;
            x42) echo "compare-peers: x42-eq is not installed (Debian: x42-plugins); left out" >&2 ;;
        esac
    fi
done

# --- runs -----------------------------------------------------------------------------------------

results="$(mktemp)"
trap 'rm -f "$results"' EXIT

for config in $configs; do
    for p in "${present[@]}"; do
        mapfile -t assignments < <(settings "$config" "${kind[$p]}")
        [[ "${assignments[0]:-}" == "n/a" ]] && continue

        args=()
        for a in "${assignments[@]}"; do args+=(--set "$a"); done

        for block in $blocks; do
            for (( r = 1; r <= repeats; ++r )); do
                echo "compare-peers: $config bells, ${label[$p]}, block $block, run $r of $repeats" >&2
                json="$("$bench" "${target[$p]}" --rate "$rate" --block "$block" --seconds "$seconds" --warmup "$warmup" --json "${args[@]}")"
                printf '%s\t%s\t%s\t%s\t%s\n' "$config" "${label[$p]}" "$(bells_of "$config" "${kind[$p]}")" "$block" "$json" >> "$results"
            done
        done
    done
done

# --- table ----------------------------------------------------------------------------------------

python3 - "$results" "$rate" "$seconds" "$repeats" << 'EOF'
import json, statistics, sys

path, rate, seconds, repeats = sys.argv[1:5]
cells = {}
for line in open(path):
    config, label, bells, block, payload = line.rstrip("\n").split("\t", 4)
    cells.setdefault((config, label, bells, int(block)), []).append(json.loads(payload))

names = {"none": "no band on", "4": "4 bells", "8": "8 bells", "max": "max bells", "steep": "24 bells 96 dB/oct",
         "8-natural": "8 bells, Natural Phase", "8-linear": "8 bells, Linear Phase",
         "8-cutboost": "8 bells, Cut/Boost LP", "8-lspfir": "8 bells, FIR mode", "8-lspfft": "8 bells, FFT mode"}
header = ("settings", "plug-in", "bells", "block", "latency", "mean us", "p99 us", "core %", "thread CPU %",
          "level dB")
rows = []
for (config, label, bells, block), runs in cells.items():
    runs.sort(key=lambda r: r["meanMicros"])
    r = runs[(len(runs) - 1) // 2]  # the median run by mean
    level = r["levelChangeDb"]
    rows.append((names[config], label, bells, str(block), str(r["latencySamples"]), f"{r['meanMicros']:.2f}", f"{r['p99Micros']:.2f}",
                 f"{100 * r['coreShare']:.3f}", f"{100 * r['threadCpuShare']:.3f}",
                 "-" if level is None else f"{level:+.2f}"))

widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
print(f"sorrel-bench at {rate} Hz, {seconds} s per run, median of {repeats} runs by mean; stereo white noise")
for row in [header, tuple("-" * w for w in widths)] + rows:
    print(" | ".join(str(cell).ljust(w) if i < 2 else str(cell).rjust(w) for i, (cell, w) in enumerate(zip(row, widths))))
EOF
