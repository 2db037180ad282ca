// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The POSIX calls the shared tests make, so that they build for Windows too: on POSIX the
// system's headers; on Windows chmod, stat and lstat on paths, and stand-ins that fail for the
// rest, whose tests tests/CMakeLists.txt leaves out there.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>

namespace posix_calls {
inline int Unsupported() {
  errno = ENOSYS;
  return -1;
}
}  // namespace posix_calls

// ---- Files, on wide paths ----
// The owner's write bit is the read-only attribute; the rest Windows does not keep.
inline int chmod(const wchar_t* path, int mode) {
  return _wchmod(path, (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD);
}
inline int stat(const wchar_t* path, struct stat* st) {
  struct _stat64 wide;
  if (_wstat64(path, &wide) != 0) return -1;
  *st = {};
  st->st_mode = wide.st_mode;
  st->st_size = _off_t(wide.st_size);
  st->st_mtime = time_t(wide.st_mtime);
  st->st_nlink = wide.st_nlink;
  return 0;
}
inline int lstat(const wchar_t* path, struct stat* st) { return stat(path, st); }
inline int lstat(const char* path, struct stat* st) { return ::stat(path, st); }
inline int truncate(const wchar_t* path, int64_t size) {
  std::error_code error;
  std::filesystem::resize_file(path, uint64_t(size), error);
  return error ? -1 : 0;
}
inline int mkfifo(const wchar_t*, int) { return posix_calls::Unsupported(); }
inline int chown(const wchar_t*, int, int) { return posix_calls::Unsupported(); }
struct timespec;
constexpr int AT_FDCWD = -100;
constexpr int AT_SYMLINK_NOFOLLOW = 0x100;
inline int utimensat(int, const wchar_t*, const struct timespec*, int) {
  return posix_calls::Unsupported();
}

// ---- Users and processes ----
using uid_t = int;
inline int geteuid() { return 1000; }  // never root: no test skips for it
inline pid_t fork() { return posix_calls::Unsupported(); }
inline int pipe(int fds[2]) { return _pipe(fds, 4096, 0x8000 /* _O_BINARY */); }
inline pid_t waitpid(pid_t, int*, int) { return posix_calls::Unsupported(); }
inline bool WIFEXITED(int) { return false; }
inline int WEXITSTATUS(int status) { return status; }
inline int WTERMSIG(int) { return 0; }

// ---- Limits and signals ----
using rlim_t = uint64_t;
constexpr rlim_t RLIM_INFINITY = ~rlim_t(0);
struct rlimit {
  rlim_t rlim_cur, rlim_max;
};
enum { RLIMIT_AS, RLIMIT_FSIZE };
inline int getrlimit(int, rlimit*) { return posix_calls::Unsupported(); }
inline int setrlimit(int, const rlimit*) { return posix_calls::Unsupported(); }
constexpr int SIGXFSZ = 25;
using sighandler_t = void (*)(int);
enum { _SC_PAGESIZE = 30 };
inline long sysconf(int) { return 4096; }
#endif
