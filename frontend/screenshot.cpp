// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Screenshots: the colour table made 8-bit, the picture encoded by the one PNG module.
#include "frontend/screenshot.h"

#include <vector>

#include "frontend/png.h"

namespace frontend {
namespace {
constexpr int kWidth = 320, kHeight = 200;
}  // namespace

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
  std::string error;
  return pngio::WriteScreenPng(path, pixels, Palette8(dac).data(), error);
}

bool EncodeScreenshot(const uint8_t* pixels, const uint8_t* dac, std::vector<uint8_t>& out,
                      std::string& error) {
  pngio::IndexedImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.assign(pixels, pixels + kWidth * kHeight);
  image.palette = Palette8(dac);
  return pngio::EncodeIndexed(image, out, error);
}

Saved SaveScreenshot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeScreenshot(pixels, dac, bytes, error)) return Saved{"", error};
  return SaveScreenshotFile(folder, bytes);
}

}  // namespace frontend
