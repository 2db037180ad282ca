// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_png: the PNG reader and the encoders it feeds, over arbitrary PNG bytes. Every chunk's
// CRC is put right before the read, so that mutated headers (a huge width, another colour
// type) reach the reader's checks instead of failing the CRC.
// Promises checked: a PNG that is taken is within the size limit with width x height indices,
// each inside its palette; its PCX entry decodes back to the same indices and palette; its
// pixel-run entry has whole records; its own PNG reads back the same; a refusal says why in
// one line.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/png/png_reader.h"
#include "fuzz/fuzz_support.h"
#include "tools/image.h"

namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void FixCrcs(std::vector<uint8_t>& bytes) {
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = Be32(&bytes[at]);
    if (length > bytes.size() - at - 12) break;
    uint32_t crc = uint32_t(crc32(0, &bytes[at + 4], uInt(length + 4)));
    for (int i = 0; i < 4; ++i) bytes[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  FixCrcs(bytes);
  pack::IndexedImage image;
  std::string error;
  if (!png::ReadIndexedBytes(bytes.data(), bytes.size(), pack::kImageLimit, image, error)) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(image.width > 0 && image.height > 0);
  FUZZ_CHECK(image.width <= pack::kImageLimit.width && image.height <= pack::kImageLimit.height);
  FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
  for (uint8_t v : image.pixels) FUZZ_CHECK(v < image.colours);

  std::vector<uint8_t> pcx;
  FUZZ_CHECK(pack::EncodePcx(image, pcx, error));
  pack::IndexedImage back;
  FUZZ_CHECK(pack::DecodePcx(pcx, back, error));
  FUZZ_CHECK(back.width == image.width && back.height == image.height);
  FUZZ_CHECK(back.pixels == image.pixels && back.palette == image.palette);
  FUZZ_CHECK(pack::EncodePixelRuns(image).size() % 2 == 0);
  std::vector<uint8_t> packed;
  if (pack::EncodePackedPixelRuns(image, packed, error)) FUZZ_CHECK(packed.size() % 3 == 0);

  std::vector<uint8_t> file;
  FUZZ_CHECK(png::EncodeIndexed(image, file, error));
  pack::IndexedImage again;
  FUZZ_CHECK(png::ReadIndexedBytes(file.data(), file.size(), pack::kImageLimit, again, error));
  FUZZ_CHECK(again.width == image.width && again.height == image.height &&
             again.pixels == image.pixels);
  FUZZ_CHECK(again.palette == image.palette);
  return 0;
}
