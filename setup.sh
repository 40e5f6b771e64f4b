#!/usr/bin/env bash
# Sets Pyre Wick up on Debian 12 from nothing: installs the Debian packages
# that are missing, configures and builds (Release unless BUILD_TYPE says
# otherwise), then runs what was asked:
#   ./setup.sh          set up and build only
#   ./setup.sh demo     set up, build and render the demo song to out/demo.mp4
#   ./setup.sh test     set up, build and run every test
set -euo pipefail

cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libasound2-dev libsndfile1-dev libfftw3-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  ffmpeg xvfb xfonts-base xdotool x11-apps x11-utils imagemagick libx11-dev tmux
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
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

build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-}
  cmake --build "$BUILD_DIR"
}

run_demo() {
  mkdir -p out
  "$BUILD_DIR"/pyrewick render --settings-dir out -y -o out/demo.mp4
  echo "setup: wrote out/demo.mp4, the built-in demo song (15 s) with its pictures and sound"
}

run_tests() {
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
}

install_missing_packages
build
case "${1:-}" in
  "") ;;
  demo) run_demo ;;
  test) run_tests ;;
  *) echo "usage: ./setup.sh [demo|test]" >&2; exit 2 ;;
esac
