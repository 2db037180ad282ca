// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Colour levels, rounded to the nearest of 256 as the desktop always showed them, and packed
// into pixels.
#include "frontend/picture/colours.h"

namespace frontend {

uint8_t DacTo8(uint8_t level) { return uint8_t(((level & 63) * 255 * 2 + 63) / (63 * 2)); }

std::array<uint8_t, 768> Palette8(const uint8_t* dac) {
  std::array<uint8_t, 768> out{};
  for (int i = 0; i < 768; ++i) out[i] = DacTo8(dac[i]);
  return out;
}

namespace {
uint32_t Channel(uint8_t level, const ChannelLayout& layout) {
  return (uint32_t(level >> layout.loss) << layout.shift) & layout.mask;
}
}  // namespace

void PackColours(const uint8_t* dac, const PixelLayout& layout, uint32_t colours[256]) {
  std::array<uint8_t, 768> rgb = Palette8(dac);
  for (int i = 0; i < 256; ++i)
    colours[i] = Channel(rgb[3 * i], layout.red) | Channel(rgb[3 * i + 1], layout.green) |
                 Channel(rgb[3 * i + 2], layout.blue) | layout.opaque;
}

}  // namespace frontend
