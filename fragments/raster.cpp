/*
 * Turns four-colour pixels into hi-res dots and packs the raster bytes into runs. A row is built
 * in two passes: white pixels first, then neighbouring pairs of equal colour, which overwrite the
 * dots set before.
 */
#include "fragments/raster.h"

namespace fragments {

// A width of 15 becomes 28, while 14 stays 14.
int rasterWidth(int width) { return width % 14 == 0 ? width : (width / 14) * 14 + 14; }

void buildRasterRow(std::span<const uint8_t> p, const RasterColours& colours, uint8_t paletteBit,
                    std::span<uint8_t> out) {
  const int W = static_cast<int>(p.size());
  // Two dots more than the row: the rules for the last pixels reach past it, unused.
  std::vector<uint8_t> d(static_cast<size_t>(W) + 2, 0);
  for (int k = 0; k < W; ++k) d[k] = p[k] == 3;
  for (int k = 0; k + 1 < W; ++k) {
    bool even = (k & 1) == 0;
    if (p[k] == colours.even && p[k + 1] == colours.even) {
      if (even) {
        d[k] = 1;
        d[k + 1] = 0;
      } else {
        // From an odd k the dot pair starts one further on: equal pixels 3 and 4 set dot 4 and
        // clear dot 5.
        d[k + 1] = 1;
        d[k + 2] = 0;
      }
    }
    if (p[k] == colours.odd && p[k + 1] == colours.odd) {
      if (even) {
        d[k] = 0;
        d[k + 1] = 1;
      } else {
        d[k + 1] = 0;
        d[k + 2] = 1;
      }
    }
  }
  for (int n = 0; n < W / 7; ++n) {
    uint8_t byte = paletteBit;
    for (int i = 0; i < 7; ++i) byte = static_cast<uint8_t>(byte | (d[7 * n + i] << i));
    out[n] = byte;
  }
}

void encodeRax(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  const size_t count = bytes.size();
  size_t i = 0;
  while (i < count) {
    uint8_t v = bytes[i];
    size_t n = 1;
    while (i + n < count && n < 63 && bytes[i + n] == v) ++n;
    // A lone byte of 0xC0 or more would read as a count, so 0xC5 is stored as C1 C5. Seventy zeros
    // give FF 00 C7 00.
    if (n == 1 && v < 0xC0) {
      out.push_back(v);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 + n));
      out.push_back(v);
    }
    i += n;
  }
}

}  // namespace fragments
