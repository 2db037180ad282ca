// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Indexed PNG files made without libpng or zlib, for hosts that have neither (the browser):
// 8-bit colour indices with all 256 palette entries, the picture in stored (uncompressed)
// deflate blocks. Any PNG reader decodes them to the same indices and palette as pngio's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngwriter {

// ---- Files in memory ----
// The PNG of a `width` x `height` picture of colour indices (top row first), with
// `palette`'s 256 x (red, green, blue) 8-bit levels; empty for an empty or oversized picture
// (either side beyond 16384 pixels).
std::vector<uint8_t> EncodeIndexed(const uint8_t* pixels, int width, int height,
                                   const std::array<uint8_t, 768>& palette);

// ---- Checksum (as zlib defines it; the chunks' CRC-32 is platform/checksums.h's) ----
uint32_t Adler32(const uint8_t* bytes, size_t count);  // the zlib stream

}  // namespace pngwriter
