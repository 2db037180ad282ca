// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/picture/geometry.h"

#include <gtest/gtest.h>

namespace {

using frontend::ChooseTexture;
using frontend::FitPicture;
using frontend::FitWindow;
using frontend::kMaxTexturePixels;
using frontend::Placement;
using frontend::Rect;
using frontend::TextureSize;

struct Case {
  int width, height;
  Placement expected;
};

TEST(Geometry, PlacesThePicture) {
  const Case cases[] = {
      // Exact whole-number 4:3 scales: every source pixel 5 x 6 or 10 x 12 output pixels.
      {1600, 1200, {0, 0, 1600, 1200}},
      {3200, 2400, {0, 0, 3200, 2400}},
      // A wide screen: 4 x 5 keeps the shape within 4% and each pixel the same size.
      {1920, 1080, {320, 40, 1280, 1000}},
      // The starting window has no whole-number pair near 4:3: the exact 4:3 fit fills it.
      {960, 720, {0, 0, 960, 720}},
      // Tall or wide windows: the 4:3 fit, centred on black.
      {960, 1000, {0, 140, 960, 720}},
      {2000, 720, {520, 0, 960, 720}},
      // 1280 x 1000 inside a larger window is centred.
      {1300, 1010, {10, 5, 1280, 1000}},
      // Smaller than the picture: still 4:3.
      {200, 150, {0, 0, 200, 150}},
      {0, 720, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Placement p = FitPicture(c.width, c.height);
    EXPECT_EQ(p.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(p.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(p.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(p.height, c.expected.height) << c.width << "x" << c.height;
  }
}

TEST(Geometry, AlwaysInsideAndNearFourToThree) {
  for (int w = 100; w <= 4000; w += 37) {
    for (int h = 100; h <= 3000; h += 41) {
      Placement p = FitPicture(w, h);
      ASSERT_GE(p.x, 0);
      ASSERT_GE(p.y, 0);
      ASSERT_LE(p.x + p.width, w);
      ASSERT_LE(p.y + p.height, h);
      double shape = double(p.width) / p.height;
      ASSERT_NEAR(shape, 4.0 / 3.0, 4.0 / 3.0 * 0.05 + 0.02) << w << "x" << h;
      // It never gives up more than a quarter of the largest 4:3 area.
      double best = std::min(double(w), h * 4.0 / 3.0);
      ASSERT_GE(double(p.width) * p.height, 0.74 * best * best * 0.75) << w << "x" << h;
    }
  }
}

struct TextureCase {
  const char* what;
  int width, height;  // the picture on the output
  TextureSize expected;
};

TEST(Geometry, TextureFollowsThePictureUpToTheCap) {
  const TextureCase cases[] = {
      {"the starting window: 1:1", 960, 720, {960, 720}},
      {"a 4K screen's picture: 1:1", 2560, 2000, {2560, 2000}},
      {"exactly the cap: 1:1", 5120, 2000, {5120, 2000}},
      {"8K: whole multiples within the cap", 5120, 4000, {3520, 2800}},
      {"a 20000 x 20000 window's picture", 20000, 15000, {3520, 2600}},
      {"the largest X window's picture", 32767, 24575, {3520, 2600}},
      {"an empty picture", 0, 720, {0, 0}},
  };
  for (const TextureCase& c : cases) {
    TextureSize t = ChooseTexture(c.width, c.height);
    EXPECT_EQ(t.width, c.expected.width) << c.what;
    EXPECT_EQ(t.height, c.expected.height) << c.what;
  }
}

TEST(Geometry, TextureStaysWithinTheCapAndThePicture) {
  for (int w = 320; w <= 40000; w = w * 9 / 8 + 1) {
    for (int h : {w * 3 / 4, w * 3 / 4 + 1, w * 3 / 5, w}) {
      TextureSize t = ChooseTexture(w, h);
      ASSERT_LE(int64_t(t.width) * t.height, kMaxTexturePixels) << w << "x" << h;
      ASSERT_LE(t.width, w) << w << "x" << h;
      ASSERT_LE(t.height, h) << w << "x" << h;
      if (int64_t(w) * h <= kMaxTexturePixels) {
        ASSERT_EQ(t, (TextureSize{w, h})) << w << "x" << h;
      } else {
        // Beyond the cap: whole multiples of the source, keeping most of the cap's pixels.
        ASSERT_EQ(t.width % 320, 0) << w << "x" << h;
        ASSERT_EQ(t.height % 200, 0) << w << "x" << h;
        ASSERT_GE(int64_t(t.width) * t.height, kMaxTexturePixels / 2) << w << "x" << h;
      }
    }
  }
}

// The window asked for, on a screen's usable part: kept where it fits, else the largest whole
// multiple of 320 x 240 within, always placed with its top left on the screen.
TEST(Geometry, FitsTheWindowToTheScreen) {
  struct WindowCase {
    int width, height;
    Rect usable, expected;
  };
  const WindowCase cases[] = {
      // Fits: the size asked for, centred.
      {960, 720, {0, 0, 1280, 1024}, {160, 152, 960, 720}},
      {1280, 960, {0, 0, 1280, 1024}, {0, 32, 1280, 960}},
      // A size of the player's own that fits keeps its shape.
      {1000, 500, {0, 0, 1280, 1024}, {140, 262, 1000, 500}},
      // --scale 16: the largest whole multiple, 4 x 320 x 240.
      {5120, 3840, {0, 0, 1280, 1024}, {0, 32, 1280, 960}},
      // The default window on an 800 x 600 screen: 2 x, not at (-80, -60).
      {960, 720, {0, 0, 800, 600}, {80, 60, 640, 480}},
      // Too wide only, on a screen with a panel at the top and one at the left.
      {2000, 600, {48, 27, 1872, 1053}, {48 + 296, 27 + 46, 1280, 960}},
      // A second screen to the right: placed on it.
      {4000, 3000, {1920, 0, 1024, 768}, {1920 + 32, 24, 960, 720}},
      // Smaller than 320 x 240: the largest 4:3 size.
      {960, 720, {0, 0, 300, 200}, {17, 0, 266, 199}},
      // No usable area known: as asked.
      {960, 720, {0, 0, 0, 0}, {0, 0, 960, 720}},
  };
  for (const WindowCase& c : cases) {
    Rect r = FitWindow(c.width, c.height, c.usable);
    EXPECT_EQ(r, c.expected) << c.width << "x" << c.height << " on " << c.usable.width << "x"
                             << c.usable.height << ": " << r.x << "," << r.y << " " << r.width
                             << "x" << r.height;
  }
}

}  // namespace
