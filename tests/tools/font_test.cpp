// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Font files rendered to font images, checked byte by byte on a small BDF font, and on the
// real fonts through the game's loader and text drawing against FreeType's own rendering.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <set>

#include "tests/tools/tools_support.h"
#include "tools/font_render.h"

namespace tools_test {
namespace {

// A BDF glyph: advance, ink box (width, height, x and y offset of its lower-left corner from
// the pen on the baseline) and its rows top first, as strings of '#' and '.'.
struct BdfGlyph {
  int advance = 4;
  int xoff = 0, yoff = 0;
  std::vector<std::string> rows = {"###", "#.#", "#.#", "#.#", "###"};
};

// A 10-pixel BDF font with a glyph for every code in `glyphs`.
std::string Bdf(const std::map<int, BdfGlyph>& glyphs) {
  std::ostringstream out;
  out << "STARTFONT 2.1\nFONT -test-box-medium-r-normal--10-100-75-75-c-40-iso8859-1\n"
         "SIZE 10 75 75\nFONTBOUNDINGBOX 16 12 -2 -3\nSTARTPROPERTIES 3\nPIXEL_SIZE 10\n"
         "FONT_ASCENT 8\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS "
      << glyphs.size() << "\n";
  for (const auto& [code, g] : glyphs) {
    int width = g.rows.empty() ? 0 : int(g.rows[0].size());
    out << "STARTCHAR c" << code << "\nENCODING " << code << "\nSWIDTH 500 0\nDWIDTH " << g.advance
        << " 0\nBBX " << width << " " << g.rows.size() << " " << g.xoff << " " << g.yoff
        << "\nBITMAP\n";
    for (const std::string& row : g.rows) {
      unsigned bits = 0;
      int bytes = (width + 7) / 8;
      for (int x = 0; x < width; ++x)
        if (row[size_t(x)] == '#') bits |= 1u << (bytes * 8 - 1 - x);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%0*X", bytes * 2, bits);
      out << hex << "\n";
    }
    out << "ENDCHAR\n";
  }
  out << "ENDFONT\n";
  return out.str();
}

std::map<int, BdfGlyph> AllCodes() {
  std::map<int, BdfGlyph> glyphs;
  for (int code = 32; code <= 126; ++code) glyphs[code] = BdfGlyph{};
  glyphs[' '] = BdfGlyph{3, 0, 0, {}};
  glyphs['A'] = BdfGlyph{6, 0, 0, {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}};
  glyphs['g'] = BdfGlyph{4, 0, -2, {"###", "#.#", "###", "..#", "###"}};
  glyphs['j'] = BdfGlyph{3, -1, -2, {"..#", "...", "..#", "..#", "..#", "##."}};  // left bearing -1
  glyphs['W'] =
      BdfGlyph{6, 0, 0, {"#....##....#", "#....##....#", ".####..####."}};  // 12 wide, advance 6
  glyphs['~'] = BdfGlyph{5, 7, 3, {"##", "##"}};  // ink past its one-byte row: moved left
  return glyphs;
}

std::string WriteBdf(const fixtures::TempDir& dir, const std::map<int, BdfGlyph>& glyphs) {
  std::string text = Bdf(glyphs);
  return dir.Write("box.bdf", std::vector<uint8_t>(text.begin(), text.end()));
}

// The rows of a glyph of the image, top first, as strings of '#' and '.'.
std::vector<std::string> GlyphRows(const std::vector<uint8_t>& image, int code) {
  int cell = image[0] * image[1], i = code - 32;
  int width = image[size_t(2 + i)], height = image[size_t(98 + i)], bytes = (width >> 3) + 1;
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    for (int x = 0; x < bytes * 8; ++x)
      row += image[size_t(194 + i * cell + r * bytes + x / 8)] & (0x80 >> (x % 8)) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(FontRender, GlyphsShareTheBaselineAndFitTheirRows) {
  fixtures::TempDir dir;
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(pack::RenderFont(WriteBdf(dir, AllCodes()), {10, 0}, image, error)) << error;
  // Ascent 7 (the A), descent 2 (g and j): every glyph is 9 rows; the widest row is 2 bytes.
  ASSERT_EQ(image.size(), 194u + 96 * 18);
  EXPECT_EQ(image[0], 2);
  EXPECT_EQ(image[1], 9);
  EXPECT_EQ(GlyphRows(image, 'A'),
            (std::vector<std::string>{".###....", "#...#...", "#...#...", "#####...", "#...#...",
                                      "#...#...", "#...#...", "........", "........"}));
  EXPECT_EQ(GlyphRows(image, 'g'),
            (std::vector<std::string>{"........", "........", "........", "........", "###.....",
                                      "#.#.....", "###.....", "..#.....", "###....."}));
  // Its bearing of -1 moves j one column right, so its hook stays whole.
  EXPECT_EQ(GlyphRows(image, 'j')[3], "..#.....");
  EXPECT_EQ(GlyphRows(image, 'j')[8], "##......");
  // W's 12 columns need rows of 2 bytes: its advance grows from 6 to 8.
  EXPECT_EQ(image[2 + 'W' - 32], 8);
  EXPECT_EQ(GlyphRows(image, 'W')[4], "#....##....#....");
  // ~ would start at column 7 and end past its 8-bit row: it moves left to columns 6 and 7.
  EXPECT_EQ(GlyphRows(image, '~')[2], "......##");
  EXPECT_EQ(image[2 + ' ' - 32], 3);
  EXPECT_EQ(image[98 + 127 - 32], 1);  // the colour escape's glyph is never drawn
  EXPECT_EQ(image[2 + 127 - 32], 0);

  // The game takes it: a valid image whose descent is the A's two blank rows.
  EXPECT_TRUE(FontImageValid(image.data(), image.size()));
  platform::HeadlessHost host;
  platform::PowerOn(&host);
  std::vector<uint8_t> loaded = image;
  ASSERT_EQ(FontLoad(loaded.data()), 1);
  EXPECT_EQ(FontSlot(1).descent, 2);
}

TEST(FontRender, SpacingAdjustsEveryAdvance) {
  fixtures::TempDir dir;
  std::vector<uint8_t> plain, tight;
  std::string error;
  std::string path = WriteBdf(dir, AllCodes());
  ASSERT_TRUE(pack::RenderFont(path, {10, 0}, plain, error)) << error;
  ASSERT_TRUE(pack::RenderFont(path, {10, -1}, tight, error)) << error;
  for (int code : {'A', 'B', '0', ' '})
    EXPECT_EQ(tight[size_t(2 + code - 32)], plain[size_t(2 + code - 32)] - 1);
}

TEST(FontRender, RefusesFontsTheGameCannotUse) {
  fixtures::TempDir dir;
  auto without = AllCodes();
  without.erase('!');
  auto sinking = AllCodes();
  sinking['A'].yoff = -1;
  auto wide = AllCodes();
  wide['M'].advance = 130;
  struct Case {
    const char* what;
    std::map<int, BdfGlyph> glyphs;
    int size;
    const char* says;
  } cases[] = {
      {"a code without a glyph", without, 10, "33"},
      {"an A below the baseline", sinking, 10, "baseline"},
      {"an advance of 130", wide, 10, "128"},
      {"no strike of that size", AllCodes(), 12, "size 12"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(pack::RenderFont(WriteBdf(dir, c.glyphs), {c.size, 0}, image, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_FALSE(pack::RenderFont((dir.path() / "absent.ttf").string(), {10, 0}, image, error));
  EXPECT_FALSE(pack::RenderFont(dir.Write("junk.ttf", {1, 2, 3, 4}), {10, 0}, image, error));
}

// ---- The real fonts, drawn by the game, against FreeType ----
struct RealFont {
  const char* id;
  const char* path;
  int size;
};
void PrintTo(const RealFont& c, std::ostream* os) { *os << c.path; }

class GameDrawsFreeTypeGlyphs : public MachineTest,
                                public ::testing::WithParamInterface<RealFont> {};

// Ink pixels relative to the pen on the baseline (the row a capital A stands on).
using Ink = std::set<std::pair<int, int>>;

TEST_P(GameDrawsFreeTypeGlyphs, EveryCodeDrawnAsRendered) {
  const RealFont& font = GetParam();
  ASSERT_TRUE(std::filesystem::exists(font.path))
      << font.path << " is installed by the data set's font packages";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(pack::RenderFont(font.path, {font.size, 0}, image, error)) << error;
  ASSERT_TRUE(FontImageValid(image.data(), image.size()));
  ASSERT_EQ(FontLoad(image.data()), 1);

  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, font.path, 0, &face), 0);
  if (FT_IS_SCALABLE(face))
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(font.size)), 0);
  else
    ASSERT_EQ(FT_Select_Size(face, 0), 0);

  const int penX = 100, baseline = 100;
  for (int code = 33; code <= 126; ++code) {
    ASSERT_EQ(FT_Load_Char(face, FT_ULong(code),
                           FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME),
              0);
    const FT_Bitmap& b = face->glyph->bitmap;
    Ink expected;
    for (int y = 0; y < int(b.rows); ++y)
      for (int x = 0; x < int(b.width); ++x)
        if (b.buffer[y * b.pitch + x / 8] & (0x80 >> (x % 8)))
          expected.insert({face->glyph->bitmap_left + x, 1 - face->glyph->bitmap_top + y});

    ErasePage();
    SetColor(15);
    MoveTo(penX, baseline);
    const uint8_t text[] = {1, uint8_t(code)};
    FontDrawText(text, 1);
    Ink drawn;
    for (int y = 40; y < 160; ++y)
      for (int x = 60; x < 200; ++x)
        if (GetPixel(int16_t(x), int16_t(y)) == 15) drawn.insert({x - penX, y - baseline});

    // Rows are exact. Columns are too, unless the ink would start left of the pen or end past
    // the glyph's row: then all of it moves just far enough to fit.
    ASSERT_EQ(drawn.size(), expected.size()) << "code " << code;
    if (expected.empty()) continue;
    int left = expected.begin()->first, right = expected.rbegin()->first;
    int rowBits = ((image[size_t(2 + code - 32)] >> 3) + 1) * 8;
    int shift = std::clamp(left, 0, std::max(0, rowBits - (right - left + 1))) - left;
    Ink moved;
    for (auto [x, y] : expected) moved.insert({x + shift, y});
    EXPECT_EQ(drawn, moved) << "code " << code << " moved by " << shift;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, GameDrawsFreeTypeGlyphs,
    ::testing::Values(RealFont{"DejaVuSansBold22",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 22},
                      RealFont{"Fixed5x8", "/usr/share/fonts/X11/misc/5x8.pcf.gz", 8}),
    [](const auto& p) { return std::string(p.param.id); });

}  // namespace
}  // namespace tools_test
