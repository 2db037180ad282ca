// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The score line: both counts over the status bar on page 1.
#include "game/score.h"

#include "fonts/fonts.h"
#include "game/play.h"
#include "game/sprites.h"
#include "game/startup.h"
#include "platform/kit.h"

namespace {

// Each count in colour 8 over a copy in colour 29 one pixel up and left, centred both ways.
void DrawCount(int16_t value, int16_t x) {
  NumberTextBuffer text = NumberText(value);
  SetColor(kScoreEdgeColour);
  MoveTo(x, kScoreY);
  FontDrawText(text.data(), text[0]);
  SetColor(kScoreColour);
  MoveTo(int16_t(x + 1), int16_t(kScoreY + 1));
  FontDrawText(text.data(), text[0]);
}

}  // namespace

void DrawScoreLine() {
  int16_t x = GetX(), y = GetY();
  DrawStatusBar();
  FontSelect(ScoreFontSlot());
  FontJustify(0, 0);
  DrawCount(Shots(), kShotsX);
  DrawCount(Hits(), kHitsX);
  MoveTo(x, y);
}

NumberTextBuffer NumberText(int16_t value) {
  NumberTextBuffer text{};
  char digits[6];
  int count = 0;
  // Work on the magnitude in 32 bits so that -32768 has one.
  int32_t magnitude = value < 0 ? -int32_t(value) : value;
  do {
    digits[count++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (value < 0) text[1 + length++] = '-';
  while (count > 0) text[1 + length++] = uint8_t(digits[--count]);
  text[0] = uint8_t(length);
  return text;
}
