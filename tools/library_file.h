// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Library files for the packer: writing a DataLibrary from its entries, reading one back to
// list, check or extract it, and whole-file input and output. A file is written under a
// temporary name beside its target and renamed at the end, so a failure leaves no partial output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/library_format.h"

namespace pack {

// ---- Entries ----
struct LibraryEntry {
  std::string name;         // 1 to 13 characters, stored upper case
  uint8_t type = 0;         // 1 PCX, 2 pixel runs, 3 packed pixel runs, any other raw
  uint16_t imageWidth = 0;  // pixels; written for types 2 and 3 only
  std::vector<uint8_t> data;
};

// Whether `name` can be stored and written in a manifest and as a file name: 1 to 13
// printable ASCII characters, no blank, '#', '/' or '\', not "." or "..". On failure `error`
// says why.
bool ValidEntryName(const std::string& name, std::string& error);
std::string UpperCase(const std::string& name);
// The name with every byte outside printable ASCII (and the backslash) written as \xNN.
std::string Printable(const std::string& name);
// Printable, in double quotes: how a name or path from outside appears in a message.
std::string Quoted(const std::string& text);

// ---- The file format ----
// Bytes, at most: an entry's data (dataLength is signed 32-bit), and the whole library (the
// game's file offsets are signed 32-bit too).
struct SizeLimits {
  uint64_t entry = uint64_t(kMaxDataLength);
  uint64_t library = uint64_t(kMaxDataLength);
};
// Whether `entries` fit the limits; on failure `error` names the entry and the limit.
bool FitsLimits(const std::vector<LibraryEntry>& entries, const SizeLimits& limits,
                std::string& error);
// Each entry: a 128-byte header (name and its NUL in 14 bytes, type at 14, dataLength at 16,
// imageWidth at 20, every other byte 0), then its data. The same entries give the same bytes.
// The entries must fit the format's limits (FitsLimits).
std::vector<uint8_t> LibraryBytes(const std::vector<LibraryEntry>& entries);
// Splits a library into its entries; false when the file is empty, a header is cut short, a
// name has no NUL, or an entry's data runs past the end of the file.
bool ParseLibrary(const std::vector<uint8_t>& bytes, std::vector<LibraryEntry>& entries,
                  std::string& error);

// ---- Files ----
constexpr uint64_t kMaxManifestBytes = 1 << 20;
constexpr uint64_t kMaxFileBytes = uint64_t(kMaxDataLength);  // a library or a raw source
// Reads a regular file of at most `limit` bytes; anything else (a FIFO, a device, a folder, a
// larger file) is refused with a one-line reason naming the path.
bool ReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                   std::string& error);
// Writes `bytes` to a temporary file beside `path` and renames it over `path`. `path` must be
// a new name or a regular file; a symbolic link is followed to the file it names, which is
// replaced and the link kept. A replaced file keeps its mode; a new one gets 0666 less the umask.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

}  // namespace pack
