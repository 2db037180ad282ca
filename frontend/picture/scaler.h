// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The picture for the window: the 320 x 200 colour indices turned into 32-bit pixels through
// the colour table and scaled, nearest neighbour, to any destination size in one pass. Each
// destination pixel shows the source pixel under its centre, so whole-number scales give
// blocks of equal size and nothing is ever blurred.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/picture/damage.h"

namespace frontend {

class PictureScaler {
 public:
  static constexpr int kSourceWidth = 320, kSourceHeight = 200;  // colour indices

  // ---- Size ----
  // The destination in pixels, at least 1 x 1; its source column and row tables are built
  // here, once for each new size.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // ---- Scaling ----
  // Fills Width() x Height() pixels at `out`, rows `pitch` bytes apart (at least 4 x Width()),
  // with colours[index] of the source pixel under each one; nothing else at `out` is written.
  void Scale(const uint8_t* indices, const uint32_t colours[256], void* out, int pitch);
  // The destination pixels that show the source pixels of `area` (width or height 0 when
  // none do, as when the picture is scaled down).
  Area Destination(const Area& area) const;
  // As Scale, but only the pixels of Destination(area) are written; `out` is still the
  // destination's top left corner. What the rest shows is left as it was.
  void ScaleArea(const uint8_t* indices, const uint32_t colours[256], void* out, int pitch,
                 const Area& area);
  // Fills Width() x Height() colour indices at `out`, rows packed, each the source index under
  // its centre: the same picture as Scale, before the colour lookup.
  void ScaleIndices(const uint8_t* indices, uint8_t* out) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint16_t> columns_;  // source column of each destination column
  std::vector<uint16_t> rows_;     // source row of each destination row
  std::vector<uint32_t> line_;     // one destination row, copied to each row with its source row
};

}  // namespace frontend
