// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where the 320 x 200 picture goes in a window: the 4:3 shape of the original screen (pixels
// 1.2 times taller than wide), whole-number scales on both axes when the window allows, centred;
// and the size of the texture it is scaled into, bounded whatever the window.
#pragma once

#include <cstdint>

namespace frontend {

struct Placement {
  int x = 0, y = 0;           // upper-left corner, output pixels
  int width = 0, height = 0;  // output pixels; 0 when the output is empty
};

// ---- Fitting ----
// For an output of `width` x `height` real pixels (the drawable size, so high-DPI screens get
// real pixels): the largest whole-number scale pair (sx, sy) whose shape is within 5% of 4:3,
// when it covers at least 75% of the largest exact 4:3 area; otherwise that exact 4:3 area.
Placement FitPicture(int width, int height);

// ---- The window on the screen ----
struct Rect {
  int x = 0, y = 0;           // upper-left corner, screen pixels
  int width = 0, height = 0;  // pixels
  bool operator==(const Rect&) const = default;
};

// A window of `width` x `height` on the usable part of a screen, `usable` (the screen less its
// panels): that size where it fits, else the largest whole multiple of 320 x 240 within it, or
// on a smaller one the largest 4:3 size; placed centred, but never above or left of `usable`,
// so that the title bar the window manager adds above it stays on the screen.
Rect FitWindow(int width, int height, const Rect& usable);

// ---- The texture ----
// Twice the picture on a 4K screen (2560 x 2000): some 41 MB at 4 bytes a pixel.
constexpr int64_t kMaxTexturePixels = int64_t(2) * 2560 * 2000;

struct TextureSize {
  int width = 0, height = 0;  // pixels; 0 for an empty picture
  bool operator==(const TextureSize&) const = default;
};

// The texture for a picture placed `width` x `height`: that size, copied 1:1, up to
// kMaxTexturePixels; beyond it the largest whole multiples of 320 x 200 in the picture's
// proportions within it, which the renderer stretches (each source pixel stays one block).
TextureSize ChooseTexture(int width, int height);

}  // namespace frontend
