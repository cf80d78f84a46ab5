/*
 * Decodes Apple II screen bytes and draws them as text. decodeTextByte maps a byte to a glyph
 * index and an inverse flag; textChar turns that glyph into ASCII, while renderText draws it from
 * the font's bits. Sharing one decoder keeps the characters and the drawn screen in agreement for
 * the same character set.
 */
#include "apple/text.h"

#include <cstring>

#include "apple/render.h"

namespace apple {

namespace {

// The font index of the character code 0x20-0x7F.
constexpr uint8_t glyphOf(int code) { return static_cast<uint8_t>(code - 0x20); }

}  // namespace

TextCell decodeTextByte(uint8_t byte, bool altCharset, bool flashOn) {
  if (byte >= 0xA0) return {glyphOf(byte & 0x7F), false};
  // Folds onto 0x40-0x5F: 0x81 becomes 0x41, 'A', which is glyph 33.
  if (byte >= 0x80) return {glyphOf((byte & 0x7F) | 0x40), false};  // 0x80-0x9F: @ A-Z ...
  const int low = byte & 0x3F;
  const uint8_t code = glyphOf(low < 0x20 ? low | 0x40 : low);
  if (byte < 0x40) return {code, true};
  if (altCharset) {
    // Byte 0x41 gives picture glyph 97 here, not the letter A.
    if (byte < 0x60) return {static_cast<uint8_t>(TEXT_PICTURE_FIRST + (byte & 0x1F)), false};
    return {glyphOf(byte), true};
  }
  return {code, flashOn};
}

char textChar(uint8_t byte, bool altCharset) {
  // The flash phase changes only the inverse flag, which is not read here, so false will do.
  const TextCell cell = decodeTextByte(byte, altCharset, false);
  if (cell.glyph >= TEXT_PICTURE_FIRST)
    return static_cast<char>(0x40 + cell.glyph - TEXT_PICTURE_FIRST);
  const char c = static_cast<char>(0x20 + cell.glyph);
  return c == 0x7F ? ' ' : c;
}

void renderText(const uint8_t* mainPage, const uint8_t* auxPage, bool columns80, bool altCharset,
                bool flashOn, int firstRow, uint8_t* frame) {
  const TextFont& font = textFont();
  const int columns = columns80 ? 80 : 40, dotWidth = columns80 ? 1 : 2;
  for (int r = firstRow < 0 ? 0 : firstRow; r < TEXT_ROWS; ++r)
    for (int c = 0; c < columns; ++c) {
      // Columns 0 and 1 both read offset 0 of the row, first from auxPage, then from mainPage.
      const uint8_t* bank = columns80 && c % 2 == 0 ? auxPage : mainPage;
      const TextCell cell =
          decodeTextByte(bank[textRowOffset(r) + (columns80 ? c / 2 : c)], altCharset, flashOn);
      for (int gy = 0; gy < TEXT_GLYPH_ROWS; ++gy) {
        const uint8_t bits = font.glyphs[cell.glyph][gy];
        for (int py = 0; py < 2; ++py) {
          uint8_t* out = frame + 3 * ((static_cast<size_t>(16 * r + 2 * gy + py)) * SCREEN_WIDTH +
                                      static_cast<size_t>(c) * TEXT_GLYPH_WIDTH * dotWidth);
          for (int gx = 0; gx < TEXT_GLYPH_WIDTH; ++gx) {
            // Bit 0 is the leftmost dot; an inverse cell flips all its dots, the clear ones
            // included.
            const bool on = ((bits >> gx) & 1) != cell.inverse;
            std::memset(out, on ? 0xFF : 0x00, static_cast<size_t>(3) * dotWidth);
            out += 3 * dotWidth;
          }
        }
      }
    }
}

}  // namespace apple
