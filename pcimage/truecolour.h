// The 24-bit BMP reader: six fixed picture sizes scaled or cropped to an 80 x 48 LoresImage.
#pragma once

#include <cstddef>
#include <string>

#include "apple/lores.h"
#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"
#include "platform/files.h"

namespace pcimage {

// One accepted picture size: output pixel (x, y) comes from image column x0 + sx x and row
// y0 + sy y, counted from the top-left corner.
struct TrueColourSize {
  int width, height, x0, y0, sx, sy;
};

constexpr TrueColourSize trueColourSizes[] = {
    {160, 96, 0, 0, 2, 2},   // even columns and rows
    {160, 128, 0, 0, 2, 2},  // top 96 rows only
    {80, 48, 0, 0, 1, 1},    // the whole image
    {80, 64, 0, 0, 1, 1},    // top 48 rows only
    {88, 52, 4, 2, 1, 1},    // centre 80 x 48 inside a 4-column, 2-row border
    {176, 104, 8, 4, 2, 2},  // even columns and rows of the centre 160 x 96
};

// Reads "<baseName>.BMP" into image, every pixel through matchLoresColour with the run's working
// map. Not taken when the file cannot be opened or is not an accepted 24-bit BMP; damaged when
// it ends before the rows needed. Unless taken, the image is left as it was. The file is closed
// in every case.
pcimage::PictureRead readTrueColourBmp(
    const std::string& baseName, apple::LoresImage& image,
    const apple::PcColourMap& pcToLores = apple::defaultPcToLores);

}  // namespace pcimage
