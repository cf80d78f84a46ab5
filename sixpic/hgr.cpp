#include "sixpic/hgr.h"

#include <cmath>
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

// The wanted colour of dot x of row y for either palette bit: the mean of the two half-dots it
// covers.
static void wantedColours(const LinearPicture& picture, int y, Linear (*want)[2]) {
  const float* p = picture.pixels.data() + 3 * static_cast<size_t>(y) * picture.width;
  auto half = [&](int h, int c) { return p[3 * (h < picture.width ? h : picture.width - 1) + c]; };
  for (int x = 0; x < HIRES_DOTS; ++x)
    for (int bit = 0; bit < 2; ++bit) {
      const int h = 2 * x + bit;
      want[x][bit] = {(half(h, 0) + half(h + 1, 0)) / 2, (half(h, 1) + half(h + 1, 1)) / 2,
                      (half(h, 2) + half(h + 1, 2)) / 2};
    }
}

namespace {

// Error handed on along the row: to the next dot and the one after.
struct Carry {
  Linear next{}, after{};
};

struct Diffusion {
  bool floyd, atkinson;

  // The wanted colour with the carried error, kept inside 0..1 so that errors cannot run away.
  Linear with(const Linear& want, const Carry& c) const {
    if (!floyd && !atkinson) return want;
    return {clamp01(want.r + c.next.r), clamp01(want.g + c.next.g), clamp01(want.b + c.next.b)};
  }

  // The carry for the following dot once this dot's error is known.
  Carry pass(const Carry& c, const Linear& e) const {
    if (floyd) return {{e.r * 7 / 16, e.g * 7 / 16, e.b * 7 / 16}, {}};
    if (atkinson) return {{c.after.r + e.r / 8, c.after.g + e.g / 8, c.after.b + e.b / 8}, {e.r / 8, e.g / 8, e.b / 8}};
    return {};
  }
};

}  // namespace

namespace {

// How much the row above counts against the dot's own row: its look is final once this row is
// chosen, while the own row's error still goes on to the rows below.
constexpr float ABOVE_WEIGHT = 3.0f;

// One row's search: the wanted colours of its dots for either palette bit, the bytes chosen so
// far, and the error handed on along it.
struct RowSearch {
  const MatchPalette& palette;
  const Lab (&blurredLab)[6][6][6];  // OKLab of the 1 2 1 blur of three shown colours
  Diffusion diffusion;
  uint8_t row[HIRES_ROW_BYTES + 1];  // the byte after the last stays 0
  Linear want[HIRES_DOTS][2];
  Linear wanted[HIRES_DOTS];  // what each settled dot wanted, its carried error included
  // The row above: how the picture looks there after the 1 2 1 blur both ways (OKLab), and the
  // screen's two rows above the current one blurred along the row, so that each dot's cost
  // also counts what it does to the row above, the last whose look it changes.
  bool above = false;
  bool squares;  // without dithering, squared distances: the nearest look, as before
  Lab aboveLab[HIRES_DOTS];
  Linear aboveShown[HIRES_DOTS];  // rows y-2 + 2 (y-1), blurred along the row

  // What byte k costs as it stands, for the dots from `settled` (the first whose colour is not
  // final) up to `upto`, the byte after it blank: wanted against shown colours in OKLab, both
  // after a 1 2 1 blur along the row, as the eye sees a dot with its neighbours; with `above`,
  // also the row above against the picture there, now after the 1 2 1 blur both ways. When
  // dithering, each dot counts its distance, not its square, so that a few large errors do not
  // outweigh many small ones. Stops once the cost reaches `bound`.
  float cost(int k, int settled, const Carry& carry, int upto, float bound) const {
    const int x1 = 7 * k + 7;
    Linear w[12];
    int s[12];
    const int first = settled > 0 ? settled - 1 : 0;
    Carry c = carry;
    int last = 0;
    for (int x = first; x <= x1 && x < HIRES_DOTS; ++x) {
      const int i = last = x - first;
      if (x < settled) {
        w[i] = wanted[x];
      } else if (x == x1) {
        w[i] = want[x][0];
      } else {
        w[i] = diffusion.with(want[x][row[x / 7] >> 7], c);
      }
      s[i] = hgrDotColour(row, x);
      const Linear& shown = palette.linear[s[i]];
      if (x >= settled && x < x1) c = diffusion.pass(c, {w[i].r - shown.r, w[i].g - shown.g, w[i].b - shown.b});
    }
    float total = 0;
    for (int x = settled; x < upto && total < bound; ++x) {
      const int i = x - first, l = i > 0 ? i - 1 : i, r = i < last ? i + 1 : i;
      const Linear wb{(w[l].r + 2 * w[i].r + w[r].r) / 4, (w[l].g + 2 * w[i].g + w[r].g) / 4,
                      (w[l].b + 2 * w[i].b + w[r].b) / 4};
      const float d2 = labDistance2(oklabOf(wb), blurredLab[s[l]][s[i]][s[r]]);
      total += squares ? d2 : std::sqrt(d2);
      if (above) {
        const Linear &a = palette.linear[s[l]], &b = palette.linear[s[i]], &c = palette.linear[s[r]];
        const Linear& u = aboveShown[x];
        const Linear v{(u.r + (a.r + 2 * b.r + c.r) / 4) / 4, (u.g + (a.g + 2 * b.g + c.g) / 4) / 4,
                       (u.b + (a.b + 2 * b.b + c.b) / 4) / 4};
        total += ABOVE_WEIGHT * std::sqrt(labDistance2(oklabOf(v), aboveLab[x]));
      }
    }
    return total;
  }

  // The lowest cost of byte k over all its values; the row keeps the byte as it was.
  float bestCost(int k, int settled, const Carry& carry, float bound) {
    const uint8_t keep = row[k];
    float lowest = bound;
    for (int v = 0; v < 256 && lowest > 0; ++v) {
      row[k] = static_cast<uint8_t>(v);
      const float c = cost(k, settled, carry, 7 * k + 7, lowest);
      if (c < lowest) lowest = c;
    }
    row[k] = keep;
    return lowest;
  }

  // Makes the colours of the dots from `settled` to `end` final and hands their error on; each
  // error goes to `below` too when given.
  template <typename Below>
  void settle(int& settled, Carry& carry, int end, Below below) {
    for (int x = settled; x < end; ++x) {
      const Linear w = diffusion.with(want[x][row[x / 7] >> 7], carry);
      wanted[x] = w;
      const Linear& s = palette.linear[hgrDotColour(row, x)];
      const Linear e{w.r - s.r, w.g - s.g, w.b - s.b};
      carry = diffusion.pass(carry, e);
      below(x, e);
    }
    settled = end;
  }
};

// How many of a byte's best values are tried again with the best next byte after each.
constexpr int LOOKAHEAD = 6;

}  // namespace

void convertHgr(const LinearPicture& picture, Dither dither, uint8_t* page) {
  std::memset(page, 0, HIRES_PAGE_SIZE);
  const MatchPalette palette = makeMatchPalette(hgrPalette, 6);
  // Pending error for this row and the two below, two dots of margin at each side.
  const int stride = HIRES_DOTS + 4;
  std::vector<Linear> below(static_cast<size_t>(3) * stride);
  auto pending = [&](int y, int x) -> Linear& { return below[static_cast<size_t>(y % 3) * stride + x + 2]; };
  auto add = [](Linear& d, const Linear& e, float k) { d = {d.r + k * e.r, d.g + k * e.g, d.b + k * e.b}; };

  Lab blurredLab[6][6][6];
  for (int l = 0; l < 6; ++l)
    for (int m = 0; m < 6; ++m)
      for (int r = 0; r < 6; ++r) {
        const Linear &a = palette.linear[l], &b = palette.linear[m], &c = palette.linear[r];
        blurredLab[l][m][r] = oklabOf({(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4});
      }
  RowSearch search{palette, blurredLab, {dither == DITHER_FLOYD, dither == DITHER_ATKINSON}, {}, {}, {}, false, dither == DITHER_NONE, {}, {}};
  // The picture blurred along the row, and the screen too, for the last three rows.
  std::vector<Linear> pictureRows(static_cast<size_t>(3) * HIRES_DOTS), shownRows(static_cast<size_t>(3) * HIRES_DOTS);
  auto rowOf = [](std::vector<Linear>& rows, int y) { return rows.data() + static_cast<size_t>(y % 3) * HIRES_DOTS; };
  auto blurRow = [](const Linear* in, Linear* out) {
    for (int x = 0; x < HIRES_DOTS; ++x) {
      const Linear &a = in[x > 0 ? x - 1 : x], &b = in[x], &c = in[x + 1 < HIRES_DOTS ? x + 1 : x];
      out[x] = {(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4};
    }
  };
  for (int y = 0; y < HIRES_ROWS; ++y) {
    std::memset(search.row, 0, sizeof search.row);
    wantedColours(picture, y, search.want);
    {
      Linear plain[HIRES_DOTS];
      for (int x = 0; x < HIRES_DOTS; ++x) plain[x] = search.want[x][0];
      blurRow(plain, rowOf(pictureRows, y));
    }
    search.above = y > 0 && (search.diffusion.floyd || search.diffusion.atkinson);
    if (search.above) {
      const Linear *p0 = rowOf(pictureRows, y > 1 ? y - 2 : y - 1), *p1 = rowOf(pictureRows, y - 1), *p2 = rowOf(pictureRows, y);
      const Linear *s0 = rowOf(shownRows, y > 1 ? y - 2 : y - 1), *s1 = rowOf(shownRows, y - 1);
      for (int x = 0; x < HIRES_DOTS; ++x) {
        search.aboveLab[x] = oklabOf({(p0[x].r + 2 * p1[x].r + p2[x].r) / 4, (p0[x].g + 2 * p1[x].g + p2[x].g) / 4,
                                      (p0[x].b + 2 * p1[x].b + p2[x].b) / 4});
        search.aboveShown[x] = {s0[x].r + 2 * s1[x].r, s0[x].g + 2 * s1[x].g, s0[x].b + 2 * s1[x].b};
      }
    }
    for (int x = 0; x < HIRES_DOTS; ++x) {
      Linear& e = pending(y, x);
      const float o = dither == DITHER_BAYER ? bayerOffset(x, y) * 0.5f : 0.0f;
      for (Linear& w : search.want[x]) w = {w.r + e.r + o, w.g + e.g + o, w.b + e.b + o};
      e = Linear{0, 0, 0};
    }
    auto toRowsBelow = [&](int x, const Linear& e) {
      if (search.diffusion.floyd) {
        add(pending(y + 1, x - 1), e, 3.0f / 16);
        add(pending(y + 1, x), e, 5.0f / 16);
        add(pending(y + 1, x + 1), e, 1.0f / 16);
      } else if (search.diffusion.atkinson) {
        for (Linear* d : {&pending(y + 1, x - 1), &pending(y + 1, x), &pending(y + 1, x + 1), &pending(y + 2, x)})
          add(*d, e, 1.0f / 8);
      }
    };
    // Dots before `settled` have their final colours and have handed on their error; a dot's
    // colour is final once the dot two to its right is chosen.
    int settled = 0;
    Carry carry;
    for (int k = 0; k < HIRES_ROW_BYTES; ++k) {
      const int x1 = 7 * k + 7;
      // Every value on its own, keeping the few best.
      int best[LOOKAHEAD];
      float bestCosts[LOOKAHEAD];
      for (int i = 0; i < LOOKAHEAD; ++i) best[i] = 0, bestCosts[i] = 1e30f;
      for (int v = 0; v < 256; ++v) {
        search.row[k] = static_cast<uint8_t>(v);
        const float c = search.cost(k, settled, carry, x1, bestCosts[LOOKAHEAD - 1]);
        for (int i = 0; i < LOOKAHEAD; ++i)
          if (c < bestCosts[i]) {
            for (int j = LOOKAHEAD - 1; j > i; --j) best[j] = best[j - 1], bestCosts[j] = bestCosts[j - 1];
            best[i] = v;
            bestCosts[i] = c;
            break;
          }
      }
      // Then the few best again, each with the best byte after it: the last two dots of a byte
      // change colour with the next byte's first ones.
      int chosen = best[0];
      if (k + 1 < HIRES_ROW_BYTES) {
        float lowest = 1e30f;
        for (int i = 0; i < LOOKAHEAD && bestCosts[i] < 1e30f; ++i) {
          search.row[k] = static_cast<uint8_t>(best[i]);
          const float part = search.cost(k, settled, carry, x1 - 2, lowest);
          if (part >= lowest) continue;
          int nextSettled = settled;
          Carry nextCarry = carry;
          search.settle(nextSettled, nextCarry, x1 - 2, [](int, const Linear&) {});
          const float total = part + search.bestCost(k + 1, nextSettled, nextCarry, lowest - part);
          if (total < lowest) {
            lowest = total;
            chosen = best[i];
          }
        }
      }
      search.row[k] = static_cast<uint8_t>(chosen);
      search.settle(settled, carry, k + 1 < HIRES_ROW_BYTES ? x1 - 2 : HIRES_DOTS, toRowsBelow);
    }
    std::memcpy(page + hiresRowOffset(y), search.row, HIRES_ROW_BYTES);
    {
      Linear shown[HIRES_DOTS];
      for (int x = 0; x < HIRES_DOTS; ++x) shown[x] = palette.linear[hgrDotColour(search.row, x)];
      blurRow(shown, rowOf(shownRows, y));
    }
  }
}
