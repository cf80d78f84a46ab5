// Single hi-res as an NTSC colour screen shows it.
//
// A row is 40 bytes of 7 dots (bit 0 leftmost) and a palette bit (bit 7). What dot x shows:
//   lit, with a lit neighbour             white
//   lit, alone                            its column's colour: even x violet (palette bit 0)
//                                         or blue (1), odd x green (0) or orange (1)
//   unlit, between two lone lit dots of   that colour
//   the same palette bit
//   otherwise                             black
// The palette bit also moves the byte's dots half a dot to the right, which the 560-wide
// rendering shows: dot x covers half-dots 2x and 2x + 1, or 2x + 1 and 2x + 2.
#pragma once

#include <array>
#include <cstdint>

#include "apple/hires.h"

namespace apple {

enum class HgrColour : uint8_t { Black, White, Violet, Green, Blue, Orange };

// An HgrColour as the index it is into hgrPalette and the tables below.
constexpr int colourIndex(HgrColour c) { return static_cast<int>(c); }

// R, G, B of the six colours, in HgrColour order.
inline constexpr uint8_t hgrPalette[6][3] = {
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0xFF, 0x44, 0xFD},
    {0x14, 0xF5, 0x3C}, {0x14, 0xCF, 0xFD}, {0xFF, 0x6A, 0x3C},
};

// Whether dot x of a row is lit; dots off the row are not.
inline bool hiresLit(const uint8_t* row, int x) {
  return x >= 0 && x < HIRES_DOTS && ((row[x / 7] >> (x % 7)) & 1);
}

// The palette bit of the byte holding dot x (0..279).
inline int hiresPaletteBit(const uint8_t* row, int x) { return row[x / 7] >> 7; }

// The colour a dot shows from which of the dots x - 2 .. x + 2 are lit (bits 0 .. 4) and the
// palette bits of the bytes of dots x - 1, x and x + 1 (bits 0 .. 2), x odd or even.
constexpr int shownHgrColour(int lits, int palettes, int odd) {
  const bool left2 = lits & 1, left = lits >> 1 & 1, self = lits >> 2 & 1, right = lits >> 3 & 1,
             right2 = lits >> 4 & 1;
  const int violet = colourIndex(HgrColour::Violet);
  if (self)
    return left || right ? colourIndex(HgrColour::White) : violet + odd + 2 * (palettes >> 1 & 1);
  if (left && right && !left2 && !right2 && (palettes & 1) == (palettes >> 2 & 1))
    return violet + (1 - odd) + 2 * (palettes & 1);
  return colourIndex(HgrColour::Black);
}

// shownHgrColour for every odd << 8 | palettes << 5 | lits.
inline constexpr std::array<uint8_t, 512> shownHgrColours = [] {
  std::array<uint8_t, 512> table{};
  for (int i = 0; i < 512; ++i)
    table[i] = static_cast<uint8_t>(shownHgrColour(i & 31, i >> 5 & 7, i >> 8));
  return table;
}();

// The colour dot x (0..279) of a 40-byte row shows, as its index (colourIndex).
int hgrDotColour(const uint8_t* row, int x);

// The 560 half-dot colours of a row (HgrColour indices); half-dots no dot covers are black.
void renderHgrRow(const uint8_t* row, uint8_t* halfDots);

}  // namespace apple
