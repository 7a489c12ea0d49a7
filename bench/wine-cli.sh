#!/usr/bin/env bash
# bytereplace-cli of the Windows build under wine against the Linux build, on W1 (random
# bytes, no occurrence) and W2 (dense text, with and without the log), best of N runs each,
# with wine's start-up (--version) measured apart. Wine is not Windows: these figures say what
# the port costs under wine on this machine, not how fast Windows runs it.
#   bench/wine-cli.sh [--w1-mib N] [--w2-mib N] [--runs N]   (defaults: 256, 64, 3)
# Needs build/ (Linux, with bench/) and build-windows/ (scripts/test-windows) built.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
w1_mib=256 w2_mib=64 runs=3
while [ $# -gt 0 ]; do
    case $1 in
    --w1-mib) w1_mib=$2; shift ;;
    --w2-mib) w2_mib=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
    shift
done
linux=$here/build/cli/bytereplace-cli
workload=$here/build/bench/make-workload
windows=$here/build-windows/cli/bytereplace-cli.exe
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix} WINEDEBUG=-all
export WINEPATH="Z:$here/build-windows/runtime"
wine=/usr/lib/wine/wine64
s=$(mktemp -d /tmp/bytereplace-wine-bench.XXXXXX)
trap 'rm -rf "$s"; "$(dirname "$wine")/wineserver" -k 2>/dev/null || true' EXIT
"$workload" random $((w1_mib << 20)) "$s/w1"
"$workload" text $((w2_mib << 20)) "$s/w2"
# Keeps wine's server up between runs, as it is during a session of work.
"$(dirname "$wine")/wineserver" -p 60

best() { # best wall seconds of $runs runs of the command
    local best_t=
    for _ in $(seq "$runs"); do
        local t0 t1
        t0=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        t1=$(date +%s.%N)
        best_t=$(echo "$t1 - $t0" | bc -l | awk -v b="${best_t:-1e9}" '{ print ($1 < b) ? $1 : b }')
    done
    echo "$best_t"
}
row() { # name, Linux command..., then -- and the Windows arguments
    local name=$1; shift
    local args=("$@")
    local lt wt
    lt=$(best "$linux" "${args[@]}")
    wt=$(best "$wine" "$windows" "${args[@]}")
    printf '%-22s linux %7.3f s   wine %7.3f s   wine/linux %5.2f\n' "$name" "$lt" "$wt" \
        "$(echo "$wt / $lt" | bc -l)"
}
# The window's two pairs, as replace-file has them.
table=(-p Bonjour -r "Salut les coains" -p chien -r loup)
row "start-up (--version)" --version
row "W1 ${w1_mib} MiB random" "${table[@]}" -q -y "$s/w1" "$s/w1.out"
row "W2 ${w2_mib} MiB text" "${table[@]}" -q -y "$s/w2" "$s/w2.out"
row "W2 with --log" "${table[@]}" -q --log="$s/w2.log" -y "$s/w2" "$s/w2.out"
"$linux" "${table[@]}" -q --log="$s/w2.log" -y "$s/w2" "$s/w2.out"
"$wine" "$windows" "${table[@]}" -q --log="$s/w2.log.w" "$s/w2" "$s/w2.out.w"
cmp "$s/w2.out" "$s/w2.out.w" && cmp "$s/w2.log" "$s/w2.log.w" && echo "W2 output and log: the same bytes"
