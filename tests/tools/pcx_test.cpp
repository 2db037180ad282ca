// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG in, PCX and pixel-run entries out, and back through the game's own image display.
#include "tests/tools/tools_support.h"

namespace tools_test {
namespace {

using pack::IndexedImage;

// `id` becomes part of the test's name, so it may hold letters and digits only; `what` is free
// text for failure messages. `pixel` is a plain function pointer, so the lambdas in the table
// cannot capture anything.
struct ImageCase {
  const char* id;
  const char* what;
  int width, height;
  int (*pixel)(int x, int y);
};
// GoogleTest finds this by its name and argument type; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.what; }

// The sizes and values sit on the edges of PCX coding. A run holds at most 63 pixels, so 64 must
// split. Bytes of 192 and more look like run counts, so even a single one needs a run of 1: the
// one-column case climbs from 190 to 194 across that border. Odd widths add a pad byte to the scan
// line.
const ImageCase kImageCases[] = {
    {"OneColumn", "one column", 1, 5, [](int, int y) { return 190 + y; }},
    {"HighLiterals", "odd width, literals of 192 and more", 3, 4,
     [](int x, int y) { return 192 + x * 21 + y; }},
    {"RunOf63", "a run of 63 of a high byte", 63, 2, [](int, int y) { return 200 + y; }},
    {"RunOf64", "a run of 64", 64, 3, [](int, int y) { return 7 + y; }},
    {"RunsOf64And65", "runs of 64 and 65 beside literals", 129, 2,
     [](int x, int y) { return x < 64    ? 250
                               : x < 128 ? 3 + y
                                         : 255; }},
    {"EveryValue", "odd width, every value", 255, 7,
     [](int x, int y) { return (x + 37 * y) & 255; }},
    {"FullSheet", "the full sheet", 320, 200,
     [](int x, int y) { return (x / 9 + y / 5) % 3 == 0 ? (x ^ y) & 255 : y; }},
};

class PcxRoundTrip : public MachineTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(PcxRoundTrip, GameShowsThePngsIndicesAndPalette) {
  const ImageCase& c = GetParam();
  IndexedImage source = MakeImage(c.width, c.height, c.pixel);
  IndexedImage read;
  std::string error;
  const std::string path = WritePng(dir_, "in.png", source);
  // The PNG reader is checked against the source first, so a mismatch further down lies in the PCX
  // encoder or in the game's display.
  ASSERT_TRUE(png::ReadIndexed(path, pack::kImageLimit, read, error)) << error;
  ASSERT_EQ(read.pixels, source.pixels);
  ASSERT_EQ(read.palette, source.palette);

  pack::LibraryEntry entry{"IMAGE.PCX", 1, 0, {}};
  ASSERT_TRUE(pack::EncodePcx(read, entry.data, error)) << error;
  ASSERT_NE(OpenLibrary(pack::LibraryBytes({entry})), 0);
  SetActivePage(2);
  MoveTo(0, 0);
  // The entry is stored as IMAGE.PCX and asked for in lower case, so the lookup has to ignore
  // case. A result of 0 means it was shown.
  ASSERT_EQ(LibShowImage("image.pcx", 0, handle_), 0);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      ASSERT_EQ(GetPixel(int16_t(x), int16_t(y)), source.pixels[size_t(y * c.width + x)])
          << c.what << " at (" << x << ", " << y << ")";
  // The DAC holds 6 bits per component, so the 8-bit palette loses its two low bits: 255 becomes
  // 63.
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(VgaDac()[i], source.palette[size_t(i)] >> 2) << "DAC byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, PcxRoundTrip, ::testing::ValuesIn(kImageCases),
                         [](const auto& p) { return std::string(p.param.id); });

// Joins the parts in order, so an expected encoding can be written with one list per scan line.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PcxEncoding, HeaderRunsAndPaletteByteForByte) {
  // One scan line: 64 sevens, a 7 left over after the 63-run, 200 alone, two 201s, a 5.
  IndexedImage image = MakeImage(68, 1, [](int x, int) {
    return x < 64 ? 7 : x == 64 ? 200 : x < 67 ? 201 : 5;
  });
  std::vector<uint8_t> pcx;
  std::string error;
  ASSERT_TRUE(pack::EncodePcx(image, pcx, error)) << error;
  // A 128-byte header, 8 bytes of pixel data, then 769 for the palette: one marker byte and 256
  // colours of 3 bytes.
  ASSERT_EQ(pcx.size(), 128u + 8 + 769);
  EXPECT_EQ(std::vector<uint8_t>(pcx.begin(), pcx.begin() + 4),
            (std::vector<uint8_t>{10, 5, 1, 8}));
  EXPECT_EQ(pcx[8] | pcx[9] << 8, 67);    // Xmax
  EXPECT_EQ(pcx[10] | pcx[11] << 8, 0);   // Ymax
  EXPECT_EQ(pcx[65], 1);                  // planes
  EXPECT_EQ(pcx[66] | pcx[67] << 8, 68);  // bytes per line
  // 0xC0 plus a count starts a run: 0xFF, 7 is 63 sevens. The 64th seven is below 192 and stands
  // as itself, while 200 needs 0xC1 before it though it is alone.
  EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 128, pcx.begin() + 136),
            (std::vector<uint8_t>{0xFF, 7, 7, 0xC1, 200, 0xC2, 201, 5}));
  EXPECT_EQ(pcx[136], 12);
  EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 137, pcx.end()),
            std::vector<uint8_t>(image.palette.begin(), image.palette.end()));

  // An odd width gets an even scan line; the pad byte is encoded with the line.
  IndexedImage odd = MakeImage(3, 2, [](int, int y) { return y == 0 ? 1 : 192; });
  ASSERT_TRUE(pack::EncodePcx(odd, pcx, error)) << error;
  EXPECT_EQ(pcx[66] | pcx[67] << 8, 4);
  // Three equal pixels and the pad byte 0 give a run of 3 and a literal 0. Dropping the last 769
  // bytes leaves just the scan lines.
  EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 128, pcx.end() - 769),
            Concat({{0xC3, 1, 0}, {0xC3, 192, 0}}));
}

TEST(PcxEncoding, DecodeGivesBackTheImage) {
  // 77 is odd, so the decoder has to drop the pad byte of each scan line to give back the same
  // pixels. Values above 255 wrap when MakeImage stores them as bytes.
  IndexedImage image = MakeImage(77, 13, [](int x, int y) { return (x / 5) * 40 + y; });
  std::vector<uint8_t> pcx;
  IndexedImage back;
  std::string error;
  ASSERT_TRUE(pack::EncodePcx(image, pcx, error)) << error;
  ASSERT_TRUE(pack::DecodePcx(pcx, back, error)) << error;
  EXPECT_EQ(back.width, 77);
  EXPECT_EQ(back.height, 13);
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_EQ(back.palette, image.palette);

  // A header that claims more lines than the data holds is refused, not read past its end.
  std::vector<uint8_t> tall = pcx;
  tall[10] = 0xFF, tall[11] = 0xFF;  // Ymax 65535
  EXPECT_FALSE(pack::DecodePcx(tall, back, error));
  // Keeps the header and the first 12 bytes of pixel data, then puts the whole palette block at
  // the end. The palette is still where it belongs, so the short pixel data is what must be
  // refused.
  std::vector<uint8_t> cut(140 + 769);
  std::copy(pcx.begin(), pcx.begin() + 140, cut.begin());
  std::copy(pcx.end() - 769, pcx.end(), cut.begin() + 140);
  EXPECT_FALSE(pack::DecodePcx(cut, back, error));
}

TEST(PngInput, RefusesAnythingButAnOpaqueIndexedImage) {
  fixtures::TempDir dir;
  std::vector<png::Colour> colours = {{0, 0, 0}, {255, 0, 0}};
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"RGB", WriteRawPng(dir, "rgb.png", 2, 1, png::kRgb, 8, {{1, 2, 3, 4, 5, 6}})},
      {"grey", WriteRawPng(dir, "grey.png", 2, 1, png::kGrey, 8, {{1, 2}})},
      {"indexed with tRNS",
       WriteRawPng(dir, "trns.png", 2, 1, png::kPalette, 8, {{0, 1}}, colours, {0})},
      {"not a PNG", dir.Write("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'})},
      {"missing", (dir.path() / "absent.png").string()},
  };
  for (const Case& c : cases) {
    // Both are new for each case, so a message left from an earlier case cannot satisfy the check
    // that this one explains itself.
    IndexedImage image;
    std::string error;
    EXPECT_FALSE(png::ReadIndexed(c.path, pack::kImageLimit, image, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(PngInput, WidensFourBitIndices) {
  fixtures::TempDir dir;
  std::vector<png::Colour> colours(16);
  for (int i = 0; i < 16; ++i) colours[size_t(i)] = {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)};
  std::string path =
      WriteRawPng(dir, "four.png", 3, 2, png::kPalette, 4, {{0x1F, 0x70}, {0x00, 0xA0}}, colours);
  IndexedImage image;
  std::string error;
  ASSERT_TRUE(png::ReadIndexed(path, pack::kImageLimit, image, error)) << error;
  // The high four bits are the left pixel: 0x1F gives 1 and 15, 0x70 gives 7. The low half of each
  // row's second byte is padding for the odd width and must not become a pixel.
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{1, 15, 7, 0, 0, 10}));
  EXPECT_EQ(image.palette[3 * 15], 240);
  EXPECT_EQ(image.palette[3 * 15 + 2], 240);
  EXPECT_EQ(image.palette[3 * 16 + 2], 0);  // entries past the PNG's palette are black
}

// Pixel runs start at the image's lower-left corner, at the cursor, and climb row by row.
class PixelRuns : public MachineTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(PixelRuns, GameShowsTheImage) {
  const uint8_t type = GetParam();
  // Long runs cross rows and pass 255 pixels; short ones alternate.
  IndexedImage image = MakeImage(150, 5, [](int x, int y) { return y < 2 ? 9 : (x / 3 + y) % 16; });
  // The runs themselves hold no row length, so the entry carries the width of 150.
  pack::LibraryEntry entry{"RUNS", type, 150, {}};
  std::string error;
  if (type == 2)
    entry.data = pack::EncodePixelRuns(image);
  else
    ASSERT_TRUE(pack::EncodePackedPixelRuns(image, entry.data, error)) << error;
  ASSERT_NE(OpenLibrary(pack::LibraryBytes({entry})), 0);
  SetColor(3);
  MoveTo(100, 50);
  ASSERT_EQ(LibShowImage("runs", 0, handle_), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 150; ++x)
      ASSERT_EQ(GetPixel(int16_t(100 + x), int16_t(50 - 4 + y)), image.pixels[size_t(y * 150 + x)])
          << "type " << int(type) << " at (" << x << ", " << y << ")";
  EXPECT_EQ(GetPixel(100, 45), 0);  // nothing above the image
}

// to_string turns the type into a digit, giving Type2 and Type3; a uint8_t appended directly would
// go in as a raw character.
INSTANTIATE_TEST_SUITE_P(Types, PixelRuns, ::testing::Values(uint8_t(2), uint8_t(3)),
                         [](const auto& p) { return "Type" + std::to_string(p.param); });

TEST(PixelRunEncoding, PackedRunsTakeSixteenColoursOnly) {
  // 16 is the first value that does not fit the four bits a packed run has for its colour.
  IndexedImage image = MakeImage(4, 1, [](int x, int) { return x == 2 ? 16 : 1; });
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(pack::EncodePackedPixelRuns(image, out, error));
  EXPECT_NE(error.find("16"), std::string::npos) << error;
  // Runs longer than 255 split; an odd count of runs ends with an empty second run.
  IndexedImage wide = MakeImage(300, 1, [](int, int) { return 5; });
  // Pairs of colour and count: 300 pixels become 255 and 45.
  EXPECT_EQ(pack::EncodePixelRuns(wide), (std::vector<uint8_t>{5, 255, 5, 45}));
  IndexedImage three = MakeImage(3, 1, [](int x, int) { return x; });
  ASSERT_TRUE(pack::EncodePackedPixelRuns(three, out, error)) << error;
  // Two runs share three bytes: both colours in one byte, the first in the high half, then the two
  // counts. Colours 0 and 1 give 0x01, 1, 1. Colour 2 has no partner, so 0x20, 1, 0 ends with a
  // run of no pixels.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 1, 1, 0x20, 1, 0}));
}

}  // namespace
}  // namespace tools_test
