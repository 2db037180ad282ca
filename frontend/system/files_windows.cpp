// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The file calls on Windows: the wide calls on UTF-8 paths turned to UTF-16, files binary and
// not inherited, Windows' errors as errno's codes.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "frontend/system/files.h"
#include "frontend/system/paths.h"
#include "platform/host_files.h"

namespace frontend::system {
namespace {

using platform::WidePath;

int LastErrno() { return platform::ErrnoOf(GetLastError()); }

// 100-nanosecond steps since 1601 to seconds since 1970.
int64_t UnixSeconds(FILETIME time) {
  uint64_t steps = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return int64_t(steps / 10000000) - 11644473600LL;
}

// The file at `path` opened only to be looked at (a folder too); `follow` false opens a link
// itself.
HANDLE OpenToLook(const std::string& path, bool follow) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

std::optional<Status> StatusOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    errno = LastErrno();
    return std::nullopt;
  }
  Status s;
  DWORD attributes = info.dwFileAttributes;
  s.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::kLink
           : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::kFolder
           : GetFileType(handle) == FILE_TYPE_DISK     ? Kind::kRegular
                                                       : Kind::kOther;
  s.ownerWrites = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  s.mode = s.ownerWrites ? 0666 : 0444;
  s.links = info.nNumberOfLinks;
  s.changed = UnixSeconds(info.ftLastWriteTime);
  s.device = info.dwVolumeSerialNumber;
  s.node = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return s;
}

}  // namespace

std::optional<Status> StatusOf(const std::string& path, bool follow) {
  HANDLE handle = OpenToLook(path, follow);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = LastErrno();
    return std::nullopt;
  }
  std::optional<Status> status = StatusOfHandle(handle);
  CloseHandle(handle);
  return status;
}

std::optional<Status> StatusOfOpen(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  return StatusOfHandle(handle);
}

std::optional<std::string> Resolved(const std::string& path) {
  std::optional<Status> own = StatusOf(path, false);
  if (!own) return std::nullopt;
  if (own->kind != Kind::kLink) return path;  // as given: only a link is followed
  HANDLE handle = OpenToLook(path, true);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = LastErrno();
    return std::nullopt;
  }
  wchar_t buffer[32768];
  DWORD length = GetFinalPathNameByHandleW(handle, buffer, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  if (length == 0 || length >= 32768) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::wstring_view wide(buffer, length);
  if (wide.starts_with(L"\\\\?\\UNC\\")) {
    return "\\\\" + platform::Utf8Path(wide.substr(8));
  }
  if (wide.starts_with(L"\\\\?\\")) wide.remove_prefix(4);
  return platform::Utf8Path(wide);
}

int MakeFolder(const std::string& path) {
  if (CreateDirectoryW(WidePath(path).c_str(), nullptr)) return 0;
  int error = LastErrno();
  // A file where a folder of the path should be is ENOTDIR, as POSIX says it.
  size_t cut = path.find_last_of("/\\");
  if (error == ENOENT && cut != std::string::npos && cut > 0) {
    std::optional<Status> parent = StatusOf(path.substr(0, cut), true);
    if (parent && parent->kind != Kind::kFolder) return ENOTDIR;
  }
  return error;
}

std::optional<std::vector<std::string>> FolderNames(const std::string& folder) {
  WIN32_FIND_DATAW found;
  std::string pattern = folder.empty()                                  ? std::string("*")
                        : folder.back() == '/' || folder.back() == '\\' ? folder + "*"
                                                                        : folder + "\\*";
  HANDLE find = FindFirstFileW(WidePath(pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};  // empty folder
    errno = platform::ErrnoOf(error);
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    std::string name = platform::Utf8Path(found.cFileName);
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

void SyncFolder(const std::string&) {}

uint32_t NewFileMode() { return 0666; }

int CreateNewFile(const std::string& path, uint32_t) {
  return _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int CreateTemporary(const std::string& folder, const std::string& stem, std::string& path) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  (uint64_t(GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // splitmix64 of the time, the process and a count: a name no other writer is making.
    uint64_t x = seed + 0x9e3779b97f4a7c15ULL * (counter.fetch_add(1) + 1);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    std::string name = folder + kPathSeparator + "." + stem + "-";
    for (int i = 0; i < 6; ++i, x /= 62) name += kLetters[x % 62];
    int fd = CreateNewFile(name, 0);
    if (fd >= 0) {
      path = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int SetMode(int, uint32_t) { return 0; }

int SyncFile(int fd) { return _commit(fd) == 0 ? 0 : errno; }

int CloseFile(int fd) { return _close(fd) == 0 ? 0 : errno; }

int ReplaceWith(const std::string& from, const std::string& to) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  return LastErrno();
}

int AddName(const std::string& from, const std::string& to) {
  std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
  if (CreateHardLinkW(wideTo.c_str(), wideFrom.c_str(), nullptr)) return 0;
  DWORD error = GetLastError();
  // A filesystem without hard links (FAT): a move that never replaces.
  if ((error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
       error == ERROR_ACCESS_DENIED) &&
      MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH))
    return 0;
  if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(wideTo.c_str()) != INVALID_FILE_ATTRIBUTES)
    return EEXIST;
  return platform::ErrnoOf(error == ERROR_ACCESS_DENIED ? GetLastError() : error);
}

int RemoveFile(const std::string& path) {
  if (DeleteFileW(WidePath(path).c_str())) return 0;
  return LastErrno();
}

std::string WithLockFile(const std::string& lockPath, const std::function<std::string()>& body) {
  // Shared for reading and writing so that each taker opens it; not for deleting, so that the
  // file stays while anyone holds it open, and the last to let go removes it.
  HANDLE handle = CreateFileW(WidePath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lockPath + ": " + std::strerror(LastErrno());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(handle);
    return lockPath + ": not a lock file of yours; left alone";
  }
  OVERLAPPED whole{};
  bool unlocked = false;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    DWORD error = GetLastError();
    // A filesystem without locks writes as before, unlocked.
    unlocked = error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
    if (!unlocked) {
      CloseHandle(handle);
      return lockPath + ": " + std::strerror(platform::ErrnoOf(error));
    }
  }
  std::string result = body();
  if (!unlocked) UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(handle);
  // Fails while another holds it open: that one removes it when it lets go.
  DeleteFileW(WidePath(lockPath).c_str());
  return result;
}

}  // namespace frontend::system
