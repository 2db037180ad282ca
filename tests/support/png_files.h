// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Test support: PNG files read back through the front end's PNG module, as screenshots and
// golden frames are checked, and PNG files of any kind built chunk by chunk, bad ones too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/png/png_reader.h"
#include "platform/checksums.h"

namespace fixtures {

struct PngImage {
  bool ok = false;
  int width = 0, height = 0, colourType = -1, depth = 0;
  std::vector<uint8_t> indices;      // one byte a pixel, row by row
  std::vector<png::Colour> palette;  // the PLTE chunk
};

// The indexed image at `path` (at most 4096 x 4096); ok is false when it cannot be opened or
// is not an indexed PNG.
inline PngImage ReadPng(const std::string& path) {
  png::IndexedImage read;
  std::string error;
  if (!png::ReadIndexed(path, png::SizeLimit{4096, 4096}, read, error)) return PngImage{};
  PngImage image;
  image.ok = true;
  image.width = read.width;
  image.height = read.height;
  image.colourType = png::kPalette;
  image.depth = read.fileDepth;
  image.indices = std::move(read.pixels);
  for (int i = 0; i < read.colours; ++i)
    image.palette.push_back({read.palette[size_t(3 * i)], read.palette[size_t(3 * i + 1)],
                             read.palette[size_t(3 * i + 2)]});
  return image;
}

// ---- Building PNG files chunk by chunk ----
// CRC-32 of bytes [from, to), as each chunk ends with.
inline uint32_t PngCrc(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return platform::Crc32(bytes.data() + from, to - from);
}

inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void PngChunk(std::vector<uint8_t>& out, const char* type,
                     const std::vector<uint8_t>& body) {
  PutBe32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, PngCrc(out, start, out.size()));
}

// What a PNG file says, as stored; nothing is checked, so the header may claim any size.
struct RawPng {
  uint32_t width = 0, height = 0;  // pixels
  uint8_t depth = 8;               // bits a sample
  uint8_t colourType = png::kPalette;
  std::vector<uint8_t> scanLines;    // the image data: each row its filter byte, then samples
  std::vector<png::Colour> palette;  // a PLTE chunk when not empty
  std::vector<uint8_t> trns;         // a tRNS chunk (alpha of each entry) when not empty
};

// Rows of packed samples as unfiltered scan lines (filter byte 0 before each).
inline std::vector<uint8_t> Unfiltered(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> lines;
  for (const auto& row : rows) {
    lines.push_back(0);
    lines.insert(lines.end(), row.begin(), row.end());
  }
  return lines;
}

// The file: signature, IHDR, PLTE, tRNS, one IDAT of stored (uncompressed) deflate blocks with
// its zlib header and Adler-32, IEND.
inline std::vector<uint8_t> RawPngBytes(const RawPng& png) {
  std::vector<uint8_t> out = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, png.width);
  PutBe32(ihdr, png.height);
  ihdr.insert(ihdr.end(), {png.depth, png.colourType, 0, 0, 0});
  PngChunk(out, "IHDR", ihdr);
  if (!png.palette.empty()) {
    std::vector<uint8_t> plte;
    for (const png::Colour& c : png.palette) plte.insert(plte.end(), {c.red, c.green, c.blue});
    PngChunk(out, "PLTE", plte);
  }
  if (!png.trns.empty()) PngChunk(out, "tRNS", png.trns);
  std::vector<uint8_t> z = {0x78, 0x01};
  const std::vector<uint8_t>& data = png.scanLines;
  size_t at = 0;
  do {
    size_t n = std::min<size_t>(data.size() - at, 65535);
    z.insert(z.end(), {uint8_t(at + n == data.size()), uint8_t(n), uint8_t(n >> 8), uint8_t(~n),
                       uint8_t(~n >> 8)});
    z.insert(z.end(), data.begin() + long(at), data.begin() + long(at + n));
    at += n;
  } while (at < data.size());
  uint32_t a = 1, b = 0;
  for (uint8_t v : data) a = (a + v) % 65521, b = (b + a) % 65521;
  PutBe32(z, b << 16 | a);
  PngChunk(out, "IDAT", z);
  PngChunk(out, "IEND", {});
  return out;
}

}  // namespace fixtures
