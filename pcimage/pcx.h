// CGA PCX pictures: 320 x 200, two bits per pixel, run-length encoded.
//
// Header, the first 128 bytes (16-bit fields little-endian):
//   0  manufacturer, 10         4  Xmin   6  Ymin   8  Xmax   10  Ymax
//   1  version (not used)          Xmax - Xmin = 319, Ymax - Ymin = 199
//   2  encoding, 1              65  planes, 1
//   3  bits per pixel, 2        66  bytes per line, 80
// The header palette and every other byte are not used.
// Data from byte 128 to the end of the file: a byte with both top bits set gives a repeat count
// in its low six bits (0..63) for the data byte after it; any other byte is one data byte. Each
// data byte is four CGA pixels, bits 7-6 leftmost.
#pragma once

#include <cstdint>
#include <string>

#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"

namespace pcimage {

// True when the named file opens and its header is that of a CGA PCX.
[[nodiscard]] bool checkCgaPcxHeader(const std::string& fileName);

// Reads "<baseName>.PCX" into the canvas through cgaColourMap, filling it in file order: runs
// may cross the ends of scan lines. Pixels past the 64000 of the canvas are dropped. Not taken
// when the file cannot be opened or its header is refused; damaged when its data ends before
// the 64000 pixels of the picture.
PictureRead readCgaPcx(const std::string& baseName, Canvas& canvas);

}  // namespace pcimage
