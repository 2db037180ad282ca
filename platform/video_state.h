// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The kit's drawing state that video.cpp keeps and draw.cpp reads; private to platform/.
#pragma once

#include <cstdint>

namespace platform::internal {

struct ClipRect {
  int minx = 0, maxx = 319, miny = 0, maxy = 199;  // inclusive bounds, pixels
};

struct VideoState {
  int16_t cursorX = 0, cursorY = 0;  // the GraphicsCursor
  uint8_t colour = 0;                // the current colour
  ClipRect clip;
};

extern VideoState video;

}  // namespace platform::internal
