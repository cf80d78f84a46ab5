// The emulator's monochrome capture of a double hi-res screen, read into a DhgrImage.
#pragma once

#include <cstddef>
#include <cstdio>

#include "apple/dhgr.h"

namespace pcimage {

// Emulator capture of a double hi-res screen in monochrome:
//   0     14-byte file header, "BM"
//   14    40-byte information header: width 560, height 384 (bottom row first), 1 plane,
//         8 bits per pixel, compression 0
//   54    256 palette entries of blue, green, red, reserved; entry 17 is FE FF FF, the mark
//         of a capture
//   1078  384 rows of 560 bytes, bottom row first; every screen row is stored twice
// The pixel offset of the file header is not consulted.
constexpr int CAPTURE_WIDTH = 560;
constexpr int CAPTURE_HEIGHT = 384;
constexpr size_t CAPTURE_PALETTE_SIZE = 1024;
constexpr size_t CAPTURE_PIXEL_OFFSET = 54 + CAPTURE_PALETTE_SIZE;

// Reads a capture from the current position of `f` (left open). False when the headers or the
// palette mark are not those of a capture; the image is then untouched. Otherwise the image is
// cleared and each screen row y is taken from the second of its two stored rows, every
// non-zero byte being a dot that is on. Rows missing from a truncated file read as dots off.
[[nodiscard]] bool readAppleWinCapture(FILE* f, apple::DhgrImage& image);

}  // namespace pcimage
