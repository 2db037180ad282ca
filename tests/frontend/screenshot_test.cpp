// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/picture/screenshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/frontend/frontend_support.h"
#include "tests/support/data_files.h"
#include "tests/support/png_files.h"

namespace {

using fixtures::ReadPng;
using Image = fixtures::PngImage;

// Checks the path from a 320 x 200 page of palette indices and 6-bit colour levels to a PNG on
// disk. The level conversion is tested alone first, since the later palette check takes DacTo8 as
// its measure. Files are then written into a TempDir and read back with ReadPng, and the last
// tests cover how SaveScreenshot picks a file name, makes its folder and reports failure.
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
  auto in = [&](const char* name) { return folder + fixtures::SystemSeparators("/") + name; };
  EXPECT_EQ(save(folder), in("blorp0001.png"));
  dir.Write("blorp0002.png", {'k', 'e', 'e', 'p'});
  EXPECT_EQ(save(folder), in("blorp0003.png"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "blorp0002.png"), 4u);
  // A gap is never filled: the next shot comes after the highest, so they keep their order.
  std::filesystem::remove(dir.path() / "blorp0001.png");
  EXPECT_EQ(save(folder), in("blorp0004.png"));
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
            made + fixtures::SystemSeparators("/blorp0001.png"));
}

// As shown: 1280 x 960, 4:3 as a window shows the picture, each pixel the source pixel under its
// centre, with the same colour table; the default stays the exact 320 x 200.
TEST(Screenshot, ShownIsFourToThreeEachPixelTheSourcePixelUnderItsCentre) {
  std::vector<uint8_t> pixels(64000);
  for (int i = 0; i < 64000; ++i) pixels[i] = uint8_t((i * 13 + i / 320 * 7) & 0xFF);
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 768; ++i) dac[i] = uint8_t((i * 11) % 64);
  fixtures::TempDir dir;
  frontend::Saved saved = frontend::SaveScreenshot(dir.path().string(), pixels.data(), dac.data(),
                                                   frontend::ScreenshotSize::kShown);
  ASSERT_EQ(saved.error, "");
  Image shown = ReadPng(saved.path);
  ASSERT_TRUE(shown.ok);
  ASSERT_EQ(shown.width, 1280);
  ASSERT_EQ(shown.height, 960);
  EXPECT_EQ(shown.colourType, png::kPalette);
  int wrong = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 1280; ++x) {
      // The centre of output pixel (x, y) in source pixels: ((x + 1/2) / 4, (y + 1/2) / 4.8).
      double sx = (x + 0.5) * 320 / 1280, sy = (y + 0.5) * 200 / 960;
      wrong += shown.indices[size_t(y) * 1280 + size_t(x)] != pixels[int(sy) * 320 + int(sx)];
    }
  EXPECT_EQ(wrong, 0);
  Image exact =
      ReadPng(frontend::SaveScreenshot(dir.path().string(), pixels.data(), dac.data()).path);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.width, 320);
  EXPECT_EQ(exact.indices, pixels);
  ASSERT_EQ(shown.palette.size(), 256u);
  ASSERT_EQ(exact.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(shown.palette[i].red, exact.palette[i].red) << i;
    EXPECT_EQ(shown.palette[i].green, exact.palette[i].green) << i;
    EXPECT_EQ(shown.palette[i].blue, exact.palette[i].blue) << i;
  }
}

// The message names the file where it really is: a relative folder (the current one among
// them) from the current folder, the home folder shown as ~.
TEST(Screenshot, TheMessageGivesTheFullPath) {
  struct Case {
    const char* folder;  // as chosen
    const char* want;    // the message, ~ the home folder (the current one)
  };
  const Case cases[] = {
      {"", "saved ~/blorp0001.png\n"},
      {"shots", "saved ~/shots/blorp0001.png\n"},
      {"./more/../shots2/", "saved ~/shots2/blorp0001.png\n"},
      {"file/shots", "screenshot not saved: ~/file/shots: Not a directory\n"},
  };
  std::vector<uint8_t> pixels(64000, 1);
  std::array<uint8_t, 768> dac{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fixtures::TempDir dir;
    std::string home = std::filesystem::canonical(dir.path()).string();
    dir.Write("file", {'x'});
    fixtures::InDirectory here(home);
    frontend::Environment env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return home;
      return std::nullopt;
    };
    frontend::Saved saved = frontend::SaveScreenshot(c.folder, pixels.data(), dac.data());
    EXPECT_EQ(frontend::SavedText(saved, env), fixtures::SystemSeparators(c.want));
  }
  // Outside the home folder, the whole path.
  fixtures::TempDir dir;
  std::string cwd = std::filesystem::canonical(dir.path()).string();
  fixtures::InDirectory here(cwd);
  frontend::Environment elsewhere = [](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return "/nonexistent-home";
    return std::nullopt;
  };
  frontend::Saved saved = frontend::SaveScreenshot("shots", pixels.data(), dac.data());
  EXPECT_EQ(frontend::SavedText(saved, elsewhere),
            "saved " + cwd + fixtures::SystemSeparators("/shots/blorp0001.png") + "\n");
}

}  // namespace
