/*
 * Moves colours between 8-bit sRGB, linear light and OKLab, and finds the palette entry closest to
 * a colour. makeMatchPalette works out both forms of every entry once, so nearestEntry can compare
 * a pixel's OKLab value with stored ones and convert nothing itself.
 */
#include "sixpic/colour.h"

#include <array>
#include <bit>
#include <cmath>

namespace {

std::array<float, 256> makeLinearTable() {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) {
    double v = i / 255.0;
    table[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return table;
}

}  // namespace

// Filled while the program's static objects are initialised, so a static initialiser in another
// source file may run first and read zeros.
const std::array<float, 256> srgbLinearTable = makeLinearTable();

uint8_t linearToSrgb(float v) {
  // Written as a negated test so that NaN gives 0 too, instead of reaching lround.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(static_cast<double>(v), 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(s * 255.0));
}

Linear linearOf(uint8_t r, uint8_t g, uint8_t b) {
  return {srgbToLinear(r), srgbToLinear(g), srgbToLinear(b)};
}

// The cube root by two Newton steps from a bit-level first guess: as exact as the matching
// needs and several times faster than std::cbrt.
static float fastCbrt(float x) {
  // The bit-level guess needs a positive number; zero, negatives and NaN leave here as exactly 0.
  if (!(x > 1e-12f)) return 0.0f;
  // Dividing the bits by 3 roughly divides the exponent by 3, and the constant puts the exponent's
  // bias back. For x = 1 the guess is about 0.981, which the two steps pull close to 1.
  float y = std::bit_cast<float>(std::bit_cast<uint32_t>(x) / 3 + 709921077u);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  return y;
}

Lab oklabOf(const Linear& c) {
  float r = c.r > 0 ? c.r : 0, g = c.g > 0 ? c.g : 0, b = c.b > 0 ? c.b : 0;
  float l = fastCbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  float m = fastCbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  float s = fastCbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

MatchPalette makeMatchPalette(const uint8_t (*rgb)[3], int size) {
  MatchPalette p;
  p.size = size;
  // Both arrays hold 16 entries, so size must not exceed 16.
  for (int i = 0; i < size; ++i) {
    p.linear[i] = linearOf(rgb[i][0], rgb[i][1], rgb[i][2]);
    p.lab[i] = oklabOf(p.linear[i]);
  }
  return p;
}

int nearestEntry(const MatchPalette& palette, const Lab& lab) {
  int best = 0;
  // Entry 0 is read before size is looked at, so the palette needs at least one entry.
  float bestDistance = labDistance2(lab, palette.lab[0]);
  for (int i = 1; i < palette.size; ++i) {
    float d = labDistance2(lab, palette.lab[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
