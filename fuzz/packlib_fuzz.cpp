// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_packlib: the packer's reading of a library (blorppack list and extract) and of a PCX
// entry (extract to PNG), over arbitrary bytes.
// Promises checked: a library that parses accounts for every byte of the file, header and data
// of each entry; a PCX that decodes has width x height indices and survives the encoder
// unchanged; a refusal says why in one line.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/image.h"
#include "tools/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  if (pack::ParseLibrary(bytes, entries, error)) {
    size_t total = 0;
    for (const pack::LibraryEntry& e : entries) total += 128 + e.data.size();
    FUZZ_CHECK(total == bytes.size());
  } else {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
  }

  pack::IndexedImage image;
  if (pack::DecodePcx(bytes, image, error)) {
    FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
    // A decoded picture is one the game shows whole, and so one the encoder takes.
    std::vector<uint8_t> again;
    FUZZ_CHECK(pack::EncodePcx(image, again, error));
    pack::IndexedImage back;
    FUZZ_CHECK(pack::DecodePcx(again, back, error));
    FUZZ_CHECK(back.pixels == image.pixels && back.palette == image.palette);
  }
  return 0;
}
