#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian finds no error, and in
# a clean Debian 12 root made by debootstrap, `apt install ./PACKAGE` brings
# everything it needs and the installed program runs with no build tree.
#
#   tests/install/check_package.sh PACKAGE.deb [WORK_DIR]
#
# Needs root (debootstrap, chroot), lintian and debootstrap; the root is
# fetched from the Debian mirror debootstrap defaults to, or from
# DEBOOTSTRAP_MIRROR. WORK_DIR keeps the logs; the root in it is removed
# afterwards. Without it all goes in a temporary directory, removed after.
set -euo pipefail

package=$(realpath "${1:?usage: check_package.sh PACKAGE.deb [WORK_DIR]}")
if [ -n "${2:-}" ]; then
    work=$2
    mkdir -p "$work"
    trap 'rm -rf "$work/root"' EXIT
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
root=$work/root

echo "check_package: lintian"
lintian --fail-on error "$package"

echo "check_package: a clean root"
rm -rf "$root"
debootstrap --variant=minbase bookworm "$root" ${DEBOOTSTRAP_MIRROR:-} >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
cp "$package" "$root/tmp/"

# in_root COMMAND...: runs COMMAND in the root, with a /proc of its own (the
# dynamic loader reads $ORIGIN from it) that ends with it.
in_root() {
    unshare --pid --fork --mount-proc="$root/proc" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/tmp DEBIAN_FRONTEND=noninteractive "$@"
}

echo "check_package: apt install ./$(basename "$package")"
in_root apt-get update -qq
# man-db as a user's system has it; the package only brings the page.
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$package")" man-db >"$work/apt.log" 2>&1 ||
    { tail -20 "$work/apt.log"; exit 1; }

echo "check_package: the installed program"
in_root pyrewick --help >/dev/null
in_root sh -c 'cd /tmp && pyrewick render --frames 30 --quiet -o x.png && test -s x.png'
# A song, through the decoder and the libraries apt brought for it.
"$(dirname "$0")"/write_song.py "$root/tmp/song.wav"
in_root sh -c 'cd /tmp && pyrewick analyze song.wav -o song.levels && test -s song.levels'
in_root sh -c 'man -P cat pyrewick | grep -q "pyrewick render"'
for completion in /usr/share/bash-completion/completions/pyrewick /usr/share/zsh/vendor-completions/_pyrewick \
    /usr/share/fish/vendor_completions.d/pyrewick.fish; do
    [ -s "$root$completion" ] || { echo "check_package: no $completion" >&2; exit 1; }
done

echo "check_package: the GStreamer element"
in_root apt-get install -y -qq --no-install-recommends gstreamer1.0-tools >>"$work/apt.log" 2>&1 ||
    { tail -20 "$work/apt.log"; exit 1; }
in_root gst-inspect-1.0 pyrewick >/dev/null
echo "check_package: $(basename "$package") installs and runs in a clean Debian 12"
