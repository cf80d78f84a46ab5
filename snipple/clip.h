// snipple's clip box: two inclusive corners on the 320 x 200 screen, moved by keys. The moves
// are plain functions of the box and a key, so the loop that draws the box stays separate.
//
// Two-corner box (steps 4, or 8 in the C64 style), the active corner 1 (top left) or 2:
//   Up     corner 1: y1 - step unless y1 is 0     corner 2: y2 - step if y1 + step < y2
//   Down   corner 1: y1 + step if y2 - step >= y1 corner 2: y2 + step unless y2 is 199
//   Left   corner 1: x1 - step unless x1 is 0     corner 2: x2 - step if x1 + step < x2
//   Right  corner 1: x1 + step if x2 - step >= x1 corner 2: x2 + step unless x2 is 319
//   L      corner 1: y1 - 1 if y1 > 0             corner 2: y2 - 1 if y1 + 4 < y2
//   W      corner 1: x1 - 1 if x1 > 0             corner 2: x2 - 1 if x1 + 4 < x2
// After a 1-pixel adjustment a step can carry a corner past the edge of the screen or past the
// other corner: such a move stops at the edge (or the other corner), so the box never leaves
// the screen.
//
// Fixed 88 x 52 box: moved 4 at a time while it stays on the screen.
#pragma once

namespace snipple {

constexpr int SCREEN_MAX_X = 319;
constexpr int SCREEN_MAX_Y = 199;
constexpr int FIXED_BOX_WIDTH = 88;
constexpr int FIXED_BOX_HEIGHT = 52;

struct ClipBox {
  int x1 = 0, y1 = 0, x2 = SCREEN_MAX_X, y2 = SCREEN_MAX_Y;
};

// The two-corner box after an arrow key (its scan code), for the active corner (1 or 2).
ClipBox moveCorner(ClipBox box, int corner, int scan, int step);

// The two-corner box after L (length, rows) or W (width, columns), either case.
ClipBox adjustCorner(ClipBox box, int corner, int letter);

// The fixed box after an arrow key.
ClipBox moveFixedBox(ClipBox box, int scan);

}  // namespace snipple
