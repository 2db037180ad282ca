// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/picture/screenshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/data_files.h"
#include "tests/support/png_files.h"

namespace {

using fixtures::ReadPng;
using Image = fixtures::PngImage;

TEST(Screenshot, SixBitLevelsRoundToEightBits) {
  for (int c = 0; c < 64; ++c)
    EXPECT_EQ(frontend::DacTo8(uint8_t(c)), int(std::lround(c * 255.0 / 63))) << c;
  // Where the shift-and-or shortcut is one off, the rounded value is kept.
  EXPECT_EQ(frontend::DacTo8(1), 4);
  EXPECT_EQ(frontend::DacTo8(21), 85);
  EXPECT_EQ(frontend::DacTo8(42), 170);
  EXPECT_EQ(frontend::DacTo8(63), 255);
}

TEST(Screenshot, IndexedPngKeepsEveryIndexAndColour) {
  std::vector<uint8_t> pixels(64000);
  for (int i = 0; i < 64000; ++i) pixels[i] = uint8_t((i * 7 + i / 320) & 0xFF);
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 768; ++i) dac[i] = uint8_t((i * 5) % 64);
  fixtures::TempDir dir;
  std::string path = (dir.path() / "shot.png").string();
  ASSERT_TRUE(frontend::WriteIndexedPng(path, pixels.data(), dac.data()));
  Image image = ReadPng(path);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(image.colourType, png::kPalette);
  EXPECT_EQ(image.depth, 8);
  EXPECT_EQ(image.indices, pixels);
  ASSERT_EQ(image.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(image.palette[i].red, frontend::DacTo8(dac[3 * i])) << i;
    EXPECT_EQ(image.palette[i].green, frontend::DacTo8(dac[3 * i + 1])) << i;
    EXPECT_EQ(image.palette[i].blue, frontend::DacTo8(dac[3 * i + 2])) << i;
  }
}

TEST(Screenshot, TakesTheFirstFreeNumberAndOverwritesNothing) {
  std::vector<uint8_t> pixels(64000, 3);
  std::array<uint8_t, 768> dac{};
  fixtures::TempDir dir;
  std::string folder = dir.path().string();
  auto save = [&](const std::string& into) {
    return frontend::SaveScreenshot(into, pixels.data(), dac.data()).path;
  };
  EXPECT_EQ(save(folder), folder + "/blorp0001.png");
  dir.Write("blorp0002.png", {'k', 'e', 'e', 'p'});
  EXPECT_EQ(save(folder), folder + "/blorp0003.png");
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "blorp0002.png"), 4u);
  std::filesystem::remove(dir.path() / "blorp0001.png");
  EXPECT_EQ(save(folder), folder + "/blorp0001.png");
  Image image = ReadPng(folder + "/blorp0003.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.indices, pixels);
}

// A folder that cannot be made (a file stands in its way; root may write anywhere else) gives
// the reason and leaves nothing behind; a missing one is made on the first save.
TEST(Screenshot, AFolderThatCannotBeMadeSaysWhyAndAMissingOneIsMade) {
  std::vector<uint8_t> pixels(64000, 0);
  std::array<uint8_t, 768> dac{};
  fixtures::TempDir dir;
  dir.Write("file", {'x'});
  std::string blocked = (dir.path() / "file" / "shots").string();
  frontend::Saved saved = frontend::SaveScreenshot(blocked, pixels.data(), dac.data());
  EXPECT_EQ(saved.path, "");
  EXPECT_NE(saved.error.find("Not a directory"), std::string::npos) << saved.error;
  EXPECT_FALSE(frontend::WriteIndexedPng(blocked + "/x.png", pixels.data(), dac.data()));
  std::string made = (dir.path() / "new" / "shots").string();
  EXPECT_EQ(frontend::SaveScreenshot(made, pixels.data(), dac.data()).path,
            made + "/blorp0001.png");
}

}  // namespace
