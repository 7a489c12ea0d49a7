#!/usr/bin/env bash
# The memory bytereplace-cli takes for large patterns files, beside the bytes of their patterns:
# 19 M short pairs from a 256 MB file, 100 000 patterns of 1 000 bytes, 1 000 000 short words,
# and the same 19 M patterns with replacements as long as they are (a 359 MB file).
# Each table runs on a small input to /dev/null (-q): what is measured is the patterns file read,
# the tables and the search built from them. The goal is at most 8 bytes a pattern byte (the
# patterns' own bytes, not the replacements') plus a fixed part of at most 64 MiB: the last
# columns are the peak less those 64 MiB per pattern byte, and whether the peak is within the
# goal. With --base, the same runs of another build's program, and the ratios new / base.
#
#   bench/table-memory.sh [--build DIR] [--base DIR] [--scale N] [--keep]
#
# --build DIR   the build folder holding cli/ and bench/ (default: build-bench next to bench/)
# --base DIR    another build folder to compare with, measured in the same run
# --scale N     every table N times smaller (default 1; the full tables need about 4 GiB of
#               memory, a --base build from before the packed tables 8 GiB, and 2.5 GiB of disk
#               in /tmp)
# --keep        keep the scratch folder
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-bench
base=
scale=1
keep=0
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift ;;
    --base) base=$2; shift ;;
    --scale) scale=$2; shift ;;
    --keep) keep=1 ;;
    *) sed -n '2,20s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
    shift
done
measure=$build/bench/measure-run
for tool in "$measure" "$build/cli/bytereplace-cli" ${base:+"$base/cli/bytereplace-cli"}; do
    [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 2; }
done

scratch=$(mktemp -d /tmp/bytereplace-table-memory.XXXXXX)
[ "$keep" = 1 ] || trap 'rm -rf "$scratch"' EXIT
printf 'un chien et w0000042\n' >"$scratch/input"

# Pairs "w<number>\tr<number % 100>", 254 MB, and "w<number>\tr<number>", 359 MB; patterns of
# 1000 random letters; words of 3 to 20 letters. awk's rand() with a fixed seed: the same bytes
# on every run.
awk -v n=$((19000000 / scale)) 'BEGIN { for (i = 0; i < n; i++) printf "w%07d\tr%d\n", i, i % 100 }' \
    >"$scratch/pairs.tsv"
awk -v n=$((19000000 / scale)) 'BEGIN { for (i = 0; i < n; i++) printf "w%07d\tr%d\n", i, i }' \
    >"$scratch/long-replacements.tsv"
awk -v n=$((100000 / scale)) 'BEGIN { srand(1); for (i = 0; i < n; i++) {
        p = ""; for (j = 0; j < 1000; j++) p = p sprintf("%c", 97 + int(rand() * 26))
        printf "%s\tx\n", p } }' >"$scratch/long.tsv"
awk -v n=$((1000000 / scale)) 'BEGIN { srand(2); for (i = 0; i < n; i++) {
        w = ""; k = 3 + int(rand() * 18); for (j = 0; j < k; j++) w = w sprintf("%c", 97 + int(rand() * 26))
        printf "%s\t%s\n", w, toupper(w) } }' >"$scratch/words.tsv"

# run PROGRAM TABLE: prints "<peak KiB> <status>".
run() {
    "$measure" "$scratch/result" "$1" -q -f "$2" "$scratch/input" /dev/null >/dev/null 2>"$scratch/err" || true
    local kib status
    read -r _ kib status <"$scratch/result"
    echo "$kib $status"
}

fixedKib=$((64 * 1024))
printf '%-34s %10s %10s %10s %11s %11s  %s\n' table "file MB" "pat. MB" "peak MiB" "peak/pat.B" \
    "-64MiB/p.B" "8 B/pat.B + 64 MiB"
# verdict KIB PATTERN_BYTES: whether the peak is within the goal.
verdict() {
    awk -v k="$1" -v b="$2" -v f="$fixedKib" 'BEGIN { print (k * 1024 <= 8 * b + f * 1024 ? "met" : "over") }'
}
for name in pairs long words long-replacements; do
    file=$scratch/$name.tsv
    fileBytes=$(stat -c %s "$file")
    patternBytes=$(awk -F '\t' '{ n += length($1) } END { print n }' "$file")
    read -r kib status < <(run "$build/cli/bytereplace-cli" "$file")
    label="$name ($(wc -l <"$file") pairs)"
    printf '%-34s %10.1f %10.1f %10.1f %11.1f %11.1f  %-5s status %s\n' "$label" \
        "$(awk -v b="$fileBytes" 'BEGIN { print b / 1e6 }')" \
        "$(awk -v b="$patternBytes" 'BEGIN { print b / 1e6 }')" \
        "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$kib" -v b="$patternBytes" 'BEGIN { print k * 1024 / b }')" \
        "$(awk -v k="$kib" -v b="$patternBytes" -v f="$fixedKib" 'BEGIN { print (k - f) * 1024 / b }')" \
        "$(verdict "$kib" "$patternBytes")" "$status"
    if [ -n "$base" ]; then
        read -r baseKib baseStatus < <(run "$base/cli/bytereplace-cli" "$file")
        printf '%-34s %10s %10s %10.1f %11.1f %11.1f  %-5s status %s; new / base %.3f\n' \
            "  base build" "" "" \
            "$(awk -v k="$baseKib" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$baseKib" -v b="$patternBytes" 'BEGIN { print k * 1024 / b }')" \
            "$(awk -v k="$baseKib" -v b="$patternBytes" -v f="$fixedKib" 'BEGIN { print (k - f) * 1024 / b }')" \
            "$(verdict "$baseKib" "$patternBytes")" "$baseStatus" \
            "$(awk -v a="$kib" -v b="$baseKib" 'BEGIN { print a / b }')"
    fi
done
