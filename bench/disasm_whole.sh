#!/usr/bin/env bash
# Whole-process timings of the disassembler's source output against da65 on
# the same bytes, start-up included: `morlaken --source` of a 40,000-byte
# program with the full auto-labelled source (no load address, start $0801),
# and `da65 --cpu 6502 -S 0x0801` of the same file, each writing a new file
# in an empty directory. Two programs: bytes from a fixed generator (every
# opcode and operand, labels everywhere) and, when cl65 and the cc65 samples
# are there, C64 programs compiled from them (code as a compiler lays it out).
# Before any time: both outputs are made once and morlaken's is compared
# with the previous run's (the same bytes must come out after a change).
# With hyperfine: -N --warmup 5 --runs 41; without it 41 alternating runs
# (after 5 of each) timed here. One line per program: both means and the
# ratio morlaken / da65.
# Usage: bench/disasm_whole.sh [BUILD_DIR]   (default build-bench)
set -eu

build=$(cd "${1:-build-bench}" && pwd)
morlaken=$build/bin/morlaken
runs=${RUNS:-41}
warmup=${WARMUP:-5}

if ! command -v da65 >/dev/null 2>&1; then
    echo "disasm_whole: da65 is not installed; skipped"
    exit 0
fi
if [ ! -x "$morlaken" ]; then
    echo "disasm_whole: $morlaken is missing" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vellum-disasm.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir -p "$out"
size=40000

# The generator of bench/disasm.cpp: x = x * 1103515245 + 12345 (32 bits),
# byte = x >> 16; the product in 16-bit halves, exact in awk's doubles.
LC_ALL=C awk -v n="$size" 'BEGIN {
    x = 4711
    for (i = 0; i < n; i++) {
        lo = x % 65536
        hi = (x - lo) / 65536
        x = (lo * 1103515245 + (hi * 1103515245 % 65536) * 65536 + 12345) % 4294967296
        printf "%c", int(x / 65536) % 256
    }
}' >"$work/generated.bin"
programs=(generated)

samples=/usr/share/cc65/samples
if command -v cl65 >/dev/null 2>&1 && [ -d "$samples" ]; then
    : >"$work/compiled.all"
    for name in nachtm mousedemo tgidemo mandelbrot gunzip65 fire plasma sieve ascii; do
        if [ -f "$samples/$name.c" ] &&
            cl65 -t c64 -O -o "$work/$name.prg" "$samples/$name.c" >/dev/null 2>&1; then
            tail -c +3 "$work/$name.prg" >>"$work/compiled.all"  # without the load address
        fi
    done
    head -c "$size" "$work/compiled.all" >"$work/compiled.bin"
    if [ "$(wc -c <"$work/compiled.bin")" -eq "$size" ]; then
        programs+=(compiled)
    fi
fi

have_hyperfine=0
if command -v hyperfine >/dev/null 2>&1; then
    have_hyperfine=1
fi

mean() {
    awk '{ s += $1; n++ } END { if (n) printf "%.3f", s / n }'
}

echo "disassembler, whole process, mean of $runs runs$([ "$have_hyperfine" = 1 ] && echo " (hyperfine)")"
for program in "${programs[@]}"; do
    input=$work/$program.bin
    a=("$morlaken" --source "$input" --no-load-address --start 0801 -o "$out/m.s")
    b=(da65 --cpu 6502 -S 0x0801 -o "$out/d.s" "$input")
    rm -f "$out"/*
    if ! "${a[@]}" || ! "${b[@]}" >/dev/null 2>&1; then
        echo "disasm_whole: $program: a tool fails; skipped"
        continue
    fi
    # The same source as the previous run of this script on the same build
    # directory, unless the program itself changed.
    kept=$build/disasm_whole.$program
    if [ -f "$kept.bin" ] && cmp -s "$kept.bin" "$input" && [ -f "$kept.s" ] &&
        ! cmp -s "$kept.s" "$out/m.s"; then
        echo "disasm_whole: $program: the source differs from the previous run's ($kept.s)"
    fi
    cp "$input" "$kept.bin"
    cp "$out/m.s" "$kept.s"
    if [ "$have_hyperfine" = 1 ]; then
        hyperfine -N --warmup "$warmup" --runs "$runs" --style none \
            --prepare "rm -f $out/m.s $out/d.s" --export-csv "$work/times.csv" \
            "${a[*]}" "${b[*]}" >/dev/null 2>&1
        mean_a=$(awk -F, 'NR == 2 { printf "%.3f", $2 * 1000 }' "$work/times.csv")
        mean_b=$(awk -F, 'NR == 3 { printf "%.3f", $2 * 1000 }' "$work/times.csv")
    else
        : >"$work/a" && : >"$work/b"
        for ((i = 0; i < warmup + runs; i++)); do
            rm -f "$out/m.s" "$out/d.s"
            start=$EPOCHREALTIME
            "${a[@]}" >/dev/null 2>&1 || true
            [ "$i" -lt "$warmup" ] || echo "$EPOCHREALTIME $start" >>"$work/a"
            start=$EPOCHREALTIME
            "${b[@]}" >/dev/null 2>&1 || true
            [ "$i" -lt "$warmup" ] || echo "$EPOCHREALTIME $start" >>"$work/b"
        done
        mean_a=$(awk '{ print ($1 - $2) * 1000 }' "$work/a" | mean)
        mean_b=$(awk '{ print ($1 - $2) * 1000 }' "$work/b" | mean)
    fi
    awk -v l="--source, $size bytes, $program" -v a="$mean_a" -v b="$mean_b" \
        'BEGIN { printf "%-40s morlaken %8.3f ms  da65 %8.3f ms  ratio %.2f\n", l, a, b, a / b }'
done
