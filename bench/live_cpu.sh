#!/usr/bin/env bash
# The CPU that `pyrewick play` costs beside cava, a terminal spectrum
# visualiser from Debian, in one run on the same machine.
#
# `play` runs on a private Xvfb at zoom 1 with SDL's dummy audio output and
# plays the demo song. cava (72 bars, 60 frames a second) runs at the same
# time in a detached 220 x 50 tmux window, fed the same song in real time
# through a FIFO. Both are measured over the same steady-state spell, after
# a few seconds of start-up: the CPU time (user and system, every thread) of
# each process alone, per second of audio. Then `play` again with its window
# unmapped. The target: `play` shown at most half of cava.
#
# usage: bench/live_cpu.sh [BUILD_DIR] [SECONDS]   (defaults: build, 20)
# Installs cava and tmux when they are missing (apt-get, through sudo unless
# run as root).
set -euo pipefail

build=${1:-build}
seconds=${2:-20}
settle=3
program=$build/pyrewick
[ -x "$program" ] || { echo "live_cpu: no $program; build it first" >&2; exit 2; }

install_missing() {
    local missing=()
    for tool in cava tmux; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "live_cpu: installing ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
install_missing
for tool in Xvfb xdotool ffmpeg cava tmux; do
    command -v "$tool" >/dev/null 2>&1 || { echo "live_cpu: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
server=
player=
writer=
socket=pyrewick-bench-$$
finish() {
    [ -n "$player" ] && kill "$player" 2>/dev/null || true
    [ -n "$writer" ] && kill "$writer" 2>/dev/null || true
    tmux -L "$socket" kill-server 2>/dev/null || true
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

# CPU seconds (user + system) a process or thread has used so far.
cpu_seconds() {
    awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / tick }' "$1/stat"
}

# One line per thread of process $1: name, CPU seconds, wake-ups so far.
thread_table() {
    for task in /proc/"$1"/task/*; do
        printf '%s\t%s\t%s\n' "$(tr ' ' _ <"$task/comm")" "$(cpu_seconds "$task")" \
            "$(awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
                    END { print v + n }' "$task/status")"
    done 2>/dev/null | sort
}

# Per second of the $3-second spell between thread tables $1 and $2: each
# thread's CPU in ms and its wake-ups.
thread_rates() {
    join -t $'\t' "$1" "$2" | awk -F '\t' -v s="$3" \
        '{ printf "live_cpu:   %-16s %5.1f ms/s %6.0f wakes/s\n", $1, ($4 - $2) * 1000 / s, ($5 - $3) / s }'
}

wait_for_window() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Pyre Wick$' 2>/dev/null | head -n 1 && return 0
        sleep 0.1
    done
    echo "live_cpu: the window did not open" >&2
    exit 1
}

per_second() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.1f", (b - a) * 1000 / s }'; }

# The demo song as a file, for cava.
"$program" render --seconds 15 --quiet -o "$work/demo.mkv" --settings-dir "$work" >"$work/render.log" 2>&1 ||
    { echo "live_cpu: cannot render the demo:" >&2; cat "$work/render.log" >&2; exit 1; }
mkfifo "$work/cava.fifo"
cat >"$work/cava.conf" <<CONF
[general]
bars = 72
framerate = 60
[input]
method = fifo
source = $work/cava.fifo
sample_rate = 44100
sample_bits = 16
[output]
method = ncurses
CONF

# Shown, beside cava.
"$program" play --seconds $((seconds + settle + 5)) --settings-dir "$work" >"$work/play.log" 2>&1 &
player=$!
wait_for_window >/dev/null
cava_pid=$(tmux -L "$socket" -f /dev/null new-session -d -P -F '#{pane_pid}' -x 220 -y 50 \
    "exec cava -p '$work/cava.conf'")
ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i "$work/demo.mkv" -vn -f s16le -ac 2 -ar 44100 \
    -y "$work/cava.fifo" &
writer=$!
sleep "$settle"
[ "$(cat "/proc/$cava_pid/comm" 2>/dev/null)" = cava ] || { echo "live_cpu: cava did not start" >&2; exit 1; }
play_before=$(cpu_seconds "/proc/$player")
cava_before=$(cpu_seconds "/proc/$cava_pid")
thread_table "$player" >"$work/threads.before"
sleep "$seconds"
play_after=$(cpu_seconds "/proc/$player")
cava_after=$(cpu_seconds "/proc/$cava_pid")
thread_table "$player" >"$work/threads.after"
wait "$player" || { echo "live_cpu: play failed:" >&2; cat "$work/play.log" >&2; exit 1; }
player=
shown=$(per_second "$play_before" "$play_after" "$seconds")
cava=$(per_second "$cava_before" "$cava_after" "$seconds")
kill "$writer" 2>/dev/null || true
wait "$writer" 2>/dev/null || true
writer=
tmux -L "$socket" kill-server 2>/dev/null || true

# Hidden: the window unmapped after a second, measured over the next ten.
"$program" play --seconds 15 --settings-dir "$work" >"$work/play.log" 2>&1 &
player=$!
window=$(wait_for_window)
sleep 1
xdotool windowunmap "$window"
sleep 1
before=$(cpu_seconds "/proc/$player")
sleep 10
after=$(cpu_seconds "/proc/$player")
hidden=$(per_second "$before" "$after" 10)

ratio=$(awk -v p="$shown" -v c="$cava" 'BEGIN { printf "%.2f", (c > 0 ? p / c : 0) }')
echo "live_cpu: over $seconds s of steady state, ms of CPU per second of audio:"
echo "live_cpu: play shown: $shown, by thread:"
thread_rates "$work/threads.before" "$work/threads.after" "$seconds"
echo "live_cpu: cava:       $cava (72 bars, 60 fps, tmux 220x50)"
echo "live_cpu: play / cava: $ratio (target: at most 0.5)"
echo "live_cpu: play hidden: $hidden"
