// Choosing palette colours for a picture in linear light: nearest in OKLab, with or without
// dithering.
#pragma once

#include <cstdint>
#include <vector>

#include "sixpic/colour.h"
#include "sixpic/picture.h"

namespace sixpic {

enum class Dither { None, Floyd, Atkinson, Bayer };

// The 8 x 8 ordered-dither matrix, values 0..63.
extern const uint8_t bayer8[8][8];

// The threshold offset of cell (x, y), -0.5 .. 0.5.
inline float bayerOffset(int x, int y) { return (bayer8[y & 7][x & 7] + 0.5f) / 64.0f - 0.5f; }

// One palette index per pixel, rows top first. Error diffusion first brings each pixel's colour
// into the palette's reach at its own hue (intoHull), so that the error handed on cannot run a
// colour towards another hue, and brings the wanted colour (that plus the error) back only when
// it strays far outside, so that the error cannot run away either.
// Floyd-Steinberg runs serpentine; Atkinson hands on 6/8 of the error; Bayer moves each pixel by
// its threshold offset times `bayerSpread` (in linear light) before matching.
std::vector<uint8_t> ditherPicture(const LinearPicture& picture, const MatchPalette& palette,
                                   Dither dither, float bayerSpread);

}  // namespace sixpic
