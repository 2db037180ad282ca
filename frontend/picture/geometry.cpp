// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Picture placement: 4:3, sharp when it can be, centred on black.
#include "frontend/picture/geometry.h"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {
constexpr int kPictureWidth = 320, kPictureHeight = 200;
constexpr double kShape = 4.0 / 3.0;      // the original screen's width to height
constexpr double kShapeTolerance = 0.05;  // a whole-number pair may be this far off 4:3
constexpr double kAreaKept = 0.75;        // ... and must keep this much of the exact fit

Placement Centred(int width, int height, int w, int h) {
  return Placement{(width - w) / 2, (height - h) / 2, w, h};
}
}  // namespace

Rect FitWindow(int width, int height, const Rect& usable) {
  constexpr int kUnitWidth = 320, kUnitHeight = 240;  // the smallest window, 4:3
  Rect r{usable.x, usable.y, width, height};
  if (usable.width <= 0 || usable.height <= 0) return r;  // no screen to fit: as asked
  if (width > usable.width || height > usable.height) {
    int multiple = std::min(usable.width / kUnitWidth, usable.height / kUnitHeight);
    if (multiple >= 1) {
      r.width = multiple * kUnitWidth;
      r.height = multiple * kUnitHeight;
    } else {
      r.width = std::min(usable.width, usable.height * 4 / 3);
      r.height = std::max(1, r.width * 3 / 4);
      r.width = std::max(1, r.width);
    }
  }
  r.x += std::max(0, (usable.width - r.width) / 2);
  r.y += std::max(0, (usable.height - r.height) / 2);
  return r;
}

Placement FitPicture(int width, int height) {
  if (width <= 0 || height <= 0) return Placement{};
  // The largest exact 4:3 rectangle.
  int fitW = width, fitH = int(std::lround(width / kShape));
  if (fitH > height) {
    fitH = height;
    fitW = std::min(width, int(std::lround(height * kShape)));
  }
  fitW = std::max(fitW, 1);
  fitH = std::max(fitH, 1);

  // Whole-number scales keep every source pixel the same size: prefer them when the shape
  // stays close to 4:3 and little of the window is given up.
  int bestW = 0, bestH = 0;
  for (int sx = 1; sx * kPictureWidth <= width; ++sx) {
    for (int sy = 1; sy * kPictureHeight <= height; ++sy) {
      int w = sx * kPictureWidth, h = sy * kPictureHeight;
      double shape = double(w) / h;
      if (std::abs(shape / kShape - 1.0) > kShapeTolerance) continue;
      if (double(w) * h > double(bestW) * bestH) bestW = w, bestH = h;
    }
  }
  if (bestW > 0 && double(bestW) * bestH >= kAreaKept * double(fitW) * fitH)
    return Centred(width, height, bestW, bestH);
  return Centred(width, height, fitW, fitH);
}

TextureSize ChooseTexture(int width, int height) {
  if (width <= 0 || height <= 0) return TextureSize{};
  if (int64_t(width) * height <= kMaxTexturePixels) return TextureSize{width, height};
  // Scaled down by the same factor on both axes to the cap, then down to whole multiples.
  double factor = std::sqrt(double(kMaxTexturePixels) / (double(width) * height));
  int sx = std::max(1, int(width * factor / kPictureWidth));
  int sy = std::max(1, int(height * factor / kPictureHeight));
  return TextureSize{sx * kPictureWidth, sy * kPictureHeight};
}

}  // namespace frontend
