#!/usr/bin/env bash
# Checks an installed Pyre Wick: every file in its place, binaries that find
# their libraries only relative to themselves, a valid desktop entry, icons of
# the sizes their folders say, a manual page that man finds there, and a
# program that runs from there.
#
#   tests/install/check_install.sh [--hardened] [--foreign DIR]... PREFIX
#   tests/install/check_install.sh [--hardened] [--foreign DIR]... --install-from BUILD_DIR
#
# --install-from  install BUILD_DIR into a fresh prefix of its own first, and
#                 check that, and the search paths of the binaries built there
# --hardened   also require the hardening of an optimised build: PIE, stack
#              protector, fortified libc calls, RELRO with BIND_NOW
# --foreign    a directory (the source or build tree) that no installed file
#              may name
# --sanitized  the build is sanitized: GStreamer's programs cannot load its
#              element, so it is not inspected
set -euo pipefail

usage="usage: check_install.sh [--hardened] [--foreign DIR]... PREFIX | --install-from BUILD_DIR"
hardened=false
sanitized=false
foreign=()
build=
while [ $# -gt 1 ]; do
    case "$1" in
        --hardened) hardened=true ;;
        --sanitized) sanitized=true ;;
        --foreign) foreign+=("$2"); shift ;;
        --install-from) build=$2; shift ;;
        *) break ;;
    esac
    shift
done
if [ -n "$build" ]; then
    prefix=$(mktemp -d)
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >/dev/null
else
    prefix=${1:?$usage}
fi
failures=0
fail() {
    echo "check_install: $*" >&2
    failures=$((failures + 1))
}

check_files() {
    local private
    private=$(cd "$prefix" && find . -path '*/pyrewick/vis_Pyrewick.so' -printf '%h\n' | sed 's|^\./||')
    [ -n "$private" ] || fail "no private library folder <libdir>/pyrewick with the add-on"
    local expected=(
        bin/pyrewick
        "$private"/vis_Pyrewick.so "$private"/libpyrewick_decoder.so
        "$private"/libpyrewick_kit.so "$private"/libpyrewick_kit_sdl.so
        share/applications/pyrewick.desktop
        share/doc/pyrewick/README.md share/doc/pyrewick/COPYING share/doc/pyrewick/copyright
        share/doc/pyrewick/changelog.gz
        share/man/man1/pyrewick.1.gz share/bash-completion/completions/pyrewick
        share/zsh/vendor-completions/_pyrewick share/fish/vendor_completions.d/pyrewick.fish
    )
    for size in 48 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/pyrewick.png"); done
    compgen -G "$prefix/share/pyrewick/presets/*.txt" >/dev/null || fail "no presets in share/pyrewick/presets"
    for file in "${expected[@]}"; do
        [ -f "$prefix/$file" ] || fail "missing $file"
    done
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# check_search_paths FILE NAME: every RPATH and RUNPATH entry of FILE is
# relative to $ORIGIN.
check_search_paths() {
    local path
    while read -r path; do
        [[ "$path" == '$ORIGIN'* ]] || fail "$2 searches $path"
    done < <(sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' <<<"$(readelf -d "$1")" | tr ':' '\n' | grep -v '^$' || true)
}

# check_binary FILE: its search paths, and in a hardened build its hardening.
check_binary() {
    local file=$1 name=${1#"$prefix"/} dynamic
    check_search_paths "$file" "$name"
    $hardened || return 0
    dynamic=$(readelf -d "$file")
    grep -q 'BIND_NOW\|Flags:.* NOW' <<<"$dynamic" || fail "$name is not bound at load time (BIND_NOW)"
    grep -q GNU_RELRO <<<"$(readelf -lW "$file")" || fail "$name has no RELRO segment"
    grep -q '__stack_chk_fail' <<<"$(nm -D --undefined-only "$file")" || fail "$name has no stack protector"
}

check_binaries() {
    local file
    while IFS= read -r -d '' file; do
        is_elf "$file" && check_binary "$file"
    done < <(find "$prefix" -type f -print0)
    # The build tree's own binaries (program, libraries, tests) sit in its top
    # folder.
    if [ -n "$build" ]; then
        while IFS= read -r -d '' file; do
            is_elf "$file" && check_search_paths "$file" "the built ${file#"$build"/}"
        done < <(find "$build" -maxdepth 1 -type f -print0)
    fi
    # ffmpeg's libraries are the decoder's alone, loaded with it when audio
    # is decoded: the program does not wait for them at start-up.
    if grep -q 'NEEDED.*libav' <<<"$(readelf -d "$prefix/bin/pyrewick")"; then
        fail "bin/pyrewick links ffmpeg's libraries itself"
    fi
    # Not every library calls a libc function that fortifying checks; the
    # program does.
    if $hardened; then
        grep -q 'DYN (Position-Independent Executable' <<<"$(readelf -h "$prefix/bin/pyrewick")" ||
            fail "bin/pyrewick is not position-independent"
        grep -q '__[a-z_]*_chk@' <<<"$(nm -D --undefined-only "$prefix/bin/pyrewick")" ||
            fail "bin/pyrewick calls no fortified libc function"
    fi
}

check_desktop() {
    local entry=$prefix/share/applications/pyrewick.desktop
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
    grep -qx 'Exec=pyrewick play %f' "$entry" || fail "the desktop entry does not open 'pyrewick play %f'"
    local size actual
    for size in 48 128 256; do
        [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/pyrewick.png" ] || continue
        actual=$(identify -format "%wx%h" "$prefix/share/icons/hicolor/${size}x${size}/apps/pyrewick.png")
        [ "$actual" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $actual"
    done
}

# "Open With" as a file manager sees it (GLib's own lookup, after the MIME
# cache that desktop-file-utils keeps): Pyre Wick is offered for a WAV, and
# launching it on one, as the file manager does, opens its window on a
# private Xvfb, which closes when the song ends.
check_open_with() {
    local work applications display offered
    work=$(mktemp -d)
    applications=$work/share/applications
    mkdir -p "$applications"
    cp "$prefix/share/applications/pyrewick.desktop" "$applications/"
    update-desktop-database "$applications"
    offered=$(env PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$work/share:/usr/share" XDG_DATA_HOME="$work/home" \
        gio mime audio/x-wav)
    grep -q 'pyrewick.desktop' <<<"$offered" || fail "Open With does not offer Pyre Wick for a WAV"
    "$(dirname "$0")"/write_song.py "$work/song.wav"
    Xvfb -displayfd 3 -screen 0 640x480x24 3>"$work/display" >/dev/null 2>&1 &
    local server=$! tries
    for ((tries = 0; tries < 50; tries++)); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    display=:$(cat "$work/display")
    (cd "$work" && env PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$work/share:/usr/share" XDG_DATA_HOME="$work/home" \
        HOME="$work" DISPLAY="$display" SDL_AUDIODRIVER=dummy gio launch "$applications/pyrewick.desktop" song.wav)
    DISPLAY=$display timeout 10 xdotool search --sync --name '^Pyre Wick$' >/dev/null ||
        fail "launching the desktop entry on a WAV shows no Pyre Wick window"
    for ((tries = 0; tries < 100; tries++)); do
        DISPLAY=$display xdotool search --name '^Pyre Wick$' >/dev/null || break
        sleep 0.1
    done
    [ "$tries" -lt 100 ] || fail "the window launched from the desktop entry stays after its song"
    kill "$server"
    wait "$server" 2>/dev/null || true
    rm -rf "$work"
}

# The manual, as man shows it, names the files the program makes beside
# its settings and the presets the install holds.
check_manual() {
    local page name
    MANPATH="$prefix/share/man" man -w pyrewick >/dev/null 2>&1 || fail "man does not find pyrewick under $prefix"
    page=$(MANPATH="$prefix/share/man" MANWIDTH=200 man pyrewick 2>/dev/null | col -b)
    for name in "vis_Pyrewick Preferences.lock" share/pyrewick/presets; do
        grep -qF "$name" <<<"$page" || fail "the manual's FILES name no $name"
    done
}

# The GStreamer element, where the build made one: gst-inspect-1.0 loads it
# from the prefix, kit and add-on included, with a registry of its own.
check_gst_element() {
    local element
    element=$(find "$prefix" -path '*/gstreamer-1.0/libgstpyrewick.so' | head -1)
    [ -n "$element" ] && ! $sanitized || return 0
    GST_PLUGIN_PATH=$(dirname "$element") GST_PLUGIN_SYSTEM_PATH= GST_REGISTRY="$prefix/gst-registry.bin" \
        gst-inspect-1.0 pyrewick >/dev/null || fail "gst-inspect-1.0 does not load ${element#"$prefix"/}"
    rm -f "$prefix/gst-registry.bin"
}

check_foreign_paths() {
    local dir file
    for dir in "${foreign[@]}"; do
        while IFS= read -r file; do
            fail "${file#"$prefix"/} names $dir"
        done < <(grep -rlaF "$dir" "$prefix" || true)
    done
}

# The program from the prefix, in a directory of its own with its own home.
check_program() {
    local work
    work=$(mktemp -d)
    (cd "$work" && env -u XDG_CONFIG_HOME HOME="$work" "$prefix/bin/pyrewick" --help) >"$work/help" ||
        fail "pyrewick --help failed"
    grep -q render "$work/help" || fail "pyrewick --help names no render command"
    (cd "$work" && env -u XDG_CONFIG_HOME HOME="$work" "$prefix/bin/pyrewick" render --frames 30 --quiet -o x.png) ||
        fail "pyrewick render -o x.png failed"
    [ "$(identify -format '%wx%h' "$work/x.png" 2>/dev/null)" = 276x116 ] || fail "render wrote no 276 x 116 picture"
    # A song goes through the decoder in the private library folder.
    "$(dirname "$0")"/write_song.py "$work/song.wav"
    (cd "$work" && env -u XDG_CONFIG_HOME HOME="$work" "$prefix/bin/pyrewick" analyze song.wav -o song.levels) ||
        fail "pyrewick analyze song.wav failed"
    [ -s "$work/song.levels" ] || fail "analyze wrote no levels for the song"
    rm -rf "$work"
}

check_files
check_binaries
check_desktop
check_open_with
check_manual
check_gst_element
check_foreign_paths
check_program
[ "$failures" -eq 0 ] || exit 1
echo "check_install: $prefix is complete"
