// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_font: the font image check, then FontLoad and FontDrawText with arbitrary images and texts.
// Input: a 10-byte prelude, the text, then the font image (the rest).
//   0, 1  FontJustify(horizontal, vertical) low bytes
//   2..5  cursor x, y (16-bit signed)
//   6     active page (low 2 bits)
//   7     colour
//   8     text length L (the text follows the prelude)
//   9     count: L - value (so counts of L, less, 0 and negative all come up)
// Promises checked: FontImageValid says yes exactly for the images the format allows; only a
// valid image is loaded (that is the contract), its rows reversed in place and its descent
// measured; the drawing changes only pixels of the active page, and only to the colours the
// text may set; the cursor ends on its row, past the text; the image is not touched by drawing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "fonts/fonts.h"
#include "fuzz/fuzz_support.h"
#include "platform/kit.h"
#include "platform/vga.h"

namespace {

// The format's limits, one by one.
bool Allowed(const std::vector<uint8_t>& f) {
  if (f.size() < size_t(kFontCellsOffset)) return false;
  size_t cell = size_t(f[0]) * f[1];
  if (cell == 0 || f.size() < kFontCellsOffset + 96 * cell) return false;
  for (int i = 0; i < 96; ++i) {
    unsigned width = f[kFontWidthsOffset + i], height = f[kFontHeightsOffset + i];
    if (width >= 128 || height == 0 || ((width >> 3) + 1) * height > cell) return false;
  }
  int a = 'A' - 32;
  size_t bitmap = ((f[kFontWidthsOffset + a] >> 3) + 1) * size_t(f[kFontHeightsOffset + a]);
  const uint8_t* cellA = &f[kFontCellsOffset + a * cell];
  return std::any_of(cellA, cellA + bitmap, [](uint8_t b) { return b != 0; });
}

// The image as the loader must leave it: every glyph's rows in reverse order.
std::vector<uint8_t> Reversed(std::vector<uint8_t> f) {
  size_t cell = size_t(f[0]) * f[1];
  for (int i = 0; i < 96; ++i) {
    size_t row = (f[kFontWidthsOffset + i] >> 3) + 1, height = f[kFontHeightsOffset + i];
    uint8_t* at = &f[kFontCellsOffset + i * cell];
    for (size_t r = 0; r < height / 2; ++r)
      std::swap_ranges(at + r * row, at + (r + 1) * row, at + (height - 1 - r) * row);
  }
  return f;
}

int16_t Descent(const std::vector<uint8_t>& loaded) {
  size_t cell = size_t(loaded[0]) * loaded[1];
  int a = 'A' - 32;
  const uint8_t* at = &loaded[kFontCellsOffset + a * cell];
  size_t zeros = 0;
  while (at[zeros] == 0) ++zeros;  // the A has a set bit inside its bitmap
  return int16_t(zeros / ((loaded[kFontWidthsOffset + a] >> 3) + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::PlaneWatch watch;
  fuzz::Bytes in(data, size);
  int8_t horizontal = int8_t(in.U8()), vertical = int8_t(in.U8());
  int16_t x = int16_t(in.U16()), y = int16_t(in.U16());
  int page = in.U8() & 3;
  uint8_t colour = in.U8();
  uint8_t wantedLength = in.U8(), shorter = in.U8();
  size_t length = std::min<size_t>(wantedLength, in.RestSize());
  int16_t count = int16_t(int(length) - shorter);
  // The text exactly as long as it is: a read past it is a finding.
  std::vector<uint8_t> text(1 + length);
  text[0] = uint8_t(length);
  std::memcpy(text.data() + 1, in.Rest(), length);
  in.Skip(length);
  std::vector<uint8_t> original(in.Rest(), in.Rest() + in.RestSize());

  bool valid = FontImageValid(original.data(), original.size());
  FUZZ_CHECK(valid == Allowed(original));
  if (!valid) return 0;

  fuzz::FreshMachine();
  std::vector<uint8_t> image = original;
  FUZZ_CHECK(FontLoad(image.data()) == 1);
  FUZZ_CHECK(FontCurrentSlot() == 1);
  FUZZ_CHECK(image == Reversed(original));
  FontSlotState slot = FontSlot(1);
  FUZZ_CHECK(slot.cellSize == original[0] * original[1]);
  FUZZ_CHECK(slot.descent == Descent(image));
  FUZZ_CHECK(slot.image == image.data());

  SetMode(20);
  watch.Fill(colour ^ 0x33);
  SetActivePage(page);
  MoveTo(x, y);
  SetColor(colour);
  FontJustify(horizontal, vertical);
  watch.Take();
  std::vector<uint8_t> loaded = image;

  FontDrawText(text.data(), count);

  FUZZ_CHECK(image == loaded);
  FUZZ_CHECK(watch.OnlyPageChanged(page));
  FUZZ_CHECK(GetY() == y);
  if (count <= 0) {
    FUZZ_CHECK(GetX() == x && GetColor() == colour && watch.Unchanged());
    return 0;
  }

  // Walk the counted text as the drawing does: widths, heights and the colours it may set.
  size_t n = std::min<size_t>(size_t(count), 128);
  std::set<uint8_t> inks{colour};
  int width = 0;
  uint8_t last = colour;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = text[1 + i];
    if (b >= 32 && b <= 126) width += image[kFontWidthsOffset + b - 32];
    if (b == 127 && i + 1 < n) {
      last = text[1 + ++i];
      inks.insert(last);
    }
  }
  FUZZ_CHECK(GetColor() == last);
  // Only the glyphs' ink changes pixels, and ink is one of the text's colours.
  watch.ForEachChange(page, [&](int, size_t, uint8_t now) { FUZZ_CHECK(inks.count(now) == 1); });
  if (horizontal <= 1) {
    int h = horizontal < 0 ? -1 : horizontal;
    int start = x;
    if (h >= 0 && width > 0) start -= ((h + 1) * (width - 1)) / 2;
    FUZZ_CHECK(GetX() == int16_t(start + width));
  }
  return 0;
}
