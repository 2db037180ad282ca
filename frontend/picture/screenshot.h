// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Screenshots: the shown page as a palette-exact 320 x 200 indexed PNG, the one encoding every
// host saves, and the colour table's 6-bit levels as the 8-bit ones a display shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/config/files.h"
#include "frontend/picture/colours.h"  // DacTo8, Palette8

namespace frontend {

// ---- Files ----
// The PNG of `pixels` (320 x 200 colour indices) with the colour table `dac`.
std::vector<uint8_t> EncodeScreenshot(const uint8_t* pixels, const uint8_t* dac);
// Writes that PNG to `path`, replacing what was there; false when the file cannot be written.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t* dac);
// Saves into `folder` (made when missing; empty is the current one) as blorp0001.png, ...:
// the first free number, taken without overwriting anything (SaveScreenshotFile). The path
// written, or why nothing was.
Saved SaveScreenshot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac);

}  // namespace frontend
