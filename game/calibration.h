// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Joystick calibration: three screens on the shown page asking for the stick centred, in the
// upper left and in the lower right; the centred X reading becomes JoystickCentreX.
// Runs once, only with joystick 1 present, with the palette that mode 20 starts with.
#pragma once

#include <cstdint>

// ---- The screens ----
inline constexpr int kCalibrationPageColour = 7;    // light grey
inline constexpr int kCalibrationShadowColour = 0;  // black, 3 pixels right of and below the text
inline constexpr int kCalibrationTextColour = 9;    // light blue
inline constexpr int kShadowOffset = 3;             // pixels

struct CalibrationLine {
  const char* text;
  int16_t x, y;  // text position; the shadow lies at (x + 3, y + 3)
};
struct CalibrationScreen {
  int lineCount;
  CalibrationLine lines[3];
};
inline constexpr CalibrationScreen kCalibrationScreens[3] = {
    {2, {{"Center joystick now", 150, 65}, {"and press any key", 150, 105}, {nullptr, 0, 0}}},
    {3,
     {{"Move joystick to Upper", 160, 55},
      {"Lefthand Corner", 150, 95},
      {"and press any key", 150, 135}}},
    {3,
     {{"Move joystick to Lower", 160, 55},
      {"Righthand Corner", 150, 95},
      {"and press any key", 150, 135}}},
};

// Draws the three screens on page 0, each waiting for a fresh key, takes the centre after the
// first key and dissolves the screen to black at the end.
void JoystickCalibration();
