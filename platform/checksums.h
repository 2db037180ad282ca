// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Checksums every layer takes: CRC-32 as zlib and PNG compute it, the check demo files and PNG
// chunks carry; FNV-1a 64, the digest of frames and data files. Header-only, no library needed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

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

// ---- CRC-32 (reflected, polynomial 0xEDB88320) ----
// The CRC-32 of `count` bytes; `crc` continues one taken over the bytes before them.
inline uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < count; ++i)
    crc = crc32_detail::kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// ---- FNV-1a 64 ----
inline constexpr uint64_t kFnv1a64Basis = 0xCBF29CE484222325ull;  // the digest of no bytes
// FNV-1a 64 over `count` bytes, continuing from `hash` (a digest of the bytes before them).
inline uint64_t Fnv1a64(const uint8_t* bytes, size_t count, uint64_t hash = kFnv1a64Basis) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

}  // namespace platform
