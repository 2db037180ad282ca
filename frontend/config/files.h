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

// ---- Replacing a file ----
// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`, so the
// old file stays whole until the new one is complete. The old file's mode is kept; a symbolic
// link is followed, so the link stays and its target is replaced. An error text, or empty.
std::string ReplaceFile(const std::string& path, std::string_view bytes);

// ---- New files ----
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
// blorp0002.png, ...: the file is written whole under a temporary name, then linked to the
// first free number, so two copies of the game saving at once never overwrite each other.
Saved SaveScreenshotFile(const std::string& folder, const PictureWriter& write);
Saved SaveScreenshotFile(const std::string& folder, std::span<const uint8_t> bytes);
// "saved ~/Pictures/blorp/blorp0003.png", or "screenshot not saved: ...", for standard error.
std::string SavedText(const Saved& saved, const Environment& env);

}  // namespace frontend
