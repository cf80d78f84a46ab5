/*
 * Encodes a caller's R G B rows as a PNG through libpng, whose errors come back as a long jump
 * into writeRgbPng, which then frees the libpng structures and returns false.
 */
#include "apple/png.h"

#include <png.h>

namespace apple {

namespace {

// libpng requires that an error handler never returns, so this one jumps to the setjmp point in
// writeRgbPng.
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

}  // namespace

bool writeRgbPng(FILE* f, int width, int height, const uint8_t* pixels, const char* comment) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_text text{};
  if (comment) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>(comment);
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  // Starting the product with a size_t 3 keeps the row offset out of int arithmetic.
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(3) * width * y);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return !std::ferror(f);
}

}  // namespace apple
