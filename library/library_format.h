// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The data library's file format, once for the game, the packer and the tests: the entry
// header, the entry types, the PCX fields the game reads, and little-endian numbers.
// Limits: names of 13 characters; dataLength signed 32-bit; images shown up to 320 x 200.
#pragma once

#include <cstdint>

// ---- Little-endian numbers, as every file of the game stores them ----
inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// ---- The entry header (LibraryEntryHeader), 128 bytes before each entry's data ----
constexpr int kEntryHeaderSize = 128;           // bytes
constexpr int kEntryNameSize = 14;              // entryName at 0: the name and its NUL
constexpr int kMaxEntryNameLength = 13;         // characters
constexpr int kEntryTypeOffset = 14;            // entryType, one byte
constexpr int kDataLengthOffset = 16;           // dataLength, 32-bit signed
constexpr int kImageWidthOffset = 20;           // imageWidth, 16-bit, pixel-run types only
constexpr int32_t kMaxDataLength = 0x7FFFFFFF;  // bytes; a larger length reads as negative
enum EntryType : uint8_t { PcxImage = 1, PixelRunImage = 2, PackedPixelRunImage = 3 };

// ---- PCX entries (type 1): a whole PCX file ----
constexpr int kPcxHeaderSize = 128;        // bytes, at the entry's first byte
constexpr int kPcxManufacturerOffset = 0;  // must hold kPcxManufacturer
constexpr int kPcxVersionOffset = 1;       // 5 or more: the palette block is looked for
constexpr int kPcxEncodingOffset = 2;
constexpr int kPcxBitsOffset = 3;
constexpr int kPcxXminOffset = 4;  // 16-bit; width = Xmax - Xmin + 1
constexpr int kPcxYminOffset = 6;  // 16-bit; height = Ymax - Ymin + 1
constexpr int kPcxXmaxOffset = 8;
constexpr int kPcxYmaxOffset = 10;
constexpr int kPcxHorizontalDpiOffset = 12;
constexpr int kPcxVerticalDpiOffset = 14;
constexpr int kPcxPlanesOffset = 65;  // scan line = NPlanes x BytesPerLine
constexpr int kPcxBytesPerLineOffset = 66;
constexpr int kPcxPaletteInfoOffset = 68;
constexpr uint8_t kPcxManufacturer = 10;
constexpr int kPcxPaletteBlockSize = 769;  // bytes ending the entry: marker, 256 x (r, g, b)
constexpr uint8_t kPcxPaletteMarker = 12;
constexpr int kPcxRunFlag = 192;         // an encoded byte of 192 or more is a run
constexpr int kPcxMaxRun = 63;           // pixels in one run
constexpr int kPcxLineBufferSize = 640;  // bytes of a decoded scan line the game keeps

// ---- Pixel-run entries (types 2 and 3) ----
constexpr int kPixelRunRecordSize = 2;        // colour, count
constexpr int kPackedPixelRunRecordSize = 3;  // colours (high, low nibble), count, count

// ---- What the game can show: an image is cut to the page ----
constexpr int kMaxShownWidth = 320;   // pixels
constexpr int kMaxShownHeight = 200;  // pixels
