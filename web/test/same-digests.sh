#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# The scripted game natively and compiled for Node must print the same frames, tones, output
# and exit code.   same-digests.sh NATIVE NODE COMPILED.js DATA-FOLDER
set -eu
native="$("$1" "$4")"
compiled="$("$2" "$3" "$4")"
frames="$(printf '%s\n' "$native" | grep -c '^frame ')"
if [ "$frames" -lt 20 ]; then
  echo "the native run showed only $frames frames" >&2
  exit 1
fi
if [ "$native" != "$compiled" ]; then
  echo "native and compiled runs differ:" >&2
  printf '%s\n' "$native" > native.txt
  printf '%s\n' "$compiled" > compiled.txt
  diff native.txt compiled.txt >&2 || true
  exit 1
fi
echo "$frames frames, $(printf '%s\n' "$native" | grep -c '^tone ') tones: the same"
