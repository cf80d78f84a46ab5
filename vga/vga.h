// The VGA drawing layer: mode 13h through the BIOS, the DAC palette, pixels, rectangle outlines
// and 8 x 8 text on the 320 x 200 screen, and the colour toggles of the preview.
//
// The canvas is shown by copying it to the screen unchanged, so canvas colour c shows through
// DAC register c. Registers 0..15 hold displayPalette, 255 is white, the rest black; inverting
// a pixel of colour c gives 255 - c, so an inverted outline is white over colour 0 and black
// over every other canvas colour.
#pragma once

#include <cstdint>
#include <span>

#include "apple/lores.h"
#include "platform/video.h"

namespace vga {

// The picture a preview shows: 320 x 200 colour numbers, row-major (the first 64000 bytes of a
// canvas).
using ScreenPicture = std::span<const uint8_t, platform::VGA_MEMORY_SIZE>;

constexpr int HELP_TEXT_COLOUR = 254;        // black
constexpr int HELP_BACKGROUND_COLOUR = 255;  // white

// The colours of one preview, owned by the program's run.
struct PreviewColours {
  uint8_t dac[256][3] = {};     // the DAC registers to load: red, green, blue, 6 bits each
  apple::Rgb display[16] = {};  // what each of the 16 canvas colours shows as (8-bit components)
  uint8_t toggle[16] = {};      // which colour each canvas colour is shown and saved as
  std::span<const apple::Rgb, 16> togglePalette =
      apple::loresPalette;  // the colours the toggles cycle through
};

// Sets a BIOS video mode and returns the mode the BIOS then reports (VIDEO_MODE_VGA only when
// it took).
int setVideoMode(int mode);

// Loads all 256 registers of colours.dac into the DAC.
void loadDacPalette(const PreviewColours& colours);

// colours.dac from scratch: all 0, registers 0..15 the display colours / 4, 255 white
// (63, 63, 63).
void rebuildDacPalette(PreviewColours& colours);

// Starts the colours of a preview: the display colours a copy of `palette`, the toggles 0..15,
// cycling through `palette` (loresPalette unless a program says otherwise).
void resetColourToggles(PreviewColours& colours, std::span<const apple::Rgb, 16> palette);

// Stores colour at (x, y) when 0 <= x < 320 and 0 <= y < 200.
void plotPixel(int x, int y, int colour);

// Complements the byte at (x, y) under the same bounds; twice restores it.
void invertPixel(int x, int y);

// The outline only: top row x1..x2, then x1 and x2 on each row between, then the bottom row.
// No pixel is touched twice, so inverting the same rectangle twice restores the screen.
void drawRectangle(int x1, int y1, int x2, int y2, int colour);
void invertRectangle(int x1, int y1, int x2, int y2);

// Text in the 8 x 8 font, each font pixel a scale x scale block. The pen advances by scale
// before each bit, so the first block starts at x + scale; glyph row k is drawn at y + k scale.
// Set bits draw foreground, clear bits background; a negative colour is not drawn. Carriage
// return and line feed take a character's width and draw nothing.
void drawText(const char* text, int x, int y, int scale, int foreground, int background);

// drawText at x = centreX - scale * 4 * length: n characters at scale 1 cover columns
// centreX - 4n + 1 to centreX + 4n.
void drawCentredText(const char* text, int centreX, int y, int scale, int foreground,
                     int background);

// Reads and drops every waiting key (an extended key's two bytes together).
void flushKeyboard();

// "0".."9" and "A".."F" (either case) select canvas colour 0..15: its toggle advances (0 after
// 15), its display colour becomes the toggle palette's row of the new value, and the DAC is
// rebuilt and loaded. Other keys do nothing. The screen pixels are not touched. True when the key
// was a colour's.
bool toggleColour(PreviewColours& colours, int key);

// Copies the picture to the screen.
void showCanvas(ScreenPicture picture);

// Upper case for "a".."z", other keys unchanged.
int upperKey(int key);

}  // namespace vga
