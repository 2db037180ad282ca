// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Screenshots: the shown page as an indexed PNG with the exact colours, 320 x 200 as drawn or
// 4:3 as a window shows it (1280 x 960, nearest neighbour), the one encoding every host saves,
// and the colour table's 6-bit levels as the 8-bit ones a display shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/config/files.h"
#include "frontend/config/options.h"   // ScreenshotSize
#include "frontend/picture/colours.h"  // DacTo8, Palette8

namespace frontend {

// ---- Sizes ----
inline constexpr int kShownWidth = 1280, kShownHeight = 960;  // pixels, ScreenshotSize::kShown
int ScreenshotWidth(ScreenshotSize size);                     // pixels: 320 or kShownWidth
int ScreenshotHeight(ScreenshotSize size);                    // pixels: 200 or kShownHeight

// ---- Files ----
// The PNG of `pixels` (320 x 200 colour indices) with the colour table `dac`, at `size`.
std::vector<uint8_t> EncodeScreenshot(const uint8_t* pixels, const uint8_t* dac,
                                      ScreenshotSize size = ScreenshotSize::kExact);
// The same from the colours as 8-bit levels (a PNG's palette), for pictures read back.
std::vector<uint8_t> EncodeScreenshot(const uint8_t* pixels,
                                      const std::array<uint8_t, 768>& palette, ScreenshotSize size);
// Writes that PNG to `path`, replacing what was there; false when the file cannot be written.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t* dac);
// Saves into `folder` (made when missing; empty is the current one) as blorp0001.png, ...:
// the first free number, taken without overwriting anything (SaveScreenshotFile). The path
// written, or why nothing was, absolute (a relative folder is taken from the current one), so
// the player is told where the file really is.
Saved SaveScreenshot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac,
                     ScreenshotSize size = ScreenshotSize::kExact);

}  // namespace frontend
