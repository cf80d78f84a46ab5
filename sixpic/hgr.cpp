#include "sixpic/hgr.h"

#include <algorithm>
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
  float aboveCosts[HIRES_DOTS][6][6][6];

  // Dot x (index i of the dots a cost looks at): what it wants, with the error carried to it,
  // and what it shows, handing its own error on when it is one of byte k's (or a dot before
  // them not yet settled); the dot after byte k wants its colour with palette bit 0.
  void showDot(const uint8_t* bytes, int x, int i, int settled, int x1, Carry& c, Linear* w, int* s) const {
    if (x < settled) {
      w[i] = wanted[x];
    } else if (x == x1) {
      w[i] = want[x][0];
    } else {
      w[i] = diffusion.with(want[x][bytes[x / 7] >> 7], c);
    }
    s[i] = hgrDotColour(bytes, x);
    const Linear& shown = palette.linear[s[i]];
    if (x >= settled && x < x1) c = diffusion.pass(c, {w[i].r - shown.r, w[i].g - shown.g, w[i].b - shown.b});
  }

  static Linear blurred(const Linear* w, int l, int i, int r) {
    return {(w[l].r + 2 * w[i].r + w[r].r) / 4, (w[l].g + 2 * w[i].g + w[r].g) / 4, (w[l].b + 2 * w[i].b + w[r].b) / 4};
  }

  // Adds dot x's cost: its blurred wanted colour (OKLab) against the blur of the colours it and
  // its neighbours show, then its part in the row above.
  void addDot(float& total, int x, const Lab& wantLab, int l, int m, int r) {
    const float d2 = labDistance2(wantLab, blurredLab[l][m][r]);
    total += squares ? d2 : std::sqrt(d2);
    if (above) total += aboveCost(x, l, m, r);
  }

  // What byte k costs as it stands, for the dots from `settled` (the first whose colour is not
  // final) up to `upto`, the byte after it blank: wanted against shown colours in OKLab, both
  // after a 1 2 1 blur along the row, as the eye sees a dot with its neighbours; with `above`,
  // also the row above against the picture there, now after the 1 2 1 blur both ways. When
  // dithering, each dot counts its distance, not its square, so that a few large errors do not
  // outweigh many small ones. Stops once the cost reaches `bound`.
  float cost(int k, int settled, const Carry& carry, int upto, float bound) {
    const int x1 = 7 * k + 7;
    Linear w[12];
    int s[12];
    const int first = settled > 0 ? settled - 1 : 0;
    Carry c = carry;
    int last = 0;
    for (int x = first; x <= x1 && x < HIRES_DOTS; ++x) showDot(row, x, last = x - first, settled, x1, c, w, s);
    float total = 0;
    for (int x = settled; x < upto && total < bound; ++x) {
      const int i = x - first, l = i > 0 ? i - 1 : i, r = i < last ? i + 1 : i;
      addDot(total, x, oklabOf(blurred(w, l, i, r)), s[l], s[i], s[r]);
    }
    return total;
  }

  // The row-above term of dot x showing colour m between l and r: it depends on nothing else, so
  // it is worked out once a row for each that comes up (aboveCosts starts at -1, never a cost).
  float aboveCost(int x, int l, int m, int r) {
    float& known = aboveCosts[x][l][m][r];
    if (known < 0) {
      const Linear &a = palette.linear[l], &b = palette.linear[m], &c = palette.linear[r];
      const Linear& u = aboveShown[x];
      const Linear v{(u.r + (a.r + 2 * b.r + c.r) / 4) / 4, (u.g + (a.g + 2 * b.g + c.g) / 4) / 4,
                     (u.b + (a.b + 2 * b.b + c.b) / 4) / 4};
      known = ABOVE_WEIGHT * std::sqrt(labDistance2(oklabOf(v), aboveLab[x]));
    }
    return known;
  }

  // The costs of all 256 values of byte k (up to x1 = 7k + 7, the byte after it blank), each the
  // very float cost() gives, without working any of them out on its own. A dot's colour, the
  // error it hands on and its cost depend only on the palette bit and the dots up to three to
  // its right, so the values are walked as a tree: the palette bit, then dot 0, dot 1 ... dot 6
  // of the byte, each level working out the dots and costs its bits settle, shared by every
  // value below it. The sum grows in the same order as in cost(). Where `cut(partial sum)` says
  // so the values below are left out (costs only grow); `found(value, cost)` gets the others,
  // in tree order, not in the order of the values.
  struct Walk {
    int k, settled, first, last, x1;
    uint8_t bytes[HIRES_ROW_BYTES + 1];
    Linear w[12];
    int s[12];
    int shown[8];  // how many dots (from `first`) level L shows: those two or more to the left of
    int summed[8]; // the first unknown dot; and up to which dot the costs are then known
    bool sameWants;  // without error diffusion the wanted colours depend only on the palette bit
    Lab wantLab[12];
    unsigned haveLab;
  };

  template <typename Cut, typename Found>
  void walkLevel(Walk& a, int level, int bits, Carry c, float total, Cut& cut, Found& found) {
    const int p = a.bytes[a.k] & 0x80;
    a.bytes[a.k] = static_cast<uint8_t>(p | bits);
    for (int i = level > 0 ? a.shown[level - 1] : 0; i < a.shown[level]; ++i)
      showDot(a.bytes, a.first + i, i, a.settled, a.x1, c, a.w, a.s);
    for (int x = level > 0 ? a.summed[level - 1] : a.settled; x < a.summed[level]; ++x) {
      const int i = x - a.first, l = i > 0 ? i - 1 : i, r = i < a.last ? i + 1 : i;
      if (!a.sameWants) {
        addDot(total, x, oklabOf(blurred(a.w, l, i, r)), a.s[l], a.s[i], a.s[r]);
      } else {
        if (!(a.haveLab >> i & 1)) a.wantLab[i] = oklabOf(blurred(a.w, l, i, r)), a.haveLab |= 1u << i;
        addDot(total, x, a.wantLab[i], a.s[l], a.s[i], a.s[r]);
      }
      if (cut(total)) return;
    }
    if (level == 7) {
      found(p | bits, total);
      return;
    }
    walkLevel(a, level + 1, bits, c, total, cut, found);
    walkLevel(a, level + 1, bits | 1 << level, c, total, cut, found);
  }

  template <typename Cut, typename Found>
  void everyValue(int k, int settled, const Carry& carry, Cut cut, Found found) {
    Walk a;
    a.k = k;
    a.settled = settled;
    a.first = settled > 0 ? settled - 1 : 0;
    a.x1 = 7 * k + 7;
    a.last = std::min(a.x1, HIRES_DOTS - 1) - a.first;
    std::memcpy(a.bytes, row, sizeof a.bytes);
    // Dot x shows its colour once the dots to x + 2 are known: with the bits of dots 0 .. L - 1
    // of the byte, those to 7k + L - 3; the last level knows them all (the next byte is blank).
    // Dot x's cost needs the colour of the dot after it (or its own at the row's end).
    for (int level = 0; level < 8; ++level) {
      a.shown[level] = level < 7 ? std::clamp(7 * k + level - 3 - a.first + 1, 0, a.last + 1) : a.last + 1;
      int x = settled;
      while (x < a.x1 && x < HIRES_DOTS && std::min(x - a.first + 1, a.last) < a.shown[level]) ++x;
      a.summed[level] = x;
    }
    a.sameWants = !diffusion.floyd && !diffusion.atkinson;
    for (int p = 0; p < 2; ++p) {
      a.bytes[k] = static_cast<uint8_t>(p << 7);
      a.haveLab = 0;
      walkLevel(a, 0, 0, carry, 0.0f, cut, found);
    }
  }

  // The lowest cost of byte k over all its values (`bound` when none is lower). Each value's cost
  // is the float cost() gives or, cut short, a partial sum no lower than the lowest so far; a
  // minimum does not depend on the order the values come in.
  float bestCost(int k, int settled, const Carry& carry, float bound) {
    float lowest = bound;
    if (!(lowest > 0)) return lowest;
    everyValue(k, settled, carry, [&](float partial) { return !(partial < lowest); },
               [&](int, float c) {
                 if (c < lowest) lowest = c;
               });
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
  RowSearch search{palette, blurredLab, {dither == DITHER_FLOYD, dither == DITHER_ATKINSON}, {}, {}, {}, false, dither == DITHER_NONE, {}, {}, {}};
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
      std::fill(&search.aboveCosts[0][0][0][0], &search.aboveCosts[0][0][0][0] + sizeof search.aboveCosts / sizeof(float), -1.0f);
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
      // Every value on its own, keeping the few best: the lowest costs, of equal costs the lower
      // value first, and no cost of 1e30 or more (the empty places rank before those). That is
      // what trying the values in order and keeping one only when it costs less than a kept one
      // gives, whatever the order they come in. A value whose partial sum is already above the
      // sixth kept cost would rank after all six.
      int best[LOOKAHEAD];
      float bestCosts[LOOKAHEAD];
      for (int i = 0; i < LOOKAHEAD; ++i) best[i] = -1, bestCosts[i] = 1e30f;
      search.everyValue(k, settled, carry, [&](float partial) { return partial > bestCosts[LOOKAHEAD - 1]; },
                        [&](int v, float c) {
                          for (int i = 0; i < LOOKAHEAD; ++i)
                            if (c < bestCosts[i] || (c == bestCosts[i] && v < best[i])) {
                              for (int j = LOOKAHEAD - 1; j > i; --j) best[j] = best[j - 1], bestCosts[j] = bestCosts[j - 1];
                              best[i] = v;
                              bestCosts[i] = c;
                              break;
                            }
                        });
      if (best[0] < 0) best[0] = 0;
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
