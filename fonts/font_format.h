// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The font image format, once for the game, the packer and the tests: two cell factors, the
// advance widths and heights of codes 32 to 127, then one cell of glyph rows a code.
// Limits: advance widths below 128, heights 1 to 255; rows top first as stored.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Layout, offsets from the image's first byte ----
constexpr int kFontCellFactorsOffset = 0;   // two bytes; cell size is their product
constexpr int kFontWidthsOffset = 2;        // 96 advance widths, pixels
constexpr int kFontHeightsOffset = 98;      // 96 glyph heights, rows
constexpr int kFontCellsOffset = 194;       // 96 cells of cell size bytes
constexpr int kFontFirstCode = 32;          // the first code with a width, a height and a cell
constexpr int kFontCodes = 96;              // codes 32 to 127
constexpr uint8_t kFontColourEscape = 127;  // never drawn: in text it takes the next byte as colour
constexpr int kFontMaxWidth = 127;          // pixels

// ---- Sizes ----
// Bytes of one glyph row: a width of 0 to 7 takes 1, 8 to 15 takes 2, and so on.
inline int FontBytesPerRow(uint8_t width) { return (width >> 3) + 1; }
inline size_t FontCellSize(const uint8_t* image) { return size_t(image[0]) * image[1]; }
inline size_t FontImageSize(size_t cellSize) { return kFontCellsOffset + kFontCodes * cellSize; }

// ---- What the game loads ----
constexpr int kFontMaxImageBytes = 32767;  // the game keeps a font's length in 16 signed bits
