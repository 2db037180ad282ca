// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "tools/glyphs.h"

#include <sstream>

#include "fonts/fonts.h"

namespace pack {

namespace {

// Turns a binary font image into editable text and back. GlyphText checks the image, then prints
// the cell line and, for each code, a header line and its rows. ParseGlyphText reads the same
// sequence through one line reader, which skips blank lines and comments and counts lines for the
// error messages. Both use the same row layout: whole bytes, leftmost pixel in the high bit.
// GlyphText refuses an image with bytes the text cannot express.
constexpr const char* kTitle =
    "# blorp font image: cell FACTOR FACTOR, then per code: "
    "code N width W height H and H rows, '#' ink, top row first";

bool Expect(std::istringstream& in, const char* word) {
  std::string got;
  return in >> got && got == word;
}

}  // namespace

bool GlyphText(const std::vector<uint8_t>& image, std::string& text) {
  if (!FontImageValid(image.data(), image.size())) return false;
  const size_t cell = FontCellSize(image.data());
  // Bytes past the last cell would be lost in the text, so the size must match exactly.
  if (image.size() != FontImageSize(cell)) return false;
  std::string out = std::string(kTitle) + "\ncell " + std::to_string(image[0]) + " " +
                    std::to_string(image[1]) + "\n";
  for (int i = 0; i < kFontCodes; ++i) {
    const uint8_t width = image[size_t(kFontWidthsOffset + i)];
    const uint8_t height = image[size_t(kFontHeightsOffset + i)];
    const size_t row = size_t(FontBytesPerRow(width));
    const uint8_t* bitmap = image.data() + kFontCellsOffset + size_t(i) * cell;
    for (size_t k = row * height; k < cell; ++k)
      if (bitmap[k] != 0) return false;  // bytes after the bitmap have no place in the text
    out += "code " + std::to_string(kFontFirstCode + i) + " width " + std::to_string(width) +
           " height " + std::to_string(height) + "\n";
    for (int y = 0; y < height; ++y) {
      // Whole bytes are drawn, so ink in the padding columns beyond the width is kept too.
      for (size_t b = 0; b < row * 8; ++b)
        out += (bitmap[size_t(y) * row + b / 8] & (0x80 >> (b % 8))) ? '#' : '.';
      out += '\n';
    }
  }
  // Assigned last, so the caller's text is unchanged when the result is false.
  text = out;
  return true;
}

bool ParseGlyphText(const std::string& text, std::vector<uint8_t>& image, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto next = [&]() {
    while (std::getline(in, line)) {
      ++number;
      // A glyph row is '.' and '#' only, eight to a byte: anything else after a '#' is a comment.
      const bool row = line.size() % 8 == 0 && line.find_first_not_of(".#") == std::string::npos;
      if (!line.empty() && (line[0] != '#' || row)) return true;
    }
    line.clear();
    ++number;
    return false;
  };
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  unsigned f1 = 0, f2 = 0;
  {
    if (!next()) return fail("expected cell FACTOR FACTOR");
    std::istringstream words(line);
    if (!Expect(words, "cell") || !(words >> f1 >> f2) || f1 < 1 || f1 > 255 || f2 < 1 || f2 > 255)
      return fail("expected cell FACTOR FACTOR, each 1 to 255");
  }
  const size_t cell = size_t(f1) * f2;
  // Zeroed because the rows below set ink bits but clear none, and GlyphText refuses nonzero bytes
  // after a bitmap. A later failure leaves the image partly filled.
  image.assign(FontImageSize(cell), 0);
  image[0] = uint8_t(f1);
  image[1] = uint8_t(f2);
  for (int i = 0; i < kFontCodes; ++i) {
    const int code = kFontFirstCode + i;
    unsigned n = 0, width = 0, height = 0;
    if (!next()) return fail("expected code " + std::to_string(code));
    std::istringstream words(line);
    if (!Expect(words, "code") || !(words >> n) || n != unsigned(code) || !Expect(words, "width") ||
        !(words >> width) || !Expect(words, "height") || !(words >> height))
      return fail("expected code " + std::to_string(code) + " width W height H");
    if (width > unsigned(kFontMaxWidth) || height < 1 || height > 255)
      return fail("a width is 0 to 127 and a height 1 to 255");
    const size_t row = size_t(FontBytesPerRow(uint8_t(width)));
    // Checked before the rows are written, so they stay inside this code's cell: a 2 x 10 cell
    // holds 20 bytes, and 2-byte rows fit up to height 10.
    if (row * height > cell) return fail("the glyph is larger than its cell");
    image[size_t(kFontWidthsOffset + i)] = uint8_t(width);
    image[size_t(kFontHeightsOffset + i)] = uint8_t(height);
    uint8_t* bitmap = image.data() + kFontCellsOffset + size_t(i) * cell;
    for (unsigned y = 0; y < height; ++y) {
      if (!next() || line.size() != row * 8 || line.find_first_not_of(".#") != std::string::npos)
        return fail("expected a row of " + std::to_string(row * 8) + " '.' or '#'");
      // Column 10 sets bit 0x20 of the row's byte 1.
      for (size_t b = 0; b < row * 8; ++b)
        if (line[b] == '#') bitmap[y * row + b / 8] |= uint8_t(0x80 >> (b % 8));
    }
  }
  if (next()) return fail("text after code 127");
  if (!FontImageValid(image.data(), image.size())) {
    error = "not a font the game can use (a capital A without ink?)";
    return false;
  }
  return true;
}

}  // namespace pack
