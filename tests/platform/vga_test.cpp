// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// VGA memory of mode 20: the planar layout, the map mask, page offsets and the colour table.
#include "platform/vga.h"

#include <gtest/gtest.h>

#include "platform/kit.h"
#include "tests/platform/platform_support.h"

namespace {

using platform_test::FillMemory;
using platform_test::Mode20;

// Adds nothing to Mode20. The separate name groups the tests that address plane bytes, apart from
// the colour-table tests under Palette.
class Planar : public Mode20 {};

// The expected offset is page * 16000 + y * 80 + x / 4, and x % 4 picks the plane. For page 2 at
// (7, 3) that is 32000 + 240 + 1 = 32241 in plane 3, which the write selects with mask 1 << 3 = 8.
TEST_F(Planar, PixelLiesInPlaneXMod4AtRowTimes80PlusXDiv4) {
  struct Case {
    int page, x, y;
    uint16_t offset;
  };
  const Case cases[] = {{0, 0, 0, 0},           {0, 1, 0, 0},        {0, 5, 0, 1},
                        {0, 319, 0, 79},        {0, 0, 1, 80},       {1, 0, 0, 16000},
                        {2, 7, 3, 32000 + 241}, {3, 319, 199, 63999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " (" << c.x << ", " << c.y << ")");
    EXPECT_EQ(VgaPixelOffset(c.page, c.x, c.y), c.offset);
    FillMemory(0);
    VgaWrite(c.offset, uint8_t(1 << (c.x % 4)), 77);
    SetActivePage(c.page);
    EXPECT_EQ(GetPixel(int16_t(c.x), int16_t(c.y)), 77);
    // Through the kit the other way round: a one-pixel fill lands in the same byte and plane.
    FillMemory(0);
    SetColor(91);
    FillRect(int16_t(c.x), int16_t(c.x), int16_t(c.y), int16_t(c.y));
    EXPECT_EQ(VgaRead(c.x % 4, c.offset), 91);
    // The all-zero vector matches the memory just cleared, so a size of 1 proves the fill touched
    // no neighbour, other plane, other page or spare byte.
    EXPECT_EQ(platform_test::Changed(std::vector<uint8_t>(4 * 65536, 0)).size(), 1u);
  }
}

// Page numbers wrap in both directions: 5 becomes 1 (16000) and -1 becomes 3 (48000). A plain C++
// remainder would leave -1 negative, so the negative case needs its own check.
TEST_F(Planar, PageStartsWrapToFourPages) {
  EXPECT_EQ(VgaPageStart(0), 0);
  EXPECT_EQ(VgaPageStart(3), 48000);
  EXPECT_EQ(VgaPageStart(4), 0);
  EXPECT_EQ(VgaPageStart(5), 16000);
  EXPECT_EQ(VgaPageStart(-1), 48000);
}

TEST_F(Planar, MapMaskChoosesThePlanesWritten) {
  struct Case {
    uint8_t mask;
    bool planes[4];
  };
  // Bit p of the mask enables plane p, so 0x0A (binary 1010) writes planes 1 and 3. The upper four
  // bits have no effect: 0xF0 writes nothing and 0xF4 only plane 2.
  const Case cases[] = {{0x00, {false, false, false, false}}, {0x01, {true, false, false, false}},
                        {0x0A, {false, true, false, true}},   {0x0F, {true, true, true, true}},
                        {0xF0, {false, false, false, false}}, {0xF4, {false, false, true, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.mask));
    FillMemory(0);
    VgaWrite(1234, c.mask, 0xAB);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(VgaRead(p, 1234), c.planes[p] ? 0xAB : 0) << "plane " << p;
      EXPECT_EQ(VgaRead(p, 1233), 0);
      EXPECT_EQ(VgaRead(p, 1235), 0);
    }
  }
}

// 65535 is the last byte of a 64K plane. Offset 0 is checked in every plane because a write
// running past the end would show up there.
TEST_F(Planar, LastOffsetStaysInItsPlane) {
  FillMemory(0);
  VgaWrite(65535, 0x0F, 9);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(VgaRead(p, 65535), 9);
    EXPECT_EQ(VgaRead(p, 0), 0);
  }
  EXPECT_EQ(VgaRead(4, 65535), 9);  // plane numbers are taken modulo 4
}

TEST_F(Planar, WriteOnTheShownPageIsPresentedByTheNextWait) {
  Stall(10);  // shows the cleared screen of SetMode(20)
  // Counted only after the first wait; otherwise the frame still due from SetMode(20) would be
  // mistaken for one caused by the writes below.
  size_t before = host.Frames().size();
  VgaWrite(VgaPixelOffset(1, 0, 0), 0x0F, 5);  // page 1 is hidden
  Stall(10);
  EXPECT_EQ(host.Frames().size(), before);
  // Pixel (8, 2) lies in plane 0, hence mask 0x01, and is element 648 of the presented frame.
  VgaWrite(VgaPixelOffset(0, 8, 2), 0x01, 5);
  Stall(10);
  ASSERT_EQ(host.Frames().size(), before + 1);
  EXPECT_EQ(host.Frames().back().pixels[2 * 320 + 8], 5);
  Stall(10);  // nothing changed since: nothing more to present
  EXPECT_EQ(host.Frames().size(), before + 1);
}

class Palette : public Mode20 {};

TEST_F(Palette, DefaultTableAfterSetMode20) {
  struct Case {
    int entry;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},    {7, 42, 42, 42},   {9, 21, 21, 63},
      {15, 63, 63, 63},  {16, 0, 0, 0},    {23, 24, 24, 24},  {31, 63, 63, 63},  {32, 0, 0, 63},
      {36, 63, 0, 63},   {40, 63, 0, 0},   {44, 63, 63, 0},   {48, 0, 63, 0},    {52, 0, 63, 63},
      {55, 0, 16, 63},   {56, 31, 31, 63}, {104, 0, 0, 28},   {247, 11, 12, 16}, {248, 0, 0, 0},
      {249, 63, 63, 63}, {250, 0, 0, 0},   {251, 63, 63, 63}, {254, 0, 0, 0},    {255, 63, 63, 63}};
  const uint8_t* dac = VgaDac();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry);
    EXPECT_EQ(dac[3 * c.entry], c.r);
    EXPECT_EQ(dac[3 * c.entry + 1], c.g);
    EXPECT_EQ(dac[3 * c.entry + 2], c.b);
  }
  for (int i = 0; i < 768; ++i) EXPECT_LE(dac[i], 63) << "byte " << i;
}

// Ten entries starting at 250 would reach 259. Only 250 to 255 fit, so 18 bytes land at 750 to 767
// and the last 12 are dropped, not wrapped round to entry 0.
TEST_F(Palette, BlockLoadKeepsSixBitsAndDropsEntriesPast255) {
  std::vector<uint8_t> rgb(3 * 10);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(64 + i);  // 64 keeps 0, 65 keeps 1, ...
  // A copy, so that the load cannot alter the values it is compared with.
  std::vector<uint8_t> before(VgaDac(), VgaDac() + 768);
  BiosSetDacBlock(250, 10, rgb.data());
  const uint8_t* dac = VgaDac();
  for (int i = 0; i < 750; ++i) EXPECT_EQ(dac[i], before[size_t(i)]) << "byte " << i;
  for (int i = 0; i < 18; ++i) EXPECT_EQ(dac[750 + i], i) << "byte " << 750 + i;
}

TEST_F(Palette, ChangeIsPresentedByTheNextWait) {
  Stall(1);
  size_t before = host.Frames().size();
  const uint8_t red[3] = {63, 0, 0};
  // Entry 0 starts black, so this is a real change. No pixel is written, which shows that a colour
  // change alone brings a new frame.
  BiosSetDacBlock(0, 1, red);
  Stall(1);
  ASSERT_EQ(host.Frames().size(), before + 1);
  EXPECT_EQ(host.Frames().back().dac[0], 63);
}

TEST_F(Palette, TextModeIsNeverPresented) {
  SetMode(3);
  // Taken after the switch to text mode, so only the colour load, page change and page copy below
  // could add a frame.
  size_t before = host.Frames().size();
  const uint8_t red[3] = {63, 0, 0};
  BiosSetDacBlock(0, 1, red);
  SetVisualPage(1);
  CopyPage(1, 1);
  Stall(100);
  EXPECT_EQ(host.Frames().size(), before);
}

}  // namespace
