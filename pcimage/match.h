// RGB to colour number: the lo-res matcher, the PC colour matcher, and the exact-colour index
// that answers them (and pc2dhgr's reference matcher) by lookup.
#pragma once

#include <cstdint>

#include "apple/lores.h"

// A colour number 0..15 for (r, g, b); the first exact match wins, searching the two emulator
// palettes, then loresPalette, then the PC palettes through `pcToLores` (the default map unless
// a run passes its working copy). A colour no table knows gives 0.
int matchLoresColour(uint8_t r, uint8_t g, uint8_t b,
                     const PcColourMap& pcToLores = defaultPcToLores);

// A PC colour number 0..15 for (r, g, b), searching the four PC palettes in order, first for
// the colour itself, then for it quantised to the levels 00 55 AA FF; -1 when neither is found.
int matchPcColour(uint8_t r, uint8_t g, uint8_t b);

// The nearest of the four CGA levels 00 55 AA FF: below 43, 128, then `top` (224 for red, 213
// for green and blue).
constexpr uint8_t roundToCgaLevel(uint8_t value, int top) {
  return value < 43 ? 0x00 : value < 128 ? 0x55 : value < top ? 0xAA : 0xFF;
}

// Up to 128 colours, each with the answer of the first time it was added: the tables the
// matchers used to scan, as one open-addressed hash looked up in a step or two.
struct ColourIndex {
  static constexpr int SLOTS = 256;
  uint32_t key[SLOTS] = {};  // 0x01RRGGBB, 0 for an empty slot
  int8_t answer[SLOTS] = {};
};

// Adds the colour unless it is there already (the first answer stays).
void addToColourIndex(ColourIndex& index, uint8_t r, uint8_t g, uint8_t b, int answer);

// The colour's answer, or -1.
int findInColourIndex(const ColourIndex& index, uint8_t r, uint8_t g, uint8_t b);
