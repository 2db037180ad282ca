// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/picture/damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using frontend::Area;
using frontend::ChangedAreas;

using Picture = std::vector<uint8_t>;

Picture Blank() { return Picture(320 * 200, 0); }

void Paint(Picture& p, const Area& a, uint8_t colour) {
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x) p[size_t(y) * 320 + size_t(x)] = colour;
}

// Every differing pixel lies in an area, the areas stay inside the picture and apart from one
// another, and there are no more of them than allowed.
void ExpectCovers(const Picture& a, const Picture& b, const std::vector<Area>& areas) {
  ASSERT_LE(areas.size(), frontend::kMaxDamageAreas);
  std::vector<int> cover(320 * 200, 0);
  for (const Area& r : areas) {
    ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= 320 &&
                r.y + r.height <= 200)
        << r.x << "," << r.y << " " << r.width << "x" << r.height;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) ++cover[size_t(y) * 320 + size_t(x)];
  }
  int missed = 0, overlapped = 0;
  for (size_t i = 0; i < cover.size(); ++i) {
    missed += a[i] != b[i] && cover[i] == 0;
    overlapped += cover[i] > 1;
  }
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(overlapped, 0);
}

struct Case {
  std::string name;
  std::vector<Area> painted;   // painted in colour 9 on a blank picture
  std::vector<Area> expected;  // the areas given, in order
};

class ChangedAreasCases : public testing::TestWithParam<Case> {};

TEST_P(ChangedAreasCases, GivesTheTilesThatHoldTheChanges) {
  Picture before = Blank(), after = Blank();
  for (const Area& a : GetParam().painted) Paint(after, a, 9);
  std::vector<Area> areas = ChangedAreas(before.data(), after.data());
  EXPECT_EQ(areas, GetParam().expected);
  ExpectCovers(before, after, areas);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ChangedAreasCases,
    testing::Values(
        Case{"Nothing", {}, {}}, Case{"FirstPixel", {{0, 0, 1, 1}}, {{0, 0, 16, 8}}},
        Case{"LastPixel", {{319, 199, 1, 1}}, {{304, 192, 16, 8}}},
        // A target of 31 x 26 not on tile edges: three tiles across, four rows of tiles down.
        Case{"Target", {{40, 30, 31, 26}}, {{32, 24, 48, 32}}},
        // Two targets side by side in the same rows stay two areas.
        Case{"TwoTargets",
             {{40, 30, 31, 26}, {200, 30, 31, 26}},
             {{32, 24, 48, 32}, {192, 24, 48, 32}}},
        // The beam: one column from the cannon to the top.
        Case{"Beam", {{161, 0, 1, 164}}, {{160, 0, 16, 168}}},
        // An L: the rows whose run of tiles differs from the one above start an area of
        // their own.
        Case{"TheShapeOfAnL", {{0, 0, 16, 16}, {0, 16, 48, 8}}, {{0, 0, 16, 16}, {0, 16, 48, 8}}},
        // Every tile on a chequer would be 250 areas: the one around them all instead.
        Case{"TooManyAreas",
             [] {
               std::vector<Area> v;
               for (int ty = 0; ty < 25; ++ty)
                 for (int tx = (ty % 2); tx < 20; tx += 2)
                   v.push_back({tx * 16 + 3, ty * 8 + 2, 1, 1});
               return v;
             }(),
             {{0, 0, 320, 200}}},
        Case{"WholePicture", {{0, 0, 320, 200}}, {{0, 0, 320, 200}}}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// Frames with a few random rectangles changed, as play gives them, and ones with noise.
TEST(Damage, EveryChangedPixelIsInAnAreaOfRandomFrames) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    Picture before(320 * 200), after;
    for (uint8_t& p : before) p = uint8_t(random() % 4);
    after = before;
    int rectangles = int(random() % 6);
    for (int i = 0; i < rectangles; ++i) {
      int w = 1 + int(random() % 60), h = 1 + int(random() % 40);
      Paint(after, {int(random() % (321 - w)), int(random() % (201 - h)), w, h}, uint8_t(random()));
    }
    int dots = round % 10 == 0 ? 300 : 0;
    for (int i = 0; i < dots; ++i) after[random() % after.size()] ^= 0x80;
    SCOPED_TRACE(round);
    ExpectCovers(before, after, ChangedAreas(before.data(), after.data()));
  }
}

}  // namespace
