// The clip box of the previews: an outline moved over the canvas with the keys, one engine for
// every program that clips a picture on the VGA screen. A program gives the box's size, its
// steps and limits, and a hook for keys of its own.
//
//   Home   x1 = 0                      Page Up    y1 = 0
//   End    x1 = the rightmost place    Page Down  y1 = the lowest place
//   Left   x1 - back step              Up         y1 - back step
//   Right  x1 + forward step           Down       y1 + forward step
// The box never leaves the limits. "S" or Enter save, Esc or "Q" quit, "H" help, then the
// program's own keys, then "0".."9" "A".."F" the colour toggles; letters in either case.
//
// The lo-res preview: an 80 x 48 box, steps 1 back and 4 forward, over the whole screen.
#pragma once

#include <cstdint>

#include "platform/video.h"
#include "vga/helpbox.h"
#include "vga/vga.h"

namespace vga {

constexpr int CLIP_WIDTH = 80;
constexpr int CLIP_HEIGHT = 48;
constexpr int CLIP_MAX_X = platform::VGA_WIDTH - CLIP_WIDTH;    // 240
constexpr int CLIP_MAX_Y = platform::VGA_HEIGHT - CLIP_HEIGHT;  // 152

enum class ClipOutcome { quit, save };

// Where the box is and how large, in screen pixels.
struct ClipBox {
  int x1 = 0, y1 = 0;
  int width = CLIP_WIDTH, height = CLIP_HEIGHT;
};

// How the box moves: it stays inside columns 0..right-1 and rows 0..bottom-1.
struct ClipRules {
  int right = platform::VGA_WIDTH, bottom = platform::VGA_HEIGHT;
  int backStep = 1;     // Left and Up
  int forwardStep = 4;  // Right and Down
};

// The box moved back inside the limits, at the right and bottom edges first.
ClipBox keepClipBoxInside(ClipBox box, const ClipRules& rules);

// The box after the extended key with this scan code; other scan codes leave it.
ClipBox moveClipBox(ClipBox box, int scan, const ClipRules& rules);

// What a clip run shows and how it answers.
struct ClipScreen {
  explicit ClipScreen(ScreenPicture picture) : canvas(picture) {}
  ScreenPicture canvas;
  HelpLines helpLines;
  PreviewColours* colours = nullptr;
  ClipRules rules;
  // Take the box off the screen before the help box is drawn over it.
  bool hideBoxUnderHelp = false;
  // A program's own keys (letters upper-cased), tried before the colour toggles: true when the
  // key was taken. It may move or resize the box, which is then kept inside and redrawn.
  bool (*programKey)(void* context, int key, ClipBox& box) = nullptr;
  void* context = nullptr;
};

// Sets mode 13h (quit at once if the BIOS does not report it, text mode then not restored),
// loads the DAC from the colours, shows the canvas and the help box, draws the box where `box`
// starts, then runs the keys until save or quit. `box` follows the box throughout. The caller
// sets text mode after.
[[nodiscard]] ClipOutcome runClipKeys(const ClipScreen& screen, ClipBox& box);

// The lo-res preview's run: an 80 x 48 box from the top-left corner. On save `box` holds its
// position.
[[nodiscard]] ClipOutcome runClipBox(ScreenPicture canvas, HelpLines helpLines,
                                     PreviewColours& colours, ClipBox& box);

}  // namespace vga
