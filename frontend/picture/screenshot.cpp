// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Screenshots: the colour table made 8-bit, the picture encoded by the one PNG writer.
#include "frontend/picture/screenshot.h"

#include <string_view>

#include "frontend/png/png_writer.h"

namespace frontend {
namespace {
constexpr int kWidth = 320, kHeight = 200;
}  // namespace

std::vector<uint8_t> EncodeScreenshot(const uint8_t* pixels, const uint8_t* dac) {
  return png::EncodeIndexed(pixels, kWidth, kHeight, Palette8(dac));
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
  std::vector<uint8_t> bytes = EncodeScreenshot(pixels, dac);
  return ReplaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      .empty();
}

Saved SaveScreenshot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac) {
  return SaveScreenshotFile(folder, EncodeScreenshot(pixels, dac));
}

}  // namespace frontend
