// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The file calls on POSIX: as they are, each file closed on exec.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/system/files.h"

namespace frontend::system {
namespace {

Status FromStat(const struct stat& st) {
  Status s;
  s.kind = S_ISREG(st.st_mode)   ? Kind::kRegular
           : S_ISDIR(st.st_mode) ? Kind::kFolder
           : S_ISLNK(st.st_mode) ? Kind::kLink
                                 : Kind::kOther;
  s.mode = uint32_t(st.st_mode & 07777);
  s.owner = uint32_t(st.st_uid);
  s.mine = st.st_uid == geteuid();
  s.ownerWrites = (st.st_mode & S_IWUSR) != 0;
  s.links = uint64_t(st.st_nlink);
  s.changed = int64_t(st.st_mtime);
  s.device = uint64_t(st.st_dev);
  s.node = uint64_t(st.st_ino);
  return s;
}

}  // namespace

std::optional<Status> StatusOf(const std::string& path, bool follow) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return std::nullopt;
  return FromStat(st);
}

std::optional<Status> StatusOfOpen(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return FromStat(st);
}

std::optional<std::string> Resolved(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out = resolved;
  std::free(resolved);
  return out;
}

int MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 ? 0 : errno; }

std::optional<std::vector<std::string>> FolderNames(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

void SyncFolder(const std::string& folder) {
  // A folder that cannot be synced loses nothing already written.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

uint32_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int CreateNewFile(const std::string& path, uint32_t mode) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
}

int CreateTemporary(const std::string& folder, const std::string& stem, std::string& path) {
  std::string pattern = folder + "/." + stem + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) path = buffer.data();
  return fd;
}

int SetMode(int fd, uint32_t mode) { return fchmod(fd, mode_t(mode)) == 0 ? 0 : errno; }
int SyncFile(int fd) { return fsync(fd) == 0 ? 0 : errno; }
int CloseFile(int fd) { return close(fd) == 0 ? 0 : errno; }

int ReplaceWith(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int AddName(const std::string& from, const std::string& to) {
  // link() fails on an existing name, so the name is taken atomically; a filesystem without
  // hard links gets rename without replacing.
  int linked = link(from.c_str(), to.c_str());
#ifdef RENAME_NOREPLACE
  if (linked != 0 && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP))
    linked = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
  return linked == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

std::string WithLockFile(const std::string& lockPath, const std::function<std::string()>& body) {
  auto reason = [&](int error) { return lockPath + ": " + std::strerror(error); };
  // Each holder removes the lock file as it lets go, so one waiting on a removed file tries
  // again on the new one; a few hundred turns of that mean something else is at work.
  for (int turn = 0; turn < 256; ++turn) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return reason(errno);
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
      return reason(error);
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

}  // namespace frontend::system
