// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG files made without libpng or zlib, for every host and tool: 8-bit colour indices with all
// 256 palette entries, or 8-bit RGBA, compressed by a deflate of our own; no time stamp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace png {

// ---- Colours and pictures, as a PNG file holds them ----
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

inline constexpr int kMaxSide = 16384;  // pixels, the most either side of a written picture

// ---- Files in memory ----
// The PNG of a `width` x `height` picture of colour indices (top row first), with `palette`'s
// 256 x (red, green, blue) 8-bit levels; empty for a picture with a side of 0 or beyond kMaxSide.
std::vector<uint8_t> EncodeIndexed(const uint8_t* pixels, int width, int height,
                                   const std::array<uint8_t, 768>& palette);
// The PNG of `width` x `height` pixels of 4 bytes (red, green, blue, straight alpha; top row
// first); empty for a picture with a side of 0 or beyond kMaxSide.
std::vector<uint8_t> EncodeRgba(const uint8_t* rgba, int width, int height);
// As those, for a whole image or pixel vector; false, with `out` empty and a one-line reason,
// for a size refused or pixels that do not fill it exactly.
bool EncodeIndexed(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error);
bool EncodeRgba(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out,
                std::string& error);

// ---- The zlib stream (as zlib defines it; the chunks' CRC-32 is platform/checksums.h's) ----
// `count` bytes as one zlib stream: 32 KB window, LZ77 matches found by hash chains, each
// piece of up to 64 KB in the fixed Huffman codes, codes made for it, or stored, the smallest.
std::vector<uint8_t> Deflate(const uint8_t* bytes, size_t count);
uint32_t Adler32(const uint8_t* bytes, size_t count);

}  // namespace png
