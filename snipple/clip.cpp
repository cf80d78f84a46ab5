/*
 * Works out where a clip box lands after one key press and returns it as a new box, with no
 * drawing and no state of its own. For a box already on the screen, a refused move or an unknown
 * key gives the same box back, so a caller can compare the two and redraw only on a change. Corner
 * moves are tested first and then clamped, while the other two functions rely on their tests
 * alone.
 */
#include "snipple/clip.h"

#include <cctype>

#include "platform/keyboard.h"

namespace snipple {

namespace {

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Keeps both corners on the screen and in order.
ClipBox clamped(ClipBox b) {
  b.x1 = clamp(b.x1, 0, SCREEN_MAX_X);
  b.y1 = clamp(b.y1, 0, SCREEN_MAX_Y);
  // x1 must be settled first, because it is the lower bound here.
  b.x2 = clamp(b.x2, b.x1, SCREEN_MAX_X);
  b.y2 = clamp(b.y2, b.y1, SCREEN_MAX_Y);
  return b;
}

}  // namespace

ClipBox moveCorner(ClipBox b, int corner, int scan, int step) {
  ClipBox moved = b;
  if (corner == 1) {
    switch (scan) {
      case platform::SCAN_UP:
        if (b.y1 != 0) moved.y1 = b.y1 - step;
        break;
      case platform::SCAN_DOWN:
        if (b.y2 - step >= b.y1) moved.y1 = b.y1 + step;
        break;
      case platform::SCAN_LEFT:
        if (b.x1 != 0) moved.x1 = b.x1 - step;
        break;
      case platform::SCAN_RIGHT:
        if (b.x2 - step >= b.x1) moved.x1 = b.x1 + step;
        break;
      default: break;
    }
    // The top left corner stops at the screen's edge and at the other corner.
    moved.x1 = clamp(moved.x1, 0, b.x2);
    // With y1 at 3, a step of 4 up gives -1, which becomes 0.
    moved.y1 = clamp(moved.y1, 0, b.y2);
  } else {
    switch (scan) {
      case platform::SCAN_UP:
        if (b.y1 + step < b.y2) moved.y2 = b.y2 - step;
        break;
      case platform::SCAN_DOWN:
        if (b.y2 != SCREEN_MAX_Y) moved.y2 = b.y2 + step;
        break;
      case platform::SCAN_LEFT:
        if (b.x1 + step < b.x2) moved.x2 = b.x2 - step;
        break;
      case platform::SCAN_RIGHT:
        if (b.x2 != SCREEN_MAX_X) moved.x2 = b.x2 + step;
        break;
      default: break;
    }
  }
  return clamped(moved);
}

ClipBox adjustCorner(ClipBox b, int corner, int letter) {
  letter = std::toupper(letter);
  if (letter == 'L') {
    if (corner == 1 && b.y1 > 0) --b.y1;
    // Corner 2 only shrinks the box, and y2 stops at y1 + 4: from y1 + 5 it still moves, from y1 +
    // 4 it does not.
    if (corner == 2 && b.y1 + 4 < b.y2) --b.y2;
  } else if (letter == 'W') {
    if (corner == 1 && b.x1 > 0) --b.x1;
    if (corner == 2 && b.x1 + 4 < b.x2) --b.x2;
  }
  return b;
}

ClipBox moveFixedBox(ClipBox b, int scan) {
  int dx = 0, dy = 0;
  switch (scan) {
    case platform::SCAN_UP:
      if (b.y1 != 0) dy = -4;
      break;
    case platform::SCAN_DOWN:
      // From y2 = 195 the move to 199, the last row, still passes.
      if (b.y2 + 4 < 200) dy = 4;
      break;
    case platform::SCAN_LEFT:
      if (b.x1 != 0) dx = -4;
      break;
    case platform::SCAN_RIGHT:
      if (b.x2 + 4 < 320) dx = 4;
      break;
    default: break;
  }
  // Moves of 4 from (0, 0) keep it on the screen; the guard makes sure of it all the same.
  if (b.x1 + dx < 0 || b.y1 + dy < 0) return b;
  b.x1 += dx;
  b.x2 += dx;
  b.y1 += dy;
  b.y2 += dy;
  return b;
}

}  // namespace snipple
