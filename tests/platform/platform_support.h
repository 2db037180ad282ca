// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the platform tests share: a machine in mode 20 on a fresh headless host, and a record
// of which pixels of which pages an operation changed (anything else changed fails the test).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/mode20.h"

namespace platform_test {

// (page, x, y) of a pixel
using Spot = std::tuple<int, int, int>;

using fixtures::Mode20;

// Every byte of the four planes, taken before an operation.
inline std::vector<uint8_t> Snapshot() {
  std::vector<uint8_t> all(4 * 65536);
  for (int p = 0; p < 4; ++p) std::copy_n(VgaPlane(p), 65536, all.begin() + p * 65536);
  return all;
}

// Fills all video memory, spare bytes included, with `value`, so writes of 0 show too.
inline void FillMemory(uint8_t value) {
  for (int p = 0; p < 4; ++p) std::fill_n(VgaPlane(p), 65536, value);
}

// The pixels changed since `before`. A change in the spare bytes after page 3 is reported as
// page -1 at its plane offset, which no expectation holds, so it fails the comparison.
inline std::set<Spot> Changed(const std::vector<uint8_t>& before) {
  std::set<Spot> changed;
  for (int p = 0; p < 4; ++p)
    for (int off = 0; off < 65536; ++off) {
      if (VgaPlane(p)[off] == before[size_t(p) * 65536 + size_t(off)]) continue;
      if (off >= kPageCount * kPageBytes) {
        changed.insert({-1, p, off});
        continue;
      }
      int page = off / kPageBytes, in = off % kPageBytes;
      changed.insert({page, (in % kRowBytes) * 4 + p, in / kRowBytes});
    }
  return changed;
}

// Every pixel of the inclusive rectangle on `page`.
inline std::set<Spot> Rect(int page, int minx, int maxx, int miny, int maxy) {
  std::set<Spot> spots;
  for (int y = miny; y <= maxy; ++y)
    for (int x = minx; x <= maxx; ++x) spots.insert({page, x, y});
  return spots;
}

}  // namespace platform_test
