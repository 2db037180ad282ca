// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320): the check that demo
// files and the PNG writer's chunks carry. Header-only, so anything may use it with no library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace frontend {

namespace crc32_detail {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
inline constexpr std::array<uint32_t, 256> kTable = MakeTable();
}  // namespace crc32_detail

// ---- Checksum ----
// The CRC-32 of `count` bytes; `crc` continues one taken over the bytes before them.
inline uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < count; ++i)
    crc = crc32_detail::kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace frontend
