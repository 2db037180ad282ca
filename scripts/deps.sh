# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# Debian packages the project needs, and a function that installs the missing ones.
# Sourced by ./play and ./run-tests.

# To build and play: compiler, build tools, SDL2, PulseAudio's client library, libpng, FreeType
# and the fonts the data set is drawn from.
BLORP_BUILD_PACKAGES="g++ cmake make pkg-config libsdl2-dev libpulse-dev libpng-dev libfreetype-dev fonts-dejavu-core xfonts-base"
# To run every test: GoogleTest, Google Benchmark, a headless X server and what drives it, a
# sound server and its tools for the sound tests, clang for the fuzzers, clang-format for the
# format check.
BLORP_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool openbox weston xwayland pulseaudio pulseaudio-utils clang libclang-rt-dev clang-format"
# To check the licences and the Debian package: reuse, the package builder's helpers and flags,
# the ELF reader, lintian, and the desktop entry, AppStream and manual page checkers.
BLORP_PACKAGING_PACKAGES="reuse dpkg-dev binutils file lintian desktop-file-utils appstream mandoc"
# To build the page and run its tests in a browser: emscripten, and Chromium run headless.
BLORP_WEB_PACKAGES="emscripten chromium"
# To run bench/run: Google Benchmark, the headless X server and xdotool, and for the sound
# benchmark a sound server with its tools, DOSBox and the assembler for its anchor program.
BLORP_BENCH_PACKAGES="libbenchmark-dev xvfb xdotool python3 pulseaudio pulseaudio-utils dosbox nasm zip"
# To cross-build for Windows and run its tests under wine (scripts/windows-deps,
# scripts/windows-tests): MinGW-w64 with POSIX threads, its zlib, wine, and dpkg-source, which
# unpacks the Debian source packages SDL2, libpng and GoogleTest are built from.
BLORP_WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine dpkg-dev cmake make"
# To make the README's animation (scripts/make-animation only): the animated PNG assembler.
BLORP_ANIMATION_PACKAGES="apngasm"

blorp_install_missing() {
  local missing="" pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
      missing="$missing $pkg"
    fi
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These Debian packages are missing:$missing" >&2
      echo "Install them as root: apt-get install$missing" >&2
      return 1
    fi
  fi
  # Other builds on the machine may hold apt's lock for a while: wait for it.
  $sudo apt-get -o DPkg::Lock::Timeout=300 update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
    --no-install-recommends $missing || return 1
}
