// The Apple II text screen: the toolkit's own 7 x 8 font, what each screen byte shows on an
// enhanced IIe, and the 40- and 80-column pages drawn at 560 x 384.
//
// A screen byte shows (primary character set):
//   0x00-0x3F  inverse   @ A-Z [ \ ] ^ _ (0x00-0x1F), space ! " ... ? (0x20-0x3F)
//   0x40-0x7F  flashing  the same 64 characters
//   0x80-0xFF  normal    0x80-0x9F as 0xC0-0xDF, then space ... ? @ A-Z ... _ ` a-z ... DEL
// The alternate set (ALTCHARSET) shows 0x40-0x5F as the 32 picture glyphs and 0x60-0x7F as
// inverse lower case instead of flashing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace apple {

constexpr int TEXT_GLYPHS = 128;  // 96 for 0x20-0x7F, then the 32 picture glyphs
constexpr int TEXT_PICTURE_FIRST = 96;
constexpr int TEXT_GLYPH_ROWS = 8;
constexpr int TEXT_GLYPH_WIDTH = 7;
constexpr int TEXT_ROWS = 24;

struct TextFont {
  uint8_t glyphs[TEXT_GLYPHS][TEXT_GLYPH_ROWS];  // bit i: column i, top row first
};

const TextFont& textFont();

struct TextCell {
  uint8_t glyph;  // index into the font
  bool inverse;   // dark on light
};

// What a screen byte shows. `flashOn` is the phase of the flashing characters (shown inverse
// while it is on).
TextCell decodeTextByte(uint8_t byte, bool altCharset, bool flashOn);

// The character a screen byte stands for, as plain ASCII (0x20-0x7E): the letter or sign the
// cell shows whatever its inverse or flashing, the picture glyphs as the upper-case letters
// and signs in their place (0x40-0x5F), DEL as a space.
char textChar(uint8_t byte, bool altCharset);

// Offset of text row r (0-23) within a 1 KB text page (0x400 or 0x800).
constexpr size_t textRowOffset(int r) { return static_cast<size_t>((r % 8) * 128 + (r / 8) * 40); }

// Draws text rows firstRow..23 of a page, white on black, each dot 2 x 2 pixels (40 columns)
// or 1 x 2 (80 columns: in each pair of columns the auxiliary byte, then the main byte).
// `aux` is read only for 80 columns.
void renderText(const uint8_t* mainPage, const uint8_t* auxPage, bool columns80, bool altCharset,
                bool flashOn, int firstRow, uint8_t* frame);

}  // namespace apple
