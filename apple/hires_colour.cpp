/*
 * Colours a hi-res row by packing each dot's neighbourhood into an index of the precomputed colour
 * table, then writing the result over two half-dots.
 */
#include "apple/hires_colour.h"

#include <cstring>

namespace apple {

int hgrDotColour(const uint8_t* row, int x) {
  int lits = 0, palettes = 0;
  for (int d = -2; d <= 2; ++d) lits |= hiresLit(row, x + d) << (d + 2);
  // hiresPaletteBit has no range check, so neighbours off the row are skipped and count as 0.
  for (int d = -1; d <= 1; ++d)
    if (x + d >= 0 && x + d < HIRES_DOTS) palettes |= hiresPaletteBit(row, x + d) << (d + 1);
  return shownHgrColours[(x & 1) << 8 | palettes << 5 | lits];
}

void renderHgrRow(const uint8_t* row, uint8_t* halfDots) {
  std::memset(halfDots, colourIndex(HgrColour::Black), 2 * HIRES_DOTS);
  for (int x = 0; x < HIRES_DOTS; ++x) {
    const int colour = hgrDotColour(row, x);
    const int h = 2 * x + hiresPaletteBit(row, x);
    halfDots[h] = static_cast<uint8_t>(colour);
    // Dot 279 with its palette bit set starts at half-dot 559, the last one.
    if (h + 1 < 2 * HIRES_DOTS) halfDots[h + 1] = static_cast<uint8_t>(colour);
  }
}

}  // namespace apple
