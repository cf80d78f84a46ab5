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
#include <optional>
#include <span>
#include <vector>

namespace cga {

constexpr size_t GET_HEADER_SIZE = 4;

// Bytes per row for a width in bits.
constexpr size_t getRowBytes(unsigned widthBits) { return (widthBits + 7) / 8; }

// The whole array: header and rows.
constexpr size_t getArraySize(unsigned widthBits, unsigned rows) {
  return GET_HEADER_SIZE + rows * getRowBytes(widthBits);
}

struct GetArrayShape {
  int width = 0, height = 0;
  size_t rowBytes = 0;
};

// The width in pixels and the height an array says it holds; none when it is shorter than its
// own header or rows (nothing of such an array may be read).
std::optional<GetArrayShape> getArrayShape(std::span<const uint8_t> array);

// What taking or putting an array came to.
enum class ArrayResult {
  Done,
  OffScreen,   // a corner, or the array put at its place, is off the screen
  OutOfOrder,  // the second corner is left of or above the first
  Short,       // the array is shorter than its header or the rows it names
};

// Takes the rectangle (x1, y1)-(x2, y2), inclusive, into `array` (replacing its contents).
// OffScreen or OutOfOrder, and the array untouched, when the corners are off the screen or
// out of order.
[[nodiscard]] ArrayResult cgaGet(int x1, int y1, int x2, int y2, std::vector<uint8_t>& array);

// Puts the array with its top left pixel at (x, y), replacing the screen under it. Short or
// OffScreen, and nothing drawn, when the array is shorter than its rows or does not fit on the
// screen.
[[nodiscard]] ArrayResult cgaPut(std::span<const uint8_t> array, int x, int y);

}  // namespace cga
