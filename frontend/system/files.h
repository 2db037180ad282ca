// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The operating system's file calls the front end builds on: UTF-8 paths, binary files, errno's
// codes for failures. POSIX calls them as they are; Windows through its wide calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend::system {

// ---- What is at a path ----
enum class Kind { kRegular, kFolder, kLink, kOther };
struct Status {
  Kind kind = Kind::kOther;
  uint32_t mode = 0;              // permission bits (07777); Windows: 0444 or 0666 by read-only
  uint32_t owner = 0;             // the owner's user id; 0 on Windows
  bool mine = true;               // the owner is this process's user; always on Windows
  bool ownerWrites = true;        // its owner may write it (not read-only)
  uint64_t links = 1;             // hard links
  int64_t changed = 0;            // last modified, seconds since 1970
  uint64_t device = 0, node = 0;  // which file it is: equal for two names of one file
};
// stat (`follow`: a link's target) or lstat (the link itself); none with errno set.
std::optional<Status> StatusOf(const std::string& path, bool follow);
std::optional<Status> StatusOfOpen(int fd);  // fstat
// `path` with its links followed to the file they name (realpath); none with errno set.
// Windows follows only a path that is a link, and gives any other as it is.
std::optional<std::string> Resolved(const std::string& path);

// ---- Folders ----
int MakeFolder(const std::string& path);  // mkdir, mode 0755 less the umask: 0 or errno
// The names in `folder` but . and ..; none when it cannot be read.
std::optional<std::vector<std::string>> FolderNames(const std::string& folder);
// Makes a rename into `folder` lasting (fsync of the folder); Windows' renames write through.
void SyncFolder(const std::string& folder);

// ---- Files ----
uint32_t NewFileMode();  // 0666 less the umask: the mode a new file is made with
// Makes `path` new, never over anything there (a link included), open for writing: the
// descriptor, or -1 with errno set.
int CreateNewFile(const std::string& path, uint32_t mode);
// An empty file made as FOLDER/.STEM-XXXXXX with six fresh letters and digits, open for
// writing; its path in `path`. The descriptor, or -1 with errno set.
int CreateTemporary(const std::string& folder, const std::string& stem, std::string& path);
int SetMode(int fd, uint32_t mode);  // fchmod: 0 or errno; Windows keeps its own rights
int SyncFile(int fd);                // its bytes on the disk: 0 or errno
int CloseFile(int fd);               // 0 or errno
// `from` renamed over `to`, atomically where the filesystem can (rename, or MoveFileEx
// replacing and writing through): 0 or errno.
int ReplaceWith(const std::string& from, const std::string& to);
// `from` given the second name `to` only where nothing has it (link, else a rename that never
// replaces): 0, or errno (EEXIST when `to` is taken).
int AddName(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);  // unlink: 0 or errno

// ---- Locking ----
// Runs `body` holding an exclusive lock on the file `lockPath`, made for it and removed after,
// so that processes writing the same file take turns (flock; LockFileEx on Windows). `body`'s
// result, or why the lock could not be had ("PATH: reason").
std::string WithLockFile(const std::string& lockPath, const std::function<std::string()>& body);

}  // namespace frontend::system
