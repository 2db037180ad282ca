// fuzz_png: the packer's PNG input and the encoders it feeds, over arbitrary PNG bytes.
// Promises checked: a PNG that is taken has width x height indices; its PCX entry (when the
// width is within the PCX limit) decodes back to the same indices and palette; its pixel-run
// entry has whole records; its own PNG reads back the same; a refusal says why in one line.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile memory;
  pack::IndexedImage image;
  std::string error;
  if (!pack::ReadIndexedPng(memory.Write(data, size), image, error)) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(image.width > 0 && image.height > 0);
  FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
  if (image.pixels.size() > (1u << 22)) return 0;  // the encoders' round trips would take too long

  std::vector<uint8_t> pcx;
  if (pack::EncodePcx(image, pcx, error)) {
    pack::IndexedImage back;
    FUZZ_CHECK(pack::DecodePcx(pcx, back, error));
    FUZZ_CHECK(back.width == image.width && back.height == image.height);
    FUZZ_CHECK(back.pixels == image.pixels && back.palette == image.palette);
  } else {
    FUZZ_CHECK(image.width > 578 || image.height > 65535);
  }
  FUZZ_CHECK(pack::EncodePixelRuns(image).size() % 2 == 0);
  std::vector<uint8_t> packed;
  if (pack::EncodePackedPixelRuns(image, packed, error)) FUZZ_CHECK(packed.size() % 3 == 0);

  std::vector<uint8_t> png;
  FUZZ_CHECK(pack::EncodePng(image, png, error));
  pack::IndexedImage again;
  FUZZ_CHECK(pack::ReadIndexedPng(memory.Write(png), again, error));
  FUZZ_CHECK(again.width == image.width && again.height == image.height && again.pixels == image.pixels);
  FUZZ_CHECK(again.palette == image.palette);
  return 0;
}
