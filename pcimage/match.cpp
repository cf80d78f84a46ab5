#include "pcimage/match.h"

#include "apple/lores.h"

static int findInEmulatorPalette(const RgbColour (&palette)[16], uint8_t r, uint8_t g, uint8_t b) {
  for (const RgbColour& row : palette)
    if (row.r == r && row.g == g && row.b == b) return row.colour;
  return -1;
}

int matchLoresColour(uint8_t r, uint8_t g, uint8_t b, const PcColourMap& pcToLores) {
  int colour = findInEmulatorPalette(loresPalette120, r, g, b);
  if (colour < 0) colour = findInEmulatorPalette(loresPalette116, r, g, b);
  if (colour < 0) colour = lookupLoresRgb(r, g, b);
  if (colour >= 0) return colour;
  int pc = matchPcColour(r, g, b);
  // PC black (0) and unknown colours (-1) both give lo-res black.
  return pc > 0 ? pcToLores[pc] : 0;
}

static int findInPcPalettes(uint8_t r, uint8_t g, uint8_t b) {
  for (const auto& palette : pcPalettes)
    for (int pc = 0; pc < 16; ++pc)
      if (palette[pc].r == r && palette[pc].g == g && palette[pc].b == b) return pc;
  return -1;
}

// The nearest of the four CGA levels. Red switches to FF at 224, green and blue already at 213.
static uint8_t quantise(uint8_t value, int topThreshold) {
  if (value < 43) return 0x00;
  if (value < 128) return 0x55;
  if (value < topThreshold) return 0xAA;
  return 0xFF;
}

int matchPcColour(uint8_t r, uint8_t g, uint8_t b) {
  int pc = findInPcPalettes(r, g, b);
  if (pc >= 0) return pc;
  return findInPcPalettes(quantise(r, 224), quantise(g, 213), quantise(b, 213));
}
