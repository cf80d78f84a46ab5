// The 7 x 8 font that grabdlgr draws text lines with: 224 glyphs for the codes 32 to 255 (the
// upper half shaped as a PC shows code page 437), 8 rows each, top row first, bit 0 the leftmost
// of the 7 pixels of a row (bit 7 is never set). Most glyphs leave pixel column 0 empty, the gap
// between characters.
#pragma once

#include <cstdint>
#include <span>

#include "apple/text.h"

namespace grabdlgr {

// Its glyphs have the size of the text screen's (apple::TEXT_GLYPH_ROWS, TEXT_GLYPH_WIDTH).
constexpr int TEXT_FONT_FIRST = 32;
constexpr int TEXT_FONT_GLYPHS = 224;

// The 8 rows of the glyph for a character code; codes below 32 draw as the space.
std::span<const uint8_t, apple::TEXT_GLYPH_ROWS> textGlyph(uint8_t code);

}  // namespace grabdlgr
