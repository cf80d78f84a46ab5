// The canvas: a PC picture of up to 320 x 200 pixels, one colour number (0..15) of the target
// screen per byte, row-major, 320 bytes per row, row 0 at the top. The interactive converters
// show it on the VGA screen and clip from it. It is allocated as 65000 bytes, of which the
// first 64000 are the picture; readers never store past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int CANVAS_SIZE = 65000;
constexpr int CANVAS_WIDTH = 320;
constexpr int CANVAS_HEIGHT = 200;
constexpr int CANVAS_PIXELS = CANVAS_WIDTH * CANVAS_HEIGHT;

// CGA pixel value (two bits) -> colour number: black, dark blue, magenta, white.
inline constexpr uint8_t cgaColourMap[4] = {0, 2, 1, 15};

// A zeroed canvas of CANVAS_SIZE bytes, or nullptr when there is no memory for it.
uint8_t* allocateCanvas();

// Gives back a canvas from allocateCanvas (nullptr is fine).
void freeCanvas(uint8_t* canvas);

// "<baseName><extension>" when it fits the 128-byte name buffers of the picture converters
// (terminating zero included); "" otherwise, which readers treat as a file that cannot be opened.
std::string canvasFileName(const std::string& baseName, const char* extension);
