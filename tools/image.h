// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Image entries for the packer: the PCX entry encoder and decoder, and the pixel-run entry
// encoders and decoder, over indexed images (frontend/png/ reads and writes them as PNG).
// Limits: 8-bit indices; every image kind at most 320 x 200, what the game can show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/png/png_reader.h"
#include "library/library_format.h"

namespace pack {

using IndexedImage = png::IndexedImage;

// The largest picture an image entry may hold: the game cuts anything larger to the page.
constexpr png::SizeLimit kImageLimit{kMaxShownWidth, kMaxShownHeight};
// Whether `image` is 1 x 1 to 320 x 200; on failure `error` names the size and the limit.
bool ImageSizeShown(const IndexedImage& image, std::string& error);

// ---- PCX (entry type 1) ----
// Version 5, encoding 1, 8 bits, one plane, even BytesPerLine; runs of up to 63 that never
// cross a scan line, every literal of 192 or more written as a run of one; then the 0Ch
// marker and the 768-byte palette.
bool EncodePcx(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error);
// The inverse, for 8-bit one-plane images with the palette block of at most 320 x 200;
// false on anything else, before any memory is taken for the pixels.
bool DecodePcx(const std::vector<uint8_t>& data, IndexedImage& image, std::string& error);
// The width and height a PCX header gives; false when `data` holds no PCX header.
bool PcxSize(const std::vector<uint8_t>& data, int& width, int& height);
// Whether `data` looks like a PCX file: a whole header of manufacturer 10, version at most 5,
// run-length encoding, 1, 2, 4 or 8 bits and 1 to 4 planes.
bool LooksLikePcx(const std::vector<uint8_t>& data);

// ---- Pixel runs (entry types 2 and 3), bottom row first, rows left to right ----
// Type 2: (colour, count) pairs, counts up to 255, runs carrying over from row to row.
std::vector<uint8_t> EncodePixelRuns(const IndexedImage& image);
// Type 3: (colours high and low nibble, count, count) triples; every index must be below 16.
bool EncodePackedPixelRuns(const IndexedImage& image, std::vector<uint8_t>& out,
                           std::string& error);
// The image the runs of an entry of `type` 2 or 3 fill, `width` pixels wide, its last row
// padded with colour 0; false when it would be larger than 320 x 200 or has no pixel.
bool DecodePixelRuns(const std::vector<uint8_t>& data, uint8_t type, int width, IndexedImage& image,
                     std::string& error);

}  // namespace pack
