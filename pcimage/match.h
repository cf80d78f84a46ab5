// RGB to colour number: the lo-res matcher, the PC colour matcher, and the exact-colour index
// that answers them (and pc2dhgr's reference matcher) by lookup.
#pragma once

#include <cstdint>

#include "apple/lores.h"

namespace pcimage {

// A colour number 0..15 for (r, g, b); the first exact match wins, searching the two emulator
// palettes, then loresPalette, then the PC palettes through `pcToLores` (the default map unless
// a run passes its working copy). A colour no table knows gives 0.
int matchLoresColour(uint8_t r, uint8_t g, uint8_t b,
                     const apple::PcColourMap& pcToLores = apple::defaultPcToLores);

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

// An index's answer for a colour, else for the colour rounded to the CGA levels (roundToCgaLevel:
// red with top 224, green and blue with 213), else -1; as two findInColourIndex look-ups, but
// built once so that a pixel costs a few table reads: a colour none of whose entries shares all
// three channel values (most colours of a photograph) is no entry, and the rounded colour is one
// of 64 answers worked out in advance.
class RoundingMatcher {
 public:
  explicit RoundingMatcher(const ColourIndex& index);

  int match(uint8_t r, uint8_t g, uint8_t b) const {
    if ((channels_[r] & 1) && (channels_[g] & 2) && (channels_[b] & 4)) {
      int found = findInColourIndex(index_, r, g, b);
      if (found >= 0) return found;
    }
    return rounded_[redLevel_[r] * 16 + levelOf_[g] * 4 + levelOf_[b]];
  }

 private:
  ColourIndex index_;
  uint8_t channels_[256] = {};  // bit 0: an entry has this red, bit 1 this green, bit 2 blue
  uint8_t redLevel_[256] = {};  // 0..3, the level red rounds to
  uint8_t levelOf_[256] = {};   // 0..3, the level green and blue round to
  int8_t rounded_[64] = {};     // the answer for each rounded colour
};

}  // namespace pcimage
