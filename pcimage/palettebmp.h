// 16-colour BMP pictures of up to 320 x 200, loaded into the top-left corner of the canvas.
//
//   0    14-byte file header, "BM"
//   14   40-byte information header: planes 1, 4 bits per pixel, compression 0,
//        width 1..320 and height 1..200 (their low 16 bits; a negative height is a top-down
//        picture of that many rows)
//   54   16 palette entries of blue, green, red, reserved
//   118  pixel rows, bottom row first (top first when top-down), two pixels a byte (high
//        nibble first), each row padded to a multiple of 4 bytes
// With a 40-byte header the pixel offset is not consulted; with the larger V4 and V5 headers the
// palette follows the header and the rows start at the pixel offset. The colours-used count is
// never consulted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "apple/lores.h"
#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"

namespace pcimage {

// The 16 palette entries (blue, green, red, reserved) of a 16-colour BMP as a map from palette
// index to target colour: entry i that `match` finds as PC colour p maps to defaults[p]; if any
// entry is not found (-1), the palette is taken as the standard PC order and the map is
// `defaults`.
void mapBmpPalette(std::span<const uint8_t, 64> palette,
                   int (*match)(uint8_t r, uint8_t g, uint8_t b),
                   const apple::PcColourMap& defaults, apple::PcColourMap& map);

// Reads "<baseName>.BMP" into the canvas. The palette rewrites the run's working `pcToLores`
// through mapBmpPalette (matchPcColour, defaultPcToLores), and each pixel is stored through it.
// Not taken when the file cannot be opened or its headers are refused; damaged when it ends
// before the last of its rows.
pcimage::PictureRead readPaletteBmp(const std::string& baseName, Canvas& canvas,
                                    apple::PcColourMap& pcToLores);

}  // namespace pcimage
