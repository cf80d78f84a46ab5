// Pictures read and written by Pillow, an independent library, to check sixkit's pictures
// against. Every call reports in `skip` when there is no python3 with Pillow: a test then skips
// with that reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pillow {

struct Picture {
  std::string skip;           // why Pillow was not run, or ""
  std::string error;          // what went wrong when it ran, or ""
  std::string format;         // Pillow's name for the file's kind ("BMP", "PNG")
  std::string mode;           // the mode as stored ("RGB", "P", "1", "L")
  int width = 0, height = 0;  // as Pillow sees them
  std::vector<uint8_t> rgb;   // the picture converted to RGB: width * height * 3, top row first
  std::vector<int> palette;   // the stored palette (R, G, B, ...), empty when there is none

  // The red, green and blue of one pixel.
  std::vector<int> at(int x, int y) const;
};

// Reads a picture file's bytes through Pillow.
Picture read(const std::string& bytes);

struct Written {
  std::string skip;   // why Pillow was not run, or ""
  std::string error;  // what went wrong when it ran, or ""
  std::string bytes;  // the file Pillow wrote
};

// Has Pillow write an RGB picture (width * height * 3 bytes, top row first) as the kind that
// `name`'s extension says (".bmp", ".png", ".jpg").
Written write(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace pillow
