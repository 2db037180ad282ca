// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Colours: the VGA colour table's 6-bit levels as the 8-bit ones a display shows and a
// screenshot saves, and as the 32-bit pixels of a window's surface, texture or the page's canvas.
#pragma once

#include <array>
#include <cstdint>

namespace frontend {

// ---- Levels ----
uint8_t DacTo8(uint8_t level);  // round(level x 255 / 63), level 0..63 (higher bits ignored)
// The 256 colours as 8-bit red, green, blue from a 6-bit colour table of 768 bytes.
std::array<uint8_t, 768> Palette8(const uint8_t* dac);

// ---- 32-bit pixels ----
// Where one 8-bit level goes in a pixel: its lowest `loss` bits dropped, the rest moved up by
// `shift` and kept within `mask` (as a display's pixel format names them).
struct ChannelLayout {
  uint8_t loss = 0, shift = 0;
  uint32_t mask = 0;
};
struct PixelLayout {
  ChannelLayout red, green, blue;
  uint32_t opaque = 0;  // set in every pixel: the alpha channel's mask, 0 without one
};
// Red, green, blue, alpha bytes in that order in memory (the page's canvas), on a little-endian
// machine, as both hosts are.
inline constexpr PixelLayout kRgbaBytes{
    {0, 0, 0xFFu}, {0, 8, 0xFF00u}, {0, 16, 0xFF0000u}, 0xFF000000u};
// The 256 colours of a 6-bit colour table of 768 bytes as opaque pixels of `layout`.
void PackColours(const uint8_t* dac, const PixelLayout& layout, uint32_t colours[256]);

}  // namespace frontend
