#!/usr/bin/env bash
# The CPU that `pyrewick play` costs, on a private Xvfb at zoom 1 with SDL's
# dummy audio output: the whole process's CPU time (user and system, every
# thread) per second of audio, while its window is shown and while it is
# hidden. The target while shown is at most 15 ms per second.
#
# usage: bench/live_cpu.sh [BUILD_DIR] [SECONDS]   (defaults: build, 60)
set -euo pipefail

build=${1:-build}
seconds=${2:-60}
program=$build/pyrewick
[ -x "$program" ] || { echo "live_cpu: no $program; build it first" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "live_cpu: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
server=
player=
finish() {
    [ -n "$player" ] && kill "$player" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "live_cpu: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# CPU seconds (user + system) the process has used so far.
cpu_seconds() {
    awk -v tick="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / tick }' "/proc/$1/stat"
}

wait_for_window() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Pyre Wick$' 2>/dev/null | head -n 1 && return 0
        sleep 0.1
    done
    echo "live_cpu: the window did not open" >&2
    exit 1
}

# Shown: the whole run, start-up included.
"$program" play --seconds "$seconds" --settings-dir "$work" >"$work/play.log" 2>&1 &
player=$!
wait_for_window >/dev/null
last=0
while kill -0 "$player" 2>/dev/null; do
    last=$(cpu_seconds "$player" 2>/dev/null || echo "$last")
    sleep 0.5
done
wait "$player" || { echo "live_cpu: play failed:" >&2; cat "$work/play.log" >&2; exit 1; }
player=
shown=$(awk -v cpu="$last" -v s="$seconds" 'BEGIN { printf "%.1f", cpu * 1000 / s }')

# Hidden: the window unmapped after a second, measured over the next ten.
"$program" play --seconds 15 --settings-dir "$work" >"$work/play.log" 2>&1 &
player=$!
window=$(wait_for_window)
sleep 1
xdotool windowunmap "$window"
sleep 1
before=$(cpu_seconds "$player")
sleep 10
after=$(cpu_seconds "$player")
hidden=$(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.1f", (b - a) * 100 }')

echo "live_cpu: shown:  $shown ms of CPU per second of audio over $seconds s (target: at most 15)"
echo "live_cpu: hidden: $hidden ms of CPU per second"
