// Test support: reads an indexed PNG back through the front end's PNG module, as screenshots
// and golden frames are checked.
#pragma once

#include <png.h>

#include <string>
#include <vector>

#include "frontend/png.h"

namespace fixtures {

struct PngImage {
  bool ok = false;
  int width = 0, height = 0, colourType = -1, depth = 0;
  std::vector<uint8_t> indices;    // one byte a pixel, row by row
  std::vector<png_color> palette;  // the PLTE chunk
};

// The indexed image at `path` (at most 4096 x 4096); ok is false when it cannot be opened or
// is not an indexed PNG.
inline PngImage ReadPng(const std::string& path) {
  pngio::IndexedImage read;
  std::string error;
  if (!pngio::ReadIndexed(path, pngio::SizeLimit{4096, 4096}, read, error)) return PngImage{};
  PngImage image;
  image.ok = true;
  image.width = read.width;
  image.height = read.height;
  image.colourType = PNG_COLOR_TYPE_PALETTE;
  image.depth = read.fileDepth;
  image.indices = std::move(read.pixels);
  for (int i = 0; i < read.colours; ++i)
    image.palette.push_back({read.palette[size_t(3 * i)], read.palette[size_t(3 * i + 1)],
                             read.palette[size_t(3 * i + 2)]});
  return image;
}

}  // namespace fixtures
