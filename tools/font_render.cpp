// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "tools/font_render.h"

#include <ft2build.h>

#include <algorithm>
#include <cstdlib>
#include FT_FREETYPE_H

#include "fonts/font_format.h"

namespace pack {

namespace {

constexpr int kFirstCode = kFontFirstCode;
constexpr int kCodes = kFontCodes;
constexpr int kDrawnCodes = 95;  // 32 to 126; 127 is the colour escape and is never drawn
constexpr size_t kMaxImageBytes = kFontMaxImageBytes;

struct Glyph {
  int advance = 0;           // pixels
  int left = 0;              // left bearing, pixels
  int top = 0;               // rows of ink above the baseline's line
  int width = 0, rows = 0;   // size of the ink bitmap
  std::vector<uint8_t> ink;  // width x rows, 1 = ink, top row first
};

class Library {
 public:
  Library() { ok_ = FT_Init_FreeType(&library_) == 0; }
  ~Library() {
    if (face_) FT_Done_Face(face_);
    if (ok_) FT_Done_FreeType(library_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ok() const { return ok_; }
  FT_Library get() { return library_; }
  FT_Face& face() { return face_; }

 private:
  bool ok_ = false;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

bool SetSize(FT_Face face, int pixelSize, std::string& error) {
  if (FT_IS_SCALABLE(face)) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0) return true;
    error = "cannot set pixel size " + std::to_string(pixelSize);
    return false;
  }
  std::string sizes;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    int ppem = int((s.y_ppem + 32) >> 6);
    if (ppem == pixelSize || s.height == pixelSize) return FT_Select_Size(face, i) == 0;
    // Appended piece by piece: GCC 12 warns -Wrestrict wrongly on a literal + a temporary.
    sizes += ' ';
    sizes += std::to_string(ppem);
  }
  error = "bitmap font has no strike of pixel size " + std::to_string(pixelSize) + " (has" + sizes +
          ")";
  return false;
}

// Bitmap fonts pad every glyph to the full cell; blank rows and columns at the edges carry
// no ink, and trimming them lets the capital A stand on the baseline and the bearings count.
void Trim(Glyph& g) {
  auto ink = [&](int x, int y) { return g.ink[size_t(y * g.width + x)] != 0; };
  int x0 = g.width, x1 = -1, y0 = g.rows, y1 = -1;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x)
      if (ink(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    g.width = g.rows = 0;
    g.ink.clear();
    return;
  }
  std::vector<uint8_t> kept;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) kept.push_back(ink(x, y) ? 1 : 0);
  g.left += x0;
  g.top -= y0;
  g.width = x1 - x0 + 1;
  g.rows = y1 - y0 + 1;
  g.ink = std::move(kept);
}

bool LoadGlyph(FT_Face face, int code, Glyph& glyph, std::string& error) {
  FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
  if (index == 0) {
    error = "the font has no glyph for code " + std::to_string(code) + " ('" + char(code) + "')";
    return false;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0 ||
      face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    error = "cannot render code " + std::to_string(code) + " in one colour";
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.advance = int((slot->advance.x + 32) >> 6);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = int(bitmap.width);
  glyph.rows = int(bitmap.rows);
  glyph.ink.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
  for (int y = 0; y < glyph.rows; ++y) {
    const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x)
      glyph.ink[size_t(y * glyph.width + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  Trim(glyph);
  return true;
}

}  // namespace

bool RenderFont(const std::string& path, const FontOptions& options, std::vector<uint8_t>& image,
                std::string& error) {
  if (options.pixelSize < 1 || options.pixelSize > 255) {
    error = "pixel size must be 1 to 255";
    return false;
  }
  Library library;
  if (!library.ok()) {
    error = "cannot start FreeType";
    return false;
  }
  if (FT_New_Face(library.get(), path.c_str(), 0, &library.face()) != 0) {
    library.face() = nullptr;
    error = "cannot read font file " + path;
    return false;
  }
  FT_Face face = library.face();
  if (!SetSize(face, options.pixelSize, error)) {
    error = path + ": " + error;
    return false;
  }

  std::vector<Glyph> glyphs(kCodes);
  for (int i = 0; i < kDrawnCodes; ++i) {
    if (!LoadGlyph(face, kFirstCode + i, glyphs[size_t(i)], error)) {
      error = path + ": " + error;
      return false;
    }
  }
  // The common top is the tallest ascent; the descent the deepest ink below the baseline.
  // Glyphs without ink (the space) take no part.
  int ascent = 1, descent = 0;
  for (int i = 0; i < kDrawnCodes; ++i) {
    const Glyph& g = glyphs[size_t(i)];
    if (g.rows == 0 || g.width == 0) continue;
    ascent = std::max(ascent, g.top);
    descent = std::max(descent, g.rows - g.top);
  }
  const Glyph& capitalA = glyphs['A' - kFirstCode];
  if (capitalA.rows == 0 || capitalA.rows > capitalA.top) {
    error = path + ": the capital A does not stand on the baseline";
    return false;
  }
  const int height = ascent + descent;
  if (height > 255) {
    error = path + ": glyphs " + std::to_string(height) + " rows high; at most 255 fit";
    return false;
  }

  // Widths first: the widest row length fixes the cell.
  std::vector<int> advances(kCodes, 0), offsets(kCodes, 0);
  int widestRow = 1;
  for (int i = 0; i < kDrawnCodes; ++i) {
    const Glyph& g = glyphs[size_t(i)];
    int advance = g.advance + options.spacing;
    if (advance < 0) advance = 0;
    // Rows are (advance >> 3) + 1 bytes: widen the advance when the ink needs more.
    int neededBytes = (g.width + 7) / 8;
    if (neededBytes > (advance >> 3) + 1) advance = (neededBytes - 1) * 8;
    if (advance > 127) {
      error = path + ": code " + std::to_string(kFirstCode + i) + " is " + std::to_string(advance) +
              " pixels wide; widths must be below 128";
      return false;
    }
    int rowBits = ((advance >> 3) + 1) * 8;
    offsets[size_t(i)] = std::clamp(g.left, 0, std::max(0, rowBits - g.width));
    advances[size_t(i)] = advance;
    widestRow = std::max(widestRow, (advance >> 3) + 1);
  }
  const size_t cell = size_t(widestRow) * size_t(height);
  const size_t total = FontImageSize(cell);
  if (total > kMaxImageBytes) {
    error =
        path + ": the font image would be " + std::to_string(total) + " bytes; at most 32767 fit";
    return false;
  }

  image.assign(total, 0);
  image[0] = uint8_t(widestRow);
  image[1] = uint8_t(height);
  for (int i = 0; i < kCodes; ++i) {
    const Glyph& g = glyphs[size_t(i)];
    const int bytesPerRow = (advances[size_t(i)] >> 3) + 1;
    image[size_t(kFontWidthsOffset + i)] = uint8_t(advances[size_t(i)]);
    image[size_t(kFontHeightsOffset + i)] = uint8_t(i < kDrawnCodes ? height : 1);
    uint8_t* bitmap = image.data() + kFontCellsOffset + size_t(i) * cell;
    for (int y = 0; y < g.rows; ++y) {
      int row = ascent - g.top + y;  // rows counted from the common top
      if (row < 0 || row >= height) continue;
      for (int x = 0; x < g.width; ++x) {
        if (!g.ink[size_t(y * g.width + x)]) continue;
        int column = offsets[size_t(i)] + x;
        bitmap[size_t(row * bytesPerRow + (column >> 3))] |= uint8_t(0x80 >> (column & 7));
      }
    }
  }
  return true;
}

}  // namespace pack
