/*
 * Turns lo-res, double hi-res and hi-res pictures into pixels of a frame the caller owns. Each
 * renderer limits the row count, decodes the picture, looks up a colour and passes it to
 * fillBlock, which does the writing. Hi-res row y lands on frame rows 2y and 2y + 1.
 */
#include "apple/render.h"

#include <cstring>

#include "apple/hires_colour.h"

namespace apple {

namespace {

// Nothing is clipped here: the block must lie inside the frame.
void fillBlock(uint8_t* frame, int x0, int y0, int w, int h, const uint8_t* rgb) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      std::memcpy(&frame[3 * (static_cast<size_t>(y) * SCREEN_WIDTH + x)], rgb, 3);
}

int clampRows(int rows) { return rows < 0 ? 0 : rows > SCREEN_ROWS ? SCREEN_ROWS : rows; }

}  // namespace

void renderLores(const LoresImage& image, bool single, int rows, uint8_t* frame) {
  const int columns = single ? 40 : 80, blockWidth = SCREEN_WIDTH / columns;
  // A lo-res block is 4 screen rows (mixed mode ends on a block's edge).
  const int last = clampRows(rows);
  // Block row y covers screen rows 4y to 4y + 3 and is drawn only when all four fit: 160 rows end
  // with y = 39, and so do 162.
  for (int y = 0; y < LORES_HEIGHT && 4 * y + 4 <= last; ++y)
    for (int c = 0; c < columns; ++c) {
      // Single lo-res takes the odd column of each pair: c = 39 reads column 79.
      const RgbColour& p = loresPalette120[getLoresPixel(image, single ? 2 * c + 1 : c, y)];
      const uint8_t rgb[3] = {p.r, p.g, p.b};
      fillBlock(frame, c * blockWidth, y * 8, blockWidth, 8, rgb);
    }
}

void renderDhgr(const DhgrImage& image, bool mono, int rows, uint8_t* frame,
                const uint8_t (*palette)[3]) {
  static const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  const int last = clampRows(rows);
  if (!mono) {
    for (int y = 0; y < last; ++y)
      for (int x = 0; x < DHGR_COLOUR_WIDTH; ++x)
        fillBlock(frame, 4 * x, 2 * y, 4, 2, palette[readDhgrPixel(image, x, y)]);
    return;
  }
  uint8_t dots[DHGR_DOTS];
  for (int y = 0; y < last; ++y) {
    unpackDhgrRow(image, y, dots);
    for (int x = 0; x < DHGR_DOTS; ++x) fillBlock(frame, x, 2 * y, 1, 2, dots[x] ? white : black);
  }
}

void renderHires(const uint8_t* page, int rows, uint8_t* frame) {
  uint8_t halfDots[2 * HIRES_DOTS];
  const int last = clampRows(rows);
  for (int y = 0; y < last; ++y) {
    renderHgrRow(page + hiresRowOffset(y), halfDots);
    // Each entry is half a dot, one frame pixel wide.
    for (int x = 0; x < 2 * HIRES_DOTS; ++x)
      fillBlock(frame, x, 2 * y, 1, 2, hgrPalette[halfDots[x]]);
  }
}

}  // namespace apple
