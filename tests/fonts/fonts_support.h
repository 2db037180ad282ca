// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the font tests share: glyphs built as boxes of ink, a machine in mode 20 with an empty
// font table, and all of video memory as a picture that the expected ink is painted into.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"
#include "tests/support/mode20.h"

namespace font_test {

using fixtures::Glyph;
using Rows = std::vector<std::vector<uint8_t>>;

inline int RowBytes(int advance) { return (advance >> 3) + 1; }

// A glyph of advance `advance` and `height` rows whose ink fills the `ink` leftmost columns of
// every row but the bottom `blankBottom` ones.
inline Glyph Box(uint8_t advance, int height, int ink, int blankBottom = 0) {
  Glyph g;
  g.width = advance;
  std::vector<uint8_t> full(size_t(RowBytes(advance)), 0);
  for (int c = 0; c < ink; ++c) full[size_t(c / 8)] |= uint8_t(0x80 >> (c % 8));
  for (int r = 0; r < height; ++r)
    g.rows.push_back(r < height - blankBottom ? full : std::vector<uint8_t>(full.size(), 0));
  return g;
}

// Every code a blank glyph of advance 8 and one row, for tests to override.
inline std::array<Glyph, 96> BlankGlyphs() {
  std::array<Glyph, 96> glyphs;
  glyphs.fill(Box(8, 1, 0));
  return glyphs;
}

inline Glyph& GlyphOf(std::array<Glyph, 96>& glyphs, char code) {
  return glyphs[size_t(code - 32)];
}

// A text as FontDrawText takes it: a length byte, then the characters.
inline std::vector<uint8_t> Text(const std::string& chars) {
  std::vector<uint8_t> text;
  text.reserve(chars.size() + 1);
  text.push_back(uint8_t(chars.size()));
  for (char c : chars) text.push_back(uint8_t(c));
  return text;
}

// All four planes, 65,536 bytes each, spare bytes included.
struct Memory {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4 * 65536);

  static Memory Take() {
    Memory m;
    for (int p = 0; p < 4; ++p) std::copy_n(VgaPlane(p), 65536, m.bytes.begin() + p * 65536);
    return m;
  }
  uint8_t& At(int page, int x, int y) {
    return bytes[size_t((x & 3) * 65536 + VgaPixelOffset(page, x, y))];
  }

  // Paints ink as a glyph plot must leave it: row r of `bottomFirst` on screen row bottom - r,
  // byte b's most significant bit at column left + 8b; pixels off the page are left out.
  void Ink(int page, const Rows& bottomFirst, int left, int bottom, uint8_t colour) {
    for (size_t r = 0; r < bottomFirst.size(); ++r)
      for (size_t b = 0; b < bottomFirst[r].size(); ++b)
        for (int bit = 0; bit < 8; ++bit) {
          int x = left + 8 * int(b) + bit, y = bottom - int(r);
          if ((bottomFirst[r][b] & (0x80 >> bit)) && x >= 0 && x < 320 && y >= 0 && y < 200)
            At(page, x, y) = colour;
        }
  }
  // The same for a glyph as stored, rows top first.
  void InkGlyph(int page, const Glyph& g, int left, int bottom, uint8_t colour) {
    Ink(page, Rows(g.rows.rbegin(), g.rows.rend()), left, bottom, colour);
  }
};

// "" when video memory equals `want`, else where it first differs.
inline std::string FirstDifference(const Memory& want) {
  Memory got = Memory::Take();
  for (size_t i = 0; i < got.bytes.size(); ++i) {
    if (got.bytes[i] == want.bytes[i]) continue;
    int plane = int(i / 65536), offset = int(i % 65536);
    std::ostringstream out;
    out << "plane " << plane << " offset " << offset << " (page " << offset / 16000 << ", x "
        << (offset % 16000) % 80 * 4 + plane << ", y " << (offset % 16000) / 80 << "): got "
        << int(got.bytes[i]) << ", want " << int(want.bytes[i]);
    return out.str();
  }
  return "";
}

// A pattern in every byte of video memory, so that a pixel written or left alone shows.
inline void FillPattern() {
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 65536; ++i) VgaPlane(p)[i] = uint8_t((i * 7 + p * 61) % 250 + 1);
}

// The box around every pixel of `colour` on the active page; empty when there is none.
struct InkBounds {
  int left = 1000, right = -1, top = 1000, bottom = -1;
  int pixels = 0;
};
inline InkBounds InkBox(uint8_t colour) {
  InkBounds box;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (GetPixel(int16_t(x), int16_t(y)) == colour) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.pixels;
      }
  return box;
}

// A machine in mode 20 on a fresh headless host, the font table empty.
using fixtures::Mode20;

}  // namespace font_test
