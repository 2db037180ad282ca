// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Drawing on the active page: fills, lines and images, their clipping and transparency, image
// capture order, off-page safety, page copies and erases, and the dissolve.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/kit.h"
#include "platform/vga.h"
#include "tests/platform/platform_support.h"

namespace {

using platform_test::Changed;
using platform_test::FillMemory;
using platform_test::Mode20;
using platform_test::Rect;
using platform_test::Snapshot;
using platform_test::Spot;

class Fill : public Mode20 {};

TEST_F(Fill, BoundsAreIncludedAndTheCursorStays) {
  SetActivePage(2);
  MoveTo(-7, 300);
  SetColor(256 + 12);  // taken modulo 256
  auto before = Snapshot();
  FillRect(5, 7, 3, 4);
  EXPECT_EQ(Changed(before), Rect(2, 5, 7, 3, 4));
  EXPECT_EQ(GetPixel(5, 3), 12);
  EXPECT_EQ(GetColor(), 12);
  EXPECT_EQ(GetX(), -7);
  EXPECT_EQ(GetY(), 300);
}

TEST_F(Fill, MinAboveMaxDrawsNothing) {
  SetColor(3);
  auto before = Snapshot();
  FillRect(10, 9, 0, 5);
  FillRect(0, 5, 10, 9);
  EXPECT_TRUE(Changed(before).empty());
}

TEST_F(Fill, IgnoresTheClip) {
  SetClip(100, 110, 100, 110);
  SetColor(3);
  auto before = Snapshot();
  FillRect(0, 319, 0, 199);
  EXPECT_EQ(Changed(before), Rect(0, 0, 319, 0, 199));
}

// Off the 320 x 200 page nothing is drawn, on the last page as on the first, and nothing
// wraps onto the next row, another page or the spare bytes.
class OffPage : public Mode20 {};

TEST_F(OffPage, FillTouchesOnlyItsPartOnThePage) {
  struct Case {
    int16_t minx, maxx, miny, maxy;
    std::set<Spot> expected;  // on page 3
  };
  const Case cases[] = {
      {300, 400, 10, 10, Rect(3, 300, 319, 10, 10)},
      {-5, 2, 199, 250, Rect(3, 0, 2, 199, 199)},
      {32000, 32767, 0, 0, {}},
      {0, 0, 200, 32767, {}},
      {-32768, -1, 0, 199, {}},
      {-32768, 32767, -32768, 32767, Rect(3, 0, 319, 0, 199)},
  };
  SetActivePage(3);
  SetColor(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.minx << ".." << c.maxx << " x " << c.miny << ".." << c.maxy);
    FillMemory(0x55);
    auto before = Snapshot();
    FillRect(c.minx, c.maxx, c.miny, c.maxy);
    EXPECT_EQ(Changed(before), c.expected);
  }
}

TEST_F(OffPage, PutImageTouchesOnlyItsPartOnThePage) {
  struct Case {
    int16_t x, y, width, height;
    std::set<Spot> expected;  // on page 3
  };
  const Case cases[] = {
      {318, 5, 4, 2, Rect(3, 318, 319, 4, 5)},
      {-2, 201, 4, 3, Rect(3, 0, 1, 199, 199)},
      {400, 100, 8, 8, {}},
      {32000, 32000, 8, 8, {}},
      {10, -1, 2, 2, {}},
  };
  std::vector<uint8_t> image(64, 7);
  SetActivePage(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
    FillMemory(0x55);
    auto before = Snapshot();
    MoveTo(c.x, c.y);
    PutImage(image.data(), c.width, c.height);
    EXPECT_EQ(Changed(before), c.expected);
    // DrawImage with the clip as wide as it goes behaves the same.
    FillMemory(0x55);
    SetClip(-32768, 32767, -32768, 32767);
    DrawImage(image.data(), c.width, c.height);
    EXPECT_EQ(Changed(before), c.expected);
    SetClip(0, 319, 0, 199);
  }
}

TEST_F(OffPage, ReadsGiveZero) {
  FillMemory(0x55);
  SetActivePage(3);
  const int16_t spots[][2] = {{400, 0}, {-5, 0}, {0, 250}, {0, -1}, {320, 199}, {32000, 32000}};
  for (const auto& s : spots) EXPECT_EQ(GetPixel(s[0], s[1]), 0) << s[0] << ", " << s[1];
  EXPECT_EQ(GetPixel(319, 199), 0x55);
  std::vector<uint8_t> buffer(4 * 2, 0xEE);
  MoveTo(318, 0);  // lower-left corner on row 0: the top row is off the page
  GetImage(buffer.data(), 4, 2);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0x55, 0x55, 0, 0, 0, 0, 0, 0}));
}

TEST_F(OffPage, LineTouchesOnlyThePage) {
  SetClip(-1000, 1000, -1000, 1000);
  SetColor(1);
  SetActivePage(3);
  FillMemory(0x55);
  auto before = Snapshot();
  MoveTo(-100, 100);
  LineTo(400, 100);
  MoveTo(5, -30000);
  LineTo(5, 30000);
  std::set<Spot> expected = Rect(3, 0, 319, 100, 100);
  for (int y = 0; y < 200; ++y) expected.insert({3, 5, y});
  EXPECT_EQ(Changed(before), expected);
}

class Line : public Mode20 {};

TEST_F(Line, BresenhamIncludesBothEndsAndMovesTheCursor) {
  struct Case {
    int16_t x0, y0, x1, y1;
    std::set<Spot> expected;
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 3, 1}, {0, 4, 2}, {0, 5, 2}}},
      {9, 9, 9, 9, {{0, 9, 9}}},
      {10, 20, 10, 17, Rect(0, 10, 10, 17, 20)},
      {40, 3, 36, 3, Rect(0, 36, 40, 3, 3)},
      {0, 0, 3, 3, {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}}},
  };
  SetColor(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1 << ")");
    FillMemory(0);
    auto before = Snapshot();
    MoveTo(c.x0, c.y0);
    LineTo(c.x1, c.y1);
    EXPECT_EQ(Changed(before), c.expected);
    EXPECT_EQ(GetX(), c.x1);
    EXPECT_EQ(GetY(), c.y1);
  }
}

TEST_F(Line, DrawsOnlyInsideTheClip) {
  SetClip(10, 20, 10, 20);
  SetColor(4);
  auto before = Snapshot();
  MoveTo(0, 15);
  LineTo(30, 15);
  MoveTo(12, 0);
  LineTo(12, 199);
  std::set<Spot> expected = Rect(0, 10, 20, 15, 15);
  for (int y = 10; y <= 20; ++y) expected.insert({0, 12, y});
  EXPECT_EQ(Changed(before), expected);
  EXPECT_EQ(GetX(), 12);
  EXPECT_EQ(GetY(), 199);
}

class Image : public Mode20 {};

// A 3 x 2 image: bottom row first, so {1, 0, 2} is the row at the cursor and {3, 4, 0} the one
// above.
const uint8_t kImage[6] = {1, 0, 2, 3, 4, 0};

TEST_F(Image, BottomRowFirstAndColourZeroTransparent) {
  FillMemory(9);
  MoveTo(10, 20);
  PutImage(kImage, 3, 2);
  const int expected[2][3] = {{3, 4, 9}, {1, 9, 2}};  // rows 19 and 20
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      EXPECT_EQ(GetPixel(int16_t(10 + col), int16_t(19 + row)), expected[row][col])
          << col << ", " << row;
  EXPECT_EQ(GetX(), 10);
  EXPECT_EQ(GetY(), 20);
}

TEST_F(Image, GetImageCopiesEveryPixelBottomRowFirst) {
  SetActivePage(1);
  FillMemory(0);
  for (int y = 30; y < 33; ++y)
    for (int x = 50; x < 54; ++x) {
      SetColor((y - 30) * 16 + (x - 50));  // 0 at the top left, so colour 0 is copied too
      FillRect(int16_t(x), int16_t(x), int16_t(y), int16_t(y));
    }
  std::vector<uint8_t> buffer(12, 0xEE);
  MoveTo(50, 32);
  GetImage(buffer.data(), 4, 3);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{32, 33, 34, 35, 16, 17, 18, 19, 0, 1, 2, 3}));
  // And back: PutImage of a captured image reproduces it elsewhere (colour 0 left out).
  auto before = Snapshot();
  MoveTo(100, 102);
  PutImage(buffer.data(), 4, 3);
  std::vector<uint8_t> again(12, 0xEE);
  GetImage(again.data(), 4, 3);
  EXPECT_EQ(again, buffer);
  EXPECT_EQ(Changed(before).size(), 11u);
}

TEST_F(Image, DrawImageObeysTheClipAndPutImageDoesNot) {
  SetClip(0, 11, 0, 199);
  FillMemory(9);
  MoveTo(10, 20);
  DrawImage(kImage, 3, 2);
  EXPECT_EQ(GetPixel(12, 20), 9);
  EXPECT_EQ(GetPixel(10, 20), 1);
  EXPECT_EQ(GetPixel(11, 19), 4);
  PutImage(kImage, 3, 2);
  EXPECT_EQ(GetPixel(12, 20), 2);
}

TEST_F(Image, NonPositiveSizesAreIgnored) {
  auto before = Snapshot();
  MoveTo(10, 20);
  const int16_t sizes[][2] = {{0, 2}, {3, 0}, {-1, 2}, {3, -2}};
  std::vector<uint8_t> buffer(8, 0xEE);
  for (const auto& s : sizes) {
    PutImage(kImage, s[0], s[1]);
    DrawImage(kImage, s[0], s[1]);
    GetImage(buffer.data(), s[0], s[1]);
  }
  EXPECT_TRUE(Changed(before).empty());
  EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));
}

class Pages : public Mode20 {};

TEST_F(Pages, CopyOntoTheShownPagePresentsIt) {
  SetActivePage(1);
  SetColor(6);
  FillRect(0, 319, 0, 199);
  SetColor(2);
  FillRect(317, 319, 198, 199);
  size_t frames = host.Frames().size();
  CopyPage(1, 2);  // hidden: nothing shown
  EXPECT_EQ(host.Frames().size(), frames);
  CopyPage(1, 0);
  ASSERT_EQ(host.Frames().size(), frames + 1);
  const auto& shown = host.Frames().back().pixels;
  EXPECT_EQ(shown[0], 6);
  EXPECT_EQ(shown[199 * 320 + 319], 2);
  EXPECT_EQ(shown[198 * 320 + 316], 6);
  SetActivePage(0);
  EXPECT_EQ(GetPixel(318, 198), 2);
  SetActivePage(2);
  EXPECT_EQ(GetPixel(318, 198), 2);
}

TEST_F(Pages, CopyTouchesOnlyTheDestinationPage) {
  FillMemory(0);
  SetActivePage(2);
  SetColor(8);
  FillRect(0, 319, 0, 199);
  auto before = Snapshot();
  CopyPage(2, 3);
  EXPECT_EQ(Changed(before), Rect(3, 0, 319, 0, 199));
}

TEST_F(Pages, InvalidPagesAreIgnored) {
  auto before = Snapshot();
  size_t frames = host.Frames().size();
  CopyPage(4, 0);
  CopyPage(0, -1);
  SetActivePage(4);
  SetVisualPage(-1);
  EXPECT_EQ(GetActivePage(), 0);
  EXPECT_EQ(GetVisualPage(), 0);
  EXPECT_TRUE(Changed(before).empty());
  EXPECT_EQ(host.Frames().size(), frames);
}

TEST_F(Pages, SetVisualPageShowsItAtOnce) {
  SetActivePage(3);
  SetColor(14);
  FillRect(0, 0, 0, 0);
  size_t frames = host.Frames().size();
  SetVisualPage(3);
  ASSERT_EQ(host.Frames().size(), frames + 1);
  EXPECT_EQ(host.Frames().back().pixels[0], 14);
  EXPECT_EQ(host.Frames().back().pixels[1], 0);
}

TEST_F(Pages, EraseClearsOnlyTheActivePage) {
  FillMemory(0x33);
  SetActivePage(1);
  auto before = Snapshot();
  ErasePage();
  EXPECT_EQ(Changed(before), Rect(1, 0, 319, 0, 199));
  EXPECT_EQ(GetPixel(100, 100), 0);
}

TEST_F(Pages, SetMode20StartsClean) {
  FillMemory(0x33);
  SetActivePage(2);
  SetVisualPage(1);
  SetClip(5, 6, 7, 8);
  MoveTo(40, 50);
  SetMode(20);
  EXPECT_EQ(GetActivePage(), 0);
  EXPECT_EQ(GetVisualPage(), 0);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  for (int p = 0; p < 4; ++p)
    for (int off = 0; off < 65536; ++off)
      ASSERT_EQ(VgaRead(p, uint16_t(off)), 0) << p << ", " << off;
  SetColor(1);
  MoveTo(0, 199);
  LineTo(319, 199);  // the clip is the whole screen again
  EXPECT_EQ(GetPixel(0, 199), 1);
  EXPECT_EQ(GetPixel(319, 199), 1);
}

class Dissolve : public Mode20 {};

// Groups (plane offsets on page 0) covered in each presented frame of a dissolve to `colour`.
std::vector<std::set<int>> CoveredPerFrame(const platform::HeadlessHost& host, size_t firstFrame,
                                           uint8_t colour) {
  std::vector<std::set<int>> covered;
  for (size_t f = firstFrame; f < host.Frames().size(); ++f) {
    std::set<int> groups;
    const auto& px = host.Frames()[f].pixels;
    for (int group = 0; group < kPageBytes; ++group) {
      int y = group / 80, x = group % 80 * 4;
      int n = 0;
      for (int i = 0; i < 4; ++i) n += px[size_t(y * 320 + x + i)] == colour;
      EXPECT_TRUE(n == 0 || n == 4) << "group " << group << " half covered";
      if (n == 4) groups.insert(group);
    }
    covered.push_back(groups);
  }
  return covered;
}

TEST_F(Dissolve, CoversTheShownPageOnceEachGroupInHalfASecond) {
  SetActivePage(1);  // the shown page is dissolved, not the active one
  SetColor(9);
  auto before = Snapshot();
  size_t first = host.Frames().size();
  platform::Cycles start = host.Now();
  DissolveToColor(0);
  double seconds = double(host.Now() - start) / platform::kTimerHz;
  EXPECT_NEAR(seconds, 0.5, 0.01);
  EXPECT_EQ(Changed(before), Rect(0, 0, 319, 0, 199));
  auto covered = CoveredPerFrame(host, first, 9);
  ASSERT_FALSE(covered.empty());
  EXPECT_EQ(covered.back().size(), size_t(kPageBytes));
  // Each frame adds groups and never loses one; no group is covered twice, since the growth
  // adds up to the 16,000 groups in as many steps as frames.
  for (size_t f = 1; f < covered.size(); ++f) {
    EXPECT_TRUE(std::includes(covered[f].begin(), covered[f].end(), covered[f - 1].begin(),
                              covered[f - 1].end()));
    EXPECT_GT(covered[f].size(), covered[f - 1].size());
  }
  EXPECT_GE(covered.size(), 16u);  // shown as it goes, not all at once
  // Scattered: the first frame's groups reach over both halves of the screen.
  EXPECT_LT(*covered.front().begin(), 4000);
  EXPECT_GT(*covered.front().rbegin(), 12000);
}

TEST_F(Dissolve, SameOrderEveryRun) {
  auto digests = [](platform::HeadlessHost& h) {
    std::vector<uint64_t> d;
    for (const auto& f : h.Frames()) d.push_back(f.digest);
    return d;
  };
  auto run = [] {
    SetMode(20);
    SetColor(0x21);
    DissolveToColor(0);
  };
  platform::HeadlessHost a, b;
  a.Run(run);
  b.Run(run);
  EXPECT_GT(a.Frames().size(), 16u);
  EXPECT_EQ(digests(a), digests(b));
}

TEST_F(Dissolve, StallsAfterEveryGroup) {
  // 10 units a group: 500 groups take 40,000 cycles, longer than the 1/64 s step, so the
  // whole dissolve takes exactly the stalls.
  SetColor(3);
  Stall(1);  // shows the cleared screen first
  size_t frames = host.Frames().size();
  platform::Cycles start = host.Now();
  DissolveToColor(10);
  EXPECT_EQ(host.Now() - start, platform::Cycles(16000) * 10 * 8);
  EXPECT_LE(host.Frames().size() - frames, 40u);  // shown step by step, not group by group
  EXPECT_EQ(host.Frames().back().pixels[64000 - 1], 3);
}

}  // namespace
