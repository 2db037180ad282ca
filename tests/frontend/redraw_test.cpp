// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/picture/redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using frontend::Area;
using frontend::PictureRedraw;
using frontend::PictureScaler;

constexpr uint32_t kUntouched = 0xDEADBEEF;
using Picture = std::vector<uint8_t>;

void Paint(Picture& p, int x0, int y0, int width, int height, uint8_t colour) {
  for (int y = std::max(y0, 0); y < std::min(y0 + height, 200); ++y)
    for (int x = std::max(x0, 0); x < std::min(x0 + width, 320); ++x)
      p[size_t(y) * 320 + size_t(x)] = colour;
}

// A window's surface and the screen behind it: the picture is drawn into the surface, and
// the screen gets only the rectangles put, as a window system copies them.
struct Window {
  int width, height, pitch;  // pitch in pixels, padding past each row included
  std::vector<uint32_t> surface, screen;
  Window(int w, int h, int padding)
      : width(w),
        height(h),
        pitch(w + padding),
        surface(size_t(pitch) * size_t(h), kUntouched),
        screen(surface.size(), 0) {}
  // Puts `areas`; false when one reaches outside the picture.
  bool Put(const std::vector<Area>& areas) {
    for (const Area& a : areas) {
      if (a.x < 0 || a.y < 0 || a.width <= 0 || a.height <= 0 || a.x + a.width > width ||
          a.y + a.height > height)
        return false;
      for (int y = a.y; y < a.y + a.height; ++y)
        std::memcpy(&screen[size_t(y) * size_t(pitch) + size_t(a.x)],
                    &surface[size_t(y) * size_t(pitch) + size_t(a.x)],
                    size_t(a.width) * sizeof(uint32_t));
    }
    return true;
  }
};

// One frame of a short run of play: the targets move, the beam comes and goes, and halfway
// the colour table changes.
struct Step {
  std::string what;
  Picture frame;
  int palette;  // which of two colour tables
  bool forget;  // the window was exposed first
  enum Put { kWhole, kPart, kNothing } put;
};

std::vector<Step> PlayRun() {
  Picture base(320 * 200, 0);
  Paint(base, 0, 187, 320, 13, 3);   // status bar
  Paint(base, 140, 152, 34, 35, 5);  // cannon
  std::vector<Step> steps;           // each frame after the one before
  auto frame = [&](int targetX, bool beam) {
    Picture p = base;
    Paint(p, targetX, 30, 31, 26, 7);
    Paint(p, 250 - targetX, 40, 31, 26, 8);
    if (beam) Paint(p, 156, 0, 1, 152, 15);
    return p;
  };
  steps.push_back({"first", frame(10, false), 0, false, Step::kWhole});
  steps.push_back({"targets move", frame(14, false), 0, false, Step::kPart});
  steps.push_back({"the same again", frame(14, false), 0, false, Step::kNothing});
  steps.push_back({"beam", frame(18, true), 0, false, Step::kPart});
  steps.push_back({"beam gone", frame(22, false), 0, false, Step::kPart});
  steps.push_back({"new colours", frame(26, false), 1, false, Step::kWhole});
  steps.push_back({"targets move again", frame(30, false), 1, false, Step::kPart});
  Picture noise = frame(34, false);
  std::mt19937 random(3);
  for (uint8_t& i : noise) i = uint8_t(random() % 4);
  steps.push_back({"everything changes", noise, 1, false, Step::kWhole});
  steps.push_back({"exposed", frame(38, false), 1, true, Step::kWhole});
  steps.push_back({"last", frame(42, false), 1, false, Step::kPart});
  return steps;
}

struct Size {
  int width, height, padding;
};

class RedrawSizes : public testing::TestWithParam<Size> {};

// After every frame the screen, fed only the rectangles put, shows what scaling the whole
// frame gives, and nothing outside the picture is touched.
TEST_P(RedrawSizes, ScreenShowsTheWholeFrameAfterEachStep) {
  const Size s = GetParam();
  uint32_t palettes[2][256];
  std::mt19937 random(11);
  for (auto& palette : palettes)
    for (uint32_t& c : palette) c = 0xFF000000u | (random() & 0xFFFFFFu);
  PictureScaler scaler, reference;
  scaler.SetSize(s.width, s.height);
  reference.SetSize(s.width, s.height);
  Window window(s.width, s.height, s.padding);
  PictureRedraw redraw;
  for (const Step& step : PlayRun()) {
    SCOPED_TRACE(step.what);
    if (step.forget) redraw.Forget();
    const uint32_t* colours = palettes[step.palette];
    std::vector<Area> put =
        redraw.Draw(scaler, step.frame.data(), colours, window.surface.data(), window.pitch * 4);
    ASSERT_TRUE(window.Put(put));
    int64_t pixelsPut = 0;
    for (const Area& a : put) pixelsPut += int64_t(a.width) * a.height;
    if (step.put == Step::kWhole)
      EXPECT_EQ(put, (std::vector<Area>{{0, 0, s.width, s.height}}));
    else if (step.put == Step::kNothing)
      EXPECT_TRUE(put.empty());
    else  // the few tiles around what moved
      EXPECT_LT(pixelsPut, int64_t(s.width) * s.height / 8);
    std::vector<uint32_t> whole(window.surface.size(), kUntouched);
    reference.Scale(step.frame.data(), colours, whole.data(), window.pitch * 4);
    int wrong = 0, spilled = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < window.pitch; ++x) {
        size_t i = size_t(y) * size_t(window.pitch) + size_t(x);
        if (x < s.width)
          wrong += window.screen[i] != whole[i] || window.surface[i] != whole[i];
        else
          spilled += window.surface[i] != kUntouched;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(spilled, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Redraw, RedrawSizes,
                         testing::Values(Size{960, 720, 0}, Size{1280, 1000, 16},
                                         Size{1597, 1199, 4}, Size{320, 200, 0}, Size{200, 150, 8}),
                         [](const testing::TestParamInfo<Size>& each) {
                           return std::to_string(each.param.width) + "x" +
                                  std::to_string(each.param.height);
                         });

// A destination that moved or changed its pitch or size no longer holds the frame drawn
// there: the next frame is drawn whole, even when it is the same frame.
TEST(Redraw, AnotherPlaceOrSizeIsDrawnWhole) {
  Picture frame(320 * 200, 1);
  uint32_t colours[256] = {};
  colours[1] = 0xFF123456u;
  PictureScaler scaler;
  scaler.SetSize(640, 400);
  std::vector<uint32_t> a(648 * 402, kUntouched), b(a.size(), kUntouched);
  PictureRedraw redraw;
  const std::vector<Area> whole{{0, 0, 640, 400}};
  EXPECT_EQ(redraw.Draw(scaler, frame.data(), colours, a.data(), 640 * 4), whole);
  EXPECT_TRUE(redraw.Draw(scaler, frame.data(), colours, a.data(), 640 * 4).empty());
  EXPECT_EQ(redraw.Draw(scaler, frame.data(), colours, b.data(), 640 * 4), whole);
  EXPECT_EQ(redraw.Draw(scaler, frame.data(), colours, b.data(), 648 * 4), whole);
  scaler.SetSize(320, 200);
  EXPECT_EQ(redraw.Draw(scaler, frame.data(), colours, b.data(), 648 * 4),
            (std::vector<Area>{{0, 0, 320, 200}}));
  EXPECT_TRUE(redraw.Draw(scaler, frame.data(), colours, b.data(), 648 * 4).empty());
}

}  // namespace
