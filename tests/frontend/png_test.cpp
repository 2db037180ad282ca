// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/png/png_reader.h"

namespace {

// Encodes small RGBA pictures and compares them with what a decoder here, using zlib only to
// inflate, reads back. The decoder walks the chunks, joins the IDAT data, inflates it whole and
// then undoes the row filters in order, since a row may be predicted from the one above. Pictures
// whose size is wrong must be refused with an error and no output.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The RGBA pixels of an 8-bit, non-interlaced RGBA file: IDAT inflated, each row's filter undone.
std::vector<uint8_t> DecodeRgba(const std::vector<uint8_t>& file, uint32_t& width,
                                uint32_t& height) {
  std::vector<uint8_t> compressed;
  // Starts past the 8-byte signature; 12 bytes is the smallest chunk: length, type and CRC around
  // an empty body.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Be32(file, at);
    const std::string type(file.begin() + long(at + 4), file.begin() + long(at + 8));
    const size_t body = at + 8;
    if (type == "IHDR") {
      width = Be32(file, body);
      height = Be32(file, body + 4);
      EXPECT_EQ(file[body + 8], 8);  // bits a sample
      EXPECT_EQ(file[body + 9], png::kRgba);
      EXPECT_EQ(file[body + 12], 0);  // not interlaced
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so it is joined before inflating.
      compressed.insert(compressed.end(), file.begin() + long(body),
                        file.begin() + long(body + length));
    }
    at = body + length + 4;
  }
  const size_t stride = size_t(width) * 4;
  // Each row has a filter byte in front: 5 x 3 pixels take (20 + 1) * 3 = 63 bytes.
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, compressed.data(), compressed.size()), Z_OK);
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> above(stride, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    std::vector<uint8_t> row(raw.begin() + long(y * (stride + 1) + 1),
                             raw.begin() + long((y + 1) * (stride + 1)));
    for (size_t x = 0; x < stride; ++x) {
      // Four bytes back is the same channel of the pixel to the left, already restored because the
      // row is decoded in place.
      const int a = x >= 4 ? row[x - 4] : 0, b = above[x], c = x >= 4 ? above[x - 4] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // Paeth ties go to a, then b; a = 10, b = 20, c = 12 give p = 18 and distances 8, 2, 6, so
      // b.
      const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      row[x] = uint8_t(row[x] + (filter < 5 ? predicted[filter] : 0));
    }
    pixels.insert(pixels.end(), row.begin(), row.end());
    above = row;
  }
  return pixels;
}

TEST(Png, RgbaImageKeepsEveryByte) {
  const int width = 5, height = 3;
  std::vector<uint8_t> rgba;
  for (int i = 0; i < width * height * 4; ++i) rgba.push_back(uint8_t(i * 37 + (i % 4 == 3)));
  rgba[3] = 0;  // a transparent pixel keeps its colour: the alpha is straight, not premultiplied
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(png::EncodeRgba(width, height, rgba, file, error)) << error;
  uint32_t gotWidth = 0, gotHeight = 0;
  EXPECT_EQ(DecodeRgba(file, gotWidth, gotHeight), rgba);
  EXPECT_EQ(gotWidth, uint32_t(width));
  EXPECT_EQ(gotHeight, uint32_t(height));
}

TEST(Png, RgbaImageOfTheWrongSizeIsRefused) {
  // Not empty, so that the check below shows a refusal clears it.
  std::vector<uint8_t> file = {1};
  std::string error;
  EXPECT_FALSE(png::EncodeRgba(2, 2, std::vector<uint8_t>(15), file, error));
  EXPECT_TRUE(file.empty());
  EXPECT_NE(error, "");
  // No bytes is the right count for 0 x 1, so the zero width itself must be refused.
  EXPECT_FALSE(png::EncodeRgba(0, 1, {}, file, error));
}

}  // namespace
