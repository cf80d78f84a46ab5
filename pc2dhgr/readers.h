// pc2dhgr's own picture readers and colour identification: BMPs of the screen sizes read into
// the canvas as double hi-res colour numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "apple/dhgr.h"
#include "apple/lores.h"
#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"

namespace pc2dhgr {

// PC colour number -> double hi-res colour number. Unlike the lo-res map, the light grey PC 8
// stays light grey (10).
inline constexpr apple::PcColourMap defaultPcToApple = {0,  2, 4,  6,  1, 3,  8,  5,
                                                        10, 7, 12, 14, 9, 11, 13, 15};

struct ReferencePalettes {
  apple::Rgb table[5][16];
};

constexpr ReferencePalettes makeReferencePalettes() {
  ReferencePalettes p{};
  for (int i = 0; i < 16; ++i) {
    const uint8_t* rgb = apple::dhgrPalette[defaultPcToApple[i]];
    p.table[0][i] = apple::Rgb{rgb[0], rgb[1], rgb[2]};
    for (int t = 0; t < 4; ++t) p.table[t + 1][i] = apple::pcPalettes[t][i];
  }
  return p;
}

inline constexpr ReferencePalettes referencePaletteTables = makeReferencePalettes();

// Five palettes searched in order, each indexed by PC colour number: the double hi-res colours
// in PC colour order, then the four PC palettes.
inline constexpr auto& referencePalettes = referencePaletteTables.table;

// The PC colour number of (r, g, b): the first exact hit in the five reference palettes, else
// the first hit of the colour quantised to 00 55 AA FF (red below 43, 128, 224; green and blue
// below 43, 128, 213), else -1. Answered from a ColourIndex built on first use.
int matchReferenceColour(uint8_t r, uint8_t g, uint8_t b);

// 16-colour BMP of exactly 320 x 200 (placed at 0, 0) or 280 x 192 (canvas cleared, placed at
// 20, 4), read as "<baseName>.BMP":
//   0    14-byte file header "BM"        54   16 palette entries blue, green, red, reserved
//   14   40-byte information header:     118  rows bottom first, two pixels a byte (high
//        planes 1, 4 bits, compression 0      nibble first), not padded: 160 or 140 bytes
// A negative height is a top-down picture (rows top first). With the larger V4 and V5 headers
// the palette follows the header and the rows start at the file header's pixel offset; with the
// 40-byte header the pixel offset is not consulted.
// The palette sets the run's working `pcToApple` through mapBmpPalette (matchReferenceColour,
// defaultPcToApple). Not taken when the file cannot be opened or is not of this kind; damaged
// when it ends before its last row.
pcimage::PictureRead readScreenPaletteBmp(const std::string& baseName, pcimage::Canvas& canvas,
                                          apple::PcColourMap& pcToApple);

// 24-bit BMP, read as "<baseName>.BMP": 320 x 200 or 320 x 400 into the whole canvas (of 400
// rows the upper 200 are kept), 280 x 192 or 280 x 384 at 20, 4 of a cleared canvas (of 384
// rows the upper 192). Headers as above with 24 bits per pixel; rows from byte 54 (or the pixel
// offset of a larger header), bottom first unless top-down, blue, green, red, not padded (960 or
// 840 bytes). Each pixel is matchReferenceColour through `pcToApple` (only read, the map being
// passed as to every canvas reader), unknown colours black. Not taken when the file cannot be
// opened or is not of this kind; damaged when it ends before the last row read.
pcimage::PictureRead readScreenTrueColourBmp(const std::string& baseName, pcimage::Canvas& canvas,
                                             apple::PcColourMap& pcToApple);

}  // namespace pc2dhgr
