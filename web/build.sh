#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# Builds the game's page into a folder of static files that any web server can serve:
#   web/build.sh [--dat FILE] [--icon-tool PROGRAM] [-j N] [OUT]
# OUT defaults to build-web; the page is OUT/site. Without --dat or --icon-tool, the packer and
# blorp.dat, or the icon tool, are built first by the normal CMake build in OUT/native. Every
# file of the page also gets a .gz copy beside it.
# Jobs: -j N, else CMAKE_BUILD_PARALLEL_LEVEL, else the -j of a make that runs this (the
# web_site target), else one a processor.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dat=""
icon_tool=""
werror=OFF
jobs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dat) dat="$2"; shift 2 ;;
    --icon-tool) icon_tool="$2"; shift 2 ;;
    --werror) werror=ON; shift ;;
    -j | --jobs) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    --jobs=*) jobs="${1#--jobs=}"; shift ;;
    *) break ;;
  esac
done
out="$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)"
# A make that runs this says its -j in MAKEFLAGS; its jobserver is not open to this script's
# commands, so its count is taken as this build's own and its flags are not handed on (a
# sub-make given both would warn that it resets them).
if [ -z "$jobs" ] && [ -n "${MAKEFLAGS:-}" ]; then
  for flag in $MAKEFLAGS; do
    case "$flag" in
      -j[0-9]*) jobs="${flag#-j}" ;;
      --jobs=[0-9]*) jobs="${flag#--jobs=}" ;;
    esac
  done
fi
unset MAKEFLAGS MFLAGS MAKELEVEL
jobs="${jobs:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
case "$jobs" in
  '' | *[!0-9]* | 0) echo "build.sh: the job count must be a whole number above 0, not '$jobs'" >&2; exit 2 ;;
esac
# Debian's emscripten runs its tools on whichever node is first on the path; a node that is
# not Debian's does not know where Debian keeps the modules they need.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

if [ -z "$dat" ] || [ -z "$icon_tool" ]; then
  cmake -S "$root" -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DBLORP_SDL=OFF -DBLORP_TESTS=OFF \
    -DBLORP_BENCH=OFF -DBLORP_WEB=OFF >/dev/null
  cmake --build "$out/native" -j"$jobs" --target blorp_dat icon_tool >/dev/null
  dat="${dat:-$out/native/blorp.dat}"
  icon_tool="${icon_tool:-$out/native/icon_tool}"
fi

# Built for size: the game asks little of the processor, and every byte is downloaded.
emcmake cmake -S "$root/web/wasm" -B "$out/wasm" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DBLORP_WERROR="$werror" >/dev/null
cmake --build "$out/wasm" -j"$jobs" >/dev/null

site="$out/site"
rm -rf "$site.new"
mkdir -p "$site.new"
cp "$root"/web/site/{index.html,page.js,manifest.webmanifest,icon.svg} "$site.new/"
# The runtime's functions are mostly first called at the start, each then compiled on the
# page's thread: the comment has Chromium compile the whole file while it downloads, off it.
{ echo '//# allFunctionsCalledOnLoad'; cat "$out/wasm/blorp.js"; } > "$site.new/blorp.js"
cp "$out/wasm/blorp.wasm" "$site.new/"
cp "$dat" "$site.new/blorp.dat"
# The installed app's icons, and the one a phone's home screen shows, from the desktop's icon.
"$icon_tool" png "$root/data/icon.png" 192 "$site.new/icon-192.png"
"$icon_tool" png "$root/data/icon.png" 512 "$site.new/icon-512.png"
"$icon_tool" png "$root/data/icon.png" 180 "$site.new/apple-touch-icon.png"
# The service worker keeps this version's files under a name of their own.
version="$(cat "$site.new"/* | sha256sum | cut -c1-12)"
sed "s/@VERSION@/$version/" "$root/web/site/sw.js" > "$site.new/sw.js"
for file in "$site.new"/*; do gzip -9 -n -k "$file"; done
rm -rf "$site"
mv "$site.new" "$site"
echo "$site"
