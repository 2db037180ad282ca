// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG files in and out, for the packer, the screenshots, the icons and the tests: 8-bit colour
// indices with their palette of 8-bit levels, read exactly as stored and written in one go.
// Limits: reads palette (colour type 3) images only, 1 to 256 colours, no transparency, sizes
// capped; writes those and 8-bit RGBA. The only module that calls libpng.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pngio {

// ---- Colours, as a PNG file holds them ----
struct Colour {
  uint8_t red = 0, green = 0, blue = 0;  // 8-bit levels
};
// The colour types an image header (IHDR) names.
enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct IndexedImage {
  int width = 0;                       // pixels
  int height = 0;                      // pixels
  std::vector<uint8_t> pixels;         // width x height indices, top row first
  std::array<uint8_t, 768> palette{};  // 256 x (red, green, blue), 8 bits; unused entries 0
  int colours = 0;                     // palette entries the file holds (written: always 256)
  int fileDepth = 0;                   // bits per index in the file (1, 2, 4 or 8)
};

struct SizeLimit {
  int width = 0;   // pixels, at most
  int height = 0;  // pixels, at most
};

// ---- Reading ----
// Reads an indexed PNG whose size is within `limit`, checked on its header before any pixel
// is decoded. Refused with a one-line reason: not a PNG, another colour type, transparency,
// a size beyond the limit, an index beyond the palette (naming the first such pixel), damage.
bool ReadIndexed(const std::string& path, const SizeLimit& limit, IndexedImage& image,
                 std::string& error);
bool ReadIndexedBytes(const uint8_t* data, size_t size, const SizeLimit& limit, IndexedImage& image,
                      std::string& error);

// ---- Writing ----
// An 8-bit indexed PNG with all 256 palette entries and no time stamp; false for an empty image.
bool EncodeIndexed(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error);
// An 8-bit RGBA PNG of `width` x `height` pixels, 4 bytes each (red, green, blue, alpha, top row
// first), straight alpha, no time stamp; false for an empty image or a size that does not match.
bool EncodeRgba(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out,
                std::string& error);
// Writes a 320 x 200 picture (indices, and 256 x (red, green, blue) 8-bit levels) to `path`,
// created or truncated; false, with nothing left at `path`, when it cannot be written.
bool WriteScreenPng(const std::string& path, const uint8_t* pixels, const uint8_t* palette,
                    std::string& error);

}  // namespace pngio
