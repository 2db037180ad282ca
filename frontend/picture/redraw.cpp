// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The whole picture or its changed areas, scaled one by one.
#include "frontend/picture/redraw.h"

#include <algorithm>
#include <cstring>

namespace frontend {

// Scales only the areas where the new frame differs from the kept one, or the whole picture when
// the destination, size or colours differ, then keeps the frame.
std::vector<Area> PictureRedraw::Draw(PictureScaler& scaler, const uint8_t* indices,
                                      const uint32_t colours[256], void* out, int pitch) {
  // A new colour changes pixels whose indices stay equal, which comparing indices would miss.
  bool same = drawn_ && out == out_ && pitch == pitch_ && scaler.Width() == width_ &&
              scaler.Height() == height_ && std::equal(colours_.begin(), colours_.end(), colours);
  std::vector<Area> put;
  if (same) {
    for (const Area& area : ChangedAreas(indices_.data(), indices)) {
      scaler.ScaleArea(indices, colours, out, pitch, area);
      Area to = scaler.Destination(area);
      // At width 10, columns show sources 16, 48 and so on, so an area over 0 to 15 is empty.
      if (to.width > 0 && to.height > 0) put.push_back(to);
    }
  } else {
    scaler.Scale(indices, colours, out, pitch);
    put.push_back(Area{0, 0, scaler.Width(), scaler.Height()});
    std::copy(colours, colours + colours_.size(), colours_.begin());
    out_ = out;
    pitch_ = pitch;
    width_ = scaler.Width();
    height_ = scaler.Height();
    drawn_ = true;
  }
  // Must follow ChangedAreas, which needs the old frame.
  std::memcpy(indices_.data(), indices, indices_.size());
  return put;
}

}  // namespace frontend
