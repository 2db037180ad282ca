// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Font images as text, so a data-set maker can edit a font entry: the cell factors, then for
// each code 32 to 127 its advance width, its height and its rows drawn in '.' and '#'.
// Lines starting with '#' that are not rows are comments.
// Limits: an image whose cells hold nothing after their bitmaps and nothing after its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// The text of a font image; false when the image is not one the game's font check accepts or
// holds bytes the text cannot carry (then the entry is kept as raw bytes).
bool GlyphText(const std::vector<uint8_t>& image, std::string& text);
// The font image the text describes; false, with "line N: why", on anything else.
bool ParseGlyphText(const std::string& text, std::vector<uint8_t>& image, std::string& error);

}  // namespace pack
