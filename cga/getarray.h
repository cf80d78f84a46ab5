// GET arrays of the four-colour screen, the layout BASIC's GET and PUT use:
//
//   0  width in bits (16): 2 x the width in pixels
//   2  height in rows (16)
//   4  the rows, top row first, each (width in bits + 7) / 8 bytes; four pixels a byte, the
//      leftmost in bits 7-6, as on the screen; the bits past the last pixel of a row are 0
//
// Bytes after the last row are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cga {

constexpr size_t GET_HEADER_SIZE = 4;

// Bytes per row for a width in bits.
constexpr size_t getRowBytes(unsigned widthBits) { return (widthBits + 7) / 8; }

// The whole array: header and rows.
constexpr size_t getArraySize(unsigned widthBits, unsigned rows) {
  return GET_HEADER_SIZE + rows * getRowBytes(widthBits);
}

// The width in pixels and the height an array says it holds; -1 when it is shorter than its own
// header or rows (nothing of such an array may be read).
struct GetArrayShape {
  int width = 0, height = 0;
  size_t rowBytes = 0;
};
int getArrayShape(const uint8_t* array, size_t size, GetArrayShape& shape);

// Takes the rectangle (x1, y1)-(x2, y2), inclusive, into `array` (replacing its contents).
// -1, and the array untouched, when the corners are out of order or off the screen.
int cgaGet(int x1, int y1, int x2, int y2, std::vector<uint8_t>& array);

// Puts the array with its top left pixel at (x, y), replacing the screen under it. -1, and
// nothing drawn, when the array is shorter than its rows or does not fit on the screen.
int cgaPut(const uint8_t* array, size_t size, int x, int y);

}  // namespace cga
