#!/usr/bin/env bash
# Whole-process timings, start-up included, each pair on the same image:
#   script-mode vellum (bench/scripts/) against cbmconvert extracting a full
#   D64 (144 files) and a full D81 (296 files) into an empty directory, as
#   PC64 files (-P) and as raw files (-N);
#   vellum-cli IMAGE copy DIR against cbmconvert on the same jobs (a 201-file
#   D81 and a full D64 to BIN, the D64 to P00);
#   the listing of a full D64: vellum in script mode, and vellum-cli
#   IMAGE list, against cc1541 -m;
#   a host directory of 100,000 files: vellum started in it (read, sorted,
#   End to its last entry) against `ls -f | wc -l` and `ls | wc -l` there.
# With hyperfine: -N --warmup 5 --runs 41; without it 41 alternating runs
# (after 5 of each to warm up) timed here. One line per pair: both means and
# the ratio vellum / other tool.
# Usage: bench/whole_process.sh [BUILD_DIR]   (default build-bench)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-bench}" && pwd)
bin=$build/bin
runs=${RUNS:-41}
warmup=${WARMUP:-5}

for tool in cc1541 cbmconvert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "whole_process: $tool is not installed; skipped"
        exit 0
    fi
done
for program in vellum brante vellum-cli; do
    if [ ! -x "$bin/$program" ]; then
        echo "whole_process: $bin/$program is missing" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vellum-whole.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir -p "$out" "$work/home" "$work/files"

# Source bytes for the files: any fixed data will do.
head -c 8192 "$bin/vellum-cli" >"$work/bytes"

# A full image: `count` files of 1 to `largest` blocks, named FILE001...
make_image() {
    local image=$1 count=$2 largest=$3 args=() i size
    for ((i = 1; i <= count; i++)); do
        size=$(((i % largest + 1) * 254 - i % 7))
        head -c "$size" "$work/bytes" >"$work/files/$i"
        args+=(-f "$(printf 'file%03d' "$i")" -w "$work/files/$i")
    done
    timeout 60 cc1541 -q -m -n "full disk" -i "ab" "${args[@]}" "$image" >/dev/null
}
make_image "$work/full.d64" 144 4
make_image "$work/full.d81" 296 16
make_image "$work/many.d81" 201 16
# cc1541 may write back the image it lists: it lists copies.
cp "$work/full.d64" "$work/list.d64"

# vellum's settings home, script and clock; snapshots go nowhere.
export VELLUM="$work/home" VELLUM_SNAPSHOT=/dev/null VELLUM_TIME=2026-12-12T10:30:00
unset VELLUM_SCRIPT_FD VELLUM_CLOCK_FD

have_hyperfine=0
if command -v hyperfine >/dev/null 2>&1; then
    have_hyperfine=1
fi

empty_out() {
    find "$out" -mindepth 1 -delete
}

# The mean of the numbers on standard input.
mean() {
    awk '{ s += $1; n++ } END { if (n) printf "%.3f", s / n }'
}

# pair LABEL SCRIPT COMMAND_A -- COMMAND_B: both run in $out, emptied before
# each run; prints the means in ms and the ratio A / B.
pair() {
    local label=$1 script=$2
    shift 2
    local a=() b=()
    while [ "$1" != "--" ]; do
        a+=("$1")
        shift
    done
    shift
    b=("$@")
    export VELLUM_SCRIPT="$here/scripts/$script"
    local mean_a mean_b side outliers=""
    cd "${PAIR_DIR:-$out}"
    for side in a b; do
        local -n command=$side
        empty_out
        if ! "${command[@]}" >/dev/null 2>&1; then
            echo "$label: ${command[*]} fails; skipped"
            cd "$here"
            return 0
        fi
    done
    if [ "$have_hyperfine" = 1 ]; then
        hyperfine -N --warmup "$warmup" --runs "$runs" --style none \
            --prepare "find $out -mindepth 1 -delete" \
            --export-csv "$work/times.csv" "${a[*]}" "${b[*]}" >/dev/null 2>"$work/hyperfine.err" ||
            { cat "$work/hyperfine.err" >&2; exit 1; }
        # Outliers are warned about on every loaded machine: one word suffices.
        if grep -q outliers "$work/hyperfine.err"; then
            outliers=" (outliers)"
        fi
        mean_a=$(awk -F, 'NR == 2 { printf "%.3f", $2 * 1000 }' "$work/times.csv")
        mean_b=$(awk -F, 'NR == 3 { printf "%.3f", $2 * 1000 }' "$work/times.csv")
    else
        local i start
        : >"$work/a" && : >"$work/b"
        for ((i = 0; i < warmup + runs; i++)); do
            empty_out
            start=$EPOCHREALTIME
            "${a[@]}" >/dev/null 2>&1 || true
            [ "$i" -lt "$warmup" ] || echo "$EPOCHREALTIME $start" >>"$work/a"
            empty_out
            start=$EPOCHREALTIME
            "${b[@]}" >/dev/null 2>&1 || true
            [ "$i" -lt "$warmup" ] || echo "$EPOCHREALTIME $start" >>"$work/b"
        done
        mean_a=$(awk '{ print ($1 - $2) * 1000 }' "$work/a" | mean)
        mean_b=$(awk '{ print ($1 - $2) * 1000 }' "$work/b" | mean)
    fi
    cd "$here"
    awk -v l="$label" -v a="$mean_a" -v b="$mean_b" -v na="${a[0]##*/}" -v nb="${b[0]##*/}" \
        -v o="$outliers" 'BEGIN { printf "%-32s %-13s %8.3f ms  %-10s %8.3f ms  ratio %.2f%s\n",
                                  l, na, a, nb, b, a / b, o }'
}

# One run of each side, then the files each wrote: the counts must agree
# before any time means anything.
check_pair() {
    local label=$1 script=$2 expected=$3 image=$4 flag=$5 got
    export VELLUM_SCRIPT="$here/scripts/$script"
    empty_out
    (cd "$out" && "$bin/vellum" "$image" >/dev/null 2>&1)
    got=$(find "$out" -type f | wc -l)
    if [ "$got" != "$expected" ]; then
        echo "whole_process: $label: vellum wrote $got files, not $expected" >&2
        exit 1
    fi
    empty_out
    (cd "$out" && cbmconvert "$flag" -d "$image" >/dev/null 2>&1)
    got=$(find "$out" -type f | wc -l)
    if [ "$got" != "$expected" ]; then
        echo "whole_process: $label: cbmconvert wrote $got files, not $expected" >&2
        exit 1
    fi
}

echo "whole process, mean of $runs runs$([ "$have_hyperfine" = 1 ] && echo " (hyperfine)")"
for kind in d64 d81; do
    count=$([ "$kind" = d64 ] && echo 144 || echo 296)
    image=$work/full.$kind
    check_pair "$kind to P00" p00.script "$count" "$image" -P
    pair "full ${kind^^} to P00 (format 3)" p00.script "$bin/vellum" "$image" -- \
        cbmconvert -P -d "$image"
    check_pair "$kind to BIN" bin.script "$count" "$image" -N
    pair "full ${kind^^} to BIN (format 4)" bin.script "$bin/vellum" "$image" -- \
        cbmconvert -N -d "$image"
done
# The screenless extraction of the same jobs: vellum-cli IMAGE copy DIR.
pair "vellum-cli copy, 201-file D81 BIN" list.script \
    "$bin/vellum-cli" "$work/many.d81" copy --format bin "$out" -- \
    cbmconvert -N -d "$work/many.d81"
pair "vellum-cli copy, full D64 BIN" list.script \
    "$bin/vellum-cli" "$work/full.d64" copy --format bin "$out" -- \
    cbmconvert -N -d "$work/full.d64"
pair "vellum-cli copy, full D64 P00" list.script \
    "$bin/vellum-cli" "$work/full.d64" copy --format p00 "$out" -- \
    cbmconvert -P -d "$work/full.d64"
pair "listing of a full D64" list.script "$bin/vellum" "$work/full.d64" -- \
    cc1541 -m "$work/list.d64"
pair "vellum-cli list, full D64" list.script "$bin/vellum-cli" "$work/full.d64" list -- \
    cc1541 -m "$work/list.d64"
# 100,000 empty files with long names, not made in name order.
mkdir "$work/many"
(cd "$work/many" && seq 0 99999 | awk '{ printf "%s collection part %06d.prg\n",
    ($1 % 2 ? "Great" : "super"), ($1 * 7919) % 100000 }' | tr '\n' '\0' | xargs -0 touch)
# Each listing as a script of its own, so that hyperfine's -N runs it too.
printf 'ls -f | wc -l\n' >"$work/ls-f.sh"
printf 'ls | wc -l\n' >"$work/ls.sh"
for listing in ls-f ls; do
    PAIR_DIR=$work/many pair "100,000 files, End / ${listing/-/ -}" end.script "$bin/vellum" /q -- \
        sh "$work/$listing.sh"
done
# The disassembler's source output against da65.
bash "$here/disasm_whole.sh" "$build"
