// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The libpng-free PNG writer: what it writes, the desktop's reader decodes to the same indices
// and palette, and to what the desktop's own screenshot of the same page decodes to.
#include "frontend/png/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/picture/colours.h"
#include "frontend/picture/screenshot.h"
#include "frontend/png/png.h"

namespace {

// Indices and colours that touch every palette entry and every level.
std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 + i / 13) & 0xFF);
  return pixels;
}

std::array<uint8_t, 768> Dac() {
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 768; ++i) dac[i] = uint8_t((i * 5 + 3) % 64);
  return dac;
}

pngio::IndexedImage Decode(const std::vector<uint8_t>& file) {
  pngio::IndexedImage image;
  std::string error;
  EXPECT_TRUE(pngio::ReadIndexedBytes(file.data(), file.size(), {20000, 20000}, image, error))
      << error;
  return image;
}

TEST(PngWriter, ChecksumsAreZlibs) {
  const std::string text = "123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(pngwriter::Adler32(bytes, text.size()), 0x091E01DEu);
  // Every PNG ends in the same IEND chunk, whose CRC is known: AE 42 60 82.
  std::vector<uint8_t> png = frontend::EncodeScreenshot(Picture(320, 200).data(), Dac().data());
  ASSERT_GE(png.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(png.end() - 12, png.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

struct Size {
  const char* name;
  int width, height;
};

class PngWriterSizes : public testing::TestWithParam<Size> {};

// One stored block and several (a stored block holds 65,535 bytes), one pixel and wide rows.
TEST_P(PngWriterSizes, DecodesToTheSameIndicesAndPalette) {
  const Size size = GetParam();
  std::vector<uint8_t> pixels = Picture(size.width, size.height);
  std::array<uint8_t, 768> palette = frontend::Palette8(Dac().data());
  pngio::IndexedImage image =
      Decode(pngwriter::EncodeIndexed(pixels.data(), size.width, size.height, palette));
  EXPECT_EQ(image.width, size.width);
  EXPECT_EQ(image.height, size.height);
  EXPECT_EQ(image.colours, 256);
  EXPECT_EQ(image.fileDepth, 8);
  EXPECT_EQ(image.pixels, pixels);
  EXPECT_EQ(image.palette, palette);
}

INSTANTIATE_TEST_SUITE_P(, PngWriterSizes,
                         testing::Values(Size{"Screen", 320, 200}, Size{"OnePixel", 1, 1},
                                         Size{"ThreeBlocks", 500, 300}, Size{"Wide", 16384, 5}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PngWriter, RefusesEmptyAndOversizedPictures) {
  std::vector<uint8_t> pixels(16385);
  std::array<uint8_t, 768> palette{};
  EXPECT_TRUE(pngwriter::EncodeIndexed(pixels.data(), 0, 1, palette).empty());
  EXPECT_TRUE(pngwriter::EncodeIndexed(pixels.data(), 1, -1, palette).empty());
  EXPECT_TRUE(pngwriter::EncodeIndexed(pixels.data(), 16385, 1, palette).empty());
}

TEST(PngWriter, ScreenIsTheDesktopScreenshot) {
  std::vector<uint8_t> pixels = Picture(320, 200);
  std::array<uint8_t, 768> dac = Dac();
  std::string path = testing::TempDir() + "png_writer_desktop_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(frontend::WriteIndexedPng(path, pixels.data(), dac.data()));
  pngio::IndexedImage desktop;
  std::string error;
  ASSERT_TRUE(pngio::ReadIndexed(path, {320, 200}, desktop, error)) << error;
  unlink(path.c_str());
  pngio::IndexedImage ours = Decode(frontend::EncodeScreenshot(pixels.data(), dac.data()));
  EXPECT_EQ(ours.width, desktop.width);
  EXPECT_EQ(ours.height, desktop.height);
  EXPECT_EQ(ours.pixels, desktop.pixels);
  EXPECT_EQ(ours.palette, desktop.palette);
}

}  // namespace
