// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The joystick calibration screens, built in view on page 0.
#include "game/calibration.h"

#include <cstring>

#include "fonts/fonts.h"
#include "game/startup.h"
#include "platform/kit.h"

namespace {

// Draws one line as FontDrawText wants it: a length byte (not read), then the characters.
void DrawText(const char* text) {
  uint8_t buffer[64];
  size_t length = std::strlen(text);
  buffer[0] = uint8_t(length);
  std::memcpy(buffer + 1, text, length);
  FontDrawText(buffer, int16_t(length));
}

void DrawLine(const CalibrationLine& line) {
  MoveTo(int16_t(line.x + kShadowOffset), int16_t(line.y + kShadowOffset));
  SetColor(kCalibrationShadowColour);
  DrawText(line.text);
  SetColor(kCalibrationTextColour);
  MoveTo(line.x, line.y);
  DrawText(line.text);
}

void FillScreen() {
  SetColor(kCalibrationPageColour);
  FillRect(0, 319, 0, 199);
}

void DrawLines(const CalibrationScreen& screen) {
  for (int i = 0; i < screen.lineCount; ++i) DrawLine(screen.lines[i]);
}

}  // namespace

void JoystickCalibration() {
  // StartUp has just set mode 20: page 0 is both drawn on and shown, so each screen is
  // built in view. The font and the centring chosen here serve all three screens.
  FillScreen();
  FontSelect(CalibrationFontSlot());
  FontJustify(0, 0);
  DrawLines(kCalibrationScreens[0]);
  WaitKey();
  // The stick stands centred now; the later screens only wait for their keys.
  SetJoystickCentreX(JoyX(1));
  for (int screen = 1; screen < 3; ++screen) {
    FillScreen();
    DrawLines(kCalibrationScreens[screen]);
    WaitKey();
  }
  SetColor(kCalibrationShadowColour);
  DissolveToColor(0);
}
