// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorpshot: a saved frame in another screenshot size. "blorpshot SIZE FRAME.png OUT.png" reads
// a 320 x 200 indexed PNG (a --frames-out frame, an F12 screenshot) and writes it as F12 saves
// at SIZE (exact or shown), the same colours; scripts/make-screenshot makes the docs' picture.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "frontend/config/files.h"
#include "frontend/picture/screenshot.h"
#include "frontend/png/png_reader.h"

int main(int argc, char** argv) {
  std::optional<frontend::ScreenshotSize> size =
      argc == 4 ? frontend::ScreenshotSizeNamed(argv[1]) : std::nullopt;
  if (!size) {
    std::fputs("usage: blorpshot exact|shown FRAME.png OUT.png\n", stderr);
    return 2;
  }
  png::IndexedImage frame;
  std::string error;
  if (!png::ReadIndexed(argv[2], {320, 200}, frame, error)) {
    std::fprintf(stderr, "blorpshot: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  if (frame.width != 320 || frame.height != 200) {
    std::fprintf(stderr, "blorpshot: %s: not 320 x 200\n", argv[2]);
    return 1;
  }
  std::vector<uint8_t> bytes =
      frontend::EncodeScreenshot(frame.pixels.data(), frame.palette, *size);
  error = frontend::ReplaceFile(
      argv[3], std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!error.empty()) {
    std::fprintf(stderr, "blorpshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
