// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Changed areas: tiles compared row by row, runs of changed tiles in a row of tiles, and runs
// of the same columns in the rows below joined into one area.
#include "frontend/picture/damage.h"

#include <algorithm>
#include <cstring>

namespace frontend {
namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kTilesAcross = kWidth / kDamageTileWidth;                            // 20
constexpr int kTilesDown = (kHeight + kDamageTileHeight - 1) / kDamageTileHeight;  // 25

}  // namespace

std::vector<Area> ChangedAreas(const uint8_t* before, const uint8_t* after) {
  std::vector<Area> areas;
  // Areas still growing downwards: those that the row of tiles above ended with.
  std::vector<size_t> open, next;
  for (int ty = 0; ty < kTilesDown; ++ty) {
    bool changed[kTilesAcross] = {};
    int top = ty * kDamageTileHeight, bottom = std::min(top + kDamageTileHeight, kHeight);
    for (int y = top; y < bottom; ++y) {
      const uint8_t* a = before + y * kWidth;
      const uint8_t* b = after + y * kWidth;
      if (std::memcmp(a, b, kWidth) == 0) continue;  // most rows of a frame are as they were
      for (int tx = 0; tx < kTilesAcross; ++tx)
        if (!changed[tx])
          changed[tx] = std::memcmp(a + tx * kDamageTileWidth, b + tx * kDamageTileWidth,
                                    kDamageTileWidth) != 0;
    }
    next.clear();
    for (int tx = 0; tx < kTilesAcross;) {
      if (!changed[tx]) {
        ++tx;
        continue;
      }
      int first = tx;
      while (tx < kTilesAcross && changed[tx]) ++tx;
      Area run{first * kDamageTileWidth, top, (tx - first) * kDamageTileWidth, bottom - top};
      auto same = std::find_if(open.begin(), open.end(), [&](size_t i) {
        return areas[i].x == run.x && areas[i].width == run.width;
      });
      if (same != open.end()) {
        areas[*same].height = bottom - areas[*same].y;
        next.push_back(*same);
      } else {
        areas.push_back(run);
        next.push_back(areas.size() - 1);
      }
    }
    open.swap(next);
  }
  if (areas.size() > kMaxDamageAreas) {
    Area all = areas.front();
    int right = all.x + all.width, low = all.y + all.height;
    for (const Area& a : areas) {
      all.x = std::min(all.x, a.x);
      all.y = std::min(all.y, a.y);
      right = std::max(right, a.x + a.width);
      low = std::max(low, a.y + a.height);
    }
    all.width = right - all.x;
    all.height = low - all.y;
    areas.assign(1, all);
  }
  return areas;
}

}  // namespace frontend
