// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Writing files safely: folders made on demand, a file replaced atomically, and numbered
// screenshots that never overwrite anything. Failures come back as text with errno's reason.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "frontend/config/paths.h"

namespace frontend {

// ---- Folders ----
// mkdir -p: each missing folder made with mode 0755 less the umask. An error text, or empty.
std::string MakeFolders(const std::string& path);
// The folder `path` names a file in: "." for a bare name, "/" for one at the top.
std::string FolderOf(const std::string& path);

// ---- Replacing a file ----
// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`, so the
// old file stays whole until the new one is complete. The old file's mode is kept; a symbolic
// link is followed, so the link stays and its target is replaced. An error text, or empty.
std::string ReplaceFile(const std::string& path, std::string_view bytes);

// ---- Replacing the player's own file ----
// What ReplaceFile may replace for `path` in the player's name (a file kept by hand, such as
// the settings): a symbolic link is followed only to a regular file the player owns, and a file
// someone else owns, one with more than one hard link or one its owner may not write is
// refused, as replacing it would change its owner, split its links or undo its protection.
struct OwnFile {
  std::string target;   // the file to replace: `path`, or the file its link names
  std::string refusal;  // "PATH: why not"; empty when `target` may be replaced
};
OwnFile CheckOwnFile(const std::string& path);
// Removes from `folder` ReplaceFile's temporaries (.blorp-XXXXXX) a copy killed while writing
// left behind, those last changed more than `ageSeconds` ago: regular files the player owns,
// named exactly so; nothing else is touched.
void RemoveStaleTemporaries(const std::string& folder, int ageSeconds);

// ---- Locking ----
// Runs `body` holding an exclusive advisory lock (flock) on PATH.lock beside `path`, made for it
// and removed after, so copies of the game writing `path` at once take turns. `body`'s result,
// or why the lock could not be had ("PATH.lock: reason").
std::string WithLock(const std::string& path, const std::function<std::string()>& body);

// ---- New files ----
// Why a new file cannot be made as `path`, told before anything else is done: "PATH: is a
// symbolic link", "is a folder", "is not a regular file" or "is there already"; empty when
// nothing is there (a folder that is missing fails only at the creation).
std::string NewFileRefusal(const std::string& path);
// Creates `path` with `bytes`, never over anything already there (a link included); a file
// left half written is removed. An error text, or empty.
std::string WriteNewFile(const std::string& path, std::span<const uint8_t> bytes);

// ---- Numbered screenshots ----
struct Saved {
  std::string path;   // the file written; empty on failure
  std::string error;  // "PATH: reason" (errno's message); empty on success
};
// Writes the picture to an open file; the reason it could not (no path needed), or empty.
using PictureWriter = std::function<std::string(int fd)>;
// Saves into `folder` (made when missing; empty is the current folder) as blorp0001.png,
// blorp0002.png, ..., blorp9999.png, blorp10000.png, up to blorp99999.png, the number after the
// highest there: the file is written whole under a temporary name, then linked to its number,
// so two copies of the game saving at once never overwrite each other.
Saved SaveScreenshotFile(const std::string& folder, const PictureWriter& write);
Saved SaveScreenshotFile(const std::string& folder, std::span<const uint8_t> bytes);
// "saved ~/Pictures/blorp/blorp0003.png", or "screenshot not saved: ...", for standard error.
std::string SavedText(const Saved& saved, const Environment& env);

}  // namespace frontend
