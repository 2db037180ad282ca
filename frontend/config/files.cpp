// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Writing files safely: folders, atomic replacement, numbered screenshots.
#include "frontend/config/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace frontend {
namespace {

std::string Reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

}  // namespace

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
  int fd = MakeTemporary(folder, "blorp", temporary);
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
  for (int n = 1; error.empty() && n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "blorp%04d.png", n);
    std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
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
    error =
        (folder.empty() ? std::string(".") : folder) + ": blorp0001.png to blorp9999.png are taken";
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
