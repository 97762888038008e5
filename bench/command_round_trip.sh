#!/usr/bin/env bash
# The round trip of one command in script mode: Enter on "true" typed on the
# command line, in a directory of 800 entries, from the key to the program
# being back (brante leaves, the loader runs the command on its pseudo-
# terminal, brante starts again and reads both panels). A session with
# COMMANDS commands is timed against the same session without them; the
# difference divided by COMMANDS is the round trip. The median of RUNS pairs
# is reported, in milliseconds: the wall time, and the processor time (user
# and system, all processes) that tells the figure on a busy machine.
# Usage: bench/command_round_trip.sh [BUILD_DIR]   (default build-bench)
set -eu

build=$(cd "${1:-build-bench}" && pwd)
bin=$build/bin
runs=${RUNS:-7}
commands=${COMMANDS:-20}
if [ ! -x "$bin/vellum" ] || [ ! -x "$bin/brante" ]; then
    echo "command_round_trip: $bin/vellum or $bin/brante is missing" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vellum-round-trip.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/dir"
for ((i = 0; i < 800; i++)); do
    : >"$work/dir/$(printf 'entry%03d.prg' "$i")"
done
{
    echo "key Ctrl-Y"
    for ((i = 0; i < commands; i++)); do
        echo "type true"
        echo "key Enter"
    done
} >"$work/with.script"
echo "key Ctrl-Y" >"$work/without.script"

export VELLUM="$work/home" VELLUM_SNAPSHOT=/dev/null VELLUM_TIME=2026-12-12T10:30:00
unset VELLUM_SCRIPT_FD VELLUM_CLOCK_FD VELLUM_SCREEN_FD

# One session: its wall and processor times, in microseconds.
session() {
    local TIMEFORMAT='%3R %3U %3S' times
    times=$({ time (cd "$work/dir" && VELLUM_SCRIPT="$work/$1" "$bin/vellum" /q >/dev/null 2>&1); } 2>&1)
    awk '{ printf "%d %d\n", $1 * 1e6, ($2 + $3) * 1e6 }' <<<"$times"
}

session without.script >/dev/null  # warm the caches
session with.script >/dev/null
walls=()
cpus=()
for ((r = 0; r < runs; r++)); do
    read -r with_wall with_cpu < <(session with.script)
    read -r without_wall without_cpu < <(session without.script)
    walls+=($(((with_wall - without_wall) / commands)))
    cpus+=($(((with_cpu - without_cpu) / commands)))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
awk -v wall="$(median "${walls[@]}")" -v cpu="$(median "${cpus[@]}")" -v c="$commands" -v r="$runs" 'BEGIN {
    printf "command round trip (true, 800 entries): %.2f ms wall, %.2f ms processor (median of %d runs of %d commands)\n", wall / 1e3, cpu / 1e3, r, c
}'
