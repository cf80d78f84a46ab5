/*
 * Draws straight into the 320 x 200 byte-per-pixel video memory and keeps the 16 canvas colours in
 * step with the DAC. Drawing ends in a bounds-checked write or inversion of one byte, except the
 * whole-picture copy. Colour changes go through a PreviewColours the caller owns: display colours
 * first, then the register table rebuilt from them, then the load that makes them visible.
 */
#include "vga/vga.h"

#include <cstring>

#include "platform/keyboard.h"
#include "platform/video.h"
#include "vga/font.h"

namespace vga {

namespace {

bool onScreen(int x, int y) {
  return x >= 0 && x < platform::VGA_WIDTH && y >= 0 && y < platform::VGA_HEIGHT;
}

// Sets one pixel of `screen` (the video memory), nothing off the screen.
inline void plotOn(uint8_t* screen, int x, int y, int colour) {
  if (onScreen(x, y)) screen[y * platform::VGA_WIDTH + x] = static_cast<uint8_t>(colour);
}

}  // namespace

int setVideoMode(int mode) {
  platform::biosSetVideoMode(mode);
  return platform::biosGetVideoMode();
}

void loadDacPalette(const PreviewColours& colours) {
  platform::biosSetDacBlock(0, platform::DAC_REGISTERS, &colours.dac[0][0]);
}

void rebuildDacPalette(PreviewColours& colours) {
  // Clearing first leaves register 254 black, which the help text colour relies on.
  std::memset(colours.dac, 0, sizeof colours.dac);
  for (int i = 0; i < 16; ++i) {
    // Dividing by 4 turns 8-bit components into 6-bit ones: 255 gives 63, 3 gives 0.
    colours.dac[i][0] = colours.display[i].r / 4;
    colours.dac[i][1] = colours.display[i].g / 4;
    colours.dac[i][2] = colours.display[i].b / 4;
  }
  colours.dac[255][0] = colours.dac[255][1] = colours.dac[255][2] = 63;
}

void resetColourToggles(PreviewColours& colours, std::span<const apple::Rgb, 16> palette) {
  // The span is kept, not copied, and toggleColour reads through it later, so the palette must
  // outlive its use here. The DAC table is untouched until rebuildDacPalette runs.
  colours.togglePalette = palette;
  for (int i = 0; i < 16; ++i) {
    colours.display[i] = palette[i];
    colours.toggle[i] = static_cast<uint8_t>(i);
  }
}

void plotPixel(int x, int y, int colour) { plotOn(platform::vgaMemory(), x, y, colour); }

void invertPixel(int x, int y) {
  if (onScreen(x, y)) {
    uint8_t& p = platform::vgaMemory()[y * platform::VGA_WIDTH + x];
    p = static_cast<uint8_t>(~p);
  }
}

// One outline walk for both drawing and inverting, so both touch the same pixels once each.
template <typename Touch>
static void outline(int x1, int y1, int x2, int y2, Touch touch) {
  for (int x = x1; x <= x2; ++x) touch(x, y1);
  // The sides skip both corner rows, and the two tests cover a box one pixel wide or high: with x1
  // = x2 and y1 = y2 a single touch is made.
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    touch(x1, y);
    if (x2 != x1) touch(x2, y);
  }
  if (y2 != y1)
    for (int x = x1; x <= x2; ++x) touch(x, y2);
}

void drawRectangle(int x1, int y1, int x2, int y2, int colour) {
  outline(x1, y1, x2, y2, [colour](int x, int y) { plotPixel(x, y, colour); });
}

void invertRectangle(int x1, int y1, int x2, int y2) {
  outline(x1, y1, x2, y2, [](int x, int y) { invertPixel(x, y); });
}

void drawText(const char* text, int x, int y, int scale, int foreground, int background) {
  const Font& font = vgaFont();
  uint8_t* screen = platform::vgaMemory();
  for (int row = 0; row < 8; ++row) {
    int penX = x;
    int top = y + row * scale;
    for (const char* p = text; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      uint8_t bits = font.glyphs[c & 0x7F][row];
      for (int bit = 0; bit < 8; ++bit) {
        // Advancing before the tests below keeps the pen right for skipped bits and line-end
        // characters.
        penX += scale;
        if (c == '\r' || c == '\n') continue;
        int colour = (bits & (0x80 >> bit)) ? foreground : background;
        if (colour < 0) continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) plotOn(screen, penX + dx, top + dy, colour);
      }
    }
  }
}

void drawCentredText(const char* text, int centreX, int y, int scale, int foreground,
                     int background) {
  int length = static_cast<int>(std::strlen(text));
  // Half the text's width: 3 characters at scale 2 centred on 160 give x = 136.
  drawText(text, centreX - scale * 4 * length, y, scale, foreground, background);
}

void flushKeyboard() {
  while (platform::keyWaiting()) {
    // A 0 announces an extended key, whose second byte must go too or it would pass for a key of
    // its own.
    if (platform::readKey() == 0) platform::readKey();
  }
}

int upperKey(int key) { return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key; }

bool toggleColour(PreviewColours& colours, int key) {
  key = upperKey(key);
  int i;
  if (key >= '0' && key <= '9')
    i = key - '0';
  else if (key >= 'A' && key <= 'F')
    i = key - 'A' + 10;
  else
    return false;
  // The mask wraps 15 to 0. From a fresh reset, "b" gives i = 11 and toggle 12, so canvas colour
  // 11 shows palette row 12.
  colours.toggle[i] = static_cast<uint8_t>((colours.toggle[i] + 1) & 15);
  colours.display[i] = colours.togglePalette[colours.toggle[i]];
  rebuildDacPalette(colours);
  loadDacPalette(colours);
  return true;
}

void showCanvas(ScreenPicture picture) {
  std::memcpy(platform::vgaMemory(), picture.data(), picture.size());
}

}  // namespace vga
