#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# A demo recorded natively on the headless host replays the same natively and compiled for
# Node: outcome, frames, speaker changes and digests.
#   same-demo.sh NATIVE NODE COMPILED.js DATA-FOLDER
set -eu
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$1" record "$4" "$dir/game.demo"
native="$("$1" replay "$4" "$dir/game.demo")"
compiled="$("$2" "$3" replay "$4" "$dir/game.demo")"
case "$native" in
  "outcome 0 exit 0"*) ;;
  *) echo "the native replay did not finish: $native" >&2; exit 1 ;;
esac
if [ "$native" != "$compiled" ]; then
  printf 'native and compiled replays differ:\n%s\n---\n%s\n' "$native" "$compiled" >&2
  exit 1
fi
printf '%s\n' "$native"
