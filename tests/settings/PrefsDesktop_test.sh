#!/bin/sh
# The preferences window on a real X display: `pyrewick play` on a private
# Xvfb server, driven with real pointer and key events from xdotool.
#
# It opens the preferences from the display window's context menu, keeps a
# screenshot of the preferences window, turns the effects off, picks pure
# blue as the low and the high colour by clicking the pickers' ramps, and
# checks that the display window's picture turns blue.
#
# usage: PrefsDesktop_test.sh PYREWICK OUTPUT_DIR
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or ffmpeg is missing.
set -eu

program=$1
output=$2
for tool in Xvfb xdotool import convert ffmpeg; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$output"
work=$(mktemp -d)
server=
player=

finish() {
    [ -n "$player" ] && kill "$player" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*"
    cat "$work/play.log" 2>/dev/null || true
    import -window root "$output/desktop-at-failure.png" 2>/dev/null || true
    xdotool search --name "" 2>/dev/null | while read -r w; do echo "  window $w: $(xdotool getwindowname "$w" 2>/dev/null)"; done
    exit 1
}

# A free display: the server writes the number it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# A settings file of nine bytes: the marker and the display window's
# position, (600, 500), away from the preferences window; the rest stays
# default.
printf 'A\000\000\026\104\000\000\372\103' >"$work/vis_Pyrewick Preferences"

# Two minutes of pink noise: every band busy for as long as the test takes.
ffmpeg -loglevel error -f lavfi -i "anoisesrc=color=pink:duration=120:sample_rate=44100" "$work/noise.wav"

SDL_AUDIODRIVER=dummy "$program" play "$work/noise.wav" --settings-dir "$work" >"$work/play.log" 2>&1 &
player=$!

# The id of the window named exactly $1, waiting for it to be mapped.
window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Left-top x or y of a window.
left() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=//p'; }
top() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^Y=//p'; }

# The number of pixels of colour $2 (as "#RRGGBB") in a window's picture.
count() {
    import -window "$1" "$work/count.png"
    convert "$work/count.png" -format %c histogram:info:- | awk -v want="$2" '$3 == want { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.2; }
keys() { xdotool key --delay 100 "$@"; sleep 0.3; }

display=$(window "Pyre Wick") || fail "no display window: $(cat "$work/play.log")"

# Its context menu opens the preferences.
xdotool mousemove --sync "$(($(left "$display") + 20))" "$(($(top "$display") + 20))" click 3
menu=$(window "SpectrumMenu") || fail "no context menu"
click "$(($(left "$menu") + 20))" "$(($(top "$menu") + 8))"
prefs=$(window "Pyre Wick Preferences") || fail "no preferences window"
sleep 0.3
import -window "$prefs" "$output/preferences-window.png"
[ "$(count "$prefs" "#D8D8D8")" -gt 10000 ] || fail "the preferences window shows no panel"

px=$(left "$prefs")
py=$(top "$prefs")
[ "$(count "$display" "#0000FF")" -eq 0 ] || fail "blue before any colour was picked"

# The preferences window takes the keyboard focus once; Tab then reaches
# "Effects" tenth, "Low Color" fifteenth and "High Color" sixteenth.
xdotool mousemove --sync "$((px + 200))" "$((py + 200))"
sleep 0.3
xdotool windowfocus --sync "$prefs"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
tabs="Tab Tab Tab Tab Tab"
for button in "Low Color" "High Color"; do
    # shellcheck disable=SC2086
    keys $tabs space
    tabs="Tab"
    picker=$(window "$button") || fail "no $button picker"
    x=$(left "$picker")
    y=$(top "$picker")
    # The ramps: gray, red, green, blue, 10 rows each, levels 0 to 255 over
    # 160 columns. Red to 0, green to 0, blue to 255.
    click "$x" "$((y + 15))"
    click "$x" "$((y + 25))"
    click "$((x + 159))" "$((y + 35))"
    # The picker took the keyboard focus when it opened; give it back.
    xdotool mousemove --sync "$((px + 200))" "$((py + 200))"
    xdotool windowfocus "$prefs"
done
sleep 0.5
import -window "$display" "$output/display-after-picking.png"
blue=$(count "$display" "#0000FF")
orange=$(count "$display" "#FFA800")
[ "$blue" -gt 100 ] || fail "the display shows $blue blue pixels"
[ "$orange" -eq 0 ] || fail "the display still shows the old low colour ($orange pixels)"
echo "ok: $blue blue pixels in the display; screenshots in $output"
