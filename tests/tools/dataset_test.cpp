// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The real data set, blorp.dat as the build packs it: what the game cuts out of the art sheet,
// the colours it relies on, and the fonts' fit on the screens where the game draws them.
#include <algorithm>
#include <climits>

#include "tests/tools/tools_support.h"

namespace tools_test {
namespace {

// Checks the packed data file against what the drawing code needs of it: its entries and a
// repeatable pack, then the pixels of the art sheet, then the size and contrast of text. The sheet
// tests load the picture onto page 2 through the library calls and read it back pixel by pixel.
// The font tests take a font's stored bytes, and those about text work out where its ink must fall
// and compare that with the screen's limits, the bar under it or what FontDrawText draws.
std::vector<uint8_t> DataSetBytes() {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(pack::ReadWholeFile(BLORP_DAT_PATH, pack::kMaxFileBytes, bytes, error)) << error;
  return bytes;
}

// 6-bit luminance of a colour of the shown table.
double Luminance(int colour) {
  // A colour takes three bytes, so colour 4 is bytes 12 to 14. The weights add up to 1 and a
  // component goes up to 63, so the result runs from 0 to 63.
  const uint8_t* c = VgaDac() + 3 * colour;
  return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

struct Rect {
  const char* what;
  int x0, x1, y0, y1;  // inclusive
};
const Rect kCannon{"cannon", 12, 45, 3, 37};
const Rect kHit{"hit marker", 124, 154, 57, 82};
const Rect kTarget{"target", 126, 156, 7, 32};
const Rect kStatusBar{"status bar", 0, 319, 187, 199};

// Smallest rectangle round the added points. The inverted start values let the first point set all
// four sides; with no point added they stay, and two such boxes compare equal.
struct Box {
  int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
  void Add(int x, int y) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  bool operator==(const Box&) const = default;
};

// Where FontDrawText puts the ink of `text` with the justification (0, 0) at (cx, cy): the
// same formulas, worked on the font image as stored (rows top first). `ink` gets each pixel.
template <typename F>
void CentredInk(const std::vector<uint8_t>& font, int descent, const std::string& text, int cx,
                int cy, F ink) {
  // Stored layout: two size bytes whose product is the bytes per glyph, 96 advances from offset 2,
  // 96 heights from 98 and the glyphs from 194, all indexed by code - 32. The text must therefore
  // hold no character below the space.
  const int cell = font[0] * font[1];
  int w = 0, h = 0;
  for (char c : text)
    w += font[size_t(2 + c - 32)], h = std::max<int>(h, font[size_t(98 + c - 32)]);
  // The halves are whole numbers: an advance of 29 centred at 14 starts at 14 - 28 / 2 = 0. Height
  // 9 with descent 2 puts the baseline at cy + 3 and the top row at cy - 3, so the part above the
  // descenders is centred on cy.
  int x = cx - (w - 1) / 2, baseline = cy + (h - descent - 1) / 2;
  for (char c : text) {
    int i = c - 32, width = font[size_t(2 + i)], height = font[size_t(98 + i)],
        bytes = (width >> 3) + 1;
    for (int r = 0; r < height; ++r)
      for (int b = 0; b < bytes * 8; ++b)
        if (font[size_t(194 + i * cell + r * bytes + b / 8)] & (0x80 >> (b % 8)))
          ink(x + b, baseline + descent - (height - 1 - r));
    // The pen moves by the advance, not by the row's bits: an advance of 8 has rows of two bytes,
    // whose ink may reach into the next character's columns.
    x += width;
  }
}

int TotalAdvance(const std::vector<uint8_t>& font, const std::string& text) {
  int w = 0;
  for (char c : text) w += font[size_t(2 + c - 32)];
  return w;
}

// A failed open is fatal in SetUp, so gtest then skips the test body and no test works with a zero
// handle.
class DataSet : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    handle_ = LibOpen(BLORP_DAT_PATH);
    ASSERT_NE(handle_, 0) << BLORP_DAT_PATH;
  }
  // The art sheet on page 2 with its colours loaded, as the game shows it.
  void ShowSheet() {
    SetActivePage(2);
    MoveTo(0, 0);
    ASSERT_EQ(LibShowImage("qvz7b.pcx", 0, handle_), 0);
  }
  // Needs ShowSheet to have run first. The picture is placed at (0, 0), so sheet and screen
  // coordinates are the same.
  int Sheet(int x, int y) { return GetPixel(int16_t(x), int16_t(y)); }
  // A font entry as stored, and its descent as the game's loader measures it.
  std::vector<uint8_t> Font(const char* name, int& descent) {
    int32_t length = LibFind(name, handle_);
    EXPECT_GT(length, 0) << name;
    EXPECT_LE(length, 32767) << name;
    // The clamp keeps a negative length from turning into a huge size_t.
    std::vector<uint8_t> font(size_t(std::max(length, 0)));
    EXPECT_EQ(LibRead(font.data(), uint16_t(font.size()), handle_), 0);
    EXPECT_TRUE(FontImageValid(font.data(), font.size())) << name;
    // The fixture keeps this copy because FontLoad is given a pointer into it. Growing the outer
    // vector moves the inner ones, which leaves their buffers in place, so earlier pointers stay
    // valid.
    loaded_.push_back(font);
    uint16_t slot = FontLoad(loaded_.back().data());
    descent = FontSlot(slot).descent;
    return font;
  }
  std::vector<std::vector<uint8_t>> loaded_{};
};

TEST_F(DataSet, HoldsTheFontsAndTheArtSheet) {
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  ASSERT_TRUE(pack::ParseLibrary(DataSetBytes(), entries, error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "MODERN28.FGF");
  EXPECT_EQ(entries[0].type, 0);
  EXPECT_EQ(entries[1].name, "STERLG13.FGF");
  EXPECT_EQ(entries[1].type, 0);
  EXPECT_EQ(entries[2].name, "QVZ7B.PCX");
  EXPECT_EQ(entries[2].type, 1);
  pack::IndexedImage sheet;
  ASSERT_TRUE(pack::DecodePcx(entries[2].data, sheet, error)) << error;
  EXPECT_EQ(sheet.width, 320);
  EXPECT_EQ(sheet.height, 200);
}

TEST_F(DataSet, IsPackedTheSameFromTheSameSources) {
  fixtures::TempDir dir;
  std::string out = (dir.path() / "again.dat").string();
  RunResult r = RunPack(std::string("pack ") + BLORP_MANIFEST_PATH + " " + out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> again;
  std::string error;
  ASSERT_TRUE(pack::ReadWholeFile(out, pack::kMaxFileBytes, again, error)) << error;
  EXPECT_EQ(again, DataSetBytes());
}

TEST_F(DataSet, SpritesStandOnTransparentBlack) {
  ShowSheet();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VgaDac()[i], 0) << "colour 0 is black";
  for (const Rect& r : {kCannon, kHit, kTarget}) {
    // The cannon covers 34 x 35 = 1190 pixels, so from 298 to 1070 of them must be non-zero.
    int ink = 0, area = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) ink += Sheet(x, y) != 0;
    EXPECT_GT(ink, area / 4) << r.what << " has a picture";
    EXPECT_LT(ink, area * 9 / 10) << r.what << " stands on a transparent background";
    for (auto [x, y] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}})
      EXPECT_EQ(Sheet(x, y), 0) << r.what << " corner (" << x << ", " << y << ")";
  }
}

TEST_F(DataSet, CannonPointsUpWithItsMuzzleOnTheBeamColumn) {
  ShowSheet();
  // The muzzle is the sprite's top row, centred on sheet column 29 (sprite column 17), and
  // the barrel runs down from it without a gap.
  int left = INT_MAX, right = INT_MIN;
  for (int x = kCannon.x0; x <= kCannon.x1; ++x)
    if (Sheet(x, 3) != 0) left = std::min(left, x), right = std::max(right, x);
  // With no ink in the top row, left stays INT_MAX and right INT_MIN, and the muzzle's centre and
  // width below would mean nothing.
  ASSERT_LE(left, right) << "the top row holds the muzzle";
  // Comparing the sum avoids a rounded half: columns 27 to 31 give 58 and pass, while 28 to 31
  // give 59, which halved would also come out as 29.
  EXPECT_EQ(left + right, 2 * 29) << "muzzle from column " << left << " to " << right;
  for (int y = 3; y <= 20; ++y) EXPECT_NE(Sheet(29, y), 0) << "barrel row " << y;
  // The body is wider than the barrel, below it.
  int widest = 0;
  for (int y = 3; y <= 37; ++y) {
    int n = 0;
    for (int x = kCannon.x0; x <= kCannon.x1; ++x) n += Sheet(x, y) != 0;
    widest = std::max(widest, n);
  }
  EXPECT_GE(widest, 3 * (right - left + 1));
}

TEST_F(DataSet, BeamIsBrightAndOnlyTheBeamHasItsColour) {
  ShowSheet();
  EXPECT_GE(Luminance(4), 40.0) << "the beam stands out on black";
  for (const Rect& r : {kCannon, kHit, kTarget})
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        ASSERT_NE(Sheet(x, y), 4) << r.what << " at (" << x << ", " << y << ")";
}

TEST_F(DataSet, StatusBarHasNoTransparentPixel) {
  ShowSheet();
  // Colour 0 would let the previous counts show through each redraw.
  for (int y = kStatusBar.y0; y <= kStatusBar.y1; ++y)
    for (int x = kStatusBar.x0; x <= kStatusBar.x1; ++x)
      ASSERT_NE(Sheet(x, y), 0) << "(" << x << ", " << y << ")";
}

TEST_F(DataSet, CalibrationLinesFitTheScreen) {
  int descent = 0;
  std::vector<uint8_t> font = Font("modern28.fgf", descent);
  const struct {
    const char* text;
    int x, y;
  } lines[] = {{"Center joystick now", 150, 65},    {"and press any key", 150, 105},
               {"Move joystick to Upper", 160, 55}, {"Lefthand Corner", 150, 95},
               {"and press any key", 150, 135},     {"Move joystick to Lower", 160, 55},
               {"Righthand Corner", 150, 95}};
  FontJustify(0, 0);
  for (const auto& line : lines) {
    // Both copies go into one box, the second 3 right and 3 down, so the limits hold for text and
    // shadow together.
    Box ink;
    for (int shadow : {0, 3})
      CentredInk(font, descent, line.text, line.x + shadow, line.y + shadow,
                 [&](int x, int y) { ink.Add(x, y); });
    EXPECT_GE(ink.x0, 0) << line.text;
    EXPECT_LE(ink.x1, 319) << line.text;
    EXPECT_GE(ink.y0, 0) << line.text;
    EXPECT_LE(ink.y1, 199) << line.text;
    // The game's own drawing puts the ink exactly there.
    SetActivePage(0);
    // Clears the line drawn before, since the scan below takes each pixel of colour 9 as this
    // line's ink.
    ErasePage();
    SetColor(9);
    MoveTo(int16_t(line.x), int16_t(line.y));
    // The length goes in as a leading byte before the characters, and once more as an argument to
    // FontDrawText.
    std::vector<uint8_t> text = {uint8_t(strlen(line.text))};
    text.insert(text.end(), line.text, line.text + strlen(line.text));
    FontDrawText(text.data(), int16_t(strlen(line.text)));
    Box drawn, predicted;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (GetPixel(int16_t(x), int16_t(y)) == 9) drawn.Add(x, y);
    CentredInk(font, descent, line.text, line.x, line.y,
               [&](int x, int y) { predicted.Add(x, y); });
    EXPECT_EQ(drawn, predicted) << line.text;
  }
}

TEST_F(DataSet, ScoreNumbersFitTheStatusBarAndReadOnIt) {
  ShowSheet();
  int descent = 0;
  std::vector<uint8_t> font = Font("sterlg13.fgf", descent);
  EXPECT_LE(TotalAdvance(font, "88888"), 29);
  // Advances add up, so if five of each character fit, five in any mix do too; 29 columns allow a
  // character at most 5. The six characters of -32768 are left to the ink checks below.
  for (char digit : std::string("0123456789-"))
    EXPECT_LE(TotalAdvance(font, std::string(5, digit)), 29) << digit;
  EXPECT_GE(std::abs(Luminance(8) - Luminance(29)), 10.0) << "the face stands out from its edge";
  for (const char* number : {"0", "7", "88888", "32767", "-32768"}) {
    for (int place : {14, 301}) {
      Box ink;
      // The second pass, one pixel right and down, is the face, and contrast with the bar is asked
      // of it alone. Row 193 is the middle of the bar's rows 187 to 199.
      for (int second : {0, 1}) {
        CentredInk(font, descent, number, place + second, 193 + second, [&](int x, int y) {
          ink.Add(x, y);
          // Ink past the screen's sides still enters the box and fails the limits below; the guard
          // keeps Sheet to columns 0 to 319.
          if (second == 1 && x >= 0 && x < 320) {
            EXPECT_GE(std::abs(Luminance(8) - Luminance(Sheet(x, y))), 20.0)
                << number << " at " << place << ": the face on the bar at (" << x << ", " << y
                << ")";
          }
        });
      }
      EXPECT_GE(ink.y0, 187) << number << " at " << place;
      EXPECT_LE(ink.y1, 199) << number << " at " << place;
      EXPECT_GE(ink.x0, 0) << number << " at " << place;
      EXPECT_LE(ink.x1, 319) << number << " at " << place;
    }
  }
}

TEST_F(DataSet, FontsStandOnTheBaseline) {
  for (const char* name : {"modern28.fgf", "sterlg13.fgf"}) {
    int descent = 0;
    std::vector<uint8_t> font = Font(name, descent);
    const int cell = font[0] * font[1];
    // The descent is the font's deepest descender: some glyph has ink on the bottom row.
    bool bottomInk = false;
    // Codes 32 to 126. A glyph's bottom row starts (height - 1) * bytes into its cell, so 9 rows
    // of 2 bytes put it at 16; ink there in a single glyph is enough.
    for (int i = 0; i < 95; ++i) {
      int width = font[size_t(2 + i)], height = font[size_t(98 + i)], bytes = (width >> 3) + 1;
      EXPECT_LT(width, 128) << name;
      EXPECT_GE(height, 1) << name;
      EXPECT_LE(bytes * height, cell) << name;
      for (int b = 0; b < bytes; ++b)
        bottomInk |= font[size_t(194 + i * cell + (height - 1) * bytes + b)] != 0;
    }
    EXPECT_TRUE(bottomInk) << name;
    EXPECT_GT(descent, 0) << name << ": descenders hang below the A";
  }
}

}  // namespace
}  // namespace tools_test
