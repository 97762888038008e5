#!/usr/bin/env bash
# Whole-job timings of the file tools against the usual Unix tools, start-up
# included, on 64 MB of data (SIZE_MB to change it):
#   Decode UU/HQX (Alt-F10) on a uuencoded file    against uudecode,
#   Decode UU/HQX on a BinHex 4.0 file             against hexbin -d,
#   Compare (Ctrl-F5) of two identical files       against cmp,
#   String search (Ctrl-F9) for a word at the end  against grep -lF.
# vellum runs in script mode (snapshots go nowhere while timed). Each job is checked once
# before it is timed. Needs hyperfine, uuencode (sharutils) and
# binhex/hexbin (macutils); a missing tool skips its pair.
# Usage: bench/periphery_whole.sh [BUILD_DIR]   (default build-bench)
set -eu

build=$(cd "${1:-build-bench}" && pwd)
bin=$build/bin
runs=${RUNS:-11}
warmup=${WARMUP:-2}
size_mb=${SIZE_MB:-64}

if ! command -v hyperfine >/dev/null 2>&1; then
    echo "periphery_whole: hyperfine is not installed; skipped"
    exit 0
fi
if [ ! -x "$bin/vellum" ] || [ ! -x "$bin/brante" ]; then
    echo "periphery_whole: $bin/vellum or $bin/brante is missing" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vellum-periphery.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VELLUM_SNAPSHOT=/dev/null VELLUM_TIME=2026-12-12T10:30:00
unset VELLUM_SCRIPT_FD VELLUM_CLOCK_FD

head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$work/data.bin"

have() { command -v "$1" >/dev/null 2>&1; }

# job NAME: a directory of its own holding the inputs, and a settings home
# of its own (the panels start where the last run left them).
job() {
    mkdir -p "$work/$1" "$work/$1.home"
    echo "$work/$1"
}

# pair LABEL DIR SCRIPT CLEAN CHECK -- OTHER...: vellum with SCRIPT against
# OTHER, both in DIR, CLEAN run before every run; CHECK must hold after one
# run of each before the times mean anything (vellum's snapshots of that run
# are in DIR.snap).
pair() {
    local label=$1 dir=$2 script=$3 clean=$4 check=$5
    shift 6
    printf '%s' "$script" >"$dir.script"
    local side
    for side in vellum other; do
        (cd "$dir" && eval "$clean")
        if [ "$side" = vellum ]; then
            rm -f "$dir.snap"
            (cd "$dir" && VELLUM="$dir.home" VELLUM_SCRIPT="$dir.script" VELLUM_SNAPSHOT="$dir.snap" \
                "$bin/vellum" /q >/dev/null 2>&1) || true
        else
            (cd "$dir" && "$@" >/dev/null 2>&1) || true
        fi
        if ! (cd "$dir" && eval "$check"); then
            echo "$label: the $side run did not do the job; skipped"
            return 0
        fi
    done
    (cd "$dir" && hyperfine -N --warmup "$warmup" --runs "$runs" --style none \
        --prepare "sh -c 'cd \"$dir\" && $clean'" --export-csv "$work/times.csv" \
        "env VELLUM=$dir.home VELLUM_SCRIPT=$dir.script $bin/vellum /q" "$*" >/dev/null 2>"$work/err") ||
        { cat "$work/err" >&2; exit 1; }
    awk -F, -v l="$label" -v nb="${1##*/}" 'NR == 2 { a = $2 * 1000 } NR == 3 { b = $2 * 1000 }
        END { printf "%-34s vellum %9.1f ms  %-8s %9.1f ms  ratio %.2f\n", l, a, nb, b, a / b }' \
        "$work/times.csv"
}

echo "whole jobs on $size_mb MB, mean of $runs runs (hyperfine)"

if have uuencode && have uudecode; then
    d=$(job uu)
    (cd "$work" && uuencode data.bin decoded.bin >"$d/data.uu")
    # The cursor on data.uu, Alt-F10, Ok, then the "1 file decoded." box.
    pair "Decode UU, $size_mb MB" "$d" $'key Ctrl-Y\nkey Down\nkey Alt-F10\nkey Enter\nkey Enter\n' \
        "rm -f decoded.bin" "cmp -s decoded.bin '$work/data.bin'" -- uudecode data.uu
fi

if have binhex && have hexbin; then
    d=$(job hqx)
    cp "$work/data.bin" "$work/decoded"
    (cd "$work" && binhex -d decoded >"$d/data.hqx")
    rm -f "$work/decoded"
    # hexbin -d names its file decoded.data; VELLUM keeps the Mac name.
    pair "Decode BinHex, $size_mb MB" "$d" \
        $'key Ctrl-Y\nkey Down\nkey Alt-F10\nkey Enter\nkey Enter\n' \
        "rm -f decoded decoded.data" \
        "cmp -s \$(ls decoded decoded.data 2>/dev/null | head -n 1) '$work/data.bin'" \
        -- hexbin -d data.hqx
fi

if have cmp; then
    d=$(job compare)
    cp "$work/data.bin" "$d/a.bin"
    cp "$work/data.bin" "$d/b.bin"
    # Left cursor on a.bin, right on b.bin, Ctrl-F5, the "identical" box.
    pair "Compare, $size_mb MB" "$d" \
        $'key Ctrl-Y\nkey Down\nkey Tab\nkey Down\nkey Down\nkey Tab\nkey Ctrl-F5\nsnap r\nkey Enter\n' \
        ":" "cmp -s a.bin b.bin && grep -q 'The files are identical.' '$d.snap'" \
        -- cmp a.bin b.bin
fi

if have grep; then
    d=$(job search)
    { cat "$work/data.bin"; printf 'VellumNeedle'; } >"$d/big.bin"
    # No file tagged: the whole panel is searched; the result box, then on.
    pair "String search, $size_mb MB" "$d" \
        $'key Ctrl-Y\nkey Ctrl-F9\ntype VellumNeedle\nkey Tab\nkey Space\nkey Enter\nsnap r\nkey Enter\n' \
        ":" "grep -q 'Found in 1 of 1 files.' '$d.snap'" \
        -- grep -lF VellumNeedle big.bin
fi
