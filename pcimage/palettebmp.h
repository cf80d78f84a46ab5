// 16-colour BMP pictures of up to 320 x 200, loaded into the top-left corner of the canvas.
//
//   0    14-byte file header, "BM"
//   14   40-byte information header: planes 1, 4 bits per pixel, compression 0,
//        width 1..320 and height 1..200 (their low 16 bits)
//   54   16 palette entries of blue, green, red, reserved
//   118  pixel rows, bottom row first, two pixels a byte (high nibble first), each row
//        padded to a multiple of 4 bytes
// The pixel offset and the colours-used count of the headers are not consulted.
#pragma once

#include <cstdint>
#include <string>

// Reads "<baseName>.BMP" into the canvas. The palette rewrites the working pcToLores into a map
// from palette index to lo-res colour: each entry that is a PC colour maps as that PC colour
// does; if any entry is no PC colour, the palette is taken as the standard PC order and the
// working map is the default one. -1 when the file cannot be opened or its headers are refused;
// otherwise 0. Rows the file is too short for stay as the canvas held them.
int readPaletteBmp(const std::string& baseName, uint8_t* canvas);
