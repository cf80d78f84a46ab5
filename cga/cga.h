// The CGA four-colour screen (BIOS mode 5, 320 x 200, colours 0..3) as the fragment programs
// draw on it: the mode, single pixels, patterned boxes, inverting, and 8 x 8 text. Everything
// works on the mode 5 memory of platform/video.h and stays inside it: coordinates off the screen
// are clipped, never stored.
#pragma once

#include <cstdint>

namespace cga {

constexpr uint16_t LINE_SOLID = 0xFFFF;
constexpr uint16_t LINE_DOTS_EVEN = 0xAAAA;  // pixels 0, 2, 4, ... of a line
constexpr int TEXT_COLUMNS = 40;
constexpr int TEXT_ROWS = 25;

// Sets mode 5; true when the BIOS then reports it (the screen is cleared to colour 0).
bool setCgaMode();

// Back to text mode 3.
void setTextMode();

// The colour 0..3 at (x, y); 0 outside the screen.
int cgaPixel(int x, int y);

// Stores colour (0..3) at (x, y) when it is on the screen.
void cgaPlot(int x, int y, int colour);

// Every byte of the screen memory set to `byte` (the same four pixels across every row).
void cgaFillMemory(uint8_t byte);

// Every bit of the screen memory inverted: each pixel v becomes 3 - v.
void cgaInvertScreen();

// The outline of (x1, y1)-(x2, y2) (corners in either order), walked once round: the top row
// left to right, the right column down, the bottom row right to left, the left column up. The
// pattern is taken a bit at a time from bit 15 on, again after every 16 pixels; a set bit stores
// the colour, a clear bit leaves the pixel. So 0xAAAA and 0x5555 over the same box each take
// every other pixel of the walk.
void cgaBox(int x1, int y1, int x2, int y2, int colour, uint16_t pattern);

// Every pixel of (x1, y1)-(x2, y2), row by row, each row taking the pattern from bit 15 at x1.
void cgaFilledBox(int x1, int y1, int x2, int y2, int colour, uint16_t pattern);

// Text at a character row (1..25) and column (1..40), 8 x 8 cells: set font bits in `colour`,
// clear ones in colour 0. Characters past column 40 are not drawn.
void cgaText(int row, int column, const char* text, int colour);

}  // namespace cga
