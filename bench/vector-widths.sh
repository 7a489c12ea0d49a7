#!/usr/bin/env bash
# replace-file on W1 (random bytes, no occurrence) and W2 (dense text) to /dev/null, pinned to
# one core, at the widest vectors the processor has and at each width forced with
# BYTEREPLACE_VECTOR_WIDTH (a width it lacks is left out); with --base, another build's
# replace-file in the same run, and the ratios build / base. Best of N runs, interleaved.
#
#   bench/vector-widths.sh [--build DIR] [--base DIR] [--runs N] [--cpu C] [--scale N]
#
# --build DIR   the build folder holding bench/ (default: build-bench next to bench/)
# --base DIR    another build folder to compare with, measured in the same run
# --runs N      runs per figure, the best counts (default 7)
# --cpu C       the core to pin to (default 2)
# --scale N     inputs N times smaller than 256 MiB and 64 MiB (default 1)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
base=
runs=7
cpu=2
scale=1
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift ;;
    --base) base=$2; shift ;;
    --runs) runs=$2; shift ;;
    --cpu) cpu=$2; shift ;;
    --scale) scale=$2; shift ;;
    *) sed -n '2,13s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
    shift
done
for tool in "$build/bench/replace-file" "$build/bench/make-workload" \
    ${base:+"$base/bench/replace-file"}; do
    [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 2; }
done

scratch=$(mktemp -d /tmp/bytereplace-vector-widths.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
"$build/bench/make-workload" random $((256 * 1024 * 1024 / scale)) "$scratch/w1"
"$build/bench/make-workload" text $((64 * 1024 * 1024 / scale)) "$scratch/w2"

# The configurations: "label|program|width" (width empty: the widest the processor has).
configs=("build|$build/bench/replace-file|")
[ -n "$base" ] && configs+=("base|$base/bench/replace-file|")
for width in 16 32 64; do
    configs+=("build, width $width|$build/bench/replace-file|$width")
done

declare -A best
seconds() { # program width input
    local start end
    start=$(date +%s%N)
    if [ -n "$2" ]; then
        BYTEREPLACE_VECTOR_WIDTH=$2 taskset -c "$cpu" "$1" "$3" /dev/null
    else
        taskset -c "$cpu" "$1" "$3" /dev/null
    fi
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
for ((r = 0; r < runs; r++)); do
    for input in w1 w2; do
        for config in "${configs[@]}"; do
            IFS='|' read -r label program width <<<"$config"
            t=$(seconds "$program" "$width" "$scratch/$input")
            key="$input|$label"
            if [ -z "${best[$key]:-}" ] || [ "$t" -lt "${best[$key]}" ]; then best[$key]=$t; fi
        done
    done
done

# Which widths this processor has: a forced width it lacks runs the widest instead, and is
# left out of the table.
has_width() {
    case $1 in
    16) grep -qw sse2 /proc/cpuinfo ;;
    32) grep -qw avx2 /proc/cpuinfo ;;
    64) grep -qw avx512bw /proc/cpuinfo ;;
    esac
}
for input in w1 w2; do
    echo "$input ($(($(stat -c %s "$scratch/$input") / 1024 / 1024)) MiB), best of $runs, core $cpu:"
    reference_label=build
    [ -n "$base" ] && reference_label=base
    reference=${best[$input|$reference_label]}
    for config in "${configs[@]}"; do
        IFS='|' read -r label program width <<<"$config"
        if [ -n "$width" ] && ! has_width "$width"; then
            printf '  %-16s not on this processor\n' "$label"
            continue
        fi
        t=${best[$input|$label]}
        awk -v l="$label" -v t="$t" -v r="$reference" -v n="$reference_label" \
            'BEGIN { printf "  %-16s %8.3f s  %5.3f of %s\n", l, t / 1e6, t / r, n }'
    done
done
