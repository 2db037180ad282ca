// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG files read through libpng, for the packer, the tools and the tests: 8-bit colour indices
// with their palette of 8-bit levels, exactly as stored. Limits: palette (colour type 3)
// images only, 1 to 256 colours, no transparency, sizes capped. The only module that calls
// libpng; writing is png_writer.h's, shared with every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/png/png_writer.h"  // Colour, ColourType, IndexedImage

namespace png {

// ---- Limits ----
struct SizeLimit {
  int width = 0;   // pixels, at most
  int height = 0;  // pixels, at most
};

// ---- Reading ----
// Reads an indexed PNG whose size is within `limit`, checked on its header before any pixel
// is decoded. Refused with a one-line reason: not a PNG, another colour type, transparency,
// a size beyond the limit, an index beyond the palette (naming the first such pixel), damage.
bool ReadIndexed(const std::string& path, const SizeLimit& limit, IndexedImage& image,
                 std::string& error);
bool ReadIndexedBytes(const uint8_t* data, size_t size, const SizeLimit& limit, IndexedImage& image,
                      std::string& error);

}  // namespace png
