// The help box: n lines of 35 characters, black on white, centred on the screen, with a legend
// row of the current colours and a black frame one pixel inside the white area.
//
//   top = (200 - (n + 2) * 8) / 2 - 1; line i at y = top + 8 i, columns 20..299
//   the last line twice more below, the legend on the first of these:
//     "Current Colors: " at centres 31, 39, ..., 151, character k in colour min(k + 1, 15) on 254
//     "0".."F" at centres 159, 167, ..., 279, digit k in colour k, on 255 for "0" and 254 else
//   frame in 254 from (21, top + 1) to (298, top + 8 n + 14)
#pragma once

#include <span>

namespace vga {

constexpr int HELP_LINE_LENGTH = 35;

// The y of the box's first line for a box of `count` lines.
int helpBoxTop(int count);

// The lines of a help box, each HELP_LINE_LENGTH characters.
using HelpLines = std::span<const char* const>;

// Draws the help box over the screen (the lines given by the program), flushes the keyboard,
// waits for a key and flushes again, so the key that closes the box is consumed.
void showHelpBox(HelpLines lines);

// Draws the box only.
void drawHelpBox(HelpLines lines);

}  // namespace vga
