// Library files for the packer: writing a DataLibrary from its entries, reading one back to
// list or extract it, and whole-file input and output. A file is written under a temporary
// name beside its target and renamed at the end, so a failure leaves no partial output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// ---- Entries ----
struct LibraryEntry {
  std::string name;            // 1 to 13 characters, stored upper case
  uint8_t type = 0;            // 1 PCX, 2 pixel runs, 3 packed pixel runs, any other raw
  uint16_t imageWidth = 0;     // pixels; written for types 2 and 3 only
  std::vector<uint8_t> data;
};

// Whether `name` can be stored: 1 to 13 printable ASCII characters, no blank. On failure
// `error` says why.
bool ValidEntryName(const std::string& name, std::string& error);
std::string UpperCase(const std::string& name);
// The name with every byte outside printable ASCII written as \xNN, for one-line messages.
std::string Printable(const std::string& name);

// ---- The file format ----
// Each entry: a 128-byte header (name and its NUL in 14 bytes, type at 14, dataLength at 16,
// imageWidth at 20, every other byte 0), then its data. The same entries give the same bytes.
std::vector<uint8_t> LibraryBytes(const std::vector<LibraryEntry>& entries);
// Splits a library into its entries; false when a header is cut short or an entry's data
// runs past the end of the file.
bool ParseLibrary(const std::vector<uint8_t>& bytes, std::vector<LibraryEntry>& entries,
                  std::string& error);

// ---- Files ----
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// Writes `bytes` to a temporary file beside `path` and renames it to `path`.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

}  // namespace pack
