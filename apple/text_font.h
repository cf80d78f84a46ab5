// What the toolkit's two 7 x 8 fonts are made of: the text screen's (textFont, apple/text.h) and
// grabdlgr's. Each glyph is drawn as 8 rows of 7 cells ('#' set, '.' clear), top row first; cell
// i of a row becomes bit i. The glyphs both fonts draw alike are drawn here once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "apple/text.h"

namespace apple {

// The space (grabdlgr's no-break space too).
constexpr const char* GLYPH_BLANK =
    "......."
    "......."
    "......."
    "......."
    "......."
    "......."
    "......."
    ".......";

// Every cell set: the solid picture glyph, grabdlgr's full block.
constexpr const char* GLYPH_SOLID =
    "#######"
    "#######"
    "#######"
    "#######"
    "#######"
    "#######"
    "#######"
    "#######";

// A line across row 3: the line picture glyph, grabdlgr's single horizontal line.
constexpr const char* GLYPH_LINE =
    "......."
    "......."
    "......."
    "#######"
    "......."
    "......."
    "......."
    ".......";

// Every other cell, the top left one set: the first checkerboard, grabdlgr's medium shade.
constexpr const char* GLYPH_CHECKER =
    "#.#.#.#"
    ".#.#.#."
    "#.#.#.#"
    ".#.#.#."
    "#.#.#.#"
    ".#.#.#."
    "#.#.#.#"
    ".#.#.#.";

// True when every glyph's art is 8 rows of 7 cells, each '#' or '.'.
template <size_t N>
constexpr bool glyphArtIsWellFormed(const char* const (&art)[N]) {
  for (const char* glyph : art) {
    int n = 0;
    for (; glyph[n]; ++n)
      if (glyph[n] != '#' && glyph[n] != '.') return false;
    if (n != TEXT_GLYPH_ROWS * TEXT_GLYPH_WIDTH) return false;
  }
  return true;
}

// The rows of every glyph, drawn from its art.
template <size_t N>
constexpr void drawGlyphs(const char* const (&art)[N], uint8_t (&glyphs)[N][TEXT_GLYPH_ROWS]) {
  for (size_t g = 0; g < N; ++g)
    for (int row = 0; row < TEXT_GLYPH_ROWS; ++row) {
      uint8_t bits = 0;
      for (int col = 0; col < TEXT_GLYPH_WIDTH; ++col)
        if (art[g][row * TEXT_GLYPH_WIDTH + col] == '#') bits |= static_cast<uint8_t>(1 << col);
      glyphs[g][row] = bits;
    }
}

}  // namespace apple
