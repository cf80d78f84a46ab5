/*
 * Reads and writes lo-res colours, both in the one-byte-per-pixel image and in packed buffers
 * where a byte holds two vertically adjacent pixels. Both nibble functions find their byte through
 * nibbleOffset, so they share its layouts and limits.
 */
#include "apple/lores.h"

namespace apple {

uint8_t getLoresPixel(const LoresImage& image, int x, int y) {
  // Each coordinate falls back to 0 on its own: (90, 5) reads (0, 5). setLoresPixel ignores such
  // positions instead.
  if (x < 0 || x >= LORES_WIDTH) x = 0;
  if (y < 0 || y >= LORES_HEIGHT) y = 0;
  return image.pixels[x + LORES_WIDTH * y];
}

void setLoresPixel(LoresImage& image, int x, int y, int colour) {
  if (x < 0 || x >= LORES_WIDTH || y < 0 || y >= LORES_HEIGHT) return;
  image.pixels[x + LORES_WIDTH * y] =
      static_cast<uint8_t>(colour >= 0 && colour <= 15 ? colour : 0);
}

// Offset of the byte holding (column, pixelRow), or -1 when the position is off the layout.
static int nibbleOffset(int column, int pixelRow, LoresLayout layout, int rowBytes) {
  if (pixelRow < 0 || pixelRow >= LORES_HEIGHT || column < 0) return -1;
  int textRow = pixelRow / 2;
  if (layout == LoresLayout::Linear) {
    if (column >= rowBytes) return -1;
    // With 80-byte rows, column 3 of pixel row 5 is in text row 2, at offset 163.
    return rowBytes * textRow + column;
  }
  if (column >= LORES_BYTE_COLUMNS) return -1;
  // The table holds memory addresses, so the page start 0x400 is taken off. rowBytes plays no part
  // here.
  return textRowBase[textRow] - 0x400 + column;
}

void setLoresNibble(uint8_t* buffer, int colour, int column, int pixelRow, LoresLayout layout) {
  int offset = nibbleOffset(column, pixelRow, layout, LORES_ROW_BYTES);
  if (offset < 0) return;
  uint8_t& byte = buffer[offset];
  // Even pixel rows use the low nibble and odd ones the high; the other pixel's nibble is kept.
  if (pixelRow % 2 == 0)
    byte = static_cast<uint8_t>((byte & 0xF0) | (colour & 0x0F));
  else
    byte = static_cast<uint8_t>((byte & 0x0F) | ((colour & 0x0F) << 4));
}

uint8_t getLoresNibble(const uint8_t* buffer, int column, int pixelRow, LoresLayout layout,
                       int rowBytes) {
  int offset = nibbleOffset(column, pixelRow, layout, rowBytes);
  if (offset < 0) return 0;
  return pixelRow % 2 == 0 ? buffer[offset] & 0x0F : buffer[offset] >> 4;
}

// Only an exact match counts; the lowest matching index wins.
int lookupLoresRgb(uint8_t r, uint8_t g, uint8_t b) {
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb& row = loresPalette[colour];
    if (row.r == r && row.g == g && row.b == b) return colour;
  }
  return -1;
}

}  // namespace apple
