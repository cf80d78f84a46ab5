#include "sixpic/pngwrite.h"

#include "apple/png.h"

int writePng(FILE* f, const RgbPicture& picture) {
  return apple::writeRgbPng(f, picture.width, picture.height, picture.pixels.data()) ? 0 : -1;
}
