// Hi-res raster rows from the four-colour screen, and the run-length encoding of the .RAX file.
//
// A raster byte: bit 7 the row's palette bit, bits 0..6 seven dots, bit 0 the leftmost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fragments {

constexpr int RASTER_MAX_WIDTH = 280;  // dots: 40 bytes a row
constexpr int RASTER_MAX_ROWS = 192;

struct RasterColours {
  int even = 1;  // a run of this colour lights the even dot of each pair
  int odd = 2;   // and this one the odd dot
  uint8_t paletteBit = 0x80;
};

// A fragment width in pixels rounded up to a multiple of 14 (0 stays 0).
int rasterWidth(int width);

// One raster row from the W pixels of a screen row (W a multiple of 14) into the first W / 7
// bytes of `out` (which holds at least that many).
// White lights a dot, black none; two or more neighbouring pixels of the even colour light the
// even dot of every dot pair they touch and clear its odd dot, the odd colour the reverse; a
// lone pixel of either colour lights nothing of its own.
void buildRasterRow(std::span<const uint8_t> pixels, const RasterColours& colours,
                    uint8_t paletteBit, std::span<uint8_t> out);

// Appends the encoding of the bytes to `out`: runs of equal bytes in pieces of at most 63;
// a piece of one byte below 0xC0 is that byte, every other piece 0xC0 + its length and its value.
void encodeRax(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

}  // namespace fragments
