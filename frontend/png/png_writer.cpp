// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG by hand: signature, IHDR, PLTE, IDAT, IEND. The zlib stream inside IDAT holds stored
// blocks only; a screenshot grows to about 64 KB, which a download takes without noticing,
// and no compressor is needed where the browser build has none.
#include "frontend/png/png_writer.h"

#include <algorithm>

#include "platform/checksums.h"

namespace pngwriter {
namespace {

constexpr int kMaxSide = 16384;
constexpr size_t kStoredMax = 65535;  // bytes a stored block holds

void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  PutBe32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, platform::Crc32(out.data() + start, out.size() - start));
}

// A zlib stream (deflate, 32 KB window, no dictionary) of `raw` in stored blocks.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};  // the header's check bits: 0x7801 % 31 == 0
  size_t at = 0;
  do {
    size_t length = std::min(kStoredMax, raw.size() - at);
    bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00; the rest of the byte pads to it
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(~length));
    out.push_back(uint8_t(~length >> 8));
    out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + length));
    at += length;
  } while (at < raw.size());
  PutBe32(out, Adler32(raw.data(), raw.size()));
  return out;
}

}  // namespace

uint32_t Adler32(const uint8_t* bytes, size_t count) {
  constexpr uint32_t kBase = 65521;
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < count; ++i) {
    a = (a + bytes[i]) % kBase;
    b = (b + a) % kBase;
  }
  return b << 16 | a;
}

std::vector<uint8_t> EncodeIndexed(const uint8_t* pixels, int width, int height,
                                   const std::array<uint8_t, 768>& palette) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBe32(header, uint32_t(width));
  PutBe32(header, uint32_t(height));
  // 8 bits an index, colour type 3 (palette), deflate, adaptive filters, no interlace.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  Chunk(out, "IHDR", header);
  Chunk(out, "PLTE", std::vector<uint8_t>(palette.begin(), palette.end()));
  // Each row behind filter type 0: the indices as they are.
  std::vector<uint8_t> raw;
  raw.reserve(size_t(width + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = pixels + size_t(y) * size_t(width);
    raw.insert(raw.end(), row, row + width);
  }
  Chunk(out, "IDAT", ZlibStored(raw));
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace pngwriter
