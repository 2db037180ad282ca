// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The score line: number text, and what DrawScoreLine leaves behind.
#include "tests/game/game_support.h"

namespace gametest {
namespace {

TEST(Score, NumberTextIsPlainDecimal) {
  const std::vector<std::pair<int16_t, std::string>> cases = {
      {0, "0"},     {1, "1"},     {9, "9"},         {10, "10"},         {-1, "-1"},
      {-10, "-10"}, {100, "100"}, {32767, "32767"}, {-32768, "-32768"}, {12345, "12345"},
  };
  for (const auto& [value, text] : cases) {
    NumberTextBuffer t = NumberText(value);
    EXPECT_EQ(t[0], text.size()) << value;
    EXPECT_EQ(std::string(t.begin() + 1, t.begin() + 1 + t[0]), text) << value;
  }
}

TEST(Score, DrawScoreLineKeepsTheCursorAndLeavesItsSettings) {
  Game game;
  game.input[2].keys = {kEscape};
  int16_t x = 0, y = 0, afterX = 0, afterY = 0;
  int active = -1;
  uint8_t colour = 0;
  uint16_t font = 0;
  int16_t shots = -5;
  game.extra = [&](int frame) {
    if (frame != 1) return;
    MoveTo(-40, 187);  // a cannon far off the left edge
    x = GetX();
    y = GetY();
    SetActivePage(3);
    SetColor(55);
    FontSelect(CalibrationFontSlot());
    FontJustify(1, 1);
    DrawScoreLine();
    afterX = GetX();
    afterY = GetY();
    active = GetActivePage();
    colour = GetColor();
    font = FontCurrentSlot();
    shots = Shots();
  };
  game.Run();
  EXPECT_EQ(afterX, x);
  EXPECT_EQ(afterY, y);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(colour, kScoreColour);
  EXPECT_EQ(font, uint16_t(ScoreFontSlot()));
  // No shot yet: the score line shows the counter as it is and leaves it so.
  EXPECT_EQ(shots, 0);
  std::vector<uint8_t> want = ExpectedScoreRows(std::vector<uint8_t>(64000, 0), 0, 0);
  const PresentedFrame& f = game.PlayFrame(1);
  for (int yy = 187; yy < 200; ++yy)
    for (int xx = 0; xx < 320; ++xx)
      ASSERT_EQ(Pixel(f, xx, yy), want[size_t(yy * 320 + xx)]) << xx << "," << yy;
  EXPECT_EQ(game.seen[2].cannonX, -40);
}

}  // namespace
}  // namespace gametest
