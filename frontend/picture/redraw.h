// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Redrawing the scaled picture frame after frame: the frame drawn last is kept, and the next,
// under the same colours and into the same place, is drawn only where it differs from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/picture/damage.h"
#include "frontend/picture/scaler.h"

namespace frontend {

class PictureRedraw {
 public:
  // ---- What the destination shows ----
  // It no longer shows the frame drawn last (made anew, resized, exposed, drawn over): the
  // next frame is drawn whole.
  void Forget() { drawn_ = false; }

  // ---- Drawing ----
  // Draws the 320 x 200 colour indices under `colours` through `scaler` at `out` (the
  // picture's top left corner, rows `pitch` bytes apart), as PictureScaler::Scale would, and
  // gives the destination rectangles, relative to `out`, whose pixels it changed: the whole
  // picture after Forget() or when `out`, `pitch`, the scaler's size or any colour differs
  // from the last call; none for the frame drawn last.
  std::vector<Area> Draw(PictureScaler& scaler, const uint8_t* indices, const uint32_t colours[256],
                         void* out, int pitch);

 private:
  bool drawn_ = false;
  std::array<uint8_t, PictureScaler::kSourceWidth * PictureScaler::kSourceHeight> indices_{};
  std::array<uint32_t, 256> colours_{};
  const void* out_ = nullptr;
  int pitch_ = 0, width_ = 0, height_ = 0;
};

}  // namespace frontend
