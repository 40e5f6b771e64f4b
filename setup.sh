#!/usr/bin/env bash
# Sets Pyre Wick up on Debian 12 from nothing: installs the Debian packages
# that are missing, configures and builds (Release unless BUILD_TYPE says
# otherwise), then runs what was asked:
#   ./setup.sh                  set up and build everything
#   ./setup.sh demo             set up, build the program, the add-on and the
#                               kit, and render the demo song to out/demo.mp4
#   ./setup.sh test             set up, build everything and run every test
#   ./setup.sh install [PREFIX] set up, build and install into PREFIX
#                               (default /usr/local)
#   ./setup.sh package          set up, build in build-package/ and write the
#                               Debian package out/pyrewick_VERSION_amd64.deb
set -euo pipefail

cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libasound2-dev libfftw3-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libsndfile1-dev
  ffmpeg xvfb xdotool x11-utils imagemagick libx11-dev libxfixes-dev openbox
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  desktop-file-utils libglib2.0-bin lintian man-db zsh fish tmux
)

install_missing_packages() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure [CMAKE_ARGUMENT...]: configures BUILD_DIR as BUILD_TYPE.
configure() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-} "$@"
}

# build [TARGET...]: builds the targets named, else all.
build() {
  cmake --build "$BUILD_DIR" ${1:+--target "$@"}
}

# install_into PREFIX: configured for PREFIX, so that the paths the build
# writes into its files (the manual's) are the installed ones; through sudo
# when PREFIX cannot be written otherwise.
install_into() {
  local prefix parent sudo=()
  prefix=$(realpath -m "$1")
  configure -DCMAKE_INSTALL_PREFIX="$prefix"
  build pyrewick_installed
  parent=$prefix
  while [ ! -e "$parent" ]; do parent=$(dirname "$parent"); done
  [ -w "$parent" ] || sudo=(sudo)
  "${sudo[@]}" cmake --install "$BUILD_DIR"
  # The MIME cache through which file managers offer the program ("Open
  # With"); a package gets it from desktop-file-utils' trigger instead.
  "${sudo[@]}" update-desktop-database "$prefix/share/applications"
  echo "setup: installed into $prefix (the list of files is $BUILD_DIR/install_manifest.txt)"
}

run_demo() {
  mkdir -p out
  "$BUILD_DIR"/pyrewick render --settings-dir out -y -o out/demo.mp4
  echo "setup: wrote out/demo.mp4, the built-in demo song (15 s) with its pictures and sound"
}

run_tests() {
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
}

# The package is built apart, in Release for the prefix /usr, without tests.
make_package() {
  local BUILD_DIR=build-package BUILD_TYPE=Release
  configure -DCMAKE_INSTALL_PREFIX=/usr -DPYREWICK_TESTS=OFF -DPYREWICK_BENCH=OFF
  build pyrewick_installed
  rm -f "$BUILD_DIR"/package/pyrewick_*.deb
  cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package"
  mkdir -p out
  mv "$BUILD_DIR"/package/pyrewick_*.deb out/
  echo "setup: wrote $(ls out/pyrewick_*_amd64.deb)"
}

install_missing_packages
case "${1:-}" in
  "") configure && build ;;
  demo) configure && build pyrewick vis_Pyrewick && run_demo ;;
  test) configure && build && run_tests ;;
  install) install_into "${2:-/usr/local}" ;;
  package) make_package ;;
  *) echo "usage: ./setup.sh [demo|test|install [PREFIX]|package]" >&2; exit 2 ;;
esac
