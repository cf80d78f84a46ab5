// Small picture files built byte by byte for the interactive converters' tests: CGA PCX, BSAVE
// screens, 4-bit and 24-bit BMPs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace fixtures {

// A 128-byte CGA PCX header; the fields the reader checks can be changed afterwards.
inline std::string pcxHeader(int xmin = 0, int ymin = 0, int xmax = 319, int ymax = 199) {
  std::string h(128, '\0');
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 2;
  putWordAt(h, 4, xmin);
  putWordAt(h, 6, ymin);
  putWordAt(h, 8, xmax);
  putWordAt(h, 10, ymax);
  h[65] = 1;
  putWordAt(h, 66, 80);
  return h;
}

// A PCX of 200 rows of 80 CGA bytes, each given by cgaByte(row, byte); bytes that look like a
// count are written as a run of one.
inline std::string pcxPicture(const std::function<uint8_t(int, int)>& cgaByte) {
  std::string s = pcxHeader();
  for (int y = 0; y < 200; ++y) {
    for (int i = 0; i < 80; ++i) {
      uint8_t b = cgaByte(y, i);
      if ((b & 0xC0) == 0xC0) s.push_back(static_cast<char>(0xC1));
      s.push_back(static_cast<char>(b));
    }
  }
  return s;
}

// A BSAVE screen: header FD, segment, offset 0, length 0x4000, then 16384 bytes of screen memory
// (even rows from 0, odd rows from 8192), each byte given by cgaByte(row, byte).
inline std::string bsaveScreen(const std::function<uint8_t(int, int)>& cgaByte,
                               uint16_t segment = 0xB800) {
  std::string s(7 + 16384, '\0');
  s[0] = static_cast<char>(0xFD);
  putWordAt(s, 1, segment);
  putWordAt(s, 5, 0x4000);
  for (int y = 0; y < 200; ++y)
    for (int i = 0; i < 80; ++i)
      s[7 + (y % 2) * 8192 + (y / 2) * 80 + i] = static_cast<char>(cgaByte(y, i));
  return s;
}

inline std::string bmpHeaders(int32_t width, int32_t height, int bits, uint32_t compression = 0) {
  std::string h(54, '\0');
  h[0] = 'B';
  h[1] = 'M';
  putDwordAt(h, 10, bits == 4 ? 118 : 54);
  putDwordAt(h, 14, 40);
  putDwordAt(h, 18, static_cast<uint32_t>(width));
  putDwordAt(h, 22, static_cast<uint32_t>(height));
  putWordAt(h, 26, 1);
  putWordAt(h, 28, bits);
  putDwordAt(h, 30, compression);
  return h;
}

struct Colour {
  uint8_t r, g, b;
};

// A 4-bit BMP: palette of 16 colours, pixel index given by index(x, y) with y 0 at the top,
// rows padded to `rowBytes` (0: the usual multiple of 4).
inline std::string paletteBmp(int width, int height, const std::vector<Colour>& palette,
                              const std::function<int(int, int)>& index, int rowBytes = 0) {
  if (rowBytes == 0) rowBytes = ((width + 1) / 2 + 3) / 4 * 4;
  std::string s = bmpHeaders(width, height, 4);
  for (int i = 0; i < 16; ++i) {
    Colour c = i < static_cast<int>(palette.size()) ? palette[i] : Colour{0, 0, 0};
    s += std::string{static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), 0};
  }
  for (int y = height - 1; y >= 0; --y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < width; ++x) {
      int v = index(x, y) & 15;
      row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? v << 4 : v));
    }
    s += row;
  }
  return s;
}

// A 24-bit BMP, pixel colour given by colour(x, y) with y 0 at the top.
inline std::string trueColourBmp(int width, int height,
                                 const std::function<Colour(int, int)>& colour) {
  std::string s = bmpHeaders(width, height, 24);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      Colour c = colour(x, y);
      s += std::string{static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
    }
  return s;
}

// The standard 16-colour palette of Windows, in its own order (dark colours, then bright).
// clang-format off
inline const std::vector<Colour> windowsPalette = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
// clang-format on

}  // namespace fixtures
