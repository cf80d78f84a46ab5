/*
 * Draws two-bit pixels, boxes and text straight into CGA video memory, which is the only drawing
 * state kept between calls. Boxes and text reach it through cgaPlot, which drops pixels off the
 * screen, so shapes may lie partly outside. Filling and inverting work on the whole memory
 * instead.
 */
#include "cga/cga.h"

#include <cstring>

#include "platform/video.h"
#include "vga/font.h"

namespace cga {

namespace {

bool onScreen(int x, int y) {
  return x >= 0 && x < platform::CGA_WIDTH && y >= 0 && y < platform::CGA_HEIGHT;
}

// The leftmost of a byte's four pixels sits in the top bits: x = 5 is the second, so shift 4.
int shiftOf(int x) { return 6 - 2 * (x & 3); }

void order(int& a, int& b) {
  if (a > b) {
    int t = a;
    a = b;
    b = t;
  }
}

// One step of a patterned line: the pixel is stored when the pattern's current bit is set.
struct Pen {
  int colour;
  uint16_t pattern;
  int step = 0;
  void put(int x, int y) {
    if (pattern & (0x8000 >> (step & 15))) cgaPlot(x, y, colour);
    // Counts skipped and clipped pixels too, so the pattern keeps its phase.
    ++step;
  }
};

}  // namespace

bool setCgaMode() {
  platform::biosSetVideoMode(platform::VIDEO_MODE_CGA);
  return platform::biosGetVideoMode() == platform::VIDEO_MODE_CGA;
}

void setTextMode() { platform::biosSetVideoMode(platform::VIDEO_MODE_TEXT); }

int cgaPixel(int x, int y) {
  if (!onScreen(x, y)) return 0;
  return (platform::cgaMemory()[platform::cgaRowOffset(y) + (x >> 2)] >> shiftOf(x)) & 3;
}

void cgaPlot(int x, int y, int colour) {
  if (!onScreen(x, y)) return;
  uint8_t& byte = platform::cgaMemory()[platform::cgaRowOffset(y) + (x >> 2)];
  int shift = shiftOf(x);
  byte = static_cast<uint8_t>((byte & ~(3 << shift)) | ((colour & 3) << shift));
}

void cgaFillMemory(uint8_t byte) {
  std::memset(platform::cgaMemory(), byte, platform::CGA_MEMORY_SIZE);
}

void cgaInvertScreen() {
  uint8_t* memory = platform::cgaMemory();
  // Colour c becomes 3 - c; a second call restores the picture.
  for (int i = 0; i < platform::CGA_MEMORY_SIZE; ++i) memory[i] = static_cast<uint8_t>(~memory[i]);
}

void cgaBox(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
  order(x1, x2);
  order(y1, y2);
  // One pen goes clockwise round the outline, so the pattern runs on through the corners and no
  // pixel is visited twice.
  Pen pen{colour, pattern};
  for (int x = x1; x <= x2; ++x) pen.put(x, y1);
  for (int y = y1 + 1; y <= y2; ++y) pen.put(x2, y);
  if (y2 == y1) return;
  for (int x = x2 - 1; x >= x1; --x) pen.put(x, y2);
  if (x2 == x1) return;
  for (int y = y2 - 1; y > y1; --y) pen.put(x1, y);
}

void cgaFilledBox(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
  order(x1, x2);
  order(y1, y2);
  for (int y = y1; y <= y2; ++y) {
    // A new pen restarts the pattern at x1 in each row, giving vertical stripes.
    Pen pen{colour, pattern};
    for (int x = x1; x <= x2; ++x) pen.put(x, y);
  }
}

void cgaText(int row, int column, const char* text, int colour) {
  const vga::Font& font = vga::vgaFont();
  int y = (row - 1) * 8;
  for (int col = column; *text && col <= TEXT_COLUMNS; ++text, ++col) {
    // Characters left of column 1 are used up undrawn: from column -1, the third lands in column
    // 1.
    if (col < 1) continue;
    const uint8_t* glyph = font.glyphs[static_cast<unsigned char>(*text) & 0x7F];
    int x = (col - 1) * 8;
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) cgaPlot(x + b, y + r, (glyph[r] & (0x80 >> b)) ? colour : 0);
    }
  }
}

}  // namespace cga
