// sRGB, linear light and OKLab: scaling and error diffusion work in linear light, colour matching
// in OKLab, where a distance tracks how different two colours look.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sixpic {

struct Lab {
  float L, a, b;
};

struct Linear {
  float r, g, b;
};

// The linear value of each 8-bit sRGB component.
extern const std::array<float, 256> srgbLinearTable;

inline float srgbToLinear(uint8_t v) { return srgbLinearTable[v]; }

Linear linearOf(uint8_t r, uint8_t g, uint8_t b);

// OKLab of a linear-light colour; components below 0 count as 0.
Lab oklabOf(const Linear& c);

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

inline float labDistance2(const Lab& x, const Lab& y) {
  float dl = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The linear-light colour of an OKLab one (no clamping: it may lie outside 0..1).
Linear linearOfLab(const Lab& lab);

// A palette prepared for matching: each entry's linear colour and OKLab, and the faces of its
// convex hull in linear light (every colour a dither can mix from it): inside, each face's
// normal . colour <= its offset.
struct HullFace {
  float nx, ny, nz, offset;
};

struct MatchPalette {
  int size = 0;
  Linear linear[16];
  Lab lab[16];
  std::vector<HullFace> hull;
  float greyLow = 0, greyHigh = 1;  // the OKLab lightness range of the greys inside the hull
};

MatchPalette makeMatchPalette(const uint8_t (*rgb)[3], int size);

// True when a linear colour lies in the palette's hull.
bool insideHull(const MatchPalette& palette, const Linear& c);
bool insideHull(const MatchPalette& palette, const Linear& c, float margin);

// A colour brought into the palette's reach keeping its hue: clipped to the hull on its way
// towards a grey the hull holds (of about its own OKLab lightness), the nearest such point. A
// colour inside is returned as it is.
Linear intoHull(const MatchPalette& palette, const Linear& c);

// The entry nearest in OKLab (the first of equals).
int nearestEntry(const MatchPalette& palette, const Lab& lab);

}  // namespace sixpic
