// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/picture/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using frontend::PictureScaler;

constexpr uint32_t kUntouched = 0xDEADBEEF;

// The plain way: for every destination pixel, the source pixel whose area holds its centre.
uint32_t Reference(const std::vector<uint8_t>& indices, const uint32_t* colours, int width,
                   int height, int x, int y) {
  int sx = int(std::floor((x + 0.5) * 320.0 / width));
  int sy = int(std::floor((y + 0.5) * 200.0 / height));
  return colours[indices[size_t(sy) * 320 + size_t(sx)]];
}

TEST(Scaler, MatchesThePlainNearestNeighbourAtEverySize) {
  std::mt19937 random(7);
  std::vector<uint8_t> indices(320 * 200);
  for (uint8_t& i : indices) i = uint8_t(random());
  uint32_t colours[256];
  for (uint32_t& c : colours) c = 0xFF000000u | (random() & 0xFFFFFFu);

  struct Size {
    int width, height, padding;  // padding: bytes past each row that must stay as they were
  };
  const Size sizes[] = {
      {320, 200, 0},  {960, 720, 0}, {1280, 1000, 8}, {1600, 1200, 0}, {640, 400, 4},
      {321, 201, 12}, {959, 719, 0}, {1597, 1199, 4}, {200, 150, 0},   {1, 1, 4},
      {3, 1000, 0},   {1000, 3, 0},  {960, 720, 64},  // the same size again, another pitch
  };
  PictureScaler scaler;  // one scaler through every size: its tables follow each change
  for (const Size& s : sizes) {
    scaler.SetSize(s.width, s.height);
    ASSERT_EQ(scaler.Width(), s.width);
    ASSERT_EQ(scaler.Height(), s.height);
    int pitch = s.width * 4 + s.padding;
    std::vector<uint32_t> out(size_t(pitch / 4) * size_t(s.height) + 16, kUntouched);
    scaler.Scale(indices.data(), colours, out.data(), pitch);
    int wrong = 0, spilled = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < pitch / 4; ++x) {
        uint32_t got = out[size_t(y) * size_t(pitch / 4) + size_t(x)];
        if (x < s.width)
          wrong += got != Reference(indices, colours, s.width, s.height, x, y);
        else
          spilled += got != kUntouched;
      }
    }
    for (size_t i = size_t(pitch / 4) * size_t(s.height); i < out.size(); ++i)
      spilled += out[i] != kUntouched;
    EXPECT_EQ(wrong, 0) << s.width << "x" << s.height;
    EXPECT_EQ(spilled, 0) << s.width << "x" << s.height;
  }
}

// Whole-number scales keep every source pixel one block of the same size: 4 x 5 here, as in
// a 1280 x 1024 fullscreen.
TEST(Scaler, WholeNumberScalesGiveEqualBlocks) {
  std::vector<uint8_t> indices(320 * 200);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 7 + i / 320);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = uint32_t(i) * 0x010101u;
  PictureScaler scaler;
  scaler.SetSize(1280, 1000);
  std::vector<uint32_t> out(1280 * 1000);
  scaler.Scale(indices.data(), colours, out.data(), 1280 * 4);
  int wrong = 0;
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1280; ++x)
      wrong += out[size_t(y) * 1280 + size_t(x)] !=
               colours[indices[size_t(y / 5) * 320 + size_t(x / 4)]];
  EXPECT_EQ(wrong, 0);
}

// An area's scaling writes exactly the destination pixels whose source lies in the area, the
// same as the whole picture's scaling there, and leaves every other pixel as it was.
TEST(Scaler, AnAreaWritesJustThePixelsThatShowIt) {
  std::mt19937 random(5);
  std::vector<uint8_t> indices(320 * 200);
  for (uint8_t& i : indices) i = uint8_t(random());
  uint32_t colours[256];
  for (uint32_t& c : colours) c = 0xFF000000u | (random() & 0xFFFFFFu);
  const frontend::Area areas[] = {{0, 0, 320, 200}, {0, 0, 16, 8},     {304, 192, 16, 8},
                                  {32, 24, 48, 32}, {160, 0, 16, 168}, {319, 0, 1, 200},
                                  {-8, 190, 40, 30}};  // reaches past the picture: clipped
  const int sizes[][2] = {{320, 200}, {960, 720}, {1597, 1199}, {200, 150}, {3, 1000}};
  PictureScaler scaler;
  for (const auto& size : sizes) {
    int width = size[0], height = size[1];
    scaler.SetSize(width, height);
    for (const frontend::Area& area : areas) {
      std::vector<uint32_t> out(size_t(width) * size_t(height), kUntouched);
      scaler.ScaleArea(indices.data(), colours, out.data(), width * 4, area);
      frontend::Area to = scaler.Destination(area);
      int wrong = 0, spilled = 0, outside = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          int sx = int(std::floor((x + 0.5) * 320.0 / width));
          int sy = int(std::floor((y + 0.5) * 200.0 / height));
          bool shows =
              sx >= area.x && sx < area.x + area.width && sy >= area.y && sy < area.y + area.height;
          bool inside = x >= to.x && x < to.x + to.width && y >= to.y && y < to.y + to.height;
          uint32_t got = out[size_t(y) * size_t(width) + size_t(x)];
          outside += shows != inside;
          if (shows)
            wrong += got != Reference(indices, colours, width, height, x, y);
          else
            spilled += got != kUntouched;
        }
      }
      SCOPED_TRACE(testing::Message() << width << "x" << height << " area " << area.x << ","
                                      << area.y << " " << area.width << "x" << area.height);
      EXPECT_EQ(outside, 0);
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(spilled, 0);
    }
  }
}

}  // namespace
