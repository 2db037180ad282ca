// SPDX-License-Identifier: CC0-1.0
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window icon: the saucer of the art sheet on a transparent square, straight RGBA.
// Made at build time from data/icon.png (target blorp_icon); the same art as the menu icon.
#pragma once

#include <cstdint>

// ---- Pixels ----
const uint8_t* IconRgba();  // IconSize() rows of IconSize() pixels, 4 bytes each: R, G, B, A
int IconSize();             // width and height, in pixels
