// RGB to colour number: the lo-res matcher and the PC colour matcher.
#pragma once

#include <cstdint>

#include "apple/lores.h"

// A lo-res colour number 0..15 for (r, g, b); the first exact match wins, searching the two
// emulator palettes, then loresPalette, then the PC palettes through `pcToLores` (the default
// map unless a run passes its working copy). A colour no table knows gives 0.
int matchLoresColour(uint8_t r, uint8_t g, uint8_t b,
                     const PcColourMap& pcToLores = defaultPcToLores);

// A PC colour number 0..15 for (r, g, b), searching the four PC palettes in order, first for
// the colour itself, then for it quantised to the levels 00 55 AA FF; -1 when neither is found.
int matchPcColour(uint8_t r, uint8_t g, uint8_t b);
