// Fixtures of the lo-res tests: 24-bit BMPs built byte by byte, and the lo-res files a picture
// must give, built straight from the Apple II memory layout (address arithmetic and nibble
// rotation written out here, not taken from the code under test).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/bytes.h"

namespace lofix {

struct Colour {
  uint8_t r, g, b;
};

// The emulator colours each of which matches exactly its own lo-res number 0..15.
inline const Colour kEmulator[16] = {
    {0x00, 0x00, 0x00}, {0x9D, 0x09, 0x66}, {0x2A, 0x2A, 0xE5}, {0xC7, 0x34, 0xFF},
    {0x00, 0x76, 0x1A}, {0x80, 0x80, 0x80}, {0x0D, 0xA1, 0xFF}, {0xAA, 0xAA, 0xFF},
    {0x55, 0x55, 0x00}, {0xF2, 0x5E, 0x00}, {0xC0, 0xC0, 0xC0}, {0xFF, 0x89, 0xE5},
    {0x38, 0xCB, 0x00}, {0xD5, 0xD5, 0x1A}, {0x62, 0xF6, 0x99}, {0xFF, 0xFF, 0xFE},
};

struct BmpFields {
  int32_t width = 80, height = 48;
  uint16_t planes = 1, bits = 24;
  uint32_t compression = 0;
  uint32_t pixelOffset = 54;
  char sig0 = 'B', sig1 = 'M';
};

// A BMP with 24-bit rows (bottom row first, B G R, padded to 4 bytes) of colour(x, y), y
// counted from the top. The header holds the given fields; rows are laid out for |height|.
inline std::string makeBmp(const BmpFields& fields, const std::function<Colour(int, int)>& colour) {
  int w = fields.width & 0xFFFF, h = fields.height < 0 ? -fields.height : fields.height & 0xFFFF;
  size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  std::string s(54 + rowBytes * h, '\0');
  s[0] = fields.sig0;
  s[1] = fields.sig1;
  putDwordAt(s, 2, static_cast<uint32_t>(s.size()));
  putDwordAt(s, 10, fields.pixelOffset);
  putDwordAt(s, 14, 40);
  putDwordAt(s, 18, static_cast<uint32_t>(fields.width));
  putDwordAt(s, 22, static_cast<uint32_t>(fields.height));
  putWordAt(s, 26, fields.planes);
  putWordAt(s, 28, fields.bits);
  putDwordAt(s, 30, fields.compression);
  putDwordAt(s, 34, static_cast<uint32_t>(rowBytes * h));
  for (int fileRow = 0; fileRow < h; ++fileRow) {
    int y = h - 1 - fileRow;
    for (int x = 0; x < w; ++x) {
      Colour c = colour(x, y);
      size_t at = 54 + rowBytes * fileRow + 3 * x;
      s[at] = static_cast<char>(c.b);
      s[at + 1] = static_cast<char>(c.g);
      s[at + 2] = static_cast<char>(c.r);
    }
  }
  return s;
}

// The test picture: colours 0..14 in a diagonal pattern, so that any pixel taken from a wrong
// row or column reads differently; 15 is left free to mark pixels that must be ignored.
inline int pattern(int x, int y) { return (x + 5 * y) % 15; }

// An 80 x 48 BMP of the pattern in emulator colours.
inline std::string patternBmp() {
  return makeBmp({}, [](int x, int y) { return kEmulator[pattern(x, y)]; });
}

// Auxiliary memory shows a colour from its nibble rotated right by one bit.
inline int rotateRight(int c) { return ((c >> 1) | (c << 3)) & 0x0F; }

// Expected linear file: header (row length, text rows), then each text row's aux bytes (even
// columns, rotated) and main bytes (odd columns), or for single lo-res the main bytes only.
inline std::string expectedLinear(const std::function<int(int, int)>& pixel, bool top, bool low) {
  int rows = top ? 20 : 24;
  std::string s;
  s.push_back(static_cast<char>(low ? 40 : 80));
  s.push_back(static_cast<char>(rows));
  for (int r = 0; r < rows; ++r) {
    if (!low)
      for (int j = 0; j < 40; ++j)
        s.push_back(static_cast<char>(rotateRight(pixel(2 * j, 2 * r)) |
                                      rotateRight(pixel(2 * j, 2 * r + 1)) << 4));
    for (int j = 0; j < 40; ++j)
      s.push_back(static_cast<char>(pixel(2 * j + 1, 2 * r) | pixel(2 * j + 1, 2 * r + 1) << 4));
  }
  return s;
}

// Expected page file: Apple II memory 0x400..0x7F7; text row r starts at 0x400 + 128 (r mod 8)
// + 40 (r div 8); everything else (the screen holes) is zero.
inline std::string expectedPage(const std::function<int(int, int)>& pixel, bool auxiliary) {
  std::string s(1016, '\0');
  for (int r = 0; r < 24; ++r)
    for (int j = 0; j < 40; ++j) {
      int x = auxiliary ? 2 * j : 2 * j + 1;
      int lo = pixel(x, 2 * r), hi = pixel(x, 2 * r + 1);
      if (auxiliary) {
        lo = rotateRight(lo);
        hi = rotateRight(hi);
      }
      s[(r % 8) * 128 + (r / 8) * 40 + j] = static_cast<char>(lo | hi << 4);
    }
  return s;
}

}  // namespace lofix
