// CGA screens saved with BASIC's BSAVE (.BAS).
//
//   0  0xFD           3  offset (16, not used)
//   1  segment (16),  5  length (16, not used)
//      0xB800         7  screen memory: even rows 0, 2, ..., 198 as 100 rows of 80 bytes
//                  8199  odd rows 1, 3, ..., 199 as 100 rows of 80 bytes
// Each byte is four CGA pixels, bits 7-6 leftmost.
#pragma once

#include <cstdint>
#include <string>

#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"

namespace pcimage {

// Reads "<baseName>.BAS" into the canvas through cgaColourMap. Not taken when the file cannot be
// opened or does not start FD 00 B8; damaged when it ends before the last byte of row 199 (the
// 16192 bytes of screen memory after the header that the rows use).
PictureRead readBsaveScreen(const std::string& baseName, Canvas& canvas);

}  // namespace pcimage
