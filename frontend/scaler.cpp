// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Nearest-neighbour scaling with the colour lookup folded in.
#include "frontend/scaler.h"

#include <algorithm>
#include <cstring>

namespace frontend {
namespace {

// Source index under the centre of destination index `i` of `count`: floor((i + 1/2) x
// source / count), in integers.
std::vector<uint16_t> Table(int count, int source) {
  std::vector<uint16_t> table(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int64_t centre = (int64_t(2 * i + 1) * source) / (2 * int64_t(count));
    table[size_t(i)] = uint16_t(std::min<int64_t>(centre, source - 1));
  }
  return table;
}

}  // namespace

void PictureScaler::SetSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  columns_ = Table(width, kSourceWidth);
  rows_ = Table(height, kSourceHeight);
  line_.assign(size_t(width), 0);
}

void PictureScaler::Scale(const uint8_t* indices, const uint32_t colours[256], void* out,
                          int pitch) {
  // Destination rows that share a source row come together: the row is scaled once and
  // copied to the others, so the work beyond a copy of the destination is one lookup per
  // source pixel and one per destination column of each source row.
  uint32_t source[kSourceWidth];
  int built = -1;
  uint8_t* row = static_cast<uint8_t*>(out);
  for (int y = 0; y < height_; ++y, row += pitch) {
    int sy = rows_[size_t(y)];
    if (sy != built) {
      const uint8_t* from = indices + sy * kSourceWidth;
      for (int x = 0; x < kSourceWidth; ++x) source[x] = colours[from[x]];
      for (int x = 0; x < width_; ++x) line_[size_t(x)] = source[columns_[size_t(x)]];
      built = sy;
    }
    std::memcpy(row, line_.data(), size_t(width_) * sizeof(uint32_t));
  }
}

}  // namespace frontend
