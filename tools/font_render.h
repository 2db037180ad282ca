// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Font images for the packer: a font file that FreeType reads (TrueType, OpenType, PCF, BDF)
// rendered in one colour at one pixel size to the game's font image of codes 32 to 127.
// Limits: advance widths below 128, glyph heights 1 to 255, an image of at most 32,767 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct FontOptions {
  int pixelSize = 0;  // the em height in pixels (for a bitmap font: one of its strikes)
  int spacing = 0;    // pixels added to every advance width (may be negative)
};

// Glyph layout of the image: every glyph's rows run from the font's common top (its tallest
// ascent over codes 32 to 126) down to its descent below the baseline, so all glyphs have the
// same height and the capital A's blank rows under it are the descent. A glyph is placed at
// its left bearing, moved right when the bearing is negative and left when its ink would pass
// the end of its rows; an advance too small for the ink is widened. Code 127, never drawn,
// is a blank glyph of width 0.
// Fails with a one-line reason when the file cannot be read, a code 32 to 126 has no glyph,
// the capital A hangs below the baseline, or the result breaks the limits above.
bool RenderFont(const std::string& path, const FontOptions& options, std::vector<uint8_t>& image,
                std::string& error);

}  // namespace pack
