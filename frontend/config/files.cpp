// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Writing files safely: folders, atomic replacement, numbered screenshots.
#include "frontend/config/files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "frontend/system/files.h"
#include "frontend/system/paths.h"

namespace frontend {
namespace {

using system::Kind;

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
  return system::CreateTemporary(folder.empty() ? std::string(".") : folder, std::string(stem),
                                 path);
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
  std::optional<std::vector<std::string>> names =
      system::FolderNames(folder.empty() ? "." : folder);
  int highest = 0;
  if (names)
    for (const std::string& name : *names) highest = std::max(highest, ShotNumber(name));
  return highest;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.size();
  while (slash > 0 && !system::IsSeparator(path[slash - 1])) --slash;
  if (slash == 0) return ".";
  if (slash == 1) return path.substr(0, 1);  // the top: "/"
  // "C:/x": the drive's top, "C:/", not "C:", which is the drive's current folder.
  if (slash == 3 && path[1] == ':' && system::IsAbsolutePath(path)) return path.substr(0, 3);
  return path.substr(0, slash - 1);
}

std::string MakeFolders(const std::string& path) {
  if (path.empty()) return {};
  for (size_t end = 1;; ++end) {
    while (end < path.size() && !system::IsSeparator(path[end])) ++end;
    std::string part = path.substr(0, end);
    // "C:" is a drive, never a folder to make.
    bool drive = part.size() == 2 && part[1] == ':' && system::IsAbsolutePath(part + "/");
    if (!drive && !system::IsSeparator(part.back())) {
      int error = system::MakeFolder(part);
      // Windows can say "access denied" for a folder that is there already: only a failure
      // with no folder there counts.
      if (error != 0 && error != EEXIST) {
        std::optional<system::Status> there = system::StatusOf(part, true);
        if (!there || there->kind != Kind::kFolder) return Reason(part, error);
      }
    }
    if (end >= path.size()) break;
  }
  std::optional<system::Status> st = system::StatusOf(path, true);
  if (!st) return Reason(path, errno);
  if (st->kind != Kind::kFolder) return Reason(path, ENOTDIR);
  return {};
}

std::string ReplaceFile(const std::string& path, std::string_view bytes) {
  // A link to the real file stays a link.
  std::string target = system::Resolved(path).value_or(path);
  std::optional<system::Status> old = system::StatusOf(target, true);
  uint32_t mode = old ? old->mode : system::NewFileMode();
  std::string folder = FolderOf(target);
  std::string temporary;
  int fd = MakeTemporary(folder, kTemporaryStem, temporary);
  if (fd < 0) return Reason(folder, errno);
  int error = WriteAll(fd, bytes);
  if (error == 0) error = system::SetMode(fd, mode);
  if (error == 0) error = system::SyncFile(fd);
  if (int closed = system::CloseFile(fd); closed != 0 && error == 0) error = closed;
  if (error == 0) error = system::ReplaceWith(temporary, target);
  if (error != 0) {
    system::RemoveFile(temporary);
    return Reason(target, error);
  }
  // Makes the rename itself lasting.
  system::SyncFolder(folder);
  return {};
}

OwnFile CheckOwnFile(const std::string& path) {
  OwnFile own{path, ""};
  std::optional<system::Status> st = system::StatusOf(path, false);
  if (!st) {
    if (errno != ENOENT) own.refusal = Reason(path, errno);
    return own;  // a new file is the player's
  }
  if (st->kind == Kind::kLink) {
    std::optional<std::string> resolved = system::Resolved(path);
    if (resolved) {
      own.target = *resolved;
      st = system::StatusOf(own.target, true);
    }
    if (!resolved || !st || st->kind != Kind::kRegular || !st->mine) {
      own.refusal = path + ": a symbolic link to no regular file of yours; not followed";
      return own;
    }
  }
  const std::string& name = own.target;
  if (st->kind != Kind::kRegular) {
    own.refusal = name + ": not a regular file";
  } else if (!st->mine) {
    own.refusal = name + ": owned by someone else (user " + std::to_string(st->owner) +
                  "); not rewritten, so it keeps its owner";
  } else if (st->links > 1) {
    own.refusal = name + ": has " + std::to_string(st->links) +
                  " hard links; not rewritten, so they stay one file";
  } else if (!st->ownerWrites) {
    own.refusal = name + ": read-only (its owner may not write it); not rewritten";
  }
  return own;
}

void RemoveStaleTemporaries(const std::string& folder, int ageSeconds) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  std::optional<std::vector<std::string>> names = system::FolderNames(where);
  if (!names) return;
  const int64_t before = int64_t(std::time(nullptr)) - ageSeconds;
  for (const std::string& name : *names) {
    if (!IsTemporaryName(name)) continue;
    std::string path = where + system::kPathSeparator + name;
    std::optional<system::Status> st = system::StatusOf(path, false);
    if (st && st->kind == Kind::kRegular && st->mine && st->changed < before)
      system::RemoveFile(path);
  }
}

std::string WithLock(const std::string& path, const std::function<std::string()>& body) {
  return system::WithLockFile(path + ".lock", body);
}

std::string NewFileRefusal(const std::string& path) {
  std::optional<system::Status> st = system::StatusOf(path, false);
  if (!st) return errno == ENOENT ? std::string() : Reason(path, errno);
  if (st->kind == Kind::kLink)
    return path + ": is a symbolic link; a new file is never made through one";
  if (st->kind == Kind::kFolder) return path + ": is a folder";
  if (st->kind != Kind::kRegular) return path + ": is not a regular file";
  return path + ": is there already; it is never replaced";
}

std::string WriteNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  int fd = system::CreateNewFile(path, system::NewFileMode());
  if (fd < 0) return Reason(path, errno);
  int error =
      WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (int closed = system::CloseFile(fd); closed != 0 && error == 0) error = closed;
  if (error == 0) return {};
  system::RemoveFile(path);
  return Reason(path, error);
}

Saved SaveScreenshotFile(const std::string& folder, const PictureWriter& writePicture) {
  if (std::string error = MakeFolders(folder); !error.empty()) return {"", error};
  std::string temporary;
  int fd = MakeTemporary(folder, "blorp-shot", temporary);
  if (fd < 0) return {"", Reason(folder.empty() ? "." : folder, errno)};
  std::string error = writePicture(fd);
  if (!error.empty()) error = (folder.empty() ? std::string(".") : folder) + ": " + error;
  if (error.empty()) {
    if (int failed = system::SetMode(fd, system::NewFileMode()); failed != 0)
      error = Reason(temporary, failed);
  }
  if (int closed = system::CloseFile(fd); closed != 0 && error.empty())
    error = Reason(temporary, closed);
  Saved saved;
  // After the highest number there, never into a gap: the shots keep the order they were taken in.
  for (int n = HighestShotNumber(folder) + 1; error.empty() && n <= kLastShotNumber; ++n) {
    std::string name = ShotName(n);
    std::string path = folder.empty() ? name : folder + system::kPathSeparator + name;
    // The second name is never put over one there, so the number is taken atomically.
    int named = system::AddName(temporary, path);
    if (named == 0) {
      saved.path = path;
      break;
    }
    if (named != EEXIST) error = Reason(path, named);
  }
  if (error.empty() && saved.path.empty())
    error = (folder.empty() ? std::string(".") : folder) + ": " + ShotName(kLastShotNumber) +
            ", the last number, is taken; move the shots elsewhere to take more";
  system::RemoveFile(temporary);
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
