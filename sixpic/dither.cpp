#include "sixpic/dither.h"

#include <algorithm>

namespace sixpic {

// Each value from 0 to 63 occurs once.
const uint8_t bayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

struct Tap {
  int dx, dy, weight;
};

// Error shares, in 1/16 (Floyd-Steinberg) and 1/8 (Atkinson), for a scan to the right; a scan
// to the left mirrors dx.
constexpr Tap floydTaps[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
constexpr Tap atkinsonTaps[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};

// How far outside the palette's hull (in linear light, along a face's normal) the wanted colour
// may stray before it is brought back in. The error handed on can take a colour outside for a
// pixel or two, and the next pixels need it back to get the colour's share right; a nearer bound
// throws it away (a mid grey came out 17% lit where its luminance is 12%). Only an error that
// keeps growing, as a colour the palette cannot reach would make it, is cut.
constexpr float STRAY_MARGIN = 0.9f;

}  // namespace

std::vector<uint8_t> ditherPicture(const LinearPicture& picture, const MatchPalette& palette,
                                   Dither dither, float bayerSpread) {
  const int w = picture.width, h = picture.height;
  std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
  const bool diffuse = dither == Dither::Floyd || dither == Dither::Atkinson;
  const Tap* taps = dither == Dither::Floyd ? floydTaps : atkinsonTaps;
  const int tapCount = dither == Dither::Floyd ? 4 : 6;
  const float scale = dither == Dither::Floyd ? 1.0f / 16 : 1.0f / 8;
  // Three rows of pending error, two cells of margin at each side.
  const int stride = w + 4;
  std::vector<float> error(static_cast<size_t>(3) * 3 * stride, 0.0f);
  auto cell = [&](int row, int x) {
    return error.data() + 3 * (static_cast<size_t>(row % 3) * stride + x + 2);
  };

  for (int y = 0; y < h; ++y) {
    const bool leftward = dither == Dither::Floyd && (y & 1);
    for (int i = 0; i < w; ++i) {
      const int x = leftward ? w - 1 - i : i;
      const float* p = picture.pixels.data() + 3 * (static_cast<size_t>(y) * w + x);
      float* e = cell(y, x);
      Linear want{p[0], p[1], p[2]};
      if (diffuse) {
        want = intoHull(palette, want);
        want = {want.r + e[0], want.g + e[1], want.b + e[2]};
        if (!insideHull(palette, want, STRAY_MARGIN)) want = intoHull(palette, want);
      } else if (dither == Dither::Bayer) {
        const float o = bayerOffset(x, y) * bayerSpread;
        want = {want.r + o, want.g + o, want.b + o};
      }
      e[0] = e[1] = e[2] = 0;
      const int chosen = nearestEntry(palette, oklabOf(want));
      indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(chosen);
      if (!diffuse) continue;
      const Linear& got = palette.linear[chosen];
      const float er = want.r - got.r, eg = want.g - got.g, eb = want.b - got.b;
      for (int t = 0; t < tapCount; ++t) {
        const int tx = x + (leftward ? -taps[t].dx : taps[t].dx);
        if (tx < 0 || tx >= w || y + taps[t].dy >= h) continue;
        float* d = cell(y + taps[t].dy, tx);
        const float k = taps[t].weight * scale;
        d[0] += k * er;
        d[1] += k * eg;
        d[2] += k * eb;
      }
    }
  }
  return indices;
}

}  // namespace sixpic
