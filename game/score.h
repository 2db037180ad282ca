// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The score line: Shots centred on column 14 and Hits on column 301 of the status bar, each in
// colour 8 over a colour-29 edge one pixel up and left, drawn on page 1 after every shot.
// Numbers too wide for their place are drawn as far as the page goes.
#pragma once

#include <array>
#include <cstdint>

// ---- Places and colours ----
inline constexpr int kScoreEdgeColour = 29;
inline constexpr int kScoreColour = 8;
inline constexpr int16_t kShotsX = 14, kHitsX = 301, kScoreY = 193;  // the edge draw; +1, +1 after

// A number as length-prefixed text: byte 0 its length (1 to 6), then the characters.
using NumberTextBuffer = std::array<uint8_t, 7>;

// ---- Operations ----
// Redraws the status bar and both counts as Shots() and Hits() give them.
// Leaves the cursor where it was, page 1 active, colour 8, the score font, justification (0, 0).
void DrawScoreLine();
// The decimal form: a "-" for negative values, no leading zeros, no padding.
NumberTextBuffer NumberText(int16_t value);
