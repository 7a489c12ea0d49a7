#!/usr/bin/env bash
# Times replace-file beside cat and GNU sed, and the window beside both, on inputs made
# afresh in a scratch folder under /tmp; checks the outputs against sed's and prints the
# figures with their ratios.
#
#   bench/run-benchmarks.sh [--build DIR] [--runs N] [--engine-only | --window-only |
#                           --tables-only | --log-only | --in-place-only | --streams-only |
#                           --absent-only] [--no-dense-4g] [--quick] [--keep] [--core K]
#
# --build DIR     the build folder holding bench/ (default: build-bench next to bench/)
# --runs N        runs per figure, the best one counts (default 3)
# --engine-only   leave out the window benchmark; --window-only: only the window benchmark;
#                 --tables-only: only the word-list and adversarial tables; --log-only: only
#                 bytereplace-cli's log formats; --in-place-only: only bytereplace-cli -i beside
#                 sed -i; --streams-only: only bytereplace-cli on pipes; --absent-only: only
#                 patterns that never occur, beside ripgrep and vectorscan
# --no-dense-4g   leave out the 4 GiB dense text from the scaling series (it needs ~10 GiB)
# --quick         tiny sizes and one run: checks that the script and its helpers work
# --keep          keep the scratch folder
# --core K        the processor for the runs pinned to one (default: $BENCH_CORE, else the
#                 last one); on a shared machine, one that no other benchmark pins its runs to
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build-bench}
runs=3
quick=0
dense4g=1
keep=0
engine_part=1
window_part=1
table_part=1
log_part=1
in_place_part=1
stream_part=1
absent_part=1
pin_core=${BENCH_CORE:-$(($(nproc) - 1))}
# --PART-only: that part alone.
only() {
    engine_part=0 window_part=0 table_part=0 log_part=0 in_place_part=0 stream_part=0 absent_part=0
    printf -v "$1_part" %s 1
}
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift ;;
    --runs) runs=$2; shift ;;
    --no-dense-4g) dense4g=0 ;;
    --quick) quick=1 ;;
    --keep) keep=1 ;;
    --engine-only) window_part=0; in_place_part=0 ;;
    --window-only) only window ;;
    --tables-only) only table ;;
    --log-only) only log ;;
    --in-place-only) only in_place ;;
    --streams-only) only stream ;;
    --absent-only) only absent ;;
    --core) pin_core=$2; shift ;;
    *) sed -n '2,24s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
    shift
done

replace=$build/bench/replace-file
table=$build/bench/replace-table
workload=$build/bench/make-workload
measure=$build/bench/measure-run
window=$build/bench/window-replace
cli=$build/cli/bytereplace-cli
if [ "$stream_part" = 1 ] && { [ ! -x "$cli" ] || ! command -v taskset >/dev/null; }; then
    echo "note: $cli or taskset is missing, the stream benchmarks are left out"
    stream_part=0
fi
if [ "$window_part" = 1 ] && [ ! -x "$window" ]; then
    [ "$engine_part" = 0 ] && { echo "missing $window: build the bench targets first" >&2; exit 2; }
    echo "note: $window is not built, the window benchmark is left out"
    window_part=0
fi
for tool in "$replace" "$table" "$workload" "$measure" "$cli"; do
    if [ ! -x "$tool" ]; then
        echo "missing $tool: build the bench targets first (ninja -C $build)" >&2
        exit 2
    fi
done
if ! sed --version 2>/dev/null | grep -q 'GNU sed'; then
    echo "GNU sed is needed as the reference" >&2
    exit 2
fi
sed_args=(-e 's/Bonjour/Salut les coains/g' -e 's/chien/loup/g')

MiB=$((1 << 20))
GiB=$((1 << 30))
if [ "$quick" = 1 ]; then
    runs=1
    dense4g=0
    w1_size=$MiB
    w2_size=$MiB
    scaling_sizes=("$MiB" $((2 * MiB)) $((4 * MiB)))
    sparse_size=$((8 * MiB))
    sparse_offsets=($((3 * MiB)) $((5 * MiB + 12345)) $((7 * MiB + 70001)))
    many_lines=12500
    in_place_counts=(20 200)
    in_place_big=$((4 * MiB))
    in_place_writer_mib=64
else
    w1_size=$((256 * MiB))
    w2_size=$((64 * MiB))
    scaling_sizes=($((16 * MiB)) $((64 * MiB)) $((256 * MiB)))
    sparse_size=$((4 * GiB + MiB))
    # One past 2^31 and two past 2^32: the log must show them as 64-bit offsets.
    sparse_offsets=($((3 * GiB)) $((4 * GiB + 12345)) $((4 * GiB + 700001)))
    # 1.25 M lines of 8 occurrences: 10 M occurrences, 10 M log lines.
    many_lines=1250000
    in_place_counts=(200 10000)
    in_place_big=$GiB
    in_place_writer_mib=1536
fi
if [ "$quick" = 1 ]; then
    words_size=$MiB
    same_size=$MiB
    stream_size=$((4 * MiB))
    stream_big_copies=4
else
    words_size=$((64 * MiB))
    same_size=$((16 * MiB))
    stream_size=$((256 * MiB))
    # The 1 GiB stream: the 64 MiB dense text 16 times.
    stream_big_copies=16
fi

# Disk: the largest input with the outputs kept beside it, plus a margin.
base_need_kib=$(((3 * w1_size + sparse_size + 256 * MiB) / 1024))
[ "$engine_part" = 0 ] && base_need_kib=$(((4 * w1_size + 256 * MiB) / 1024))
need_kib=$base_need_kib
[ "$engine_part" = 1 ] && [ "$dense4g" = 1 ] && need_kib=$(((2 * 4 * GiB + 2 * GiB) / 1024))
# The window's 4 GiB run: input and output at once (its log's temporary file is about 0.3 GiB),
# and the log spills only while its disk keeps 10 % of its size free besides.
[ "$window_part" = 1 ] && [ "$dense4g" = 1 ] && need_kib=$(((3 * 4 * GiB) / 1024))
# The log formats on 1 GiB of dense text: the input and its json log of about 3 GiB.
if [ "$log_part" = 1 ] && [ "$quick" = 0 ] && [ "$need_kib" -lt $(((5 * GiB) / 1024)) ]; then
    need_kib=$(((5 * GiB) / 1024))
    [ "$base_need_kib" -lt "$need_kib" ] && base_need_kib=$need_kib
fi
avail_kib=$(df -Pk /tmp | awk 'NR == 2 { print $4 }')
if [ "$avail_kib" -lt "$need_kib" ]; then
    if [ "$dense4g" = 1 ] && [ "$avail_kib" -ge "$base_need_kib" ]; then
        echo "note: only $((avail_kib / 1024)) MiB free in /tmp, leaving out the 4 GiB dense text"
        dense4g=0
    else
        echo "not enough space in /tmp: $((avail_kib / 1024)) MiB free, $((need_kib / 1024)) MiB needed" >&2
        exit 2
    fi
fi

scratch=$(mktemp -d /tmp/bytereplace-bench.XXXXXX)
cleanup() {
    # The stream benchmark's small tmpfs, should it have stopped half-way.
    if mountpoint -q "$scratch/tmp64" 2>/dev/null; then umount "$scratch/tmp64" || true; fi
    if [ "$keep" = 1 ]; then echo "scratch folder kept: $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT

declare -A best peak build_ms search_mib method vs_scan
failures=0

# run_case KEY STDOUT SYNC COMMAND...: one timed run; SYNC is a file to flush after the
# command, or "-". Keeps the best time and the highest peak memory per KEY. A command whose
# status tells "none found" (grep's 1) runs with ok_status set to it.
run_case() {
    local key=$1 stdout=$2 sync=$3 status=0
    shift 3
    local sync_args=()
    [ "$sync" != - ] && sync_args=(--sync "$sync")
    "$measure" "${sync_args[@]}" "$scratch/result" "$@" >"$stdout" || status=$?
    if [ "$status" != 0 ] && [ "$status" != "${ok_status:-0}" ]; then
        echo "FAILED ($key): $*" >&2
        exit 1
    fi
    local seconds kib
    read -r seconds kib _ <"$scratch/result"
    if [ -z "${best[$key]:-}" ] || awk -v a="$seconds" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
        best[$key]=$seconds
    fi
    if [ -z "${peak[$key]:-}" ] || [ "$kib" -gt "${peak[$key]}" ]; then peak[$key]=$kib; fi
}

ratio() { awk -v a="${best[$1]}" -v b="${best[$2]}" 'BEGIN { printf "%.3f", a / b }'; }

# row KEY LABEL BYTES: one line of the table.
row() {
    awk -v s="${best[$1]}" -v k="${peak[$1]}" -v n="$3" -v label="$2" 'BEGIN {
        printf "  %-46s %9.3f s %9.1f MiB/s %8.2f ms/MiB %8.1f MiB peak\n",
            label, s, n / 1048576 / s, s * 1000 / (n / 1048576), k / 1024 }'
}

check_same() {
    if cmp -s "$1" "$2"; then
        echo "  ok: $3"
    else
        echo "  DIFFERENT: $3 ($1 vs $2)"
        failures=$((failures + 1))
    fi
}

check_true() {
    if eval "$1"; then echo "  ok: $2"; else echo "  WRONG: $2"; failures=$((failures + 1)); fi
}

mib() { awk -v n="$1" 'BEGIN { printf "%g MiB", n / 1048576 }'; }

echo "bytereplace benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), best of $runs runs per figure"
echo "machine: $(nproc) CPUs online, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) RAM; scratch $scratch"
echo "replace-file writes and flushes (fsync) its output; \"+ fsync\" references pay the same flush"
echo

s=$scratch
if [ "$engine_part" = 1 ] || [ "$window_part" = 1 ] || [ "$log_part" = 1 ]; then
    "$workload" random "$w1_size" "$s/w1"
    "$workload" text "$w2_size" "$s/w2"
fi

# Spread of the time per MiB: highest over lowest.
spread() {
    local values=() key
    for key in "$@"; do
        values+=("$(awk -v s="${best[$key]}" -v n="${bytes_of[$key]}" 'BEGIN { print s / n }')")
    done
    printf '%s\n' "${values[@]}" | awk 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
        END { printf "%.2f", hi / lo }'
}
declare -A bytes_of

# last_seconds: the time of the last run_case.
last_seconds() {
    local seconds
    read -r seconds _ <"$scratch/result"
    echo "$seconds"
}
# pair_ratio A B: A / B to two places.
pair_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# median_spread RATIO...: "median M (from LOW to HIGH)" of ratios measured run by run.
median_spread() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
        END { printf "median %.2f (from %.2f to %.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

engine_benchmarks() {
# ---- W1: random bytes, no occurrence -------------------------------------------------
for ((r = 0; r < runs; r++)); do
    rm -f "$s/w1.cat" "$s/w1.rf"
    run_case w1.cat.null /dev/null - cat "$s/w1"
    run_case w1.rf.null /dev/null - "$replace" "$s/w1" /dev/null
    run_case w1.cat "$s/w1.cat" - cat "$s/w1"
    rm -f "$s/w1.cat"
    run_case w1.cat.sync "$s/w1.cat" "$s/w1.cat" cat "$s/w1"
    run_case w1.rf /dev/null - "$replace" "$s/w1" "$s/w1.rf"
    rm -f "$s/w1.sed"
    run_case w1.sed "$s/w1.sed" - sed "${sed_args[@]}" "$s/w1"
done
echo "W1: $(mib "$w1_size") of random bytes"
row w1.cat.null "cat > /dev/null" "$w1_size"
row w1.rf.null "replace-file -> /dev/null" "$w1_size"
row w1.cat "cat > file" "$w1_size"
row w1.cat.sync "cat > file + fsync" "$w1_size"
row w1.rf "replace-file -> file" "$w1_size"
row w1.sed "sed > file" "$w1_size"
echo "  ratio replace-file / cat: $(ratio w1.rf w1.cat.sync) (both to file, flushed)," \
    "$(ratio w1.rf w1.cat) (cat not flushed), $(ratio w1.rf.null w1.cat.null) (both to /dev/null)" \
    "- goal <= 1.5"
check_same "$s/w1.rf" "$s/w1.sed" "W1 replace-file output = sed output"
check_same "$s/w1.rf" "$s/w1" "W1 replace-file output = input"
rm -f "$s/w1.cat" "$s/w1.sed" "$s/w1.rf"
echo

# ---- W2: dense text -------------------------------------------------------------------
for ((r = 0; r < runs; r++)); do
    rm -f "$s/w2.sed" "$s/w2.rf" "$s/w2.rflog"
    run_case w2.sed.null /dev/null - sed "${sed_args[@]}" "$s/w2"
    run_case w2.rf.null /dev/null - "$replace" "$s/w2" /dev/null
    run_case w2.rflog.null /dev/null - "$replace" --log "$s/w2" /dev/null
    run_case w2.sed "$s/w2.sed" - sed "${sed_args[@]}" "$s/w2"
    rm -f "$s/w2.sed"
    run_case w2.sed.sync "$s/w2.sed" "$s/w2.sed" sed "${sed_args[@]}" "$s/w2"
    run_case w2.rf /dev/null - "$replace" "$s/w2" "$s/w2.rf"
    run_case w2.rflog /dev/null - "$replace" --log "$s/w2" "$s/w2.rflog"
done
occurrences0=$(grep -o Bonjour "$s/w2" | wc -l)
occurrences1=$(grep -o chien "$s/w2" | wc -l)
echo "W2: $(mib "$w2_size") of text, $occurrences0 + $occurrences1 occurrences"
row w2.sed.null "sed > /dev/null" "$w2_size"
row w2.rf.null "replace-file -> /dev/null" "$w2_size"
row w2.rflog.null "replace-file --log -> /dev/null" "$w2_size"
row w2.sed "sed > file" "$w2_size"
row w2.sed.sync "sed > file + fsync" "$w2_size"
row w2.rf "replace-file -> file" "$w2_size"
row w2.rflog "replace-file --log -> file (log to /dev/null)" "$w2_size"
echo "  ratio replace-file / sed: $(ratio w2.rf w2.sed) (to file), $(ratio w2.rflog w2.sed) (with --log)," \
    "$(ratio w2.rf w2.sed.sync) and $(ratio w2.rflog w2.sed.sync) (sed flushed too)," \
    "$(ratio w2.rf.null w2.sed.null) and $(ratio w2.rflog.null w2.sed.null) (to /dev/null) - goal <= 0.1"
# The headless goal holds run for run: five pairs, each replace-file run beside the sed run
# just before it.
pair_ratios=()
for ((r = 0; r < 5; r++)); do
    unset 'best[w2.pair.sed]' 'best[w2.pair.rf]'
    run_case w2.pair.sed /dev/null - sed "${sed_args[@]}" "$s/w2"
    run_case w2.pair.rf /dev/null - "$replace" "$s/w2" /dev/null
    pair_ratios+=("$(ratio w2.pair.rf w2.pair.sed)")
done
echo "  replace-file / sed to /dev/null, five runs each beside its own sed run: ${pair_ratios[*]} - goal <= 0.1 in each"
check_same "$s/w2.rf" "$s/w2.sed" "W2 replace-file output = sed output"
check_same "$s/w2.rflog" "$s/w2.sed" "W2 replace-file --log output = sed output"
"$replace" --log "$s/w2" "$s/w2.rf" >"$s/w2.log"
check_true "[ \$(grep -c '^at ' '$s/w2.log') -eq $((occurrences0 + occurrences1)) ]" \
    "W2 log has one line per occurrence ($((occurrences0 + occurrences1)))"
check_true "tail -n 2 '$s/w2.log' | paste -sd'|' | grep -qx '$occurrences0 pattern 0|$occurrences1 pattern 1'" \
    "W2 log counts: $occurrences0 pattern 0, $occurrences1 pattern 1"
rm -f "$s/w2.sed" "$s/w2.rf" "$s/w2.rflog" "$s/w2.log"
echo

# ---- Matching modes: W1 and W2 ignoring case, whole words, both ------------------------
# Each beside the exact run of the same input, in turns, to /dev/null: the goal is at most
# 1.3 x the exact mode's time for each.
mode_flags=("" "--ignore-case" "--word" "--ignore-case --word")
mode_names=(exact ignore-case word both)
for ((r = 0; r < runs; r++)); do
    for w in w1 w2; do
        for ((m = 0; m < ${#mode_flags[@]}; m++)); do
            # shellcheck disable=SC2086 # the flags are words
            run_case "$w.mode.${mode_names[m]}" /dev/null - "$replace" ${mode_flags[m]} "$s/$w" /dev/null
        done
    done
done
echo "Matching modes (replace-file -> /dev/null)"
for w in w1 w2; do
    size=$w1_size
    [ "$w" = w2 ] && size=$w2_size
    for name in "${mode_names[@]}"; do
        row "$w.mode.$name" "$(echo "$w" | tr a-z A-Z) $name" "$size"
    done
    echo "  $(echo "$w" | tr a-z A-Z) ratio to the exact mode: ignore case $(ratio "$w.mode.ignore-case" "$w.mode.exact")," \
        "whole words $(ratio "$w.mode.word" "$w.mode.exact"), both $(ratio "$w.mode.both" "$w.mode.exact") - goal <= 1.3"
done
"$replace" --ignore-case "$s/w2" "$s/w2.rf"
sed -e 's/Bonjour/Salut les coains/gI' -e 's/chien/loup/gI' "$s/w2" >"$s/w2.sed"
check_same "$s/w2.rf" "$s/w2.sed" "W2 --ignore-case output = sed's with the I flag"
"$replace" --word "$s/w2" "$s/w2.rf"
perl -pe 's/\b(?:Bonjour|chien)\b/$& eq "Bonjour" ? "Salut les coains" : "loup"/ge' "$s/w2" >"$s/w2.sed"
check_same "$s/w2.rf" "$s/w2.sed" "W2 --word output = perl's with \\b"
rm -f "$s/w2.sed" "$s/w2.rf"
# Whole words where every start is an occurrence that fails: 512 times "a" in a run of "a"
# (restarting one byte later would cost the automaton the pattern's length at each start).
run_bytes=$((quick == 1 ? MiB : 16 * MiB))
head -c "$run_bytes" /dev/zero | tr '\0' a >"$s/arun"
long_a=$(head -c 512 /dev/zero | tr '\0' a)
for ((r = 0; r < runs; r++)); do
    run_case arun.exact /dev/null - "$replace" --pattern "$long_a" --replacement X "$s/arun" /dev/null
    run_case arun.word /dev/null - "$replace" --word --pattern "$long_a" --replacement X "$s/arun" /dev/null
done
row arun.exact "a run of \"a\", 512 x \"a\", exact" "$run_bytes"
row arun.word "a run of \"a\", 512 x \"a\", whole words" "$run_bytes"
echo "  ratio whole words / exact: $(ratio arun.word arun.exact) - goal <= 1.3"
rm -f "$s/arun"
echo

# ---- Scaling --------------------------------------------------------------------------
echo "Scaling: time per MiB and peak memory (to file; the /dev/null figure beside it)"
scale_keys=()
scale_labels=()
scale_bytes=()
for size in "${scaling_sizes[@]}" $([ "$dense4g" = 1 ] && echo $((4 * GiB))); do
    input=$s/dense-$size
    if [ "$size" = "$w2_size" ]; then ln "$s/w2" "$input"; else "$workload" text "$size" "$input"; fi
    for ((r = 0; r < runs; r++)); do
        rm -f "$s/scale.rf"
        run_case "scale.$size.null" /dev/null - "$replace" "$input" /dev/null
        run_case "scale.$size" /dev/null - "$replace" "$input" "$s/scale.rf"
    done
    if [ "$size" -le $((256 * MiB)) ]; then
        sed "${sed_args[@]}" "$input" >"$s/scale.sed"
        check_same "$s/scale.rf" "$s/scale.sed" "dense $(mib "$size"): replace-file output = sed output"
        rm -f "$s/scale.sed"
    fi
    rm -f "$s/scale.rf" "$input"
    scale_keys+=("scale.$size")
    scale_labels+=("dense text $(mib "$size")")
    scale_bytes+=("$size")
done

# The sparse file: zeros, "Bonjour" planted; its expected output is made the same way.
"$workload" sparse "$sparse_size" "$s/sparse" Bonjour "${sparse_offsets[@]}"
expected_offsets=()
for i in "${!sparse_offsets[@]}"; do expected_offsets+=($((sparse_offsets[i] + 9 * i))); done
"$workload" sparse $((sparse_size + 9 * ${#sparse_offsets[@]})) "$s/sparse.expected" \
    "Salut les coains" "${expected_offsets[@]}"
for ((r = 0; r < runs; r++)); do
    rm -f "$s/sparse.rf" "$s/sparse.cat"
    run_case sparse.cat.null /dev/null - cat "$s/sparse"
    run_case sparse.null /dev/null - "$replace" "$s/sparse" /dev/null
    run_case sparse.cat.sync "$s/sparse.cat" "$s/sparse.cat" cat "$s/sparse"
    rm -f "$s/sparse.cat"
    run_case sparse "$s/sparse.log" - "$replace" --log "$s/sparse" "$s/sparse.rf"
done
scale_keys+=(sparse)
scale_labels+=("sparse file $(mib "$sparse_size") (--log)")
scale_bytes+=("$sparse_size")

for i in "${!scale_keys[@]}"; do
    row "${scale_keys[$i]}" "${scale_labels[$i]}" "${scale_bytes[$i]}"
    row "${scale_keys[$i]}.null" "  the same -> /dev/null" "${scale_bytes[$i]}"
done
row sparse.cat.null "cat sparse file > /dev/null" "$sparse_size"
row sparse.cat.sync "cat sparse file > file + fsync" "$sparse_size"
dense_keys=()
dense_null_keys=()
for i in "${!scale_keys[@]}"; do
    bytes_of[${scale_keys[$i]}]=${scale_bytes[$i]}
    bytes_of[${scale_keys[$i]}.null]=${scale_bytes[$i]}
    if [ "${scale_keys[$i]}" != sparse ]; then
        dense_keys+=("${scale_keys[$i]}")
        dense_null_keys+=("${scale_keys[$i]}.null")
    fi
done
bytes_of[w1.rf]=$w1_size
bytes_of[w1.rf.null]=$w1_size
echo "  spread of time per MiB (highest / lowest), goal <= 1.2:"
echo "    dense text, $(mib "${scaling_sizes[0]}") up: $(spread "${dense_keys[@]}") to file," \
    "$(spread "${dense_null_keys[@]}") to /dev/null"
echo "    no occurrence, W1 against the sparse file: $(spread w1.rf sparse) to file," \
    "$(spread w1.rf.null sparse.null) to /dev/null"
echo "    (all scaling rows at once, densities mixed: $(spread "${scale_keys[@]}") to file," \
    "$(spread "${scale_keys[@]/%/.null}") to /dev/null)"
highest=0
for key in "${!peak[@]}"; do
    case $key in *.rf* | scale.* | sparse | sparse.null) [ "${peak[$key]}" -gt "$highest" ] && highest=${peak[$key]} ;; esac
done
echo "  highest peak memory of replace-file in this run: $(awk -v k="$highest" 'BEGIN { printf "%.1f MiB", k / 1024 }') - goal <= 64 MiB"
check_same "$s/sparse.rf" "$s/sparse.expected" "sparse file: replace-file output = expected"
expected_log=()
for offset in "${sparse_offsets[@]}"; do expected_log+=("at $offset: pattern 0 replaced"); done
check_true "[ \"\$(grep '^at ' '$s/sparse.log')\" = \"\$(printf '%s\n' \"\${expected_log[@]}\")\" ]" \
    "sparse file log offsets: $(grep '^at ' "$s/sparse.log" | paste -sd';' | sed 's/: pattern 0 replaced//g')"
rm -f "$s/sparse" "$s/sparse.rf" "$s/sparse.expected" "$s/sparse.log"
echo
}

# ---- Tables: word lists and adversarial tables ----------------------------------------
# The search's build time (the best of $runs) and memory, as replace-table --stats prints them:
# "ms MiB method".
search_stats() {
    for ((i = 0; i < runs; i++)); do "$table" --stats "$1" /dev/null /dev/null 2>&1 >/dev/null; done |
        awk '/^search:/ { for (i = 1; i <= NF; i++) { if ($i == "in") ms = $(i + 1); if ($(i + 1) == "MiB") mib = $i }
            split($0, parts, ", "); if (best == "" || ms + 0 < best) best = ms + 0; method = parts[2] }
            END { print best, mib, method }'
}

table_benchmarks() {
# perl: one alternation of the words in table order (leftmost-first, like the engine) and a
# hash lookup of the replacement.
local perl_script='BEGIN { my $f = shift @ARGV; open my $w, "<", $f or die "$f: $!"; chomp(my @w = <$w>);
    %h = map { $_ => uc } @w; my $alt = join "|", map quotemeta, @w; $re = qr/($alt)/ }
    s/$re/$h{$1}/g;'
local count
echo "Word lists: $(mib "$words_size") of text, half its words from the list, every word of the list replaced by itself in upper case"
for count in 1000 10000; do
    "$workload" words $count "$s/words$count"
    "$workload" table "$s/words$count" "$s/table$count"
    "$workload" wordtext "$words_size" "$s/words$count" "$s/text$count"
    for ((r = 0; r < runs; r++)); do
        run_case "words$count.rt" /dev/null - "$table" "$s/table$count" "$s/text$count" /dev/null
        run_case "words$count.perl" /dev/null - perl -pe "$perl_script" "$s/words$count" "$s/text$count"
    done
    "$table" "$s/table$count" "$s/text$count" "$s/text$count.rt"
    perl -pe "$perl_script" "$s/words$count" "$s/text$count" >"$s/text$count.perl"
    check_same "$s/text$count.rt" "$s/text$count.perl" "$count words: replace-table output = perl output"
    read -r build_ms[$count] search_mib[$count] method[$count] <<<"$(search_stats "$s/table$count")"
done
# 100000 words: the search's rows no longer all fit, only replace-table (perl's alternation of
# that many words is a benchmark of its own).
"$workload" words 100000 "$s/words100000"
"$workload" table "$s/words100000" "$s/table100000"
"$workload" wordtext "$words_size" "$s/words100000" "$s/text100000"
for ((r = 0; r < runs; r++)); do
    run_case words100000.rt /dev/null - "$table" "$s/table100000" "$s/text100000" /dev/null
done
read -r "build_ms[100000]" "search_mib[100000]" "method[100000]" <<<"$(search_stats "$s/table100000")"
# vectorscan (bench/vectorscan_count.cpp, built where libvectorscan-dev is installed) counts
# every occurrence of the same tables, overlaps too: a reference for the search, which writes
# nothing. Its whole run (compiling, reading) and its scan alone.
vectorscan=$build/bench/vectorscan-count
if [ -x "$vectorscan" ]; then
    for count in 10000 100000; do
        for ((r = 0; r < runs; r++)); do
            run_case "words$count.vs" "$s/vs$count" - "$vectorscan" "$s/table$count" "$s/text$count"
        done
        read -r _ "vs_scan[$count]" <"$s/vs$count"
    done
fi
# sed applies its 1000 commands one after the other on each line: a word that another word's
# replacement or an earlier command left in place may be replaced where the alternation did
# not, so its output may differ. Slow (minutes on 64 MiB): one run.
awk '{ print "s/" $0 "/" toupper($0) "/g" }' "$s/words1000" >"$s/words1000.sed"
run_case words1000.sed "$s/text1000.sed" - sed -f "$s/words1000.sed" "$s/text1000"
for count in 1000 10000; do
    echo "$count words ($(awk '{ n = length($0); if (n > m) m = n } END { printf "longest %d", m }' "$s/words$count")," \
        "search: ${method[$count]}, built in ${build_ms[$count]} ms, ${search_mib[$count]} MiB)"
    row "words$count.rt" "replace-table -> /dev/null" "$words_size"
    row "words$count.perl" "perl -pe, one alternation -> /dev/null" "$words_size"
done
echo "100000 words (search: ${method[100000]}, built in ${build_ms[100000]} ms, ${search_mib[100000]} MiB)"
row words100000.rt "replace-table -> /dev/null" "$words_size"
row words1000.sed "sed -f, 1000 s commands, one run -> file" "$words_size"
if cmp -s "$s/text1000.sed" "$s/text1000.perl"; then sed_same="the same output"; else sed_same="a different output (sequential commands)"; fi
echo "  1000 words: perl / replace-table $(awk -v a="${best[words1000.perl]}" -v b="${best[words1000.rt]}" 'BEGIN { printf "%.1f", a / b }') - goal >= 10;" \
    "sed / replace-table $(awk -v a="${best[words1000.sed]}" -v b="${best[words1000.rt]}" 'BEGIN { printf "%.1f", a / b }'), $sed_same"
echo "  10000 words: time per MiB $(ratio words10000.rt words1000.rt) x the 1000-word case - goal <= 2;" \
    "search built in ${build_ms[10000]} ms - goal <= 50; its tables ${search_mib[10000]} MiB - goal <= 64"
echo "  100000 words: time per MiB $(ratio words100000.rt words10000.rt) x the 10000-word case - goal <= 2"
# On this size of text the search's build is a part of the whole run (a fifth for 100000
# words): the same ratio without it, for the cost per byte alone.
echo "  100000 words, the search's build left out of both runs: $(awk -v a="${best[words100000.rt]}" \
    -v ab="${build_ms[100000]}" -v b="${best[words10000.rt]}" -v bb="${build_ms[10000]}" \
    'BEGIN { printf "%.3f", (a - ab / 1000) / (b - bb / 1000) }') x"
if [ -x "$vectorscan" ]; then
    for count in 10000 100000; do
        row "words$count.vs" "vectorscan-count, $count words (scan ${vs_scan[$count]} s)" "$words_size"
        echo "  $count words: replace-table / vectorscan-count $(ratio "words$count.rt" "words$count.vs") (whole runs) - goal <= 1.0"
    done
fi
rm -f "$s"/text* "$s"/words* "$s"/table*
echo

# Tables where patterns extend the last one, "a": "a" x k + "b" for k up to 32000, on a file
# of "a" only, beside the single pattern "a". The long patterns never occur.
echo "Adversarial tables: $(mib "$same_size") of \"a\", patterns \"a\" x k + \"b\" (k up to 32000) before \"a\""
"$workload" same "$same_size" a "$s/same"
printf 'a\tA\n' >"$s/adversarial1"
# Every "a" is replaced, to the last byte, whatever the long patterns.
"$workload" same "$same_size" A "$s/same.expected"
for count in 17 100 1000; do "$workload" adversarial $count "$s/adversarial$count"; done
for ((r = 0; r < runs; r++)); do
    for count in 1 17 100 1000; do
        run_case "adv$count" /dev/null - "$table" "$s/adversarial$count" "$s/same" /dev/null
    done
done
for count in 1 17 100 1000; do
    rm -f "$s/same.out"
    "$table" "$s/adversarial$count" "$s/same" "$s/same.out"
    if [ "$count" = 1 ]; then
        check_same "$s/same.out" "$s/same.expected" "the single pattern \"a\": every \"a\" replaced"
        row adv1 "the single pattern \"a\"" "$same_size"
    else
        read -r ms mib method_name <<<"$(search_stats "$s/adversarial$count")"
        check_same "$s/same.out" "$s/same.expected" "$count patterns: every \"a\" replaced"
        row "adv$count" "$count patterns ($method_name, built in $ms ms, $mib MiB)" "$same_size"
        echo "    ratio to the single pattern: $(ratio "adv$count" adv1) - goal <= 3"
    fi
done
rm -f "$s"/same* "$s"/adversarial*
echo
}

# ---- bytereplace-cli's log: its three formats beside the same run without a log ---------
# All on one processor (--core, taskset, when there is one), each format in the same loop as
# the run without a log it is divided by; the output to /dev/null, the log to a file made
# afresh each time.
log_benchmarks() {
local pin=() core
if command -v taskset >/dev/null; then
    core=$pin_core
    pin=(taskset -c "$core")
fi
local two=(-p Bonjour -r 'Salut les coains' -p chien -r loup)
# Eight of the text's words, each to another of a different length.
local eight=(-p Bonjour -r 'Salut les coains' -p chien -r loup -p petit -r grand -p maison -r house
    -p avec -r with -p soleil -r lune -p est -r ouest -p et -r and)
local dense_size=$((quick == 1 ? 4 * MiB : GiB))
"$workload" text "$dense_size" "$s/logdense"
echo "Log formats: bytereplace-cli to /dev/null with its log to a file, on ${pin[*]:-every processor}, against the same run without a log"
local name input table key format
for name in w2 dense eight; do
    case $name in
    w2) input=$s/w2; table=("${two[@]}") ;;
    dense) input=$s/logdense; table=("${two[@]}") ;;
    eight) input=$s/w2; table=("${eight[@]}") ;;
    esac
    for ((r = 0; r < runs; r++)); do
        run_case "log.$name.none" /dev/null - "${pin[@]}" "$cli" -q "${table[@]}" "$input" /dev/null
        for format in text tsv json; do
            rm -f "$s/run.log"
            run_case "log.$name.$format" /dev/null - "${pin[@]}" "$cli" -q "${table[@]}" \
                --log="$s/run.log" --log-format="$format" "$input" /dev/null
        done
        rm -f "$s/run.log"
        run_case "log.$name.stdout" /dev/null - "${pin[@]}" "$cli" -q "${table[@]}" --log=- "$input" /dev/null
    done
    local size
    size=$(stat -c %s "$input")
    case $name in
    w2) echo "W2: $(mib "$size") of text, 2 patterns" ;;
    dense) echo "dense text $(mib "$size"), 2 patterns" ;;
    eight) echo "W2 with 8 patterns" ;;
    esac
    row "log.$name.none" "no log" "$size"
    for format in text tsv json; do
        row "log.$name.$format" "--log=FILE --log-format=$format" "$size"
    done
    row "log.$name.stdout" "--log=- (text) > /dev/null" "$size"
    echo "  ratio to the run without a log: text $(ratio "log.$name.text" "log.$name.none"), tsv $(ratio "log.$name.tsv" "log.$name.none") - goal <= 1.5;" \
        "json $(ratio "log.$name.json" "log.$name.none") - goal <= 2; --log=- $(ratio "log.$name.stdout" "log.$name.none")"
    # The log's bytes, which a file system has to take in whatever the program does: the
    # same bytes copied to a new file by cat, beside what the log adds to the run.
    for format in text json; do
        "$cli" -q "${table[@]}" --log="$s/run.log" --log-format="$format" "$input" /dev/null
        local lines bytes
        lines=$(wc -l <"$s/run.log")
        bytes=$(stat -c %s "$s/run.log")
        for ((r = 0; r < runs; r++)); do
            rm -f "$s/run.copy"
            run_case "log.$name.$format.cat" "$s/run.copy" - "${pin[@]}" cat "$s/run.log"
        done
        echo "  the $format log: $lines lines, $(mib "$bytes"); it adds" \
            "$(awk -v a="${best[log.$name.$format]}" -v b="${best[log.$name.none]}" 'BEGIN { printf "%.3f", a - b }') s to the run," \
            "cat of its bytes to a new file takes $(awk -v a="${best[log.$name.$format.cat]}" 'BEGIN { printf "%.3f", a }') s"
        rm -f "$s/run.log" "$s/run.copy"
    done
done
# The text log says what the engine's own driver says, line for line.
"$cli" -q "${two[@]}" --log="$s/run.log" "$s/w2" /dev/null
"$replace" --log "$s/w2" /dev/null >"$s/w2.rflog"
check_same "$s/run.log" "$s/w2.rflog" "W2: bytereplace-cli's text log = replace-file's log"
rm -f "$s/run.log" "$s/w2.rflog" "$s/logdense"
echo
}

# ---- In place: bytereplace-cli -i beside sed -i -------------------------------------------
# Both pinned to one core, each run on fresh copies of the same files with the disk synced
# before it, so that neither pays for the other's writing. sed -i syncs nothing; -i syncs every
# new file and its folder before it reports.
in_place_core=$pin_core
# fill_files FOLDER NAME...: each NAME in FOLDER gets the seed's bytes, without a process each.
fill_files() {
    local folder=$1 f
    shift
    for f in "$@"; do printf '%s\n' "$seed" >"$folder/$f"; done
}

in_place_benchmarks() {
    local count key files i seed sed_seconds cli_seconds pairs
    echo "In place: bytereplace-cli -i beside sed -i, both on CPU $in_place_core"
    "$workload" text 4096 "$s/seed4k"
    seed=$(<"$s/seed4k")
    for count in "${in_place_counts[@]}"; do
        mkdir -p "$s/ip" "$s/ip.sed"
        files=()
        pairs=()
        for ((i = 0; i < count; i++)); do files+=("f$i"); done
        local ip_files=("${files[@]/#/$s/ip/}") sed_files=("${files[@]/#/$s/ip.sed/}")
        for ((r = 0; r < runs; r++)); do
            fill_files "$s/ip.sed" "${files[@]}"
            sync
            run_case "ip$count.sed" /dev/null - taskset -c "$in_place_core" sed -i "${sed_args[@]}" "${sed_files[@]}"
            read -r sed_seconds _ <"$scratch/result"
            fill_files "$s/ip" "${files[@]}"
            sync
            run_case "ip$count.cli" /dev/null - taskset -c "$in_place_core" "$cli" -q -i \
                -p Bonjour -r 'Salut les coains' -p chien -r loup "${ip_files[@]}"
            read -r cli_seconds _ <"$scratch/result"
            pairs+=("$(pair_ratio "$cli_seconds" "$sed_seconds")")
        done
        bytes_of[ip$count.cli]=$((count * 4096))
        row "ip$count.sed" "sed -i on $count files of 4 KiB" "${bytes_of[ip$count.cli]}"
        row "ip$count.cli" "bytereplace-cli -i on $count files of 4 KiB" "${bytes_of[ip$count.cli]}"
        echo "  ratio bytereplace-cli -i / sed -i: $(ratio "ip$count.cli" "ip$count.sed") - goal <= 1.2;" \
            "run by run, each beside the sed run just before it: ${pairs[*]}, $(median_spread "${pairs[@]}")"
        check_true "diff -r '$s/ip' '$s/ip.sed' >/dev/null" "$count files: bytereplace-cli -i = sed -i"
        rm -rf "$s/ip" "$s/ip.sed"
    done

    # The same 200 files while another program writes a lot (dd, 1.5 GiB it does not sync):
    # a sync of the whole file system would wait for all of that; each run pair starts with
    # the same amount waiting to be written.
    local busy=200 writer
    files=()
    pairs=()
    for ((i = 0; i < busy; i++)); do files+=("f$i"); done
    local busy_ip=("${files[@]/#/$s/ip/}") busy_sed=("${files[@]/#/$s/ip.sed/}")
    mkdir -p "$s/ip" "$s/ip.sed"
    for ((r = 0; r < runs; r++)); do
        fill_files "$s/ip.sed" "${files[@]}"
        fill_files "$s/ip" "${files[@]}"
        sync
        dd if=/dev/zero of="$s/writer" bs=1M count="$in_place_writer_mib" status=none &
        writer=$!
        sleep 0.7
        run_case "ipbusy.sed" /dev/null - taskset -c "$in_place_core" sed -i "${sed_args[@]}" "${busy_sed[@]}"
        sed_seconds=$(last_seconds)
        run_case "ipbusy.cli" /dev/null - taskset -c "$in_place_core" "$cli" -q -i \
            -p Bonjour -r 'Salut les coains' -p chien -r loup "${busy_ip[@]}"
        cli_seconds=$(last_seconds)
        wait "$writer"
        rm -f "$s/writer"
        sync
        pairs+=("$(pair_ratio "$cli_seconds" "$sed_seconds")")
    done
    bytes_of[ipbusy.cli]=$((busy * 4096))
    row ipbusy.sed "sed -i on $busy files, another program writing" "${bytes_of[ipbusy.cli]}"
    row ipbusy.cli "bytereplace-cli -i, the same" "${bytes_of[ipbusy.cli]}"
    echo "  ratio bytereplace-cli -i / sed -i while another program writes, run by run:" \
        "$(median_spread "${pairs[@]}") - goal <= 1.2"
    check_true "diff -r '$s/ip' '$s/ip.sed' >/dev/null" "$busy files beside a writer: bytereplace-cli -i = sed -i"
    rm -rf "$s/ip" "$s/ip.sed"
    rm -f "$s/seed4k"

    # One large file: -i publishes it alone, as the engine's run over an existing output does
    # (replace-file, the same table).
    "$workload" text "$in_place_big" "$s/big"
    for ((r = 0; r < runs; r++)); do
        cp "$s/big" "$s/big.ip"
        cp "$s/big" "$s/big.out"
        sync
        run_case ipbig.new /dev/null - taskset -c "$in_place_core" "$replace" "$s/big" "$s/big.out"
        sync
        run_case ipbig.cli /dev/null - taskset -c "$in_place_core" "$cli" -q -i \
            -p Bonjour -r 'Salut les coains' -p chien -r loup "$s/big.ip"
        cp "$s/big" "$s/big.sed"
        sync
        run_case ipbig.sed /dev/null - taskset -c "$in_place_core" sed -i "${sed_args[@]}" "$s/big.sed"
    done
    row ipbig.new "replace-file over an existing output, $(mib "$in_place_big")" "$in_place_big"
    row ipbig.cli "bytereplace-cli -i, $(mib "$in_place_big")" "$in_place_big"
    row ipbig.sed "sed -i, $(mib "$in_place_big")" "$in_place_big"
    echo "  ratio -i / over an existing output: $(ratio ipbig.cli ipbig.new) - goal <= 1 (no slower" \
        "than the engine's own run over an existing file); -i / sed -i: $(ratio ipbig.cli ipbig.sed)"
    check_true "cmp -s '$s/big.ip' '$s/big.out'" "$(mib "$in_place_big"): -i = a new output"
    check_true "cmp -s '$s/big.ip' '$s/big.sed'" "$(mib "$in_place_big"): -i = sed -i"
    rm -f "$s/big" "$s/big.ip" "$s/big.out" "$s/big.sed"
    echo
}

# run_window KEY INPUT [DRIVER OPTION]...: one run of the window from the click on Replace to
# the result box; keeps the best time, the highest peak memory and the log's figures.
declare -A log_lines log_bytes log_scratch copy_growth copy_bytes
run_window() {
    local key=$1 input=$2
    shift 2
    rm -f "$s/win.out"
    if ! "$measure" "$s/result" "$window" "$@" "$input" "$s/win.out" >"$s/win.line" 2>"$s/win.err"; then
        echo "FAILED ($key): $(cat "$s/win.line" "$s/win.err")" >&2
        exit 1
    fi
    local seconds kib lines bytes scratch_bytes
    read -r seconds kib _ lines bytes scratch_bytes _ <"$s/win.line"
    if [ -z "${best[$key]:-}" ] || awk -v a="$seconds" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
        best[$key]=$seconds
    fi
    read -r seconds kib _ <"$s/result"
    if [ -z "${peak[$key]:-}" ] || [ "$kib" -gt "${peak[$key]}" ]; then peak[$key]=$kib; fi
    log_lines[$key]=$lines
    log_bytes[$key]=$bytes
    log_scratch[$key]=$scratch_bytes
    local copy growth copied
    if read -r copy seconds growth copied < <(grep '^copy ' "$s/win.line"); then
        copy_growth[$key]=$growth
        copy_bytes[$key]=$copied
    fi
}

# log_row KEY: the log after the run: its lines, its memory, its temporary file.
log_row() {
    awk -v n="${log_lines[$1]}" -v b="${log_bytes[$1]}" -v f="${log_scratch[$1]}" 'BEGIN {
        printf "  %-46s %d lines, %.1f MiB in memory, %.1f MiB in the temporary file (%.1f bytes per line in both, fixed memory included) - goal <= 4\n",
            "  its log", n, b / 1048576, f / 1048576, (b + f) / n }'
}

# Where the log's temporary file goes, on what kind of file system, and whether the log may
# spill there: only while the disk keeps the largest of 1 GiB, a tenth of its size and what the
# output still needs free (below that the log keeps its first and newest lines only).
temporary_folder() {
    local folder=${TMPDIR:-/tmp}
    echo "$folder ($(stat -f -c %T "$folder") file system," \
        "$(df -Pk "$folder" | awk 'NR == 2 { printf "%.1f GiB free of %.1f GiB, the log spills while %.1f GiB stay free", $4 / 1048576, $2 / 1048576, ($2 / 10 > 1048576 ? $2 / 10 : 1048576) / 1048576 }'))"
}

window_benchmarks() {
    # The window's own pairs, for bytereplace-cli beside it.
    local window_pairs=(-p Bonjour -r 'Salut les coains' -p chien -r loup)
    echo "Window: the real window under QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}, from the click on Replace to the result box"
    echo "  the log's temporary file goes to $(temporary_folder)"
    # The many-line input: lines of 8 occurrences, then the filler line.
    local many_size=$((many_lines * 56 + 16)) many=$((many_lines * 8))
    "$workload" dense "$many_size" "$s/many"
    for ((r = 0; r < runs; r++)); do
        run_window win.w1 "$s/w1"
        [ "$r" = 0 ] && check_same "$s/win.out" "$s/w1" "W1 window output = input"
        rm -f "$s/w1.rf"
        run_case win.w1.rf /dev/null - "$replace" "$s/w1" "$s/w1.rf"
        rm -f "$s/w1.rf"

        run_window win.w2 "$s/w2"
        [ "$r" = 0 ] && cp "$s/win.out" "$s/w2.win"
        # The copy raises the peak memory: a run of its own.
        [ "$r" = 0 ] && run_window win.w2.copy "$s/w2" --copy-log
        rm -f "$s/w2.rf"
        run_case win.w2.rflog /dev/null - "$replace" --log "$s/w2" "$s/w2.rf"
        rm -f "$s/w2.cli"
        run_case win.w2.cli /dev/null - "$cli" -q "${window_pairs[@]}" "$s/w2" "$s/w2.cli"
        rm -f "$s/w2.sed"
        run_case win.w2.sed "$s/w2.sed" - sed "${sed_args[@]}" "$s/w2"
        rm -f "$s/w2.sed"
        run_case win.w2.sed.sync "$s/w2.sed" "$s/w2.sed" sed "${sed_args[@]}" "$s/w2"

        run_window win.many "$s/many"
        [ "$r" = 0 ] && cp "$s/win.out" "$s/many.win"
        rm -f "$s/many.sed"
        run_case win.many.sed "$s/many.sed" - sed "${sed_args[@]}" "$s/many"
    done
    check_same "$s/w2.win" "$s/w2.sed" "W2 window output = sed output"
    check_same "$s/many.win" "$s/many.sed" "$many occurrences: window output = sed output"
    check_true "[ '${log_lines[win.many]}' -eq $((many + 4)) ]" \
        "$many occurrences: the window's log holds every line (${log_lines[win.many]})"
    rm -f "$s/many.win" "$s/many.sed" "$s/w2.win" "$s/w2.sed" "$s/w2.rf" "$s/w1.rf" "$s/win.out" "$s/w2.cli"

    echo "W1: $(mib "$w1_size") of random bytes"
    row win.w1 "window" "$w1_size"
    row win.w1.rf "replace-file -> file" "$w1_size"
    echo "  ratio window / replace-file: $(ratio win.w1 win.w1.rf) - goal <= 1.1"
    echo "W2: $(mib "$w2_size") of text, with the full log"
    row win.w2 "window" "$w2_size"
    log_row win.w2
    row win.w2.rflog "replace-file --log -> file" "$w2_size"
    row win.w2.sed "sed > file" "$w2_size"
    row win.w2.sed.sync "sed > file + fsync" "$w2_size"
    row win.w2.cli "bytereplace-cli -> file, no log" "$w2_size"
    echo "  ratio window / sed: $(ratio win.w2 win.w2.sed) - goal <= 0.4;" \
        "$(ratio win.w2 win.w2.sed.sync) against sed flushed; $(ratio win.w2 win.w2.rflog) against replace-file --log"
    echo "  ratio window with its full log / bytereplace-cli without a log: $(ratio win.w2 win.w2.cli) - goal <= 1.5"
    awk -v g="${copy_growth[win.w2.copy]}" -v b="${copy_bytes[win.w2.copy]}" 'BEGIN {
        printf "  copy of the whole log (Ctrl+A, Ctrl+C): %.1f MiB put on the clipboard, peak memory growth %.1f MiB = %.2f x the text - goal <= 2\n",
            b / 1048576, g / 1024, g * 1024 / b }'
    echo "$many log lines: $(mib "$many_size") of lines of \"Bonjour chien\" four times, $many occurrences"
    row win.many "window" "$many_size"
    log_row win.many
    row win.many.sed "sed > file" "$many_size"
    echo "  ratio window / sed: $(ratio win.many win.many.sed)"
    rm -f "$s/many"

    # One log line in the window, as the engine adds it, against building the line alone.
    local appended=$((quick == 1 ? 100000 : 10000000)) lines per_line reference kib bytes scratch_bytes
    read -r lines per_line reference kib bytes scratch_bytes < <("$build/bench/log-append" "$appended" 2>/dev/null)
    echo "One log line in the window, over $lines lines: $per_line ns (the same loop without the log: $reference ns) - goal <= 250 ns;" \
        "peak $(awk -v k="$kib" 'BEGIN { printf "%.1f MiB", k / 1024 }'), $(awk -v f="$scratch_bytes" -v n="$lines" 'BEGIN { printf "%.1f bytes per line", f / n }') in the temporary file"

    # Dense text at growing sizes: the time per MiB stays flat and the memory with it.
    local window_sizes=($((256 * MiB)) $((1 * GiB)))
    [ "$quick" = 1 ] && window_sizes=("$MiB" $((2 * MiB)) $((4 * MiB)))
    [ "$dense4g" = 1 ] && window_sizes+=($((4 * GiB)))
    local keys=() size key
    for size in "${window_sizes[@]}"; do
        "$workload" text "$size" "$s/wdense"
        key=win.dense.$size
        for ((r = 0; r < runs; r++)); do
            run_window "$key" "$s/wdense"
            rm -f "$s/wdense.cli"
            run_case "$key.cli" /dev/null - "$cli" -q "${window_pairs[@]}" "$s/wdense" "$s/wdense.cli"
        done
        rm -f "$s/wdense.cli"
        bytes_of[$key]=$size
        keys+=("$key")
        rm -f "$s/wdense" "$s/win.out"
    done
    echo "Dense text in the window, with the full log"
    local highest=0
    for key in "${keys[@]}"; do
        row "$key" "dense text $(mib "${bytes_of[$key]}")" "${bytes_of[$key]}"
        log_row "$key"
        row "$key.cli" "  bytereplace-cli -> file, no log" "${bytes_of[$key]}"
        echo "    ratio window with its full log / bytereplace-cli without a log: $(ratio "$key" "$key.cli") - goal <= 1.5"
        [ "${peak[$key]}" -gt "$highest" ] && highest=${peak[$key]}
    done
    echo "  spread of time per MiB (highest / lowest): $(spread "${keys[@]}") - goal <= 1.2"
    echo "  highest peak memory of the window: $(awk -v k="$highest" 'BEGIN { printf "%.1f MiB", k / 1024 }') - goal <= 64 MiB"
    echo
}

# ---- Streams: bytereplace-cli on a pipe ---------------------------------------------------
# Pinned to one processor, producer and consumer together: the pipe's cost is the same for
# the program and its reference.
stream_benchmarks() {
    local core=$pin_core
    local pin=(taskset -c "$core")
    local table=(-q -p Bonjour -r 'Salut les coains' -p chien -r loup)
    local absent=(-q -p Xylophone -r y -p 'zebra crossing' -r z)
    "$workload" text "$stream_size" "$s/stext"
    local dense_pairs=() absent_pairs=() file_seconds cat_seconds
    for ((r = 0; r < runs; r++)); do
        run_case st.file /dev/null - "${pin[@]}" "$cli" "${table[@]}" "$s/stext" /dev/null
        file_seconds=$(last_seconds)
        run_case st.pipe /dev/null - "${pin[@]}" bash -c 'cat "$1" | "$2" "${@:3}" - /dev/null' \
            - "$s/stext" "$cli" "${table[@]}"
        dense_pairs+=("$(pair_ratio "$(last_seconds)" "$file_seconds")")
        run_case st.cat /dev/null - "${pin[@]}" bash -c 'cat "$1" | cat > /dev/null' - "$s/stext"
        cat_seconds=$(last_seconds)
        run_case st.absent /dev/null - "${pin[@]}" bash -c 'cat "$1" | "$2" "${@:3}" - /dev/null' \
            - "$s/stext" "$cli" "${absent[@]}"
        absent_pairs+=("$(pair_ratio "$(last_seconds)" "$cat_seconds")")
        run_case st.absent.file /dev/null - "${pin[@]}" "$cli" "${absent[@]}" "$s/stext" /dev/null
        run_case st.catfile /dev/null - "${pin[@]}" bash -c 'cat "$1" > /dev/null' - "$s/stext"
    done
    echo "Streams: $(mib "$stream_size") of text through a pipe, on one processor (taskset -c $core)"
    row st.file "bytereplace-cli FILE /dev/null" "$stream_size"
    row st.pipe "cat FILE | bytereplace-cli - /dev/null" "$stream_size"
    row st.cat "cat FILE | cat > /dev/null" "$stream_size"
    row st.absent "the same, no occurrence: cat | bytereplace-cli" "$stream_size"
    row st.absent.file "no occurrence, bytereplace-cli FILE" "$stream_size"
    echo "  ratio pipe / file on dense text: $(ratio st.pipe st.file) - goal <= 1.1;" \
        "run by run: $(median_spread "${dense_pairs[@]}")"
    echo "  ratio pipe / cat | cat without occurrences: $(ratio st.absent st.cat) - goal <= 1.2" \
        "(the file run without occurrences: $(ratio st.absent.file st.cat)); run by run:" \
        "$(median_spread "${absent_pairs[@]}")"
    # On one processor the producer's work is the pipe run's too: what cat | cat costs beyond
    # reading the file (cat > /dev/null) is added to the file run, and no reader can do less.
    row st.catfile "cat FILE > /dev/null" "$stream_size"
    local producer
    producer=$(awk -v p="${best[st.cat]}" -v r="${best[st.catfile]}" 'BEGIN { print p - r }')
    echo "  floors on one processor, the file run plus the producer's $(awk -v p="$producer" \
        'BEGIN { printf "%.3f s", p }'): dense $(awk -v f="${best[st.file]}" -v p="$producer" \
        'BEGIN { printf "%.3f", (f + p) / f }') x the file run; without occurrences" \
        "$(awk -v f="${best[st.absent.file]}" -v p="$producer" -v c="${best[st.cat]}" \
            'BEGIN { printf "%.3f", (f + p) / c }') x cat | cat"
    "${pin[@]}" bash -c 'cat "$1" | "$2" "${@:3}" - -' - "$s/stext" "$cli" "${table[@]}" >"$s/stext.pipe"
    sed "${sed_args[@]}" "$s/stext" >"$s/stext.sed"
    check_same "$s/stext.pipe" "$s/stext.sed" "stream output = sed output"
    rm -f "$s/stext.pipe" "$s/stext.sed"

    # A slow producer: the time from a line's writing to its result, through two FIFOs.
    mkfifo "$s/slow.in" "$s/slow.out"
    "${pin[@]}" "$cli" -q -p colour -r color - - <"$s/slow.in" >"$s/slow.out" &
    local consumer=$! latencies=() line t0 t1 i
    exec 7>"$s/slow.in" 8<"$s/slow.out"
    for ((i = 0; i < 20; i++)); do
        t0=$(date +%s%N)
        printf 'the colour %d\n' "$i" >&7
        IFS= read -r line <&8
        t1=$(date +%s%N)
        [ "$line" = "the color $i" ] || { echo "  WRONG: slow producer line $i: $line"; failures=$((failures + 1)); }
        latencies+=($(((t1 - t0) / 1000)))
        sleep 0.05
    done
    exec 7>&- 8<&-
    wait "$consumer"
    rm -f "$s/slow.in" "$s/slow.out"
    echo "  slow producer, 20 lines 50 ms apart: each line's result after $(printf '%s\n' "${latencies[@]}" |
        sort -n | awk '{ v[NR] = $1 } END { printf "%.2f ms (median), %.2f ms (worst)", v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }')" \
        "- goal <= 50 ms (the first: $(awk -v u="${latencies[0]}" 'BEGIN { printf "%.2f ms", u / 1000 }'))"

    # 1 GiB through a pipe with $TMPDIR on a 64 MiB tmpfs: right bytes, memory bounded.
    local small=$s/tmp64
    mkdir -p "$small"
    if mount -t tmpfs -o size=64m tmpfs "$small" 2>/dev/null; then
        "$workload" text $((stream_size / 4)) "$s/spart"
        local copies=() c
        for ((c = 0; c < stream_big_copies; c++)); do copies+=("$s/spart"); done
        local big=$((stream_big_copies * stream_size / 4))
        run_case st.big /dev/null - env TMPDIR="$small" "${pin[@]}" bash -c \
            'cat "${@:3}" | "$1" -q -p Bonjour -r "Salut les coains" -p chien -r loup - - | md5sum > "$2"' \
            - "$cli" "$s/big.md5" "${copies[@]}"
        cat "${copies[@]}" | sed "${sed_args[@]}" | md5sum >"$s/big.sed.md5"
        row st.big "$(mib "$big") pipe, TMPDIR on a 64 MiB tmpfs" "$big"
        check_same "$s/big.md5" "$s/big.sed.md5" "$(mib "$big") stream output = sed output"
        echo "  peak memory of the pipeline (the largest process): $(awk -v k="${peak[st.big]}" 'BEGIN { printf "%.1f MiB", k / 1024 }') - goal <= 64 MiB"
        umount "$small"
        rm -f "$s/spart" "$s/big.md5" "$s/big.sed.md5"
    else
        echo "  note: no tmpfs could be mounted (not root?): the 1 GiB stream is left out"
    fi
    rm -f "$s/stext"
    echo
}

# ---- Absent patterns: the start filter where nothing occurs -------------------------------
# W2's text, on one processor, the output to /dev/null: a word it lacks that shares its first
# three bytes and its last with its "Bonjour", beside ripgrep counting it; eight words it lacks,
# several sharing their first bytes with its words or extending one ("petite", "maisons"),
# beside vectorscan counting them (bench/absent_words_vectorscan.cpp). The best of each, and
# the ratio run by run, each beside the reference run just before it.
absent_benchmarks() {
    local core=$pin_core
    local pin=(taskset -c "$core")
    local size=$((quick == 1 ? 4 * MiB : 256 * MiB))
    local vectorscan=$build/bench/absent-words-vectorscan
    local words=(Bonsoir chat lapin petite soleils maisons deux lune)
    local one=(-q -p Bonsoir -r 'Bonne nuit') eight=(-q) word
    for word in "${words[@]}"; do eight+=(-p "$word" -r "${word^^}"); done
    if ! command -v rg >/dev/null || ! command -v taskset >/dev/null || [ ! -x "$vectorscan" ]; then
        echo "note: rg, taskset or $vectorscan (libvectorscan-dev) is missing: the absent patterns are left out"
        echo
        return
    fi
    "$workload" text "$size" "$s/atext"
    local pairs_one=() pairs_eight=() cli_seconds reference_seconds
    for ((r = 0; r < runs; r++)); do
        ok_status=1 run_case abs.rg /dev/null - "${pin[@]}" rg -c Bonsoir "$s/atext"
        read -r reference_seconds _ <"$scratch/result"
        run_case abs.one /dev/null - "${pin[@]}" "$cli" "${one[@]}" "$s/atext" /dev/null
        read -r cli_seconds _ <"$scratch/result"
        pairs_one+=("$(awk -v a="$cli_seconds" -v b="$reference_seconds" 'BEGIN { printf "%.2f", a / b }')")
        run_case abs.vs /dev/null - "${pin[@]}" "$vectorscan" "$s/atext" "${words[@]}"
        read -r reference_seconds _ <"$scratch/result"
        run_case abs.eight /dev/null - "${pin[@]}" "$cli" "${eight[@]}" "$s/atext" /dev/null
        read -r cli_seconds _ <"$scratch/result"
        pairs_eight+=("$(awk -v a="$cli_seconds" -v b="$reference_seconds" 'BEGIN { printf "%.2f", a / b }')")
    done
    echo "Absent patterns: $(mib "$size") of W2's text, none of the patterns in it, on one processor (taskset -c $core)"
    row abs.rg "rg -c Bonsoir" "$size"
    row abs.one "bytereplace-cli -p Bonsoir -> /dev/null" "$size"
    echo "  ratio bytereplace-cli / rg -c: $(ratio abs.one abs.rg) - goal <= 1.0; run by run: ${pairs_one[*]}"
    row abs.vs "vectorscan counting the eight words" "$size"
    row abs.eight "bytereplace-cli, the eight words -> /dev/null" "$size"
    echo "  ratio bytereplace-cli / vectorscan: $(ratio abs.eight abs.vs) - goal <= 1.0; run by run: ${pairs_eight[*]}"
    check_true "[ \"\$('$vectorscan' '$s/atext' ${words[*]})\" = 0 ] && ! grep -q Bonsoir '$s/atext'" \
        "none of the words occurs"
    check_true "'$cli' ${eight[*]} '$s/atext' - | cmp -s - '$s/atext'" "the output without occurrences = the input"
    rm -f "$s/atext"
    # The short-pattern search's worst case: a text where the fingerprint marks every start and
    # no pattern occurs ("aaaaaaab" with its "b" at each offset, over a run of "a": whichever
    # bytes it tests, one pattern holds there), the fingerprint forced beside the probes (which
    # find each pattern's "b" and mark nothing) and cat. Each start is compared at most once
    # with each pattern, so the time per MiB stays that of any other size.
    local worst_size=$((quick == 1 ? 4 * MiB : 64 * MiB)) k run=aaaaaaaa
    : >"$s/worst.table"
    for ((k = 0; k < 8; k++)); do
        printf '%s\t%s\n' "${run:0:k}b${run:k+1}" x >>"$s/worst.table"
    done
    head -c "$worst_size" /dev/zero | tr '\0' a >"$s/worst"
    for ((r = 0; r < runs; r++)); do
        run_case abs.worst.cat /dev/null - "${pin[@]}" cat "$s/worst"
        run_case abs.worst.print /dev/null - "${pin[@]}" "$build/bench/replace-table" --kernel fingerprint \
            "$s/worst.table" "$s/worst" /dev/null
        run_case abs.worst.probes /dev/null - "${pin[@]}" "$build/bench/replace-table" --kernel probes \
            "$s/worst.table" "$s/worst" /dev/null
    done
    echo "The short patterns' worst case: $(mib "$worst_size") of \"a\", 8 patterns of 7 \"a\" and a \"b\", every start marked"
    row abs.worst.cat "cat" "$worst_size"
    row abs.worst.print "replace-table, the fingerprint forced" "$worst_size"
    row abs.worst.probes "replace-table, the probes forced" "$worst_size"
    echo "  ratio fingerprint / probes: $(ratio abs.worst.print abs.worst.probes)"
    rm -f "$s/worst" "$s/worst.table"
    echo
}

[ "$engine_part" = 1 ] && engine_benchmarks
[ "$table_part" = 1 ] && table_benchmarks
[ "$log_part" = 1 ] && log_benchmarks
[ "$stream_part" = 1 ] && stream_benchmarks
[ "$absent_part" = 1 ] && absent_benchmarks
[ "$window_part" = 1 ] && window_benchmarks
[ "$in_place_part" = 1 ] && in_place_benchmarks

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
