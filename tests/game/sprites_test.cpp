// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The art sheet and its sprites, and the first frame of a game.
#include "tests/game/game_support.h"

namespace gametest {
namespace {

// The sheet's rectangle read as an ImageBuffer: bottom row first, each row left to right.
std::vector<uint8_t> SheetRect(int left, int bottom, int width, int height) {
  std::vector<uint8_t> out;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) out.push_back(ArtPixel(left + c, bottom - r));
  return out;
}

std::vector<uint8_t> Bytes(const uint8_t* p, int width, int height) {
  return {p, p + width * height};
}

TEST(Sprites, BuffersHoldTheSheetRectanglesBottomRowFirst) {
  Game game;
  game.input[0].keys = {kEscape};
  game.Run();
  EXPECT_EQ(StatusBarImage()[0], ArtPixel(0, 199));
  EXPECT_EQ(StatusBarImage()[320 * 13 - 1], ArtPixel(319, 187));
  EXPECT_EQ(CannonImage()[0], ArtPixel(12, 37));
  EXPECT_EQ(CannonImage()[34 * 35 - 1], ArtPixel(45, 3));
  EXPECT_EQ(Bytes(StatusBarImage(), 320, 13), SheetRect(0, 199, 320, 13));
  EXPECT_EQ(Bytes(CannonImage(), 34, 35), SheetRect(12, 37, 34, 35));
  EXPECT_EQ(Bytes(HitImage(), 31, 26), SheetRect(124, 82, 31, 26));
  EXPECT_EQ(Bytes(TargetImage(), 31, 26), SheetRect(126, 32, 31, 26));
}

TEST(Sprites, CapturePageIsBlankAndTheScreenOnlyChangedColours) {
  Game game;
  game.input[0].keys = {kEscape};
  int nonZeroOnPageTwo = -1, activeAtFirstFrame = -1;
  game.extra = [&](int frame) {
    if (frame != 0) return;
    activeAtFirstFrame = GetActivePage();
    SetActivePage(2);
    nonZeroOnPageTwo = 0;
    for (int16_t y = 0; y < 200; ++y)
      for (int16_t x = 0; x < 320; ++x) nonZeroOnPageTwo += GetPixel(x, y) != 0;
    SetActivePage(activeAtFirstFrame);
  };
  game.Run();
  EXPECT_EQ(activeAtFirstFrame, 1);
  EXPECT_EQ(nonZeroOnPageTwo, 0);
  // Before the first frame the screen shows only black: the sheet went to the hidden page,
  // and its colours show with the first frame.
  ASSERT_GE(game.seen[0].presented, 1u);
  for (size_t i = 0; i < game.seen[0].presented; ++i)
    for (uint8_t p : game.Frames()[i].pixels) ASSERT_EQ(p, 0);
  const PresentedFrame& first = game.PlayFrame(0);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(first.dac[size_t(3 * i + c)], ArtLevel(i, c) >> 2) << i;
}

TEST(Sprites, StatusBarLeavesThePageWhereItIsTransparent) {
  Game game;
  game.input[0].keys = {kEscape};
  int16_t cursorX = -1, cursorY = -1;
  int active = -1;
  std::vector<uint8_t> rows;
  game.extra = [&](int frame) {
    if (frame != 0) return;
    SetActivePage(3);  // wherever the page and cursor stand, the bar goes on page 1
    MoveTo(77, 5);
    SetActivePage(1);
    SetColor(33);
    FillRect(0, 319, 187, 199);
    SetActivePage(3);
    DrawStatusBar();
    active = GetActivePage();
    cursorX = GetX();
    cursorY = GetY();
    for (int16_t y = 187; y < 200; ++y)
      for (int16_t x = 0; x < 320; ++x) rows.push_back(GetPixel(x, y));
    MoveTo(138, 187);
  };
  game.Run();
  EXPECT_EQ(active, 1);
  EXPECT_EQ(cursorX, 0);
  EXPECT_EQ(cursorY, 199);
  ASSERT_EQ(rows.size(), 320u * 13);
  for (int y = 187; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t bar = ArtPixel(x, y);
      ASSERT_EQ(rows[size_t(y - 187) * 320 + size_t(x)], bar != 0 ? bar : 33) << x << "," << y;
    }
}

TEST(Sprites, WithoutTheArtSheetTheGameRunsWithInvisibleSprites) {
  Game game;
  game.entries = {FontEntry("MODERN28.FGF"), FontEntry("STERLG13.FGF")};
  game.input[1].keys = {kUp};
  game.input[3].keys = {kEscape};
  EXPECT_EQ(game.Run(), 0);
  EXPECT_EQ(game.host->Output(), StartLines() + Lines({kGoodbyeLine}));
  for (int i = 0; i < 34 * 35; ++i) ASSERT_EQ(CannonImage()[i], 0);
  for (int i = 0; i < 31 * 26; ++i) ASSERT_EQ(TargetImage()[i], 0);
  // Only the beam and the numbers show; the colours stay those the mode set.
  const PresentedFrame& f = game.PlayFrame(0);
  for (uint8_t p : f.pixels) ASSERT_EQ(p, 0);
  EXPECT_EQ(f.dac[3 * 7], 42);
  EXPECT_EQ(Shots(), 1);
}

// The first frame of a game: the cannon at (138, 187) cut at row 187, two targets inside
// their ranges, the status bar without numbers.
TEST(Sprites, FirstFrameShowsCannonTargetsAndBareStatusBar) {
  Game game;
  game.input[1].keys = {kEscape};
  game.Run();
  ASSERT_EQ(game.seen.size(), 2u);
  Target t1 = game.seen[1].target1, t2 = game.seen[1].target2;
  for (Target t : {t1, t2}) {
    EXPECT_GE(t.x, 20);
    EXPECT_LE(t.x, 299);
    EXPECT_GE(t.y, 26);
    EXPECT_LE(t.y, 35);
  }
  std::vector<uint8_t> page(64000, 0);
  auto draw = [&page](const std::vector<uint8_t>& image, int width, int height, int x0, int y0) {
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) {
        int x = x0 + c, y = y0 - r;
        uint8_t v = image[size_t(r * width + c)];
        if (v != 0 && x >= 0 && x <= 319 && y >= 0 && y <= 186) page[size_t(y * 320 + x)] = v;
      }
  };
  draw(SheetRect(12, 37, 34, 35), 34, 35, 138, 187);
  draw(SheetRect(126, 32, 31, 26), 31, 26, t1.x, t1.y);
  draw(SheetRect(126, 32, 31, 26), 31, 26, t2.x, t2.y);
  for (int y = 187; y < 200; ++y)
    for (int x = 0; x < 320; ++x) page[size_t(y * 320 + x)] = ArtPixel(x, y);
  const PresentedFrame& f = game.PlayFrame(0);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), f.pixels.begin()));
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(f.dac[size_t(3 * i + c)], ArtLevel(i, c) >> 2) << i;
  // Row 187 belongs to the bar: the cannon's bottom row never reaches it.
  int cannonRow = 0;
  for (int x = 138; x < 172; ++x) cannonRow += Pixel(f, x, 187) == ArtPixel(x, 187);
  EXPECT_EQ(cannonRow, 34);
}

}  // namespace
}  // namespace gametest
