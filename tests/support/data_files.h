// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Test fixtures: library files, PCX pictures and font images built from tables of their
// fields, in the layouts of library/library_format.h and fonts/font_format.h; temporary folders.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fonts/font_format.h"
#include "library/library_format.h"

namespace fixtures {

// ---- Library files ----
struct Entry {
  std::string name;  // stored as given (upper-case it yourself); cut to 13 characters
  uint8_t type = 0;
  std::vector<uint8_t> data;
  uint16_t imageWidth = 0;
  bool overrideLength = false;
  int32_t dataLength = 0;  // written instead of data.size() when overrideLength is set
};

inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) { PutLe16(out.data() + at, v); }
inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { PutLe32(out.data() + at, v); }

// The bytes of a library: header, data, header, data, ...
inline std::vector<uint8_t> LibraryBytes(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  for (const Entry& e : entries) {
    size_t at = out.size();
    out.resize(at + kEntryHeaderSize, 0);
    for (size_t i = 0; i < e.name.size() && i < kMaxEntryNameLength; ++i)
      out[at + i] = uint8_t(e.name[i]);
    out[at + kEntryTypeOffset] = e.type;
    Put32(out, at + kDataLengthOffset,
          e.overrideLength ? uint32_t(e.dataLength) : uint32_t(e.data.size()));
    Put16(out, at + kImageWidthOffset, e.imageWidth);
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp: a folder is made only where there is none, so a taken name is passed over.
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("blorp-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "blorp-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
#endif
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to the file `name` in the folder; returns its full path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

// Runs the test's body with the current directory set to a folder, and puts it back.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// ---- PCX images ----
// The fields a PCX header carries that matter here; `encoded` is the scan-line data as stored.
struct Pcx {
  uint8_t manufacturer = kPcxManufacturer;
  uint8_t version = 5;
  int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint8_t planes = 1;
  uint16_t bytesPerLine = 0;
  std::vector<uint8_t> encoded;
  bool palette = true;                 // append the 769-byte block
  uint8_t marker = kPcxPaletteMarker;  // its first byte
  std::array<uint8_t, 768> rgb{};      // 256 x (red, green, blue), 8 bits each
};

// Run-length encodes one scan line: runs of equal bytes (up to 63) as (192 + n, value);
// single bytes below 192 as themselves, single bytes of 192 and more as (193, value).
inline std::vector<uint8_t> PcxEncode(const std::vector<uint8_t>& line) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && line[i + n] == line[i] && n < kPcxMaxRun) ++n;
    if (n == 1 && line[i] < kPcxRunFlag) {
      out.push_back(line[i]);
    } else {
      out.push_back(uint8_t(kPcxRunFlag + n));
      out.push_back(line[i]);
    }
    i += n;
  }
  return out;
}

// The whole PCX file: 128-byte header, `encoded`, then the palette block when asked for.
inline std::vector<uint8_t> PcxBytes(const Pcx& p) {
  // Sized once and copied into: growing the header by inserts trips GCC 12's bounds analysis.
  std::vector<uint8_t> out(
      kPcxHeaderSize + p.encoded.size() + (p.palette ? kPcxPaletteBlockSize : 0), 0);
  out[kPcxManufacturerOffset] = p.manufacturer;
  out[kPcxVersionOffset] = p.version;
  out[kPcxEncodingOffset] = 1;  // run-length encoding
  out[kPcxBitsOffset] = 8;
  Put16(out, kPcxXminOffset, uint16_t(p.xmin));
  Put16(out, kPcxYminOffset, uint16_t(p.ymin));
  Put16(out, kPcxXmaxOffset, uint16_t(p.xmax));
  Put16(out, kPcxYmaxOffset, uint16_t(p.ymax));
  out[kPcxPlanesOffset] = p.planes;
  Put16(out, kPcxBytesPerLineOffset, p.bytesPerLine);
  std::copy(p.encoded.begin(), p.encoded.end(), out.begin() + kPcxHeaderSize);
  if (p.palette) {
    size_t at = kPcxHeaderSize + p.encoded.size();
    out[at] = p.marker;
    std::copy(p.rgb.begin(), p.rgb.end(), out.begin() + long(at + 1));
  }
  return out;
}

// ---- Font images ----
// A glyph as stored: advance width, and its rows top first, each (width >> 3) + 1 bytes.
struct Glyph {
  uint8_t width = 0;
  std::vector<std::vector<uint8_t>> rows;
};

// Font image bytes: cell factors, widths, heights, then 96 cells of f1 x f2 bytes each.
// `glyphs` holds codes 32 to 127 in order; rows longer or more than the cell allows are cut.
inline std::vector<uint8_t> FontBytes(uint8_t f1, uint8_t f2, const std::array<Glyph, 96>& glyphs) {
  size_t cell = size_t(f1) * f2;
  std::vector<uint8_t> out(FontImageSize(cell), 0);
  out[kFontCellFactorsOffset] = f1;
  out[kFontCellFactorsOffset + 1] = f2;
  for (int i = 0; i < kFontCodes; ++i) {
    const Glyph& g = glyphs[size_t(i)];
    out[size_t(kFontWidthsOffset + i)] = g.width;
    out[size_t(kFontHeightsOffset + i)] = uint8_t(g.rows.size());
    size_t at = kFontCellsOffset + size_t(i) * cell, used = 0;
    for (const auto& row : g.rows)
      for (uint8_t b : row)
        if (used < cell) out[at + used++] = b;
  }
  return out;
}

// A small valid font: every glyph is a solid block 6 pixels wide and 8 rows high with advance
// width 7, except the capital A, whose bottom 2 rows are blank (descent 2), and `g`, which
// reaches 2 rows lower than the others. Cells are 1 x 10 bytes.
inline std::vector<uint8_t> BlockFont() {
  std::array<Glyph, 96> glyphs;
  for (int i = 0; i < 96; ++i) {
    Glyph& g = glyphs[i];
    g.width = 7;
    for (int r = 0; r < 8; ++r) g.rows.push_back({0xFC});
    g.rows.push_back({0x00});
    g.rows.push_back({0x00});
  }
  glyphs['g' - 32].rows = std::vector<std::vector<uint8_t>>(10, {0xFC});
  return FontBytes(1, 10, glyphs);
}

}  // namespace fixtures
