# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# How many jobs a build runs at once: the user's CMAKE_BUILD_PARALLEL_LEVEL, else a job count in
# MAKEFLAGS (-jN, -j N, --jobs=N), else the machine's processors. Sourced by ./play, ./run-tests
# and packaging/build-deb.

blorp_jobs() {
  local level=${CMAKE_BUILD_PARALLEL_LEVEL:-} word next=""
  if [[ $level =~ ^[1-9][0-9]*$ ]]; then
    echo "$level"
    return
  fi
  for word in ${MAKEFLAGS:-}; do
    if [ "$next" = 1 ]; then
      [[ $word =~ ^[1-9][0-9]*$ ]] && level=$word
      next=""
      continue
    fi
    case $word in
    -j | --jobs) next=1 ;;
    -j[1-9]* | j[1-9]*) [[ ${word#*j} =~ ^[0-9]+$ ]] && level=${word#*j} ;;
    --jobs=[1-9]*) [[ ${word#--jobs=} =~ ^[0-9]+$ ]] && level=${word#--jobs=} ;;
    esac
  done
  echo "${level:-$(nproc)}"
}
