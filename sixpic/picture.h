// Pictures as sixpic handles them: 8-bit sRGB as decoded, and linear light as scaled and matched.
#pragma once

#include <cstdint>
#include <vector>

namespace sixpic {

// Rows top first, R G B per pixel.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 3 * width * height
};

// Linear-light R G B in 0..1 per pixel, rows top first.
struct LinearPicture {
  int width = 0;
  int height = 0;
  std::vector<float> pixels;  // 3 * width * height
};

}  // namespace sixpic
