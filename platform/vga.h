// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// VGA memory in the unchained 320 x 200 x 256 mode (mode 20): four planes of 64 KiB and the
// DAC colour table. Offsets wrap within a plane, so no offset whatever reaches outside memory.
#pragma once

#include <cstdint>

// ---- Geometry ----
constexpr int kScreenWidth = 320;   // pixels
constexpr int kScreenHeight = 200;  // pixels
constexpr int kRowBytes = 80;       // bytes of one row in each plane
constexpr int kPageBytes = 16000;   // bytes of one page in each plane
constexpr int kPageCount = 4;       // pages 0 to 3 at plane offsets 0, 16000, 32000, 48000

// Plane offset of page `page` (0 to 3); pages outside 0 to 3 wrap to 0 to 3.
uint16_t VgaPageStart(int page);
// Plane offset of pixel (x, y) of a page: page start + y * 80 + x / 4 (x, y on the page).
uint16_t VgaPixelOffset(int page, int x, int y);

// ---- Memory ----
// A CPU write through the sequencer's map mask: `value` is stored at `offset` in every plane
// whose bit (0 to 3) is set in `mask`; mask 0Fh writes four adjacent pixels, 0 writes nothing.
void VgaWrite(uint16_t offset, uint8_t mask, uint8_t value);
// The byte at `offset` of plane `plane` (0 to 3, taken modulo 4).
uint8_t VgaRead(int plane, uint16_t offset);
// The plane's 65,536 bytes, for the machine's own bulk copies and for tests.
uint8_t* VgaPlane(int plane);

// ---- Colour table ----
// The BIOS block load (int 10h, function 1012h): `count` entries from `first` on, each
// red, green, blue, 6 bits (values above 63 keep their low 6 bits). Entries past 255 are dropped.
void BiosSetDacBlock(int first, int count, const uint8_t* rgb);
// The whole table, 768 bytes: entry n at 3n (red, green, blue), each 0 to 63.
const uint8_t* VgaDac();
