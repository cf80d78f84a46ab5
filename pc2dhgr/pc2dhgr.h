// The pc2dhgr program: PC pictures to Apple II double hi-res files, clipped on the VGA screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "apple/dhgr.h"
#include "pcimage/canvas.h"
#include "pcimage/picture_cli.h"
#include "vga/vga.h"

namespace pc2dhgr {

extern const pcimage::PictureProgram pc2dhgrProgram;

// The clip box: scale 2 takes a 280 x 192 area and keeps every other column, scale 1 a
// 140 x 96 area and doubles every row. Corners in screen pixels, inclusive.
struct DhgrClip {
  int scale = 2;
  int x1 = 20, y1 = 4, x2 = 299, y2 = 195;
};

// The box after one key, by the rules of the clip engine: "X" switches the scale, an extended
// key (key 0 and its scan code) moves the box. Left and Up move 1 pixel, Right and Down 4;
// Home, End, Page Up and Page Down go to the edges; the box never leaves the screen. Other keys
// leave it.
DhgrClip moveDhgrClip(DhgrClip clip, int key, int scan);

enum class DhgrOutcome { quit, save };

// The clip engine with pc2dhgr's box, help lines and "X" key: sets mode 13h (quit at once if
// the BIOS does not report it), shows the canvas through the preview's colours with the help
// box, then runs the keys until save or quit. On save `clip` holds the box. The caller sets
// text mode after when mode 13h was set.
[[nodiscard]] DhgrOutcome runDhgrClipBox(const pcimage::Canvas& canvas,
                                         vga::PreviewColours& colours, DhgrClip& clip);

// Clears the image and plots the clipped canvas through the 16 colour toggles: output pixel
// (j, i) from (x1 + j, y1 + i / 2) at scale 1 and (x1 + 2 j, y1 + i) at scale 2.
void buildDhgrImage(const pcimage::Canvas& canvas, const DhgrClip& clip,
                    std::span<const uint8_t, 16> toggle, apple::DhgrImage& image);

// The help box lines (20 of 35 characters).
extern const char* const dhgrHelpLines[20];

// The whole run; returns the exit code: 0 when the files were saved or the user quit, 1 when
// the input could not be read or a file could not be written.
int runPc2dhgr(const std::vector<std::string>& args);

}  // namespace pc2dhgr
