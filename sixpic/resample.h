// Placing a picture on an Apple II screen grid and resampling it there in linear light.
//
// Every mode shows its grid (40 x 48 blocks, 140 x 192 pixels, ...) on a 4:3 screen, so a grid
// cell is rarely square: a lo-res block is 1.6 times as wide as it is tall.
#pragma once

#include "sixpic/picture.h"

enum FitMode { FIT_LETTERBOX, FIT_FILL, FIT_STRETCH };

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

// The source resampled onto a gridWidth x gridHeight picture. Each grid cell averages the
// source area it covers (the area is widened to one source pixel when enlarging, which then
// interpolates linearly between neighbours); averaging happens in linear light.
LinearPicture resamplePicture(const RgbPicture& source, int gridWidth, int gridHeight,
                              const Placement& placement);
