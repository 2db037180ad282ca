// Indexed images for the packer: indexed PNG files in and out (through libpng), the PCX entry
// encoder and decoder, and the two pixel-run entry encoders.
// Limits: 8-bit indices, up to 256 palette colours of 8-bit levels; PCX images at most 578
// pixels wide (the game's 640-byte line buffer less a run's surplus) and 65,535 high.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct IndexedImage {
  int width = 0;                      // pixels
  int height = 0;                     // pixels
  std::vector<uint8_t> pixels;        // width x height indices, top row first
  std::array<uint8_t, 768> palette{}; // 256 x (red, green, blue), 8 bits each; unused entries 0
};

// ---- PNG ----
// Only colour type 3 (palette) without transparency is taken; 1, 2 and 4-bit indices are
// widened to bytes. Anything else is refused with a one-line reason.
bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error);
// An 8-bit indexed PNG with all 256 palette entries and no time stamp.
bool EncodePng(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error);

// ---- PCX (entry type 1) ----
// Version 5, encoding 1, 8 bits, one plane, even BytesPerLine; runs of up to 63 that never
// cross a scan line, every literal of 192 or more written as a run of one; then the 0Ch
// marker and the 768-byte palette.
bool EncodePcx(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error);
// The inverse, for 8-bit one-plane images with the palette block; false on anything else.
bool DecodePcx(const std::vector<uint8_t>& data, IndexedImage& image, std::string& error);

// ---- Pixel runs (entry types 2 and 3), bottom row first, rows left to right ----
// Type 2: (colour, count) pairs, counts up to 255, runs carrying over from row to row.
std::vector<uint8_t> EncodePixelRuns(const IndexedImage& image);
// Type 3: (colours high and low nibble, count, count) triples; every index must be below 16.
bool EncodePackedPixelRuns(const IndexedImage& image, std::vector<uint8_t>& out,
                           std::string& error);

}  // namespace pack
