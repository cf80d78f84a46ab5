// Fixtures of the grabdlgr tests: emulator captures built byte by byte, and pictures drawn as
// rows of '#' and '.' stamped into an 80 x 48 grid of colour numbers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/lores_fixtures.h"
#include "tests/support/bytes.h"

namespace grabfix {

using lofix::Colour;

// The hi-res colours two emulator versions put into palette entries 16..21.
inline const Colour kProbe120[6] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFE}, {0x0D, 0xA1, 0xFF},
                                    {0xF2, 0x5E, 0x00}, {0x38, 0xCB, 0x00}, {0xC7, 0x34, 0xFF}};
inline const Colour kProbe117[6] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFE}, {0x00, 0x80, 0xFF},
                                    {0xF0, 0x50, 0x00}, {0x20, 0xC0, 0x00}, {0xA0, 0x00, 0xFF}};

struct CaptureFields {
  int32_t width = 560, height = 384;
  uint16_t planes = 1, bits = 8;
  uint32_t compression = 0;
};

// A capture: 54 header bytes, 256 palette entries (blue, green, red, 0), then 384 rows of 560
// palette indexes, bottom row first; index(x, y) counts y from the top. Entries not given are
// black.
inline std::string makeCapture(const std::vector<Colour>& palette,
                               const std::function<int(int, int)>& index,
                               const CaptureFields& fields = {}) {
  const int w = 560, h = 384;
  std::string s(1078 + static_cast<size_t>(w) * h, '\0');
  s[0] = 'B';
  s[1] = 'M';
  putDwordAt(s, 2, static_cast<uint32_t>(s.size()));
  putDwordAt(s, 10, 1078);
  putDwordAt(s, 14, 40);
  putDwordAt(s, 18, static_cast<uint32_t>(fields.width));
  putDwordAt(s, 22, static_cast<uint32_t>(fields.height));
  putWordAt(s, 26, fields.planes);
  putWordAt(s, 28, fields.bits);
  putDwordAt(s, 30, fields.compression);
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    s[54 + 4 * i] = static_cast<char>(palette[i].b);
    s[55 + 4 * i] = static_cast<char>(palette[i].g);
    s[56 + 4 * i] = static_cast<char>(palette[i].r);
  }
  for (int fileRow = 0; fileRow < h; ++fileRow)
    for (int x = 0; x < w; ++x)
      s[1078 + static_cast<size_t>(w) * fileRow + x] = static_cast<char>(index(x, h - 1 - fileRow));
  return s;
}

// Palette entries 0..15 in the colours of the later emulator version, so that index n stands
// for lo-res colour n, and entries 16..21 as the probe given (or all black).
inline std::vector<Colour> emulatorPalette(const Colour* probe = nullptr) {
  std::vector<Colour> palette(256, Colour{0, 0, 0});
  for (int i = 0; i < 16; ++i) palette[i] = lofix::kEmulator[i];
  if (probe)
    for (int i = 0; i < 6; ++i) palette[16 + i] = probe[i];
  return palette;
}

// 80 x 48 colour numbers, row-major, all 0 at first.
using Picture = std::array<uint8_t, 80 * 48>;

// Paints the '#' cells of `art` (rows of equal length) in `colour`, the top-left cell at
// (x, y); cells outside the picture are dropped. With `background` >= 0 the '.' cells of rows
// that hold a '#' are painted in it.
inline void stamp(Picture& p, int x, int y, const std::vector<std::string>& art, int colour,
                  int background = -1) {
  for (size_t r = 0; r < art.size(); ++r) {
    bool ink = art[r].find('#') != std::string::npos;
    for (size_t c = 0; c < art[r].size(); ++c) {
      int px = x + static_cast<int>(c), py = y + static_cast<int>(r);
      if (px < 0 || px >= 80 || py < 0 || py >= 48) continue;
      if (art[r][c] == '#')
        p[px + 80 * py] = static_cast<uint8_t>(colour);
      else if (background >= 0 && ink)
        p[px + 80 * py] = static_cast<uint8_t>(background);
    }
  }
}

// The art with every cell doubled sideways, as single lo-res mode draws it.
inline std::vector<std::string> doubledWide(const std::vector<std::string>& art) {
  std::vector<std::string> out;
  for (const std::string& row : art) {
    std::string wide;
    for (char c : row) wide += std::string(2, c);
    out.push_back(wide);
  }
  return out;
}

// Glyphs as the font must draw them, 7 cells wide, top row first.
inline const std::vector<std::string> kGlyphA = {"...##..", "..####.", ".##..##", ".##..##",
                                                 ".######", ".##..##", ".##..##", "......."};
inline const std::vector<std::string> kGlyphH = {".##..##", ".##..##", ".##..##", ".######",
                                                 ".##..##", ".##..##", ".##..##", "......."};
inline const std::vector<std::string> kGlyphI = {"..####.", "...##..", "...##..", "...##..",
                                                 "...##..", "...##..", "..####.", "......."};
inline const std::vector<std::string> kGlyph1 = {"...##..", "..###..", "...##..", "...##..",
                                                 "...##..", "...##..", "..####.", "......."};
inline const std::vector<std::string> kGlyphDot = {".......", ".......", ".......", ".......",
                                                   ".......", "...##..", "...##..", "......."};

}  // namespace grabfix
