// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Colour levels, rounded to the nearest of 256 as the desktop always showed them.
#include "frontend/picture/colours.h"

namespace frontend {

uint8_t DacTo8(uint8_t level) { return uint8_t(((level & 63) * 255 * 2 + 63) / (63 * 2)); }

std::array<uint8_t, 768> Palette8(const uint8_t* dac) {
  std::array<uint8_t, 768> out{};
  for (int i = 0; i < 768; ++i) out[i] = DacTo8(dac[i]);
  return out;
}

}  // namespace frontend
