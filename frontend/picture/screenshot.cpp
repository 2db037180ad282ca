// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Screenshots: the colour table made 8-bit, the picture encoded by the one PNG writer.
#include "frontend/picture/screenshot.h"

#include <string_view>

#include "frontend/picture/scaler.h"
#include "frontend/png/png_writer.h"

namespace frontend {
namespace {
constexpr int kWidth = 320, kHeight = 200;
}  // namespace

int ScreenshotWidth(ScreenshotSize size) {
  return size == ScreenshotSize::kShown ? kShownWidth : kWidth;
}

int ScreenshotHeight(ScreenshotSize size) {
  return size == ScreenshotSize::kShown ? kShownHeight : kHeight;
}

std::vector<uint8_t> EncodeScreenshot(const uint8_t* pixels, const uint8_t* dac,
                                      ScreenshotSize size) {
  return EncodeScreenshot(pixels, Palette8(dac), size);
}

std::vector<uint8_t> EncodeScreenshot(const uint8_t* pixels,
                                      const std::array<uint8_t, 768>& palette,
                                      ScreenshotSize size) {
  if (size == ScreenshotSize::kExact) return png::EncodeIndexed(pixels, kWidth, kHeight, palette);
  // The window's own scaling, on the indices: each pixel the source pixel under its centre.
  PictureScaler scaler;
  scaler.SetSize(kShownWidth, kShownHeight);
  std::vector<uint8_t> shown(size_t(kShownWidth) * kShownHeight);
  scaler.ScaleIndices(pixels, shown.data());
  return png::EncodeIndexed(shown.data(), kShownWidth, kShownHeight, palette);
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
  std::vector<uint8_t> bytes = EncodeScreenshot(pixels, dac);
  return ReplaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      .empty();
}

Saved SaveScreenshot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac,
                     ScreenshotSize size) {
  return SaveScreenshotFile(AbsolutePath(folder, CurrentFolder()),
                            EncodeScreenshot(pixels, dac, size));
}

}  // namespace frontend
