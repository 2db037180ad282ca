// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The display of image entries: PCX and the two pixel-run formats, pixel by pixel.
#include <array>
#include <cstring>
#include <functional>
#include <sstream>

#include "tests/library/library_support.h"

namespace {

using fixtures::Entry;
using fixtures::Pcx;

using Picture = std::vector<uint8_t>;  // all four pages, 4 x 64,000 colour indices row by row
constexpr size_t kPagePixels = 64000;

uint8_t Pixel(int page, int x, int y) { return VgaRead(x % 4, VgaPixelOffset(page, x, y)); }

Picture Pages() {
  Picture all(4 * kPagePixels);
  for (int page = 0; page < 4; ++page)
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) all[page * kPagePixels + y * 320 + x] = Pixel(page, x, y);
  return all;
}

// The first pixel where the pages differ from `want`, or "" when none does; the spare bytes
// after page 3 in every plane must still be 0.
std::string FirstDifference(const Picture& want) {
  Picture got = Pages();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      std::ostringstream out;
      out << "page " << i / kPagePixels << " (" << i % kPagePixels % 320 << ", "
          << i % kPagePixels / 320 << "): got " << int(got[i]) << ", want " << int(want[i]);
      return out.str();
    }
  }
  for (int plane = 0; plane < 4; ++plane)
    for (int offset = 64000; offset < 65536; ++offset)
      if (VgaRead(plane, uint16_t(offset)) != 0) return "spare byte written";
  return "";
}

void Set(Picture& p, int page, int x, int y, uint8_t colour) {
  p[page * kPagePixels + y * 320 + x] = colour;
}

// A PCX of `width` x `height` whose pixels come from `colour`; scan lines `bytesPerLine` long
// (the padding bytes from `colour` too), encoded the usual way.
Pcx MakePcx(int width, int height, int bytesPerLine,
            const std::function<uint8_t(int, int)>& colour) {
  Pcx p;
  p.xmin = 10;  // where the image stood when it was made: it does not place it
  p.ymin = 20;
  p.xmax = int16_t(10 + width - 1);
  p.ymax = int16_t(20 + height - 1);
  p.bytesPerLine = uint16_t(bytesPerLine);
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
    for (int x = 0; x < bytesPerLine; ++x) line[x] = colour(x, y);
    std::vector<uint8_t> encoded = fixtures::PcxEncode(line);
    p.encoded.insert(p.encoded.end(), encoded.begin(), encoded.end());
  }
  for (int i = 0; i < 768; ++i) p.rgb[i] = uint8_t(i * 5 + 3);
  return p;
}

class Images : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    std::memcpy(defaultDac_.data(), VgaDac(), 768);
  }
  uint16_t OpenImage(const std::vector<uint8_t>& data, uint8_t type = PcxImage,
                     uint16_t width = 0) {
    return Open({{"IMAGE", type, data, width}, {"AFTER", 0, std::vector<uint8_t>(4096, 0xC5)}});
  }
  bool DacUnchanged() const { return std::memcmp(VgaDac(), defaultDac_.data(), 768) == 0; }
  // The colour table a PCX's palette block gives.
  static std::array<uint8_t, 768> Loaded(const Pcx& p) {
    std::array<uint8_t, 768> dac;
    for (int i = 0; i < 768; ++i) dac[i] = uint8_t(p.rgb[i] >> 2);
    return dac;
  }
  bool DacIs(const std::array<uint8_t, 768>& dac) const {
    return std::memcmp(VgaDac(), dac.data(), 768) == 0;
  }
  // The page as it should be after drawing `colour` (width x height) with its upper-left
  // corner at (x0, y0) on `page`, cut to the page.
  static Picture Expect(int page, int x0, int y0, int width, int height,
                        const std::function<uint8_t(int, int)>& colour) {
    Picture p(4 * kPagePixels, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (x0 + x >= 0 && x0 + x < 320 && y0 + y >= 0 && y0 + y < 200)
          Set(p, page, x0 + x, y0 + y, colour(x, y));
    return p;
  }
  std::array<uint8_t, 768> defaultDac_{};
};

// ---- PCX ----

TEST_F(Images, PcxFillsThePageAndLoadsItsColours) {
  auto colour = [](int x, int y) { return uint8_t((x * 7 + y * 13) % 256); };
  Pcx pcx = MakePcx(320, 200, 320, colour);
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("image", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 320, 200, colour)), "");
  EXPECT_TRUE(DacIs(Loaded(pcx)));
}

TEST_F(Images, WiderImageShowsItsLeftColumns) {
  auto colour = [](int x, int y) { return uint8_t((x + 3 * y) % 191 + 1); };
  ASSERT_NE(OpenImage(fixtures::PcxBytes(MakePcx(330, 3, 330, colour))), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 1, handle_), 0);
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 320, 3, colour)), "");
}

TEST_F(Images, TallerImageShowsItsTopRowsAndDecodesNoMore) {
  // The top 200 rows are runs (12 bytes a row, 2,400 in all); the 10 below are literal bytes,
  // 3,200 more. Decoding stops after two refills of the read buffer.
  auto colour = [](int x, int y) { return uint8_t(y < 200 ? y % 250 + 1 : (x + y) % 191 + 1); };
  Pcx pcx = MakePcx(320, 210, 320, colour);
  pcx.version = 4;
  ASSERT_EQ(pcx.encoded.size(), 2400u + 3200u);
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 320, 200, colour)), "");
  EXPECT_EQ(Position(), 128 + 128 + 2 * 2048);
}

TEST_F(Images, LeftEdgeRoundsDownToAMultipleOfFour) {
  auto colour = [](int x, int y) { return uint8_t(1 + x + 8 * y); };
  Pcx pcx = MakePcx(8, 2, 8, colour);
  struct Case {
    int16_t cursorX, cursorY;
    int left;
  };
  for (Case c :
       {Case{5, 10, 4}, Case{7, 10, 4}, Case{8, 190, 8}, Case{-3, 0, -4}, Case{316, 198, 316}}) {
    SCOPED_TRACE(c.cursorX);
    SetUp();
    ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
    MoveTo(c.cursorX, c.cursorY);
    EXPECT_EQ(LibShowImage("IMAGE", 1, handle_), 0);
    EXPECT_EQ(FirstDifference(Expect(0, c.left, c.cursorY, 8, 2, colour)), "");
    LibClose(handle_);
  }
  handle_ = 0;
}

TEST_F(Images, PaddingBytesCompleteTheLastGroup) {
  // 30 pixels wide, 32 bytes a line: pixels 30 and 31 of each row show the padding.
  auto colour = [](int x, int y) { return uint8_t(x < 30 ? 1 + x + y : 200 + x - 30 + 2 * y); };
  ASSERT_NE(OpenImage(fixtures::PcxBytes(MakePcx(30, 2, 32, colour))), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 1, handle_), 0);
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 32, 2, colour)), "");
  EXPECT_EQ(Pixel(0, 31, 1), 203);
}

TEST_F(Images, ShortScanLineFillsTheLastGroupWithSurplusOrZero) {
  // 6 pixels wide and 6 bytes a line, so the second group needs 2 bytes the line lacks: row 0
  // ends in a run with 2 bytes of surplus, which show; row 1 has none, and shows 0 there,
  // not row 0's leftovers.
  Pcx pcx;
  pcx.version = 4;
  pcx.xmax = 5;
  pcx.ymax = 1;
  pcx.bytesPerLine = 6;
  pcx.encoded = {1, 2, 0xC8, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  const uint8_t rows[2][8] = {{1, 2, 3, 3, 3, 3, 3, 3}, {4, 5, 6, 7, 8, 9, 0, 0}};
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 8, 2, [&](int x, int y) { return rows[y][x]; })), "");
}

TEST_F(Images, PaletteIsLoadedOnlyWhenAskedAndPresent) {
  struct Case {
    int16_t keepPalette;
    uint8_t version;
    uint8_t marker;
    bool loaded;
  };
  const Case cases[] = {
      {0, 5, 12, true},   {0, 6, 12, true},  {1, 5, 12, false},
      {-1, 5, 12, false}, {0, 4, 12, false}, {0, 0x85, 12, false},  // the version is a signed byte
      {0, 5, 11, false},                                            // no marker: still drawn
  };
  auto colour = [](int x, int y) { return uint8_t(x + 4 * y + 1); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.keepPalette << " " << int(c.version) << " " << int(c.marker));
    SetUp();
    Pcx pcx = MakePcx(4, 2, 4, colour);
    pcx.version = c.version;
    pcx.marker = c.marker;
    ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
    EXPECT_EQ(LibShowImage("IMAGE", c.keepPalette, handle_), 0);
    EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 4, 2, colour)), "");
    if (c.loaded) {
      EXPECT_TRUE(DacIs(Loaded(pcx)));
    } else {
      EXPECT_TRUE(DacUnchanged());
    }
    LibClose(handle_);
  }
  handle_ = 0;
}

TEST_F(Images, EntryTooShortForAPaletteBlockSeeksNowhereBeforeIt) {
  // 769 bytes before this entry's end lies inside the entry before it, where a palette block
  // waits to be mistaken for this image's.
  Pcx pcx;
  pcx.xmax = 3;
  pcx.ymax = 1;
  pcx.bytesPerLine = 4;
  pcx.encoded = {0xC4, 6, 0xC4, 6};
  pcx.palette = false;
  const std::vector<uint8_t> data = fixtures::PcxBytes(pcx);
  ASSERT_EQ(data.size(), 132u);
  std::vector<uint8_t> pad(1000, 0);  // the block runs on through the image entry
  const size_t block = pad.size() + 128 + data.size() - 769;  // offset in pad's data
  pad[block] = 12;
  for (size_t i = block + 1; i < pad.size(); ++i) pad[i] = uint8_t(i);  // then the entry itself
  ASSERT_NE(Open({{"PAD", 0, pad}, {"IMAGE", PcxImage, data}}), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_TRUE(DacUnchanged());
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 4, 2, [](int, int) { return uint8_t(6); })), "");
}

TEST_F(Images, PaletteBytesLoseTheirTwoLowBits) {
  Pcx pcx = MakePcx(4, 1, 4, [](int, int) { return uint8_t(1); });
  pcx.rgb[0] = 255;
  pcx.rgb[1] = 128;
  pcx.rgb[2] = 3;
  pcx.rgb[765] = 4;
  pcx.rgb[766] = 7;
  pcx.rgb[767] = 252;
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  const uint8_t* dac = VgaDac();
  EXPECT_EQ(std::vector<uint8_t>(dac, dac + 3), (std::vector<uint8_t>{63, 32, 0}));
  EXPECT_EQ(std::vector<uint8_t>(dac + 765, dac + 768), (std::vector<uint8_t>{1, 1, 63}));
}

TEST_F(Images, PaletteIsLoadedBeforeAnyPixel) {
  // Reads allowed: the entry's header, the PCX header and the palette block, then none. Only
  // a display that takes the colours first gets them; the pixels never come.
  Pcx pcx = MakePcx(16, 4, 16, [](int x, int) { return uint8_t(x + 1); });
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  platform::FailReadsAfter(128 + 128 + 769);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_TRUE(DacIs(Loaded(pcx)));
  EXPECT_EQ(FirstDifference(Picture(4 * kPagePixels, 0)), "");
}

TEST_F(Images, RunsOfCountZeroAndRunsCrossingTheLineEnd) {
  // Row 0: a run of 0 (its value 50 is taken and not stored), then 1 2 3 4.
  // Row 1: a run of 6 crosses the end; row 2 starts with the byte after the run's value.
  Pcx pcx;
  pcx.version = 4;
  pcx.xmax = 3;
  pcx.ymax = 2;
  pcx.bytesPerLine = 4;
  pcx.encoded = {0xC0, 50, 1, 2, 3, 4, 0xC6, 9, 5, 6, 7, 8};
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  const uint8_t rows[3][4] = {{1, 2, 3, 4}, {9, 9, 9, 9}, {5, 6, 7, 8}};
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 4, 3, [&](int x, int y) { return rows[y][x]; })), "");
}

TEST_F(Images, EntriesThatAreNotShowableImages) {
  auto colour = [](int x, int) { return uint8_t(x + 1); };
  Pcx pcx = MakePcx(4, 1, 4, colour);
  Pcx wrongMaker = pcx;
  wrongMaker.manufacturer = 11;
  Pcx noWidth = pcx;
  noWidth.xmax = int16_t(pcx.xmin - 1);
  Pcx backwards = pcx;
  backwards.ymax = int16_t(pcx.ymin - 5);
  struct Case {
    const char* what;
    uint8_t type;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> header = fixtures::PcxBytes(pcx);
  header.resize(100);
  const Case cases[] = {
      {"type 0", 0, fixtures::PcxBytes(pcx)},
      {"type 4", 4, fixtures::PcxBytes(pcx)},
      {"manufacturer 11", PcxImage, fixtures::PcxBytes(wrongMaker)},
      {"Xmax below Xmin", PcxImage, fixtures::PcxBytes(noWidth)},
      {"Ymax below Ymin", PcxImage, fixtures::PcxBytes(backwards)},
      {"entry shorter than a PCX header", PcxImage, header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_NE(OpenImage(c.data, c.type), 0);
    EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), -3);
    EXPECT_EQ(FirstDifference(Picture(4 * kPagePixels, 0)), "");
    EXPECT_TRUE(DacUnchanged());
    LibClose(handle_);
  }
  handle_ = 0;
}

TEST_F(Images, FailedPcxHeaderReadRefuses) {
  ASSERT_NE(OpenImage(fixtures::PcxBytes(MakePcx(4, 1, 4, [](int, int) { return uint8_t(1); }))),
            0);
  platform::FailReadsAfter(128);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), -3);
  EXPECT_EQ(FirstDifference(Picture(4 * kPagePixels, 0)), "");
  EXPECT_TRUE(DacUnchanged());
}

TEST_F(Images, ScanLineLongerThanTheLineBufferIsCut) {
  // 700 bytes a line, the last run reaching 53 bytes past it: only the first 640 are kept, the
  // lines stay in step, and the 8 pixels shown are right.
  Pcx pcx;
  pcx.version = 4;
  pcx.xmax = 7;
  pcx.ymax = 2;
  pcx.bytesPerLine = 700;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) pcx.encoded.push_back(uint8_t(10 * y + x + 1));
    std::vector<uint8_t> middle = fixtures::PcxEncode(std::vector<uint8_t>(682, 77));
    pcx.encoded.insert(pcx.encoded.end(), middle.begin(), middle.end());
    pcx.encoded.push_back(0xFF);  // 63 more, 10 of them in the line
    pcx.encoded.push_back(88);
  }
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(
      FirstDifference(Expect(0, 0, 0, 8, 3, [](int x, int y) { return uint8_t(10 * y + x + 1); })),
      "");
}

TEST_F(Images, DataEndingEarlyStopsBeforeTheUnfinishedLine) {
  // Two and a half lines of data; the next entry's header follows, whose bytes ('A', 'F', ...)
  // would finish the lines if they were taken for the image's.
  Pcx pcx;
  pcx.version = 4;
  pcx.palette = false;
  pcx.xmax = 3;
  pcx.ymax = 3;
  pcx.bytesPerLine = 4;
  pcx.encoded = {1, 1, 1, 1, 0xC4, 2, 3, 3};
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 4, 2, [](int, int y) { return uint8_t(y + 1); })), "");
}

TEST_F(Images, FailedReadWhileDecodingStopsBeforeTheUnfinishedLine) {
  // 320 literal bytes a line: the first refill holds six lines and part of the seventh.
  auto colour = [](int x, int y) { return uint8_t((x + y) % 191 + 1); };
  Pcx pcx = MakePcx(320, 20, 320, colour);
  pcx.version = 4;
  ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
  platform::FailReadsAfter(128 + 128 + 2048);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(Expect(0, 0, 0, 320, 6, colour)), "");
}

TEST_F(Images, PcxOffThePageIsNotDrawnThere) {
  // On page 1, whose neighbours in video memory are pages 0 and 2: nothing may spill onto
  // the next row or page.
  auto colour = [](int x, int y) { return uint8_t(1 + (x + y) % 100); };
  Pcx pcx = MakePcx(40, 4, 40, colour);
  for (auto [x, y] :
       {std::pair<int16_t, int16_t>{300, 0}, {0, 198}, {0, -2}, {-20, -3}, {304, 197}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    SetUp();
    ASSERT_NE(OpenImage(fixtures::PcxBytes(pcx)), 0);
    SetActivePage(1);
    MoveTo(x, y);
    EXPECT_EQ(LibShowImage("IMAGE", 1, handle_), 0);
    EXPECT_EQ(FirstDifference(Expect(1, x, y, 40, 4, colour)), "");
    LibClose(handle_);
  }
  handle_ = 0;
}

// ---- Pixel runs ----

// The picture that runs of (colour, count) give: pixel k of the flattened runs lies k % width
// columns right of the cursor and k / width rows above it.
Picture RunPicture(int page, int x0, int y0, int width,
                   const std::vector<std::pair<uint8_t, int>>& runs) {
  Picture p(4 * kPagePixels, 0);
  long k = 0;
  for (auto [colour, count] : runs) {
    for (int i = 0; i < count; ++i, ++k) {
      int x = x0 + int(k % width), y = y0 - int(k / width);
      if (x >= 0 && x < 320 && y >= 0 && y < 200) Set(p, page, x, y, colour);
    }
  }
  return p;
}

TEST_F(Images, PixelRunsFillRowsUpward) {
  ASSERT_NE(OpenImage({7, 25}, PixelRunImage, 10), 0);
  MoveTo(100, 50);
  SetColor(33);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  Picture want(4 * kPagePixels, 0);
  for (int x = 100; x <= 109; ++x) Set(want, 0, x, 50, 7), Set(want, 0, x, 49, 7);
  for (int x = 100; x <= 104; ++x) Set(want, 0, x, 48, 7);
  EXPECT_EQ(FirstDifference(want), "");
  EXPECT_EQ(GetX(), 100);
  EXPECT_EQ(GetY(), 50);
  EXPECT_EQ(GetColor(), 33);
  EXPECT_TRUE(DacUnchanged());
  EXPECT_EQ(platform::OutstandingBlocks(), 0);
}

TEST_F(Images, PackedPixelRunsHoldTwoRunsARecord) {
  ASSERT_NE(OpenImage({90, 3, 2, 0x1F, 0, 1}, PackedPixelRunImage, 10), 0);
  MoveTo(0, 20);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(RunPicture(0, 0, 20, 10, {{5, 3}, {10, 2}, {1, 0}, {15, 1}})), "");
}

TEST_F(Images, PixelRunsDrawTheSamePictureWhateverTheMemory) {
  // About 8,000 pixels 97 wide: big enough to need many chunks of the small buffers, with runs
  // crossing rows and chunks.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  std::vector<uint8_t> plain, packed;
  std::vector<std::pair<uint8_t, int>> plainRuns, packedRuns;
  for (int i = 0; i < 400; ++i) {
    uint8_t colour = next(), count = uint8_t(next() % 41);
    plain.insert(plain.end(), {colour, count});
    plainRuns.push_back({colour, count});
  }
  for (int i = 0; i < 200; ++i) {
    uint8_t colours = next(), first = uint8_t(next() % 41), second = uint8_t(next() % 41);
    packed.insert(packed.end(), {colours, first, second});
    packedRuns.push_back({uint8_t(colours >> 4), first});
    packedRuns.push_back({uint8_t(colours & 15), second});
  }
  // The file position after the display tells the chunks read: the whole entry at once from
  // a block of 816 or 608 bytes (606 used: whole records), 96-byte chunks from the 96 bytes
  // left free, 240 bytes at a time through the fixed buffer.
  struct Case {
    uint32_t freeMemory;
    uint8_t type;
    int32_t position;
  };
  for (Case c :
       {Case{560 * 1024, PixelRunImage, 128 + 816}, Case{100, PixelRunImage, 128 + 9 * 96},
        Case{0, PixelRunImage, 128 + 4 * 240}, Case{560 * 1024, PackedPixelRunImage, 128 + 606},
        Case{100, PackedPixelRunImage, 128 + 7 * 96},
        Case{0, PackedPixelRunImage, 128 + 3 * 240}}) {
    SCOPED_TRACE(testing::Message() << "memory " << c.freeMemory << " type " << int(c.type));
    SetUp();
    platform::SetFreeMemory(c.freeMemory);
    ASSERT_NE(OpenImage(c.type == PixelRunImage ? plain : packed, c.type, 97), 0);
    MoveTo(20, 190);
    EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
    EXPECT_EQ(FirstDifference(
                  RunPicture(0, 20, 190, 97, c.type == PixelRunImage ? plainRuns : packedRuns)),
              "");
    EXPECT_EQ(Position(), c.position);
    EXPECT_EQ(platform::OutstandingBlocks(), 0);
    LibClose(handle_);
  }
  handle_ = 0;
}

TEST_F(Images, PartialRecordAtTheEndIsIgnored) {
  // The next entry's header starts with 'A' (65): a decoder that took the partial record's
  // missing bytes from beyond the entry would draw 65 more pixels.
  struct Case {
    uint8_t type;
    std::vector<uint8_t> data;
    std::vector<std::pair<uint8_t, int>> runs;
  };
  const Case cases[] = {
      {PixelRunImage, {1, 3, 2, 3, 9}, {{1, 3}, {2, 3}}},
      {PackedPixelRunImage, {0x12, 2, 2, 0x34}, {{1, 2}, {2, 2}}},
      {PackedPixelRunImage, {0x12, 2, 2, 0x34, 5}, {{1, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    SetUp();
    ASSERT_NE(OpenImage(c.data, c.type, 200), 0);
    MoveTo(0, 10);
    EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
    EXPECT_EQ(FirstDifference(RunPicture(0, 0, 10, 200, c.runs)), "");
    LibClose(handle_);
  }
  handle_ = 0;
}

TEST_F(Images, PixelRunsPastTheFilesEndDrawWhatIsThere) {
  Entry cut{"IMAGE", PixelRunImage, {4, 2, 5, 2}, 3};
  cut.overrideLength = true;
  cut.dataLength = 1000;
  ASSERT_NE(Open({cut}), 0);
  MoveTo(0, 5);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(RunPicture(0, 0, 5, 3, {{4, 2}, {5, 2}})), "");
  EXPECT_EQ(platform::OutstandingBlocks(), 0);
}

TEST_F(Images, PixelRunsOffThePageAreNotDrawnThere) {
  struct Case {
    int16_t x, y;
    uint16_t width;
  };
  const std::vector<std::pair<uint8_t, int>> runs = {{6, 12}, {8, 9}};
  for (Case c :
       {Case{0, 1, 4}, Case{316, 5, 8}, Case{-3, 0, 8}, Case{0, 203, 4}, Case{310, 199, 300}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " width " << c.width);
    SetUp();
    ASSERT_NE(OpenImage({6, 12, 8, 9}, PixelRunImage, c.width), 0);
    SetActivePage(1);
    MoveTo(c.x, c.y);
    EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
    EXPECT_EQ(FirstDifference(RunPicture(1, c.x, c.y, c.width, runs)), "");
    LibClose(handle_);
  }
  handle_ = 0;
}

TEST_F(Images, PixelRunsOfWidthZeroDrawNothing) {
  ASSERT_NE(OpenImage({6, 12}, PixelRunImage, 0), 0);
  MoveTo(50, 50);
  EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
  EXPECT_EQ(FirstDifference(Picture(4 * kPagePixels, 0)), "");
  EXPECT_EQ(platform::OutstandingBlocks(), 0);
}

// ---- What a display leaves behind ----

TEST_F(Images, CursorColourAndActivePageArePutBack) {
  Pcx pcx = MakePcx(4, 4, 4, [](int x, int y) { return uint8_t(x + y + 1); });
  struct Case {
    uint8_t type;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {{PcxImage, fixtures::PcxBytes(pcx)},
                        {PixelRunImage, {3, 10}},
                        {PackedPixelRunImage, {0x34, 5, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    SetUp();
    ASSERT_NE(OpenImage(c.data, c.type, 4), 0);
    SetActivePage(2);
    MoveTo(37, 120);
    SetColor(99);
    EXPECT_EQ(LibShowImage("IMAGE", 0, handle_), 0);
    EXPECT_EQ(GetActivePage(), 2);
    EXPECT_EQ(GetX(), 37);
    EXPECT_EQ(GetY(), 120);
    EXPECT_EQ(GetColor(), 99);
    EXPECT_NE(Pixel(2, 37, 120), 0);  // drawn on the active page
    EXPECT_EQ(Pixel(0, 37, 120), 0);
    EXPECT_EQ(platform::OutstandingBlocks(), 0);
    LibClose(handle_);
  }
  handle_ = 0;
}

}  // namespace
