// Writing an 8-bit R G B picture as a PNG (libpng): sixpic's previews and sixrun's screens.
#pragma once

#include <cstdint>
#include <cstdio>

namespace apple {

// Writes the whole PNG (rows top first, 3 bytes a pixel) to an open file, with a tEXt Comment
// when `comment` is given; false when libpng or a write failed.
[[nodiscard]] bool writeRgbPng(FILE* f, int width, int height, const uint8_t* pixels,
                               const char* comment = nullptr);

}  // namespace apple
