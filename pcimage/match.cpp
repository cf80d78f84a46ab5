#include "pcimage/match.h"

namespace {

uint32_t colourKey(uint8_t r, uint8_t g, uint8_t b) {
  return 0x01000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

uint32_t firstSlot(uint32_t key) { return (key * 2654435761u) >> 24; }  // 0..255

// The lo-res colours the emulators and the preview draw, in the order they are searched.
ColourIndex makeLoresIndex() {
  ColourIndex index;
  for (const auto* palette : {&loresPalette120, &loresPalette116})
    for (const RgbColour& row : *palette) addToColourIndex(index, row.r, row.g, row.b, row.colour);
  for (int colour = 0; colour < 16; ++colour)
    addToColourIndex(index, loresPalette[colour].r, loresPalette[colour].g,
                     loresPalette[colour].b, colour);
  return index;
}

ColourIndex makePcIndex() {
  ColourIndex index;
  for (const auto& palette : pcPalettes)
    for (int pc = 0; pc < 16; ++pc)
      addToColourIndex(index, palette[pc].r, palette[pc].g, palette[pc].b, pc);
  return index;
}

}  // namespace

void addToColourIndex(ColourIndex& index, uint8_t r, uint8_t g, uint8_t b, int answer) {
  uint32_t key = colourKey(r, g, b);
  uint32_t slot = firstSlot(key);
  while (index.key[slot] != 0 && index.key[slot] != key) slot = (slot + 1) % ColourIndex::SLOTS;
  if (index.key[slot] == key) return;
  index.key[slot] = key;
  index.answer[slot] = static_cast<int8_t>(answer);
}

int findInColourIndex(const ColourIndex& index, uint8_t r, uint8_t g, uint8_t b) {
  uint32_t key = colourKey(r, g, b);
  for (uint32_t slot = firstSlot(key); index.key[slot] != 0;
       slot = (slot + 1) % ColourIndex::SLOTS)
    if (index.key[slot] == key) return index.answer[slot];
  return -1;
}

int matchLoresColour(uint8_t r, uint8_t g, uint8_t b, const PcColourMap& pcToLores) {
  static const ColourIndex lores = makeLoresIndex();
  int colour = findInColourIndex(lores, r, g, b);
  if (colour >= 0) return colour;
  int pc = matchPcColour(r, g, b);
  // PC black (0) and unknown colours (-1) both give lo-res black.
  return pc > 0 ? pcToLores[pc] : 0;
}

int matchPcColour(uint8_t r, uint8_t g, uint8_t b) {
  static const ColourIndex pc = makePcIndex();
  int found = findInColourIndex(pc, r, g, b);
  if (found >= 0) return found;
  return findInColourIndex(pc, roundToCgaLevel(r, 224), roundToCgaLevel(g, 213),
                           roundToCgaLevel(b, 213));
}
