# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the -posix compilers, whose threads
# are winpthreads, which std::thread needs); programs run under wine, within a time limit.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BLORP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BLORP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BLORP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BLORP_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BLORP_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${BLORP_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Archive indexer")

# Libraries and headers come from the MinGW tree and the prefix scripts/windows-deps builds
# (given as CMAKE_PREFIX_PATH); programs the build runs come from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BLORP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefix is a root of its own, searched as it is; the machine's own libraries never are.
set(CMAKE_FIND_NO_INSTALL_PREFIX ON)
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
# zlib's static archive (libz.a, not the import library libz.dll.a), so that a program needs no
# DLL of ours.
set(ZLIB_USE_STATIC_LIBS ON)

# The C and C++ runtimes and winpthread linked in: a program needs only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs (and gtest's discovery) run under wine, each within a time limit, in the wine
# prefix cmake/wine-run names (build-windows/wine unless BLORP_WINEPREFIX says another).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
