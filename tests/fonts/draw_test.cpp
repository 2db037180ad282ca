// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Text drawing and the glyph plotter, checked against the pixels the glyphs' bits call for.
#include "tests/fonts/fonts_support.h"

namespace {

using namespace font_test;

// The font of the worked example: descent 4, A 9 wide and B 10 wide, both 16 rows, every row
// a different pattern that also sets bits right of the advance width.
struct WorkedFont {
  std::array<Glyph, 96> glyphs = BlankGlyphs();
  std::vector<uint8_t> image;
  WorkedFont() {
    Glyph& a = GlyphOf(glyphs, 'A');
    Glyph& b = GlyphOf(glyphs, 'B');
    a = Glyph{9, {}};
    b = Glyph{10, {}};
    for (int t = 0; t < 16; ++t) {
      a.rows.push_back(
          t < 12 ? std::vector<uint8_t>{uint8_t(0x81 | (t * 20)), uint8_t((0xC0 >> (t % 3)) | t)}
                 : std::vector<uint8_t>{0, 0});
      b.rows.push_back({uint8_t(0xF0 ^ (t * 17)), uint8_t(0x0F + t * 16)});
    }
    image = fixtures::FontBytes(4, 8, glyphs);
  }
  const Glyph& operator[](char code) const { return glyphs[size_t(code - 32)]; }
};

class Draw : public Mode20 {};

TEST_F(Draw, WorkedExample) {
  WorkedFont font;
  ASSERT_EQ(FontLoad(font.image.data()), 1);
  ASSERT_EQ(FontSlot(1).descent, 4);
  FontJustify(0, 0);
  SetColor(14);
  MoveTo(150, 65);
  Memory want = Memory::Take();
  want.InkGlyph(0, font['A'], 141, 74, 14);
  want.InkGlyph(0, font['B'], 150, 74, 14);
  std::vector<uint8_t> text = Text("AB");

  FontDrawText(text.data(), 2);

  EXPECT_EQ(FirstDifference(want), "");
  EXPECT_EQ(GetX(), 160);
  EXPECT_EQ(GetY(), 65);
  // The A's top row is screen row 59, its lowest ink on the baseline, row 70.
  EXPECT_EQ(GetPixel(141, 59), 14);
  EXPECT_EQ(GetPixel(141, 58), 0);
  EXPECT_EQ(GetPixel(141, 70), 14);
  for (int y = 71; y <= 74; ++y)
    for (int x = 141; x < 150; ++x)
      EXPECT_EQ(GetPixel(int16_t(x), int16_t(y)), 0) << x << ", " << y;
}

TEST_F(Draw, OverAPictureOnlyInkChanges) {
  WorkedFont font;
  FontLoad(font.image.data());
  FontJustify(0, 0);
  std::vector<uint8_t> text = Text("AB");
  FillPattern();

  SetColor(200);
  MoveTo(150, 65);
  Memory want = Memory::Take();
  want.InkGlyph(0, font['A'], 141, 74, 200);
  want.InkGlyph(0, font['B'], 150, 74, 200);
  FontDrawText(text.data(), 2);
  ASSERT_EQ(FirstDifference(want), "");

  // The shadow copy, one right and one down: only its own ink changes.
  SetColor(201);
  MoveTo(151, 66);
  want.InkGlyph(0, font['A'], 142, 75, 201);
  want.InkGlyph(0, font['B'], 151, 75, 201);
  FontDrawText(text.data(), 2);
  EXPECT_EQ(FirstDifference(want), "");
}

// Glyph pixels past any edge are left out: nothing lands on another row or page.
TEST_F(Draw, TextOffThePageEdges) {
  WorkedFont font;
  FontLoad(font.image.data());
  FillPattern();
  SetActivePage(2);
  SetColor(99);
  std::vector<uint8_t> text = Text("AB");
  Memory want = Memory::Take();
  for (auto [x, y] :
       {std::pair{315, 198}, std::pair{-12, 5}, std::pair{300, 3}, std::pair{-3, 196}}) {
    MoveTo(int16_t(x), int16_t(y));
    FontDrawText(text.data(), 2);
    want.InkGlyph(2, font['A'], x, y + 4, 99);
    want.InkGlyph(2, font['B'], x + 9, y + 4, 99);
    EXPECT_EQ(GetX(), x + 19);
  }
  EXPECT_EQ(FirstDifference(want), "");
}

// A font whose glyphs are boxes of ink, so the box around the ink shows where the text went.
// A: descent 3 (12 rows, bottom 3 blank); B 10 x 12; C 9 x 16; D 6 x 2 (no taller than the
// descent); E advance 0 with 8 columns of ink; F 1 x 1; space 4 x 3.
std::vector<uint8_t> BoxFont() {
  std::array<Glyph, 96> g = BlankGlyphs();
  GlyphOf(g, 'A') = Box(10, 12, 10, 3);
  GlyphOf(g, 'B') = Box(10, 12, 10);
  GlyphOf(g, 'C') = Box(9, 16, 9);
  GlyphOf(g, 'D') = Box(6, 2, 6);
  GlyphOf(g, 'E') = Box(0, 4, 8);
  GlyphOf(g, 'F') = Box(1, 1, 1);
  GlyphOf(g, ' ') = Box(4, 3, 4);
  return fixtures::FontBytes(4, 8, g);
}

class BoxText : public Mode20 {
 protected:
  void SetUp() override {
    Mode20::SetUp();
    image = BoxFont();
    ASSERT_EQ(FontLoad(image.data()), 1);
    ASSERT_EQ(FontSlot(1).descent, 3);
  }
  // Draws `chars` at (100, 100) in colour `colour`.
  void DrawAt100(const std::string& chars, int count = -1, uint8_t colour = 7) {
    std::vector<uint8_t> text = Text(chars);
    SetColor(colour);
    MoveTo(100, 100);
    FontDrawText(text.data(), int16_t(count < 0 ? int(chars.size()) : count));
  }
  std::vector<uint8_t> image;
};

struct Placement {
  const char* name;
  int16_t horizontal, vertical;
  std::string chars;
  int left, right, top, bottom;  // of the ink
  int endX;
};
// Test names carry the printed parameter: the name, never the bytes (pointers differ by build).
void PrintTo(const Placement& p, std::ostream* out) { *out << p.name; }
class Justify : public BoxText, public ::testing::WithParamInterface<Placement> {};

TEST_P(Justify, InkAndCursor) {
  const Placement& p = GetParam();
  FontJustify(p.horizontal, p.vertical);
  DrawAt100(p.chars);
  InkBounds ink = InkBox(7);
  EXPECT_EQ(ink.left, p.left);
  EXPECT_EQ(ink.right, p.right);
  EXPECT_EQ(ink.top, p.top);
  EXPECT_EQ(ink.bottom, p.bottom);
  EXPECT_EQ(GetX(), p.endX);
  EXPECT_EQ(GetY(), 100);
}

// Cursor (100, 100), descent 3. "BB": W 20, H 12; "BC": W 19, H 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, Justify,
    ::testing::Values(Placement{"StartBaseline", -1, -1, "BB", 100, 119, 92, 103, 120},
                      Placement{"CentreEvenWidth", 0, 0, "BB", 91, 110, 96, 107, 111},
                      Placement{"CentreOddWidth", 0, 0, "BC", 91, 109, 94, 109, 110},
                      Placement{"EndTop", 1, 1, "BB", 81, 100, 100, 111, 101},
                      Placement{"EndTopMixedHeights", 1, 1, "BC", 82, 100, 100, 115, 101},
                      Placement{"EndOnly", 1, -1, "C", 92, 100, 88, 103, 101},
                      Placement{"BeyondOne", 2, 2, "BB", 72, 91, 104, 115, 92},
                      Placement{"NegativesActAsMinusOne", -7, -128, "BB", 100, 119, 92, 103, 120},
                      Placement{"LowBytesOnly", 0x0100, 0x01FF, "BB", 91, 110, 92, 103, 111},
                      Placement{"LowBytesOnlyOther", 0x00FF, 0x0101, "BB", 100, 119, 100, 111, 120},
                      // The mends: no width, and nothing above the descent, shift nothing.
                      Placement{"NoWidth", 1, -1, "E", 100, 107, 100, 103, 100},
                      Placement{"NoHeightAboveDescent", -1, 1, "D", 100, 105, 102, 103, 106},
                      // Passed-over bytes count toward neither W nor H and do not move the pen.
                      Placement{"PassedOverBytes", 0, 0, std::string("B\x01\x1F\x80\xFF") + "B", 91,
                                110, 96, 107, 111},
                      Placement{"PassedOverBytesOnly", 0, 0, std::string("\x05\x90\x00", 3), 1000,
                                -1, 1000, -1, 100},
                      Placement{"SpaceIsAGlyph", -1, -1, " ", 100, 103, 101, 103, 104},
                      Placement{"SpaceMovesThePen", 0, -1, " B", 94, 107, 92, 103, 108}),
    [](const auto& each) { return std::string(each.param.name); });

TEST_F(BoxText, CursorEndsOnItsRowUnderEveryVerticalJustification) {
  for (int16_t v : {-128, -1, 0, 1, 2, 3, 127}) {
    FontJustify(0, v);
    DrawAt100("BC");
    EXPECT_EQ(GetX(), 91 + 19) << "v " << v;
    EXPECT_EQ(GetY(), 100) << "v " << v;
  }
}

TEST_F(BoxText, ColourEscape) {
  FontJustify(0, 0);
  DrawAt100(std::string("B\x7F\x0C") + "B", -1, 5);
  InkBounds first = InkBox(5), second = InkBox(12);
  EXPECT_EQ(first.left, 91);  // W = 20: the escape adds no width
  EXPECT_EQ(first.right, 100);
  EXPECT_EQ(second.left, 101);
  EXPECT_EQ(second.right, 110);
  EXPECT_EQ(second.top, 96);
  EXPECT_EQ(GetColor(), 12);
  EXPECT_EQ(GetX(), 111);
}

TEST_F(BoxText, ColourByteIsNoCharacter) {
  FontJustify(0, 0);
  DrawAt100(
      "\x7F"
      "CB",
      -1, 3);  // colour 67, which as a character would be the tall C
  InkBounds ink = InkBox(67);
  EXPECT_EQ(ink.left, 96);  // W = 10
  EXPECT_EQ(ink.right, 105);
  EXPECT_EQ(ink.top, 96);  // H = 12
  EXPECT_EQ(ink.bottom, 107);
  EXPECT_EQ(InkBox(3).pixels, 0);
  EXPECT_EQ(GetColor(), 67);
}

TEST_F(BoxText, EscapeAsLastCountedByteIgnored) {
  DrawAt100("B\x7F\x0C", 2, 5);  // the colour byte lies past the count
  EXPECT_EQ(GetColor(), 5);
  EXPECT_EQ(InkBox(12).pixels, 0);
  EXPECT_EQ(InkBox(5).right, 109);
  EXPECT_EQ(GetX(), 110);
}

TEST_F(BoxText, CountAbove128DrawsTheFirst128Bytes) {
  FontJustify(0, -1);
  DrawAt100(std::string(128, 'F') + "BB", 130);
  InkBounds ink = InkBox(7);
  EXPECT_EQ(ink.pixels, 128);
  EXPECT_EQ(ink.left, 100 - 127 / 2);
  EXPECT_EQ(ink.right, 100 - 127 / 2 + 127);
  EXPECT_EQ(ink.top, 103);
  EXPECT_EQ(GetX(), 100 - 127 / 2 + 128);
}

class NoDrawing : public BoxText, public ::testing::WithParamInterface<int16_t> {};

TEST_P(NoDrawing, CountOfZeroOrLess) {
  FontJustify(0, 0);
  SetColor(5);
  MoveTo(100, 100);
  Memory before = Memory::Take();
  std::vector<uint8_t> text = Text(
      "\x7F\x0C"
      "B");
  FontDrawText(text.data(), GetParam());
  EXPECT_EQ(FirstDifference(before), "");
  EXPECT_EQ(GetX(), 100);
  EXPECT_EQ(GetY(), 100);
  EXPECT_EQ(GetColor(), 5);
}

INSTANTIATE_TEST_SUITE_P(Counts, NoDrawing,
                         ::testing::Values(int16_t(0), int16_t(-1), int16_t(-32768)));

TEST_F(Draw, NothingBeforeAnyFontIsLoaded) {
  SetColor(5);
  MoveTo(100, 100);
  Memory before = Memory::Take();
  std::vector<uint8_t> text = Text(
      "\x7F\x0C"
      "AB");
  FontDrawText(text.data(), 4);
  EXPECT_EQ(FirstDifference(before), "");
  EXPECT_EQ(GetX(), 100);
  EXPECT_EQ(GetColor(), 5);
}

// PlotGlyph on a patterned page 1: at every X modulo 4 the neighbours in the same plane byte
// keep their colours, and pixels past an edge are left out.
struct Plot {
  int16_t x, y;
  int16_t bytesPerRow, rows;
};
std::string PlotName(const ::testing::TestParamInfo<Plot>& each) {
  std::string name;
  auto part = [&name](const char* label, int v) {
    name.append(label).append(v < 0 ? "m" : "").append(std::to_string(v < 0 ? -v : v));
  };
  const Plot& p = each.param;
  part("X", p.x);
  part("Y", p.y);
  part("Bytes", p.bytesPerRow);
  part("Rows", p.rows);
  return name;
}
class PlotGlyphAt : public Mode20, public ::testing::WithParamInterface<Plot> {};

TEST_P(PlotGlyphAt, OnlyInkOnThePage) {
  static const uint8_t kBitmap[] = {0xA5, 0x5A, 0xFF, 0x81, 0x3C, 0xC3, 0x0F, 0xF0,
                                    0x99, 0x66, 0x01, 0x80, 0x7E, 0xE7, 0x18, 0xDB};
  const Plot& p = GetParam();
  ASSERT_LE(p.bytesPerRow * p.rows, int(sizeof kBitmap));
  FillPattern();
  SetActivePage(1);
  SetColor(77);
  MoveTo(p.x, p.y);
  Memory want = Memory::Take();
  Rows rows;
  for (int r = 0; r < p.rows; ++r)
    rows.emplace_back(kBitmap + r * p.bytesPerRow, kBitmap + (r + 1) * p.bytesPerRow);
  want.Ink(1, rows, p.x, p.y, 77);

  EXPECT_EQ(PlotGlyph(kBitmap, p.bytesPerRow, p.rows), 0);

  EXPECT_EQ(FirstDifference(want), "");
  EXPECT_EQ(GetX(), p.x);
  EXPECT_EQ(GetY(), p.y);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlotGlyphAt,
    ::testing::Values(Plot{40, 100, 2, 3}, Plot{41, 100, 2, 3}, Plot{42, 100, 2, 3},
                      Plot{43, 100, 2, 3}, Plot{45, 100, 3, 4}, Plot{0, 199, 1, 16},
                      Plot{-5, 50, 2, 2}, Plot{-13, 50, 2, 2}, Plot{-16, 50, 2, 2},
                      Plot{315, 50, 2, 2}, Plot{317, 50, 3, 1}, Plot{319, 50, 1, 1},
                      Plot{320, 50, 1, 1}, Plot{100, 1, 1, 4}, Plot{100, 201, 1, 4},
                      Plot{100, -1, 2, 2}, Plot{32764, 100, 2, 1}, Plot{-32768, 100, 2, 1},
                      Plot{100, 32767, 1, 2}, Plot{100, -32768, 1, 2}),
    PlotName);

}  // namespace
