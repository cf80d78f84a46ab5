#include "sixpic/colour.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace sixpic {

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

Linear linearOfLab(const Lab& c) {
  const float l = c.L + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m = c.L - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s = c.L - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  return {4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3,
          -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3,
          -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3};
}

namespace {

// Every plane through three entries with all the others on one side is a face (brute force:
// 560 planes for 16 entries, once per palette). A palette of two (black and white) is a line:
// its faces are the planes that hold the grey axis between them.
void buildHull(MatchPalette& p) {
  const float eps = 1e-6f;
  for (int i = 0; i < p.size; ++i)
    for (int j = i + 1; j < p.size; ++j)
      for (int k = j + 1; k < p.size; ++k) {
        const Linear &a = p.linear[i], &b = p.linear[j], &c = p.linear[k];
        const float ux = b.r - a.r, uy = b.g - a.g, uz = b.b - a.b;
        const float vx = c.r - a.r, vy = c.g - a.g, vz = c.b - a.b;
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length < 1e-9f) continue;
        nx /= length, ny /= length, nz /= length;
        float offset = nx * a.r + ny * a.g + nz * a.b;
        bool below = true, above = true;
        for (int e = 0; e < p.size; ++e) {
          const float side = nx * p.linear[e].r + ny * p.linear[e].g + nz * p.linear[e].b - offset;
          below = below && side <= eps;
          above = above && side >= -eps;
        }
        if (above) nx = -nx, ny = -ny, nz = -nz, offset = -offset;
        if (below || above) p.hull.push_back({nx, ny, nz, offset});
      }
  if (p.hull.empty()) {
    // Fewer than three entries not in a line: keep to the box of the entries.
    Linear lo = p.linear[0], hi = p.linear[0];
    for (int e = 1; e < p.size; ++e) {
      lo = {std::min(lo.r, p.linear[e].r), std::min(lo.g, p.linear[e].g),
            std::min(lo.b, p.linear[e].b)};
      hi = {std::max(hi.r, p.linear[e].r), std::max(hi.g, p.linear[e].g),
            std::max(hi.b, p.linear[e].b)};
    }
    p.hull = {{1, 0, 0, hi.r},   {0, 1, 0, hi.g},   {0, 0, 1, hi.b},
              {-1, 0, 0, -lo.r}, {0, -1, 0, -lo.g}, {0, 0, -1, -lo.b}};
  }
  // The greys inside: lightness searched both ways from the middle of the entries' range.
  auto greyInside = [&](float L) { return insideHull(p, linearOfLab({L, 0, 0})); };
  float lo = 1, hi = 0;
  for (int e = 0; e < p.size; ++e) lo = std::min(lo, p.lab[e].L), hi = std::max(hi, p.lab[e].L);
  float mid = (lo + hi) / 2;
  if (!greyInside(mid)) {
    p.greyLow = p.greyHigh = mid;
    return;
  }
  float in = mid, out = 1.0f;
  for (int n = 0; n < 24; ++n) (greyInside((in + out) / 2) ? in : out) = (in + out) / 2;
  p.greyHigh = in;
  in = mid, out = 0.0f;
  for (int n = 0; n < 24; ++n) (greyInside((in + out) / 2) ? in : out) = (in + out) / 2;
  p.greyLow = in;
}

}  // namespace

bool insideHull(const MatchPalette& palette, const Linear& c) {
  return insideHull(palette, c, 1e-5f);
}

bool insideHull(const MatchPalette& palette, const Linear& c, float margin) {
  for (const HullFace& f : palette.hull)
    if (f.nx * c.r + f.ny * c.g + f.nz * c.b > f.offset + margin) return false;
  return true;
}

namespace {

// Where the line from `from` (inside) to `to` leaves the hull: the largest share t of the way
// for which every face still holds.
float shareInside(const MatchPalette& palette, const Linear& from, const Linear& to) {
  float t = 1;
  for (const HullFace& f : palette.hull) {
    const float start = f.nx * from.r + f.ny * from.g + f.nz * from.b;
    const float step = f.nx * (to.r - from.r) + f.ny * (to.g - from.g) + f.nz * (to.b - from.b);
    if (step > 1e-9f) t = std::min(t, std::max(0.0f, (f.offset - start) / step));
  }
  return t;
}

}  // namespace

Linear intoHull(const MatchPalette& palette, const Linear& c) {
  if (insideHull(palette, c)) return c;
  const Lab lab = oklabOf(c);
  // Clipped to the hull on the way towards a grey (mixing with grey in linear light keeps the
  // hue), the grey of the colour's own lightness or one of four near it (0.075 and 0.15 either
  // way: a lighter or darker point of the hull may lie nearer), keeping the point nearest the
  // colour in OKLab. A straight clip costs a few multiplications a face, so a photograph of
  // colours the palette cannot reach converts as fast as one it can.
  constexpr int ANCHORS = 5;
  Linear best = c;
  float bestDistance = -1;
  for (int k = 0; k < ANCHORS; ++k) {
    const float L = std::clamp(lab.L + (k - 2) * 0.075f, palette.greyLow, palette.greyHigh);
    const float v = L * L * L;
    const Linear grey = {v, v, v};
    const float t = shareInside(palette, grey, c);
    const Linear p = {grey.r + t * (c.r - grey.r), grey.g + t * (c.g - grey.g),
                      grey.b + t * (c.b - grey.b)};
    const float d = labDistance2(oklabOf(p), lab);
    if (bestDistance < 0 || d < bestDistance) best = p, bestDistance = d;
  }
  // A colour just past an entry (pure white past a white of FF FF FE) is that entry, exactly:
  // a hair on every pixel adds up under diffusion.
  const Lab got = oklabOf(best);
  const int nearest = nearestEntry(palette, got);
  return labDistance2(got, palette.lab[nearest]) < 1e-4f ? palette.linear[nearest] : best;
}

MatchPalette makeMatchPalette(const uint8_t (*rgb)[3], int size) {
  MatchPalette p;
  p.size = size;
  for (int i = 0; i < size; ++i) {
    p.linear[i] = linearOf(rgb[i][0], rgb[i][1], rgb[i][2]);
    p.lab[i] = oklabOf(p.linear[i]);
  }
  buildHull(p);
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

}  // namespace sixpic
