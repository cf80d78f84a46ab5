#include "dhgr2pc/colourbmp.h"

#include <cstdio>

#include "pcimage/bmp.h"
#include "platform/files.h"

namespace dhgr2pc {

// 280 x 192, 24 bits per pixel, uncompressed:
//   0    "BM", file size 161334, reserved 0, pixel offset 54
//   14   header size 40, width 280, height 192 (bottom row first), 1 plane, 24 bits,
//        compression 0, image size 161280, resolutions and colour counts 0
//   54   192 rows of 840 bytes (blue, green, red per pixel), bottom row first; 840 is a
//        multiple of 4, so rows carry no padding
int writeColourBmp(const apple::DhgrImage& image, const std::string& outputBase) {
  constexpr int width = 2 * apple::DHGR_COLOUR_WIDTH;
  constexpr uint32_t rowBytes = platform::bmpRowBytes(width, 24);
  static_assert(rowBytes == 3 * width);

  FILE* f = platform::createFile(outputBase + ".BMP");
  if (!f) return -1;

  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  platform::makeBmpHeaders(width, apple::DHGR_ROWS, 24, 0, file, info);
  bool written = platform::writeBmpHeaders(f, file, info) == 0;

  uint8_t row[rowBytes];
  uint8_t dots[apple::DHGR_DOTS];
  for (int y = apple::DHGR_ROWS - 1; y >= 0; --y) {
    uint8_t* out = row;
    apple::unpackDhgrRow(image, y, dots);
    for (int x = 0; x < apple::DHGR_COLOUR_WIDTH; ++x) {
      // Colour pixel x is dots 4x..4x+3 of the row, dot 4x + k being bit (k + 1) % 4 of the
      // colour: the pixel readDhgrPixel finds, read off the row at once.
      const uint8_t* d = dots + 4 * x;
      int c = d[3] | d[0] << 1 | d[1] << 2 | d[2] << 3;
      for (int twice = 0; twice < 2; ++twice) {
        *out++ = apple::dhgrPalette[c][2];
        *out++ = apple::dhgrPalette[c][1];
        *out++ = apple::dhgrPalette[c][0];
      }
    }
    written = written && std::fwrite(row, 1, sizeof row, f) == sizeof row;
  }
  return platform::closeWritten(f, written);
}

}  // namespace dhgr2pc
