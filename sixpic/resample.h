// Placing a picture on an Apple II screen grid and resampling it there in linear light.
//
// Every mode shows its grid (40 x 48 blocks, 140 x 192 pixels, ...) on a 4:3 screen, so a grid
// cell is rarely square: a lo-res block is 1.6 times as wide as it is tall.
#pragma once

#include <cstdint>
#include <vector>

#include "sixpic/picture.h"

namespace sixpic {

enum class FitMode { Letterbox, Fill, Stretch };

// Which part of the source lands where on the grid: source rectangle [sx0, sx1) x [sy0, sy1)
// in source pixels onto grid cells [dx0, dx1) x [dy0, dy1); the cells outside stay black.
struct Placement {
  double sx0, sy0, sx1, sy1;
  int dx0, dy0, dx1, dy1;
};

// --fit keeps the whole picture and letterboxes, --fill crops to fill the screen, --stretch
// maps the whole picture onto the whole screen.
Placement placePicture(int sourceWidth, int sourceHeight, int gridWidth, int gridHeight,
                       FitMode fit);

// Resampling a picture that arrives a row at a time, so that only the grid and one row are held
// (a source of 100 megapixels costs no more than one of a thousand): start, then each source row
// once, in any order, then the grid. Rows given top first sum exactly as resamplePicture does.
// A source turned on its side (a camera's orientation) arrives a column at a time instead.
struct GridResampler {
  int sourceWidth = 0, sourceHeight = 0;
  Placement placement{};
  LinearPicture grid;
  std::vector<int> acrossFirst, downFirst;  // the first source sample of each cell's taps
  std::vector<std::vector<float>> acrossWeights, downWeights;
  std::vector<float> line;  // one row (or column) of the source on the cells it touches
};

void startResample(GridResampler& r, int sourceWidth, int sourceHeight, int gridWidth,
                   int gridHeight, const Placement& placement);
// Source row y (0 at the top), 3 * sourceWidth bytes of 8-bit sRGB, left pixel first; `step` -1
// takes the row from its right end (a mirrored picture): pixel x at rgb[3 * (width - 1 - x)].
void addSourceRow(GridResampler& r, int y, const uint8_t* rgb, int step = 1);
// Source column x, 3 * sourceHeight bytes, top pixel first (bottom first with step -1).
void addSourceColumn(GridResampler& r, int x, const uint8_t* rgb, int step = 1);
LinearPicture finishResample(GridResampler& r);

// The source resampled onto a gridWidth x gridHeight picture. Each grid cell averages the
// source area it covers (the area is widened to one source pixel when enlarging, which then
// interpolates linearly between neighbours); averaging happens in linear light.
LinearPicture resamplePicture(const RgbPicture& source, int gridWidth, int gridHeight,
                              const Placement& placement);

}  // namespace sixpic
