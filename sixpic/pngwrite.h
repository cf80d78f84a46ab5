// Writing an 8-bit RGB picture as a PNG (libpng).
#pragma once

#include <cstdio>

#include "sixpic/picture.h"

namespace sixpic {

// Writes the whole PNG to an open file, with a tEXt Comment when `comment` is given; 0, or -1
// when libpng or a write failed.
int writePng(FILE* f, const RgbPicture& picture, const char* comment = nullptr);

}  // namespace sixpic
