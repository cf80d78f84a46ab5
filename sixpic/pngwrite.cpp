/*
 * Unpacks an RgbPicture into the plain arguments of apple::writeRgbPng.
 */
#include "sixpic/pngwrite.h"

#include "apple/png.h"

namespace sixpic {

int writePng(FILE* f, const RgbPicture& picture, const char* comment) {
  // The vector's length is not passed, so it must match width and height.
  return apple::writeRgbPng(f, picture.width, picture.height, picture.pixels.data(), comment) ? 0
                                                                                              : -1;
}

}  // namespace sixpic
