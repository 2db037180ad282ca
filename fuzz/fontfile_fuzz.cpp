// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_fontfile: the packer's font renderer over arbitrary font files (TrueType, OpenType, PCF,
// BDF: whatever FreeType takes). Input: one byte of pixel size, one of spacing, then the file.
// Promises checked: an image the renderer makes is one the game's font check accepts (the
// renderer's limits are the loader's), and a refusal says why in one line.
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "fuzz/fuzz_support.h"
#include "tools/font_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile memory;
  fuzz::Bytes in(data, size);
  pack::FontOptions options;
  options.pixelSize = 1 + in.U8() % 64;
  options.spacing = int8_t(in.U8()) % 8;
  std::vector<uint8_t> image;
  std::string error;
  if (!pack::RenderFont(memory.Write(in.Rest(), in.RestSize()), options, image, error)) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(image.size() <= 32767);
  FUZZ_CHECK(FontImageValid(image.data(), image.size()));
  return 0;
}
