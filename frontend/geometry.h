// Where the 320 x 200 picture goes in a window: the 4:3 shape of the original screen (pixels
// 1.2 times taller than wide), whole-number scales on both axes when the window allows, centred.
#pragma once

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

}  // namespace frontend
