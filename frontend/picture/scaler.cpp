// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Nearest-neighbour scaling with the colour lookup folded in.
#include "frontend/picture/scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
  ScaleArea(indices, colours, out, pitch, Area{0, 0, kSourceWidth, kSourceHeight});
}

Area PictureScaler::Destination(const Area& area) const {
  // The tables never go down, so the destination of a run of sources is a run too.
  auto span = [](const std::vector<uint16_t>& table, int first, int count) {
    int from = int(std::lower_bound(table.begin(), table.end(), first) - table.begin());
    int to = int(std::lower_bound(table.begin(), table.end(), first + count) - table.begin());
    return std::pair<int, int>(from, to - from);
  };
  auto [x, width] = span(columns_, area.x, area.width);
  auto [y, height] = span(rows_, area.y, area.height);
  return Area{x, y, width, height};
}

void PictureScaler::ScaleArea(const uint8_t* indices, const uint32_t colours[256], void* out,
                              int pitch, const Area& area) {
  // Destination rows that share a source row come together: the row is scaled once and
  // copied to the others, so the work beyond a copy of the destination is one lookup per
  // source pixel and one per destination column of each source row.
  int left = std::max(area.x, 0), top = std::max(area.y, 0);
  int right = std::min(area.x + area.width, kSourceWidth);
  int bottom = std::min(area.y + area.height, kSourceHeight);
  if (right <= left || bottom <= top) return;
  Area to = Destination(Area{left, top, right - left, bottom - top});
  if (to.width <= 0 || to.height <= 0) return;
  uint32_t source[kSourceWidth];
  int built = -1;
  uint8_t* row = static_cast<uint8_t*>(out) + ptrdiff_t(to.y) * pitch + ptrdiff_t(to.x) * 4;
  for (int y = to.y; y < to.y + to.height; ++y, row += pitch) {
    int sy = rows_[size_t(y)];
    if (sy != built) {
      const uint8_t* from = indices + sy * kSourceWidth;
      for (int x = left; x < right; ++x) source[x] = colours[from[x]];
      for (int x = to.x; x < to.x + to.width; ++x) line_[size_t(x)] = source[columns_[size_t(x)]];
      built = sy;
    }
    std::memcpy(row, line_.data() + to.x, size_t(to.width) * sizeof(uint32_t));
  }
}

void PictureScaler::ScaleIndices(const uint8_t* indices, uint8_t* out) const {
  for (int y = 0; y < height_; ++y) {
    const uint8_t* source = indices + size_t(rows_[size_t(y)]) * kSourceWidth;
    uint8_t* row = out + size_t(y) * size_t(width_);
    for (int x = 0; x < width_; ++x) row[x] = source[columns_[size_t(x)]];
  }
}

}  // namespace frontend
