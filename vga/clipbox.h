// The clip box of the lo-res preview: an 80 x 48 outline moved over the canvas with the keys.
//
//   Home  x1 = 0          Left   x1 - 1 (not below 0)    Page Up    y1 = 0
//   End   x1 = 240        Right  x1 + 4 (at most 240)    Page Down  y1 = 152
//                         Up     y1 - 1 (not below 0)
//                         Down   y1 + 4 (at most 152)
//   "S" or Enter save, Esc or "Q" quit, "H" help, "0".."9" "A".."F" colour toggles;
//   letters in either case.
#pragma once

#include <cstdint>

constexpr int CLIP_WIDTH = 80;
constexpr int CLIP_HEIGHT = 48;
constexpr int CLIP_MAX_X = 320 - CLIP_WIDTH;   // 240
constexpr int CLIP_MAX_Y = 200 - CLIP_HEIGHT;  // 152

enum ClipOutcome { CLIP_QUIT, CLIP_SAVE };

// Where the box is.
struct ClipPosition {
  int x1 = 0, y1 = 0;
};

// The box after an extended key (key 0 and its scan code); any other key leaves it.
ClipPosition moveClipBox(ClipPosition box, int key, int scan);

// Sets mode 13h (quit at once if the BIOS does not report it, text mode then not restored),
// loads the palette from displayPalette, shows the canvas and the help box, then runs the keys
// until save or quit. On save `box` holds the clip position. The caller sets text mode after.
ClipOutcome runClipBox(const uint8_t* canvas, const char* const* helpLines, int helpCount,
                       ClipPosition& box);
