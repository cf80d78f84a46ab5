#include "sixpic/hgr.h"

#include <cstring>
#include <vector>

#include "sixpic/colour.h"

namespace {

inline bool lit(const uint8_t* row, int x) {
  return x >= 0 && x < HIRES_DOTS && ((row[x / 7] >> (x % 7)) & 1);
}

inline int paletteBit(const uint8_t* row, int x) { return row[x / 7] >> 7; }

inline int loneColour(const uint8_t* row, int x) {
  return HGR_VIOLET + (x & 1) + 2 * paletteBit(row, x);
}

}  // namespace

int hgrDotColour(const uint8_t* row, int x) {
  if (lit(row, x)) return lit(row, x - 1) || lit(row, x + 1) ? HGR_WHITE : loneColour(row, x);
  if (lit(row, x - 1) && lit(row, x + 1) && !lit(row, x - 2) && !lit(row, x + 2) &&
      paletteBit(row, x - 1) == paletteBit(row, x + 1))
    return loneColour(row, x - 1);
  return HGR_BLACK;
}

void renderHgrRow(const uint8_t* row, uint8_t* halfDots) {
  std::memset(halfDots, HGR_BLACK, 2 * HIRES_DOTS);
  for (int x = 0; x < HIRES_DOTS; ++x) {
    const int colour = hgrDotColour(row, x);
    const int h = 2 * x + paletteBit(row, x);
    halfDots[h] = static_cast<uint8_t>(colour);
    if (h + 1 < 2 * HIRES_DOTS) halfDots[h + 1] = static_cast<uint8_t>(colour);
  }
}

namespace {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

struct Vec {
  float r = 0, g = 0, b = 0;
};

}  // namespace

void convertHgr(const LinearPicture& picture, Dither dither, uint8_t* page) {
  std::memset(page, 0, HIRES_PAGE_SIZE);
  const MatchPalette palette = makeMatchPalette(hgrPalette, 6);
  const bool floyd = dither == DITHER_FLOYD, atkinson = dither == DITHER_ATKINSON;
  const bool diffuse = floyd || atkinson;
  // Pending error for this row and the two below, two dots of margin at each side.
  const int stride = HIRES_DOTS + 4;
  std::vector<Vec> below(static_cast<size_t>(3) * stride);
  auto pending = [&](int y, int x) -> Vec& { return below[static_cast<size_t>(y % 3) * stride + x + 2]; };

  uint8_t row[HIRES_ROW_BYTES + 1];
  Lab wantLab[HIRES_DOTS];
  for (int y = 0; y < HIRES_ROWS; ++y) {
    std::memset(row, 0, sizeof row);
    Linear want[HIRES_DOTS];
    for (int x = 0; x < HIRES_DOTS; ++x) {
      const float* p = picture.pixels.data() + 3 * (static_cast<size_t>(y) * HIRES_DOTS + x);
      Vec& e = pending(y, x);
      want[x] = {p[0] + e.r, p[1] + e.g, p[2] + e.b};
      if (dither == DITHER_BAYER) {
        const float o = bayerOffset(x, y) * 0.5f;
        want[x] = {want[x].r + o, want[x].g + o, want[x].b + o};
      }
      e = Vec{};
    }
    Vec carry[2];  // error handed to the next two dots of the row
    for (int k = 0; k < HIRES_ROW_BYTES; ++k) {
      const int x0 = 7 * k;
      float bestCost = 1e30f;
      int best = 0;
      for (int candidate = 0; candidate < 256; ++candidate) {
        row[k] = static_cast<uint8_t>(candidate);
        float cost = 0;
        // The last two dots of the byte before may change with this byte's first dots.
        for (int x = x0 - 2; x < x0; ++x)
          if (x >= 0) cost += labDistance2(wantLab[x], palette.lab[hgrDotColour(row, x)]);
        Vec c0 = carry[0], c1 = carry[1];
        for (int i = 0; i < 7 && cost < bestCost; ++i) {
          const int x = x0 + i;
          Linear w = want[x];
          if (diffuse) w = {clamp01(w.r + c0.r), clamp01(w.g + c0.g), clamp01(w.b + c0.b)};
          const int shown = hgrDotColour(row, x);
          cost += labDistance2(oklabOf(w), palette.lab[shown]);
          const Linear& s = palette.linear[shown];
          const Vec e{w.r - s.r, w.g - s.g, w.b - s.b};
          if (floyd) {
            c0 = {e.r * 7 / 16, e.g * 7 / 16, e.b * 7 / 16};
          } else if (atkinson) {
            c0 = {c1.r + e.r / 8, c1.g + e.g / 8, c1.b + e.b / 8};
            c1 = {e.r / 8, e.g / 8, e.b / 8};
          }
        }
        if (cost < bestCost) {
          bestCost = cost;
          best = candidate;
        }
      }
      row[k] = static_cast<uint8_t>(best);
      // The chosen byte again, now keeping what it hands on.
      for (int i = 0; i < 7; ++i) {
        const int x = x0 + i;
        Linear w = want[x];
        if (diffuse) w = {clamp01(w.r + carry[0].r), clamp01(w.g + carry[0].g), clamp01(w.b + carry[0].b)};
        wantLab[x] = oklabOf(w);
        const Linear& s = palette.linear[hgrDotColour(row, x)];
        const Vec e{w.r - s.r, w.g - s.g, w.b - s.b};
        if (floyd) {
          carry[0] = {e.r * 7 / 16, e.g * 7 / 16, e.b * 7 / 16};
          const float k3 = 3.0f / 16, k5 = 5.0f / 16, k1 = 1.0f / 16;
          Vec& a = pending(y + 1, x - 1);
          Vec& b = pending(y + 1, x);
          Vec& c = pending(y + 1, x + 1);
          a = {a.r + k3 * e.r, a.g + k3 * e.g, a.b + k3 * e.b};
          b = {b.r + k5 * e.r, b.g + k5 * e.g, b.b + k5 * e.b};
          c = {c.r + k1 * e.r, c.g + k1 * e.g, c.b + k1 * e.b};
        } else if (atkinson) {
          carry[0] = {carry[1].r + e.r / 8, carry[1].g + e.g / 8, carry[1].b + e.b / 8};
          carry[1] = {e.r / 8, e.g / 8, e.b / 8};
          for (Vec* d : {&pending(y + 1, x - 1), &pending(y + 1, x), &pending(y + 1, x + 1),
                         &pending(y + 2, x)})
            *d = {d->r + e.r / 8, d->g + e.g / 8, d->b + e.b / 8};
        }
      }
    }
    std::memcpy(page + hiresRowOffset(y), row, HIRES_ROW_BYTES);
  }
}
