// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The host's files as every layer reads them, the same on POSIX and Windows: UTF-8 paths, binary,
// never inherited by a program started, never waiting on a named pipe; regular files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---- Reading ----
constexpr int kNotRegularFile = -2;  // what OpenRegularFile gives for a folder, device or pipe
// Opens `path` for reading: its descriptor; -1 with errno set when it cannot be opened, or
// kNotRegularFile when it is there but no regular file. `size`, when given, gets its bytes.
int OpenRegularFile(const std::string& path, uint64_t* size = nullptr);
// Up to `count` bytes at byte `offset`, going on after interruptions: the bytes read (0 at
// the end), or -1 with errno set.
int64_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset);

#ifdef _WIN32
// ---- Windows' wide calls ----
std::wstring WidePath(std::string_view utf8);  // UTF-8 as UTF-16, for the wide (W) calls
std::string Utf8Path(std::wstring_view wide);  // UTF-16 back to UTF-8
int ErrnoOf(unsigned long windowsError);       // GetLastError's code as the errno it means
#endif

}  // namespace platform
