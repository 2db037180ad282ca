// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Writing files safely: folders, atomic replacement, numbered screenshots.
#include "frontend/config/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace frontend {
namespace {

std::string Reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// Writes all of `bytes`, going on after short writes and interruptions; errno on failure.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    bytes.remove_prefix(size_t(put));
  }
  return 0;
}

// What MakeTemporary puts after the stem: mkstemp's six letters and digits.
constexpr std::string_view kTemporaryStem = "blorp";
constexpr size_t kTemporaryLetters = 6;

bool IsTemporaryName(std::string_view name) {
  // Built a piece at a time: GCC 12 sees overlapping copies in "." + stem + "-" that are not.
  std::string prefix(1, '.');
  prefix.append(kTemporaryStem).push_back('-');
  if (name.size() != prefix.size() + kTemporaryLetters || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size()))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// An empty file made under a fresh name in `folder`, open for writing; -1 with errno set.
int MakeTemporary(const std::string& folder, std::string_view stem, std::string& path) {
  std::string pattern =
      (folder.empty() ? std::string(".") : folder) + "/." + std::string(stem) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) path = buffer.data();
  return fd;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself lasting; a folder that cannot be synced loses nothing already written.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Screenshots are blorp0001.png to blorp9999.png, then blorp10000.png to this.
constexpr int kLastShotNumber = 99999;

std::string ShotName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "blorp%04d.png", n);
  return name;
}

// The number of a shot's name ("blorp0042.png": 42), or 0 for any other name.
int ShotNumber(std::string_view name) {
  if (!name.starts_with("blorp") || !name.ends_with(".png")) return 0;
  std::string_view digits = name.substr(5, name.size() - 9);
  if (digits.size() < 4 || digits.size() > 5) return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= kLastShotNumber ? n : 0;
}

// The highest shot number in `folder`, 0 when it holds none (or cannot be read).
int HighestShotNumber(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int highest = 0;
  while (const dirent* entry = readdir(dir)) highest = std::max(highest, ShotNumber(entry->d_name));
  closedir(dir);
  return highest;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string MakeFolders(const std::string& path) {
  if (path.empty()) return {};
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string part = path.substr(0, end);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return Reason(part, errno);
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Reason(path, errno);
  if (!S_ISDIR(st.st_mode)) return Reason(path, ENOTDIR);
  return {};
}

std::string ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string target = path;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    target = resolved;  // a link to the real file stays a link
    std::free(resolved);
  }
  struct stat old;
  bool existed = stat(target.c_str(), &old) == 0;
  mode_t mode = existed ? (old.st_mode & 07777) : NewFileMode();
  std::string folder = FolderOf(target);
  std::string temporary;
  int fd = MakeTemporary(folder, kTemporaryStem, temporary);
  if (fd < 0) return Reason(folder, errno);
  int error = WriteAll(fd, bytes);
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return Reason(target, error);
  }
  SyncFolder(folder);
  return {};
}

OwnFile CheckOwnFile(const std::string& path) {
  OwnFile own{path, ""};
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) own.refusal = Reason(path, errno);
    return own;  // a new file is the player's
  }
  if (S_ISLNK(st.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved) {
      own.target = resolved;
      std::free(resolved);
    }
    if (!resolved || stat(own.target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
      own.refusal = path + ": a symbolic link to no regular file of yours; not followed";
      return own;
    }
  }
  const std::string& name = own.target;
  if (!S_ISREG(st.st_mode)) {
    own.refusal = name + ": not a regular file";
  } else if (st.st_uid != geteuid()) {
    own.refusal = name + ": owned by someone else (user " + std::to_string(st.st_uid) +
                  "); not rewritten, so it keeps its owner";
  } else if (st.st_nlink > 1) {
    own.refusal = name + ": has " + std::to_string(st.st_nlink) +
                  " hard links; not rewritten, so they stay one file";
  } else if ((st.st_mode & S_IWUSR) == 0) {
    own.refusal = name + ": read-only (its owner may not write it); not rewritten";
  }
  return own;
}

void RemoveStaleTemporaries(const std::string& folder, int ageSeconds) {
  int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return;
  }
  const time_t before = std::time(nullptr) - ageSeconds;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    if (IsTemporaryName(entry->d_name) &&
        fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid() && st.st_mtime < before)
      stale.push_back(entry->d_name);
  }
  for (const std::string& name : stale) unlinkat(dirFd, name.c_str(), 0);
  closedir(dir);
}

std::string WithLock(const std::string& path, const std::function<std::string()>& body) {
  const std::string lockPath = path + ".lock";
  // Each holder removes the lock file as it lets go, so one waiting on a removed file tries
  // again on the new one; a few hundred turns of that mean something else is at work.
  for (int turn = 0; turn < 256; ++turn) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return Reason(lockPath, errno);
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != geteuid()) {
      close(fd);
      return lockPath + ": not a lock file of yours; left alone";
    }
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    // A filesystem without locks writes as before, unlocked.
    bool unlocked = locked != 0 && (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP);
    if (locked != 0 && !unlocked) {
      int error = errno;
      close(fd);
      return Reason(lockPath, error);
    }
    struct stat named;
    if (!unlocked && (lstat(lockPath.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
                      named.st_dev != held.st_dev)) {
      close(fd);  // its holder removed it: the next holder makes a new one
      continue;
    }
    std::string result = body();
    unlink(lockPath.c_str());
    close(fd);
    return result;
  }
  return lockPath + ": taken and let go too many times; not waited for longer";
}

std::string NewFileRefusal(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : Reason(path, errno);
  if (S_ISLNK(st.st_mode))
    return path + ": is a symbolic link; a new file is never made through one";
  if (S_ISDIR(st.st_mode)) return path + ": is a folder";
  if (!S_ISREG(st.st_mode)) return path + ": is not a regular file";
  return path + ": is there already; it is never replaced";
}

std::string WriteNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode());
  if (fd < 0) return Reason(path, errno);
  int error =
      WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return {};
  unlink(path.c_str());
  return Reason(path, error);
}

Saved SaveScreenshotFile(const std::string& folder, const PictureWriter& writePicture) {
  if (std::string error = MakeFolders(folder); !error.empty()) return {"", error};
  std::string temporary;
  int fd = MakeTemporary(folder, "blorp-shot", temporary);
  if (fd < 0) return {"", Reason(folder.empty() ? "." : folder, errno)};
  std::string error = writePicture(fd);
  if (!error.empty()) error = (folder.empty() ? std::string(".") : folder) + ": " + error;
  if (error.empty() && fchmod(fd, NewFileMode()) != 0) error = Reason(temporary, errno);
  if (close(fd) != 0 && error.empty()) error = Reason(temporary, errno);
  Saved saved;
  // After the highest number there, never into a gap: the shots keep the order they were taken in.
  for (int n = HighestShotNumber(folder) + 1; error.empty() && n <= kLastShotNumber; ++n) {
    std::string name = ShotName(n);
    std::string path = folder.empty() ? name : folder + "/" + name;
    // link() fails on an existing name, so the number is taken atomically; a filesystem
    // without hard links gets rename without replacing.
    int linked = link(temporary.c_str(), path.c_str());
#ifdef RENAME_NOREPLACE
    if (linked != 0 && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP))
      linked = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
#endif
    if (linked == 0) {
      saved.path = path;
      break;
    }
    if (errno != EEXIST) error = Reason(path, errno);
  }
  if (error.empty() && saved.path.empty())
    error = (folder.empty() ? std::string(".") : folder) + ": " + ShotName(kLastShotNumber) +
            ", the last number, is taken; move the shots elsewhere to take more";
  unlink(temporary.c_str());
  saved.error = error;
  return saved;
}

Saved SaveScreenshotFile(const std::string& folder, std::span<const uint8_t> bytes) {
  return SaveScreenshotFile(folder, [&](int fd) -> std::string {
    int error =
        WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return error == 0 ? std::string() : std::strerror(error);
  });
}

std::string SavedText(const Saved& saved, const Environment& env) {
  if (saved.error.empty()) return "saved " + ShowHome(saved.path, env) + "\n";
  return "screenshot not saved: " + ShowHome(saved.error, env) + "\n";
}

}  // namespace frontend
