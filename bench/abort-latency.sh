#!/usr/bin/env bash
# How fast Abort answers under a real X server: from an xdotool click on Abort during a dense
# run to the result box, against the click on Replace with both names empty to its "Missing
# input file !" box, measured the same way (the box's showing time is taken by the program's
# window-replace driver, the click's by this script, both on the wall clock).
#
#   bench/abort-latency.sh [--build DIR] [--runs N] [--display N]
#
# Needs Xvfb, openbox and xdotool (Debian packages xvfb, openbox, xdotool).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
runs=5
display= # empty: Xvfb picks a free one
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift ;;
    --runs) runs=$2; shift ;;
    --display) display=$2; shift ;;
    *) sed -n '2,9s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
    shift
done
window=$build/bench/window-replace
workload=$build/bench/make-workload
for tool in Xvfb openbox xdotool "$window" "$workload"; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

scratch=$(mktemp -d /tmp/bytereplace-latency.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
if [ -n "$display" ]; then
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
else
    # Another process may hold any display we would guess: Xvfb names the one it took.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    display=$(cat "$scratch/display")
fi
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
"$workload" text $((256 << 20)) "$scratch/dense"

now_ns() { date +%s%N; }

# one_run MODE: prints the milliseconds from the click to the box, and the box's text.
one_run() {
    local mode=$1 geometry=$scratch/geometry
    rm -f "$geometry" "$scratch/out" "$scratch/line"
    if [ "$mode" = abort ]; then
        "$window" --external-clicks "$geometry" "$scratch/dense" "$scratch/out" >"$scratch/line" 2>/dev/null &
    else
        "$window" --external-clicks "$geometry" >"$scratch/line" 2>/dev/null &
    fi
    local driver=$!
    for _ in $(seq 100); do [ -s "$geometry" ] && break; sleep 0.05; done
    sleep 0.5 # mapped and settled under the window manager
    local replace abort clicked
    replace=$(sed -n 1p "$geometry")
    abort=$(sed -n 2p "$geometry")
    if [ "$mode" = abort ]; then
        xdotool mousemove $replace click 1
        sleep 0.3
        clicked=$(now_ns)
        xdotool mousemove $abort click 1
    else
        clicked=$(now_ns)
        xdotool mousemove $replace click 1
    fi
    wait "$driver"
    local shown text
    read -r _ shown text <"$scratch/line"
    awk -v a="$shown" -v b="$clicked" -v t="$text" 'BEGIN { printf "%.1f %s\n", (a - b) / 1e6, t }'
}

best_abort=""
best_missing=""
for ((r = 0; r < runs; r++)); do
    read -r ms text < <(one_run missing)
    [ "$text" = "Missing input file !" ] || { echo "unexpected box: $text" >&2; exit 1; }
    echo "  Replace with empty names -> \"$text\": $ms ms"
    [ -z "$best_missing" ] || awk -v a="$ms" -v b="$best_missing" 'BEGIN { exit !(a < b) }' && best_missing=$ms
    read -r ms text < <(one_run abort)
    [ "$text" = "Error during operation" ] || { echo "unexpected box: $text" >&2; exit 1; }
    echo "  Abort during a dense run -> \"$text\": $ms ms"
    [ -z "$best_abort" ] || awk -v a="$ms" -v b="$best_abort" 'BEGIN { exit !(a < b) }' && best_abort=$ms
done
awk -v a="$best_abort" -v m="$best_missing" 'BEGIN {
    printf "best of the runs: Abort %.1f ms, the empty-names box %.1f ms: Abort takes %.1f ms more - goal <= 30 ms\n", a, m, a - m }'
