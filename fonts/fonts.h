// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Bitmap fonts: a table of 32 loaded font images, and justified text drawn with them on the
// active page in mode 20. Font images stay the caller's; the loader rewrites them in place.
// Limits: 32 fonts, freed only by PowerOn; 128 bytes of text a call; off-page glyph pixels left
// out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fonts/font_format.h"

// ---- Font table ----
constexpr int kFontSlots = 32;

// Whether `length` bytes hold a font image the loader and the text drawing can use safely:
// long enough for its 96 cells, a non-zero cell size, every glyph bitmap inside its cell,
// advance widths below 128, heights of 1 or more, a capital A with a set bit.
bool FontImageValid(const uint8_t* image, size_t length);

// ---- Loading and selecting ----
// Loads an image that FontImageValid accepted: reverses every glyph's rows in place, measures
// the descent on the capital A and makes the font current. Loading a block twice flips it back.
uint16_t FontLoad(uint8_t* image);  // the slot 1 to 32, 0 when the table is full
// Slots 1 to 32 holding a font; 0, free slots and anything above 32 (as unsigned) are ignored.
int FontSelect(int16_t slot);  // always 0
// Low bytes as signed 8-bit values; negatives act as -1, values above 1 stretch the shift.
int FontJustify(int16_t horizontal, int16_t vertical);  // -1 start/baseline, 0 centre, 1 end/top

// ---- Drawing ----
// `text` points at a length byte, which is not read; `count` bytes after it are drawn (at most
// 128; 0 or less draws nothing). Bytes 32 to 126 draw, 127 takes the next byte as the colour
// (an escape with no byte after it in the count is ignored), the rest are passed over.
// The current colour and the cursor are the kit's; the cursor ends on its row, past the text.
int FontDrawText(const uint8_t* text, int16_t count);
// Plots a loaded glyph bitmap (bottom row first, rows going up the screen) with its bottom-left
// pixel at the cursor in the current colour, on the active page; does not move the cursor.
int PlotGlyph(const uint8_t* bitmap, int16_t bytesPerRow, int16_t rows);

// ---- For tests ----
struct FontSlotState {
  uint16_t cellSize;  // 0 for a free slot
  int16_t descent;    // blank rows under the capital A
  const uint8_t* image;
};
FontSlotState FontSlot(int slot);  // slot 1 to 32
uint16_t FontCurrentSlot();        // 0 before any load

// ---- Power-on ----
void FontsReset();  // table empty, justification (-1, -1)
