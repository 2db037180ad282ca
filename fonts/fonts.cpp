// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The font table, the loader, selection and justification, and text drawing with the glyph
// plotter, which writes mode 20's planar memory itself, four pixels at a time.
#include "fonts/fonts.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace {

constexpr int kFirstCode = kFontFirstCode;
constexpr int kGlyphCount = kFontCodes;
constexpr uint8_t kColourEscape = kFontColourEscape;
constexpr int kTextBufferBytes = 128;

struct Slot {
  uint16_t cellSize = 0;  // 0 marks a free slot
  int16_t descent = 0;    // blank rows under the capital A
  uint8_t* image = nullptr;
};

std::array<Slot, kFontSlots> table;  // slot n at index n - 1
uint16_t currentSlot = 0;            // 0 until the first load
Slot current;                        // copies of the current slot's fields
int8_t justifyHorizontal = -1;       // -1, 0, 1 or more; negatives are stored as -1
int8_t justifyVertical = -1;
std::array<uint8_t, kTextBufferBytes> textBuffer;

// A group's four bits, leftmost pixel in bit 3, turned into a map mask with the leftmost
// pixel in plane 0.
constexpr std::array<uint8_t, 16> kPlaneMask = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                                0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};

int BytesPerRow(uint8_t width) { return FontBytesPerRow(width); }

uint8_t Width(const uint8_t* image, int code) {
  return image[kFontWidthsOffset + code - kFirstCode];
}
uint8_t Height(const uint8_t* image, int code) {
  return image[kFontHeightsOffset + code - kFirstCode];
}
uint8_t* Cell(uint8_t* image, uint16_t cellSize, int code) {
  return image + kFontCellsOffset + size_t(code - kFirstCode) * cellSize;
}

bool Drawable(uint8_t byte) { return byte >= kFirstCode && byte < kColourEscape; }

// Calls `visit` for each drawable character of the buffer's first `count` bytes; a colour
// escape and its colour byte are passed over together.
template <typename Visit>
void ForEachDrawable(int count, Visit visit) {
  for (int i = 0; i < count; ++i) {
    uint8_t byte = textBuffer[i];
    if (byte == kColourEscape)
      ++i;
    else if (Drawable(byte))
      visit(byte);
  }
}

}  // namespace

bool FontImageValid(const uint8_t* image, size_t length) {
  if (image == nullptr || length < size_t(kFontCellsOffset)) return false;
  size_t cellSize = size_t(image[0]) * image[1];
  if (cellSize == 0 || length < kFontCellsOffset + kGlyphCount * cellSize) return false;
  for (int code = kFirstCode; code < kFirstCode + kGlyphCount; ++code) {
    uint8_t width = Width(image, code), height = Height(image, code);
    if (width >= 128 || height == 0 || size_t(BytesPerRow(width)) * height > cellSize) return false;
  }
  // The descent is counted up to the A's first set bit; an A without one would give a
  // baseline under the whole glyph.
  const uint8_t* cellA = image + kFontCellsOffset + size_t('A' - kFirstCode) * cellSize;
  size_t bitmapA = size_t(BytesPerRow(Width(image, 'A'))) * Height(image, 'A');
  return std::any_of(cellA, cellA + bitmapA, [](uint8_t b) { return b != 0; });
}

uint16_t FontLoad(uint8_t* image) {
  auto freeSlot =
      std::find_if(table.begin(), table.end(), [](const Slot& s) { return s.cellSize == 0; });
  if (freeSlot == table.end()) return 0;
  uint16_t slot = uint16_t(freeSlot - table.begin() + 1);

  uint16_t cellSize = uint16_t(image[0] * image[1]);
  // Text drawing walks each bitmap straight through while it moves up the screen, so the rows
  // are stored bottom first once, here.
  for (int code = kFirstCode; code < kFirstCode + kGlyphCount; ++code) {
    int row = BytesPerRow(Width(image, code));
    int height = Height(image, code);
    uint8_t* bitmap = Cell(image, cellSize, code);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(bitmap + top * row, bitmap + (top + 1) * row, bitmap + bottom * row);
  }

  // The A's cell now starts with its bottom row: its wholly blank rows are the descent. The
  // count stops at the end of the A's bitmap, so an A with no ink cannot run past it.
  const uint8_t* cellA = Cell(image, cellSize, 'A');
  int rowA = BytesPerRow(Width(image, 'A'));
  const uint8_t* endA = cellA + rowA * Height(image, 'A');
  int blankBytes = int(std::find_if(cellA, endA, [](uint8_t b) { return b != 0; }) - cellA);

  freeSlot->cellSize = cellSize;
  freeSlot->descent = int16_t(blankBytes / rowA);
  freeSlot->image = image;
  currentSlot = slot;
  current = *freeSlot;
  return slot;
}

int FontSelect(int16_t slot) {
  uint16_t number = uint16_t(slot);
  if (number >= 1 && number <= kFontSlots && table[number - 1].cellSize != 0) {
    currentSlot = number;
    current = table[number - 1];
  }
  return 0;
}

int FontJustify(int16_t horizontal, int16_t vertical) {
  justifyHorizontal = std::max<int8_t>(int8_t(horizontal & 0xFF), -1);
  justifyVertical = std::max<int8_t>(int8_t(vertical & 0xFF), -1);
  return 0;
}

int FontDrawText(const uint8_t* text, int16_t count) {
  if (count <= 0 || currentSlot == 0) return 0;
  int16_t x = GetX();
  const int16_t y0 = GetY();
  const int used = std::min<int>(count, kTextBufferBytes);
  std::memcpy(textBuffer.data(), text + 1, size_t(used));
  uint8_t* image = current.image;
  const int d = current.descent;

  if (justifyHorizontal >= 0) {
    int width = 0;
    ForEachDrawable(used, [&](uint8_t c) { width += Width(image, c); });
    // With no width at all the span would be negative; the text then starts on the cursor.
    if (width > 0) x = int16_t(x - ((justifyHorizontal + 1) * (width - 1)) / 2);
  }
  int16_t baseline = y0;
  if (justifyVertical >= 0) {
    int height = 0;
    ForEachDrawable(used, [&](uint8_t c) { height = std::max<int>(height, Height(image, c)); });
    // Nothing stands above the baseline when the tallest glyph is no taller than the descent.
    if (height > d) baseline = int16_t(y0 + ((justifyVertical + 1) * (height - d - 1)) / 2);
  }

  for (int i = 0; i < used; ++i) {
    uint8_t byte = textBuffer[i];
    if (byte == kColourEscape) {
      // An escape with no colour byte left in the count changes nothing.
      if (i + 1 < used) SetColor(textBuffer[++i]);
    } else if (Drawable(byte)) {
      uint8_t width = Width(image, byte);
      MoveTo(x, int16_t(baseline + d));
      PlotGlyph(Cell(image, current.cellSize, byte), int16_t(BytesPerRow(width)),
                Height(image, byte));
      x = int16_t(x + width);
    }
  }
  MoveTo(x, y0);
  return 0;
}

int PlotGlyph(const uint8_t* bitmap, int16_t bytesPerRow, int16_t rows) {
  if (bytesPerRow < 1 || rows < 1) return 0;
  const int x0 = GetX(), y0 = GetY();
  const int page = GetActivePage();
  const uint8_t colour = GetColor();
  // Columns are taken in groups of four that share a plane byte; the first group starts at
  // the multiple of 4 at or left of the cursor, and the row's bits are shifted to match.
  const int shift = x0 & 3;
  const int groupStart = x0 - shift;
  for (int r = 0; r < rows; ++r, bitmap += bytesPerRow) {
    const int y = y0 - r;
    if (y < 0 || y >= kScreenHeight) continue;
    unsigned previous = 0;
    for (int b = 0; b <= bytesPerRow; ++b) {
      if (b == bytesPerRow && shift == 0) break;
      unsigned byte = b < bytesPerRow ? bitmap[b] : 0;
      uint8_t bits = uint8_t(((previous << 8) | byte) >> shift);
      previous = byte;
      for (int half = 0; half < 2; ++half) {
        uint8_t mask = kPlaneMask[half == 0 ? bits >> 4 : bits & 0x0F];
        int column = groupStart + 8 * b + 4 * half;
        // Groups start on multiples of 4 and the page is 320 wide, so a group lies wholly on
        // the page or wholly off it; off-page pixels must not wrap onto another row or page.
        if (mask == 0 || column < 0 || column >= kScreenWidth) continue;
        VgaWrite(VgaPixelOffset(page, column, y), mask, colour);
      }
    }
  }
  return 0;
}

FontSlotState FontSlot(int slot) {
  if (slot < 1 || slot > kFontSlots) return {0, 0, nullptr};
  const Slot& s = table[slot - 1];
  return {s.cellSize, s.descent, s.image};
}

uint16_t FontCurrentSlot() { return currentSlot; }

// The table points into blocks the last game gave back at its shut-down: a new game must
// start with it empty, or its loads would find the table full and draw with a freed font.
const bool kFontsResetRegistered = platform::AddLayerReset(FontsReset);

void FontsReset() {
  table.fill(Slot{});
  currentSlot = 0;
  current = Slot{};
  justifyHorizontal = -1;
  justifyVertical = -1;
  textBuffer.fill(0);
}
