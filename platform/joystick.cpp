// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Joystick 1 on the game port, as the host last reported it. The X count is the number of
// port polls while the axis timer runs: 6 + round((x + 1) * 64), about 6 left, 70 centred, 134
// right.
#include <cmath>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/machine.h"

namespace {

bool connected = false;
bool initialised = false;  // JoyInit found the stick
double axisX = 0;          // -1 (left) to +1 (right)
unsigned buttonBits = 0;   // bit 0 button 1, bit 1 button 2

}  // namespace

namespace platform {

void SetStick(bool isConnected, double x, double y, unsigned buttons) {
  InputJournal* journal = internal::Journal();
  if (journal != nullptr && !journal->Stick(isConnected, x, y, buttons)) return;
  connected = isConnected;
  // A value outside -1..+1, or not a number, reads as the nearest end (NaN as the centre).
  axisX = std::isnan(x) ? 0.0 : std::fmin(1.0, std::fmax(-1.0, x));
  buttonBits = buttons;
}

namespace internal {
void ResetJoystick() {
  connected = initialised = false;
  axisX = 0;
  buttonBits = 0;
}
}  // namespace internal

}  // namespace platform

int JoyInit(int n) {
  platform::internal::PumpHost();
  if (n != 1 || !connected) return -1;
  initialised = true;
  return 0;
}

int16_t JoyX(int n) {
  platform::internal::PumpHost();
  if (n != 1 || !connected || !initialised) return -1;
  return int16_t(6 + std::lround((axisX + 1) * 64));
}

int JoyButtons(int n) {
  platform::internal::PumpHost();
  if (n != 1 || !connected) return 0;
  return int(buttonBits & 3);
}
