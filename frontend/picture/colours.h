// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Colours: the VGA colour table's 6-bit levels as the 8-bit ones a display shows and a
// screenshot saves. On their own (no libpng), so a host without the PNG library shares them.
#pragma once

#include <array>
#include <cstdint>

namespace frontend {

// ---- Levels ----
uint8_t DacTo8(uint8_t level);  // round(level x 255 / 63), level 0..63 (higher bits ignored)
// The 256 colours as 8-bit red, green, blue from a 6-bit colour table of 768 bytes.
std::array<uint8_t, 768> Palette8(const uint8_t* dac);

}  // namespace frontend
