/*
 * Turns RGB values into colour numbers through two hash tables, each built on first use and kept
 * for later calls. The lo-res matcher looks for the exact colour in its own table, then falls back
 * on the PC matcher and translates that answer with the caller's map. The PC matcher also tries
 * the colour rounded to CGA levels.
 */
#include "pcimage/match.h"

namespace pcimage {

namespace {

// Bit 24 is set in every key, so black is 0x01000000 and cannot pass for an empty slot.
uint32_t colourKey(uint8_t r, uint8_t g, uint8_t b) {
  return 0x01000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

uint32_t firstSlot(uint32_t key) { return (key * 2654435761u) >> 24; }  // 0..255

// The lo-res colours the emulators and the preview draw, in the order they are searched.
ColourIndex makeLoresIndex() {
  // The order of adding sets priority: a colour found in several palettes keeps its first number.
  ColourIndex index;
  for (const auto* palette : {&apple::loresPalette120, &apple::loresPalette116})
    for (const apple::RgbColour& row : *palette)
      addToColourIndex(index, row.r, row.g, row.b, row.colour);
  for (int colour = 0; colour < 16; ++colour)
    addToColourIndex(index, apple::loresPalette[colour].r, apple::loresPalette[colour].g,
                     apple::loresPalette[colour].b, colour);
  return index;
}

ColourIndex makePcIndex() {
  ColourIndex index;
  for (const auto& palette : apple::pcPalettes)
    for (int pc = 0; pc < 16; ++pc)
      addToColourIndex(index, palette[pc].r, palette[pc].g, palette[pc].b, pc);
  return index;
}

}  // namespace

void addToColourIndex(ColourIndex& index, uint8_t r, uint8_t g, uint8_t b, int answer) {
  uint32_t key = colourKey(r, g, b);
  // Linear probing, wrapping from slot 255 to 0. It ends only at the same colour or an empty slot,
  // so the table must never fill up.
  uint32_t slot = firstSlot(key);
  while (index.key[slot] != 0 && index.key[slot] != key) slot = (slot + 1) % ColourIndex::SLOTS;
  if (index.key[slot] == key) return;
  index.key[slot] = key;
  index.answer[slot] = static_cast<int8_t>(answer);
}

int findInColourIndex(const ColourIndex& index, uint8_t r, uint8_t g, uint8_t b) {
  uint32_t key = colourKey(r, g, b);
  for (uint32_t slot = firstSlot(key); index.key[slot] != 0; slot = (slot + 1) % ColourIndex::SLOTS)
    if (index.key[slot] == key) return index.answer[slot];
  return -1;
}

// The index is copied into the matcher, so a temporary may be passed.
RoundingMatcher::RoundingMatcher(const ColourIndex& index) : index_(index) {
  for (int slot = 0; slot < ColourIndex::SLOTS; ++slot) {
    uint32_t key = index.key[slot];
    if (key == 0) continue;
    channels_[(key >> 16) & 0xFF] |= 1;
    channels_[(key >> 8) & 0xFF] |= 2;
    channels_[key & 0xFF] |= 4;
  }
  static constexpr uint8_t LEVELS[4] = {0x00, 0x55, 0xAA, 0xFF};
  auto levelIndex = [](uint8_t level) { return static_cast<uint8_t>(level / 0x55); };
  for (int v = 0; v < 256; ++v) {
    redLevel_[v] = levelIndex(roundToCgaLevel(static_cast<uint8_t>(v), 224));
    levelOf_[v] = levelIndex(roundToCgaLevel(static_cast<uint8_t>(v), 213));
  }
  // The subscript is built as in match: 27 is 1 * 16 + 2 * 4 + 3, the colour 55 AA FF.
  for (int i = 0; i < 64; ++i)
    rounded_[i] = static_cast<int8_t>(
        findInColourIndex(index, LEVELS[i / 16], LEVELS[(i / 4) % 4], LEVELS[i % 4]));
}

int matchLoresColour(uint8_t r, uint8_t g, uint8_t b, const apple::PcColourMap& pcToLores) {
  static const ColourIndex lores = makeLoresIndex();
  int colour = findInColourIndex(lores, r, g, b);
  if (colour >= 0) return colour;
  int pc = matchPcColour(r, g, b);
  // PC black (0) and unknown colours (-1) both give lo-res black.
  return pc > 0 ? pcToLores[pc] : 0;
}

int matchPcColour(uint8_t r, uint8_t g, uint8_t b) {
  static const RoundingMatcher pc(makePcIndex());
  return pc.match(r, g, b);
}

}  // namespace pcimage
