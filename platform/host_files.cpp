// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The host's files: POSIX open and pread, or the C runtime's wide open and ReadFile at an offset.
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace platform {

#ifndef _WIN32

// Type and size come from the open descriptor, not from a second look at the path, so they
// describe the very file later reads use. The caller owns the descriptor and closes it.
int OpenRegularFile(const std::string& path, uint64_t* size) {
  // Non-blocking, so a named pipe cannot hold the open; only a regular file is kept.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // A failed fstat ends here too. Callers test for this value before trusting errno, which
    // close() may have changed.
    return kNotRegularFile;
  }
  if (size) *size = uint64_t(st.st_size);
  return fd;
}

int64_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
  ssize_t got;
  do {
    // pread takes its own offset and leaves the file position alone, so a retry asks for the same
    // bytes. It may give fewer than `count`.
    got = pread(fd, buffer, count, off_t(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

#else

// The first conversion call only measures, the second fills. Empty input returns early because the
// call rejects a zero length; a failed measurement gives an empty string.
std::wstring WidePath(std::string_view utf8) {
  if (utf8.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
  return wide;
}

// Lengths differ between encodings, hence the measuring call: the single unit U+00E9 becomes two
// bytes.
std::string Utf8Path(std::wstring_view wide) {
  if (wide.empty()) return {};
  int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
  return utf8;
}

int ErrnoOf(unsigned long windowsError) {
  switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOTSUP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

int OpenRegularFile(const std::string& path, uint64_t* size) {
  std::wstring wide = WidePath(path);
  // A folder cannot be opened by the C runtime at all: told apart first, as on POSIX.
  struct _stat64 st;
  // A failed look falls through, so that _wopen sets errno.
  if (_wstat64(wide.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kNotRegularFile;
  int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  // Asked again of the descriptor, since the path may have changed between the look and the open.
  if (_fstat64(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    _close(fd);
    return kNotRegularFile;
  }
  if (size) *size = uint64_t(st.st_size);
  return fd;
}

int64_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  // The offset travels in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  at.Offset = DWORD(offset & 0xffffffffu);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD got = 0;
  // ReadFile counts in 32 bits, so a 3 GiB request yields at most 2,147,483,647 bytes; callers
  // continue from there.
  DWORD ask = count > 0x7fffffff ? 0x7fffffff : DWORD(count);
  if (!ReadFile(handle, buffer, ask, &got, &at)) {
    DWORD error = GetLastError();
    // With an explicit offset, reading at the end is reported as an error; 0 matches pread.
    if (error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOf(error);
    return -1;
  }
  return int64_t(got);
}

#endif

}  // namespace platform
