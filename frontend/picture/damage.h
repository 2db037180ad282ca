// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What changed from one frame to the next: a few rectangles of the 320 x 200 picture that hold
// every pixel that differs, so that a display redraws and puts on screen only those. A frame
// of play moves two targets and perhaps the cannon and a beam; the rest stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frontend {

// A rectangle of source pixels (or, from the scaler, of destination pixels).
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
};

// ---- Changed areas ----
// The picture is compared in tiles of this many pixels; every area is made of whole tiles.
inline constexpr int kDamageTileWidth = 16, kDamageTileHeight = 8;
// More areas than this are given as the one area around them all.
inline constexpr size_t kMaxDamageAreas = 16;
// Areas, apart from one another, that hold every pixel where `before` and `after` (320 x 200
// colour indices each, under the same colour table) differ; none when they are equal.
std::vector<Area> ChangedAreas(const uint8_t* before, const uint8_t* after);

}  // namespace frontend
