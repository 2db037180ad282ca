// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The PNG writer: what it writes, libpng decodes to the same indices, palette and RGBA bytes,
// and zlib inflates its deflate streams to the bytes given, small where they repeat or where
// few values make them up.
#include "frontend/png/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/picture/screenshot.h"
#include "frontend/png/png_reader.h"

namespace {

// How a test picture's indices are laid out.
enum class Pattern {
  kEveryIndex,  // touches every palette entry, repeating a little
  kNoise,       // incompressible
  kRuns,        // long runs of one index, as a game frame is
};

std::vector<uint8_t> Picture(int width, int height, Pattern pattern) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));
  uint32_t state = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    switch (pattern) {
      case Pattern::kEveryIndex:
        pixels[i] = uint8_t((i * 7 + i / 13) & 0xFF);
        break;
      case Pattern::kNoise:
        pixels[i] = uint8_t(state >> 24);
        break;
      case Pattern::kRuns:
        pixels[i] = uint8_t(i / 1000 % 5);
        break;
    }
  }
  return pixels;
}

std::array<uint8_t, 768> Dac() {
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 768; ++i) dac[i] = uint8_t((i * 5 + 3) % 64);
  return dac;
}

png::IndexedImage Decode(const std::vector<uint8_t>& file) {
  png::IndexedImage image;
  std::string error;
  EXPECT_TRUE(png::ReadIndexedBytes(file.data(), file.size(), {20000, 20000}, image, error))
      << error;
  return image;
}

// What zlib inflates `stream` to, `expected` bytes long; empty when it refuses the stream.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  uLongf size = out.size();
  if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK) return {};
  out.resize(size);
  return out;
}

TEST(PngWriter, ChecksumsAreZlibs) {
  const std::string text = "123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(png::Adler32(bytes, text.size()), 0x091E01DEu);
  EXPECT_EQ(png::Adler32(bytes, text.size()), uint32_t(adler32(1, bytes, uInt(text.size()))));
  // Every PNG ends in the same IEND chunk, whose CRC is known: AE 42 60 82.
  std::vector<uint8_t> file =
      frontend::EncodeScreenshot(Picture(320, 200, Pattern::kEveryIndex).data(), Dac().data());
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 12, file.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

struct Size {
  const char* name;
  int width, height;
  Pattern pattern;
};

class PngWriterSizes : public testing::TestWithParam<Size> {};

// One deflate block and several (a block holds 65,535 bytes), one pixel and the widest rows,
// pictures that compress and one that does not.
TEST_P(PngWriterSizes, DecodesToTheSameIndicesAndPalette) {
  const Size size = GetParam();
  std::vector<uint8_t> pixels = Picture(size.width, size.height, size.pattern);
  std::array<uint8_t, 768> palette = frontend::Palette8(Dac().data());
  png::IndexedImage image =
      Decode(png::EncodeIndexed(pixels.data(), size.width, size.height, palette));
  EXPECT_EQ(image.width, size.width);
  EXPECT_EQ(image.height, size.height);
  EXPECT_EQ(image.colours, 256);
  EXPECT_EQ(image.fileDepth, 8);
  EXPECT_EQ(image.pixels, pixels);
  EXPECT_EQ(image.palette, palette);
}

INSTANTIATE_TEST_SUITE_P(, PngWriterSizes,
                         testing::Values(Size{"Screen", 320, 200, Pattern::kEveryIndex},
                                         Size{"OnePixel", 1, 1, Pattern::kEveryIndex},
                                         Size{"ThreeBlocks", 500, 300, Pattern::kEveryIndex},
                                         Size{"Wide", 16384, 5, Pattern::kEveryIndex},
                                         Size{"WidestRow", 16384, 1, Pattern::kRuns},
                                         Size{"Tallest", 1, 16384, Pattern::kNoise},
                                         Size{"Noise", 500, 300, Pattern::kNoise},
                                         Size{"Runs", 640, 400, Pattern::kRuns}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PngWriter, RefusesEmptyAndOversizedPictures) {
  std::vector<uint8_t> pixels(16385 * 4);
  std::array<uint8_t, 768> palette{};
  EXPECT_TRUE(png::EncodeIndexed(pixels.data(), 0, 1, palette).empty());
  EXPECT_TRUE(png::EncodeIndexed(pixels.data(), 1, -1, palette).empty());
  EXPECT_TRUE(png::EncodeIndexed(pixels.data(), 16385, 1, palette).empty());
  EXPECT_TRUE(png::EncodeRgba(pixels.data(), 0, 0).empty());
  EXPECT_TRUE(png::EncodeRgba(pixels.data(), 1, 16385).empty());
  // The image forms say why, in one line.
  png::IndexedImage image;
  std::vector<uint8_t> file = {1};
  std::string error;
  EXPECT_FALSE(png::EncodeIndexed(image, file, error));
  EXPECT_TRUE(file.empty());
  EXPECT_NE(error.find("0 x 0"), std::string::npos) << error;
  image.width = 2;
  image.height = 2;
  image.pixels.assign(3, 0);
  EXPECT_FALSE(png::EncodeIndexed(image, file, error));
  EXPECT_NE(error.find("3 indices"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The page's screenshot is its indices under the colour table's levels rounded to 8 bits.
TEST(PngWriter, ScreenshotIsThePageUnderItsLevels) {
  std::vector<uint8_t> pixels = Picture(320, 200, Pattern::kEveryIndex);
  std::array<uint8_t, 768> dac = Dac();
  png::IndexedImage shot = Decode(frontend::EncodeScreenshot(pixels.data(), dac.data()));
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.height, 200);
  EXPECT_EQ(shot.pixels, pixels);
  ASSERT_EQ(shot.colours, 256);
  for (int i = 0; i < 768; ++i)
    EXPECT_EQ(shot.palette[size_t(i)], std::lround(dac[size_t(i)] * 255.0 / 63)) << i;
}

// Straight RGBA through libpng's own reader: every byte back, transparent pixels keep colour.
TEST(PngWriter, RgbaDecodesToTheSameBytes) {
  const int width = 67, height = 9;
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i % 4 == 3 ? (i / 40) * 17 : i / 8);
  std::vector<uint8_t> file = png::EncodeRgba(rgba.data(), width, height);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
  EXPECT_EQ(image.width, uint32_t(width));
  EXPECT_EQ(image.height, uint32_t(height));
  EXPECT_EQ(image.format, uint32_t(PNG_FORMAT_RGBA));
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(back, rgba);
}

struct Stream {
  const char* name;
  std::vector<uint8_t> bytes;
  double mostRatio;  // the stream's size over the bytes' at most, the zlib frame aside
};

std::vector<uint8_t> Repeated(size_t count, size_t period) {
  std::vector<uint8_t> noise = Picture(int(period), 1, Pattern::kNoise), out(count);
  for (size_t i = 0; i < count; ++i) out[i] = noise[i % period];
  return out;
}

// Bytes that LZ77 finds little in but which take far fewer than 8 bits each in a code made for
// them: `kinds` values evenly, or (kinds 0) value k one time in 2^(k + 1), whose rarest values
// would want codes longer than deflate's 15 bits.
std::vector<uint8_t> FewValues(size_t count, int kinds) {
  std::vector<uint8_t> out(count);
  uint32_t state = 99;
  for (uint8_t& b : out) {
    state = state * 1664525u + 1013904223u;
    const uint32_t r = state >> 8;
    b = kinds > 0 ? uint8_t(r % uint32_t(kinds)) : uint8_t(r == 0 ? 24 : __builtin_ctz(r));
  }
  return out;
}

class PngWriterDeflate : public testing::TestWithParam<Stream> {};

// zlib inflates every stream to its bytes; runs, repeats and few values shrink, noise grows
// by no more than a stored block's few bytes in each 64 KB.
TEST_P(PngWriterDeflate, InflatesToTheSameBytes) {
  const Stream& s = GetParam();
  std::vector<uint8_t> stream = png::Deflate(s.bytes.data(), s.bytes.size());
  EXPECT_EQ(Inflate(stream, s.bytes.size()), s.bytes);
  EXPECT_LE(double(stream.size() - 6), s.mostRatio * double(s.bytes.size()) + 6) << stream.size();
}

INSTANTIATE_TEST_SUITE_P(, PngWriterDeflate,
                         testing::Values(Stream{"Nothing", {}, 0}, Stream{"OneByte", {42}, 1},
                                         Stream{"LongRun", std::vector<uint8_t>(1 << 20, 7), 0.01},
                                         Stream{"Noise", Picture(200000, 1, Pattern::kNoise),
                                                1.0001},
                                         Stream{"FarRepeat", Repeated(200000, 30000), 0.2},
                                         Stream{"BeyondTheWindow", Repeated(200000, 40000), 1.0001},
                                         Stream{"ShortRepeat", Repeated(100000, 7), 0.01},
                                         Stream{"FourValues", FewValues(200000, 4), 0.3},
                                         Stream{"SkewedValues", FewValues(300000, 0), 0.3}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
