// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The font table: loading into slots, the row reversal and descent, selection, and the check
// of font images before they are loaded.
#include <functional>

#include "tests/fonts/fonts_support.h"

namespace {

using namespace font_test;

class Table : public ::testing::Test {
 protected:
  void SetUp() override { platform::PowerOn(nullptr); }
};

bool SameSlot(const FontSlotState& a, const FontSlotState& b) {
  return a.cellSize == b.cellSize && a.descent == b.descent && a.image == b.image;
}

TEST_F(Table, LoadsFillSlotsInOrder) {
  std::vector<uint8_t> a = fixtures::BlockFont(), b = fixtures::BlockFont(),
                       c = fixtures::BlockFont();
  EXPECT_EQ(FontCurrentSlot(), 0);
  EXPECT_EQ(FontLoad(a.data()), 1);
  EXPECT_EQ(FontLoad(b.data()), 2);
  EXPECT_EQ(FontLoad(c.data()), 3);
  EXPECT_EQ(FontSlot(1).image, a.data());
  EXPECT_EQ(FontSlot(2).image, b.data());
  EXPECT_EQ(FontSlot(3).image, c.data());
  EXPECT_EQ(FontSlot(3).cellSize, 10);
  EXPECT_EQ(FontSlot(3).descent, 2);
  EXPECT_EQ(FontSlot(4).cellSize, 0);
}

TEST_F(Table, ThirtyThirdLoadChangesNothing) {
  std::vector<std::vector<uint8_t>> images(32, fixtures::BlockFont());
  for (int i = 0; i < 32; ++i) ASSERT_EQ(FontLoad(images[i].data()), i + 1);
  FontSelect(7);
  std::vector<FontSlotState> before;
  for (int s = 1; s <= 32; ++s) before.push_back(FontSlot(s));

  std::vector<uint8_t> extra = fixtures::BlockFont();
  const std::vector<uint8_t> untouched = extra;
  EXPECT_EQ(FontLoad(extra.data()), 0);
  EXPECT_EQ(extra, untouched);  // not reversed
  EXPECT_EQ(FontCurrentSlot(), 7);
  for (int s = 1; s <= 32; ++s) EXPECT_TRUE(SameSlot(FontSlot(s), before[s - 1])) << "slot " << s;
}

// One glyph of the given width and height, every row byte distinct; after loading, its rows
// stand bottom first with their bytes in order, and nothing else of the image has changed.
struct Reversal {
  uint8_t width;
  int height;
};
// Test names carry the printed parameter: its values, never its bytes (padding and pointers
// differ from build to build).
void PrintTo(const Reversal& r, std::ostream* out) { *out << int(r.width) << " x " << r.height; }
class RowReversal : public Table, public ::testing::WithParamInterface<Reversal> {};

TEST_P(RowReversal, RowsReversedBytesKept) {
  const auto [width, height] = GetParam();
  std::array<Glyph, 96> glyphs = BlankGlyphs();
  GlyphOf(glyphs, 'A') = Box(8, 1, 1);  // a valid A, and its one row stays as it is
  Glyph& q = GlyphOf(glyphs, 'Q');
  q.width = width;
  q.rows.clear();
  for (int r = 0; r < height; ++r) {
    std::vector<uint8_t> row;
    for (int b = 0; b < RowBytes(width); ++b) row.push_back(uint8_t(16 * r + b + 1));
    q.rows.push_back(row);
  }
  std::vector<uint8_t> image = fixtures::FontBytes(4, 4, glyphs);
  const size_t cellQ = kFontCellsOffset + size_t('Q' - 32) * 16;
  for (size_t i = size_t(RowBytes(width) * height); i < 16; ++i)
    image[cellQ + i] = 0xEE;  // past the bitmap

  std::vector<uint8_t> want = image;
  size_t at = cellQ;
  for (int r = height - 1; r >= 0; --r)
    for (uint8_t byte : q.rows[size_t(r)]) want[at++] = byte;

  ASSERT_EQ(FontLoad(image.data()), 1);
  EXPECT_EQ(image, want);
}

INSTANTIATE_TEST_SUITE_P(Heights, RowReversal,
                         ::testing::Values(Reversal{7, 1}, Reversal{7, 2}, Reversal{7, 3},
                                           Reversal{15, 4}, Reversal{16, 3}, Reversal{23, 5},
                                           Reversal{16, 2}),
                         [](const auto& each) {
                           return "Width" + std::to_string(each.param.width) + "Height" +
                                  std::to_string(each.param.height);
                         });

// The capital A as stored (rows top first) and the descent it gives.
struct DescentCase {
  const char* name;
  uint8_t width;
  Rows rows;
  int descent;
};
void PrintTo(const DescentCase& c, std::ostream* out) { *out << c.name; }
class Descent : public Table, public ::testing::WithParamInterface<DescentCase> {};

TEST_P(Descent, BlankBottomRowsOfTheA) {
  std::array<Glyph, 96> glyphs = BlankGlyphs();
  GlyphOf(glyphs, 'A') = Glyph{GetParam().width, GetParam().rows};
  std::vector<uint8_t> image = fixtures::FontBytes(6, 4, glyphs);
  ASSERT_TRUE(FontImageValid(image.data(), image.size()));
  ASSERT_EQ(FontLoad(image.data()), 1);
  EXPECT_EQ(FontSlot(1).descent, GetParam().descent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Descent,
    ::testing::Values(
        DescentCase{"ThreeBlankRows", 7, {{0x18}, {0x24}, {0x7E}, {0x42}, {0}, {0}, {0}}, 3},
        DescentCase{"NoBlankRow", 7, {{0x18}, {0x24}, {0x7E}, {0x42}}, 0},
        DescentCase{"BottomInkInLastByte", 16, {{0xFF, 0, 0}, {0, 0, 0x01}}, 0},
        DescentCase{"TwoBlankWideRows", 16, {{0, 0x80, 0}, {0, 0, 0x01}, {0, 0, 0}, {0, 0, 0}}, 2},
        DescentCase{"OnlyTopRowInked", 9, {{0x80, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 4}),
    [](const auto& each) { return std::string(each.param.name); });

TEST_F(Table, NewFontBecomesCurrent) {
  std::vector<uint8_t> a = fixtures::BlockFont(), b = fixtures::BlockFont(),
                       c = fixtures::BlockFont();
  FontLoad(a.data());
  FontLoad(b.data());
  EXPECT_EQ(FontCurrentSlot(), 2);
  FontSelect(1);
  EXPECT_EQ(FontCurrentSlot(), 1);
  EXPECT_EQ(FontLoad(c.data()), 3);
  EXPECT_EQ(FontCurrentSlot(), 3);
}

class Select : public Table, public ::testing::WithParamInterface<int16_t> {};

TEST_P(Select, IgnoredLeavesCurrentFont) {
  std::vector<uint8_t> a = fixtures::BlockFont(), b = fixtures::BlockFont();
  FontLoad(a.data());
  FontLoad(b.data());
  EXPECT_EQ(FontSelect(GetParam()), 0);
  EXPECT_EQ(FontCurrentSlot(), 2);
}

// 0, above 32, negatives (huge as unsigned), free slots, and 257 whose low byte is slot 1.
INSTANTIATE_TEST_SUITE_P(Slots, Select,
                         ::testing::Values(int16_t(0), int16_t(33), int16_t(-1), int16_t(-32768),
                                           int16_t(3), int16_t(32), int16_t(257)));

// The font drawn is the selected one: two fonts whose A differ in descent place an A on
// different rows.
class SelectDraws : public Mode20 {};

TEST_F(SelectDraws, SelectedFontIsDrawn) {
  std::array<Glyph, 96> one = BlankGlyphs(), two = BlankGlyphs();
  GlyphOf(one, 'A') = Box(8, 6, 8, 1);
  GlyphOf(two, 'A') = Box(12, 6, 12, 4);
  std::vector<uint8_t> a = fixtures::FontBytes(2, 6, one), b = fixtures::FontBytes(2, 6, two);
  FontLoad(a.data());
  FontLoad(b.data());
  std::vector<uint8_t> text = Text("A");
  SetColor(9);
  for (int slot : {1, 2, 1}) {
    ErasePage();
    FontSelect(int16_t(slot));
    MoveTo(50, 60);
    FontDrawText(text.data(), 1);
    InkBounds box = InkBox(9);
    // Either way the A stands on the cursor row, its blank rows hanging below it.
    EXPECT_EQ(box.bottom, 60) << "slot " << slot;
    EXPECT_EQ(box.right, slot == 1 ? 57 : 61);
    EXPECT_EQ(GetX(), slot == 1 ? 58 : 62);
  }
}

// A font image changed one way and whether it may be loaded. The base has 2 x 16-byte cells.
struct ValidCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> change;
  bool valid;
};
void PrintTo(const ValidCase& c, std::ostream* out) { *out << c.name; }
class ImageValid : public ::testing::TestWithParam<ValidCase> {};

std::vector<uint8_t> BaseImage() {
  std::array<Glyph, 96> glyphs;
  glyphs.fill(Box(6, 8, 6));
  GlyphOf(glyphs, 'A') = Box(6, 8, 6, 2);
  return fixtures::FontBytes(2, 16, glyphs);
}
constexpr size_t kBaseLength = 194 + 96 * 32;
void SetGlyph(std::vector<uint8_t>& f, char code, uint8_t width, uint8_t height) {
  f[size_t(kFontWidthsOffset + code - 32)] = width;
  f[size_t(kFontHeightsOffset + code - 32)] = height;
}
// The A: 1 byte a row, 8 rows; its cell starts at 194 + 33 x 32.
constexpr size_t kCellA = 194 + 33 * 32;
void ClearA(std::vector<uint8_t>& f) { std::fill_n(f.begin() + kCellA, 32, 0); }

TEST_P(ImageValid, Verdict) {
  std::vector<uint8_t> image = BaseImage();
  ASSERT_EQ(image.size(), kBaseLength);
  GetParam().change(image);
  // The vector is exactly as long as the image, so a read past it is the sanitiser's to find.
  EXPECT_EQ(FontImageValid(image.empty() ? nullptr : image.data(), image.size()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageValid,
    ::testing::Values(
        ValidCase{"Base", [](auto&) {}, true},
        ValidCase{"TrailingBytes", [](auto& f) { f.resize(f.size() + 5, 0xAB); }, true},
        ValidCase{"OneByteShort", [](auto& f) { f.pop_back(); }, false},
        ValidCase{"HeaderOnly", [](auto& f) { f.resize(194); }, false},
        ValidCase{"ShorterThanHeader", [](auto& f) { f.resize(193); }, false},
        ValidCase{"Empty", [](auto& f) { f.clear(); }, false},
        ValidCase{"FirstFactorZero", [](auto& f) { f[0] = 0; }, false},
        ValidCase{"SecondFactorZero", [](auto& f) { f[1] = 0; }, false},
        ValidCase{"FactorsSwapped", [](auto& f) { std::swap(f[0], f[1]); }, true},
        ValidCase{"HeightZero", [](auto& f) { SetGlyph(f, 'x', 6, 0); }, false},
        ValidCase{"HeightZeroOnEscapeCode", [](auto& f) { SetGlyph(f, 127, 6, 0); }, false},
        ValidCase{"BitmapFillsCell", [](auto& f) { SetGlyph(f, 'x', 8, 16); }, true},
        ValidCase{"BitmapOneRowOver", [](auto& f) { SetGlyph(f, 'x', 8, 17); }, false},
        ValidCase{"WideBitmapOver", [](auto& f) { SetGlyph(f, ' ', 16, 11); }, false},
        ValidCase{"Width127Fits", [](auto& f) { SetGlyph(f, 'x', 127, 2); }, true},
        ValidCase{"Width127Over", [](auto& f) { SetGlyph(f, 'x', 127, 3); }, false},
        ValidCase{"Width128", [](auto& f) { SetGlyph(f, 'x', 128, 1); }, false},
        ValidCase{"Width255", [](auto& f) { SetGlyph(f, '~', 255, 1); }, false},
        ValidCase{"AWithoutInk", [](auto& f) { ClearA(f); }, false},
        ValidCase{"AInkInLastBitmapByte",
                  [](auto& f) {
                    ClearA(f);
                    f[kCellA + 7] = 0x01;
                  },
                  true},
        ValidCase{"AInkOnlyPastBitmap",
                  [](auto& f) {
                    ClearA(f);
                    f[kCellA + 8] = 0xFF;
                  },
                  false}),
    [](const auto& each) { return std::string(each.param.name); });

}  // namespace
