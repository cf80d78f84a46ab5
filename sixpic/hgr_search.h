// The byte search of the hi-res conversion: what a byte's value costs against the wanted colours
// of its dots, the walk over all 256 values at once, and settling the dots whose colour is final.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "apple/hires.h"
#include "apple/hires_colour.h"
#include "sixpic/colour.h"
#include "sixpic/dither.h"
#include "sixpic/hgr_lab.h"
#include "sixpic/picture.h"

namespace sixpic {

using apple::shownHgrColours;
inline bool lit(const uint8_t* row, int x) { return apple::hiresLit(row, x); }
inline int paletteBit(const uint8_t* row, int x) { return apple::hiresPaletteBit(row, x); }

// The share of a dot's error Floyd-Steinberg hands on, along the row and to the rows below. The
// costs already count the look of the row above, which the row below settles, against the
// picture; the full error on top of that overshoots into grain. With 0.7 most pictures of the
// quality bench come closer (below the dot pairs: skin 30% to 31%, the sky 43% to 45%, granite
// 59% to 61%, wizard and shapes about one point), the gradient and the photograph lose 0.3
// points, and a flat pale yellow keeps its rows even; at 0.6 and below it shows stripes again.
// Shares from 0.68 to 0.75 give the same within about half a point.
constexpr float FLOYD_SHARE = 0.7f;

// Error handed on along the row: to the next dot and the one after.
struct Carry {
  Linear next{}, after{};
};

struct Diffusion {
  bool floyd, atkinson;

  // The wanted colour with the carried error, kept inside 0..1 so that errors cannot run away.
  // (The picture's colours are in the six colours' reach by then: see intoReach.)
  Linear with(const Linear& want, const Carry& c) const {
    if (!floyd && !atkinson) return want;
    return {clamp01(want.r + c.next.r), clamp01(want.g + c.next.g), clamp01(want.b + c.next.b)};
  }

  // The carry for the following dot once this dot's error is known.
  Carry pass(const Carry& c, const Linear& e) const {
    if (floyd) {
      constexpr float k = FLOYD_SHARE * 7 / 16;
      return {{e.r * k, e.g * k, e.b * k}, {}};
    }
    if (atkinson)
      return {{c.after.r + e.r / 8, c.after.g + e.g / 8, c.after.b + e.b / 8},
              {e.r / 8, e.g / 8, e.b / 8}};
    return {};
  }
};

// The colours dot x and its left and right neighbours can show together, as l * 36 + m * 6 + r:
// about 26 of the 216 (at the row's ends a missing neighbour counts as the dot itself, as in the
// costs). From dot 3 to dot 276 they repeat with x mod 14: the place in the byte, odd or even.
struct ShownTriples {
  uint8_t count[20];
  uint8_t list[20][216];

  static int kind(int x) {
    if (x < 3) return x;
    if (x >= apple::HIRES_DOTS - 3) return x - (apple::HIRES_DOTS - 3) + 17;
    return 3 + x % 14;
  }

  ShownTriples() {
    for (int kind = 0; kind < 20; ++kind) {
      const int x = kind < 3    ? kind
                    : kind < 17 ? 14 + (kind - 3)
                                : apple::HIRES_DOTS - 3 + (kind - 17);
      bool seen[216] = {};
      count[kind] = 0;
      // Every way the dots x - 3 .. x + 3 and the palette bits of their bytes can be.
      const int firstByte = std::max(x - 3, 0) / 7;
      for (int lits = 0; lits < 128; ++lits)
        for (int palettes = 0; palettes < 8; ++palettes) {
          uint8_t row[apple::HIRES_ROW_BYTES] = {};
          for (int d = 0; d < 7; ++d) {
            const int at = x - 3 + d;
            if (at >= 0 && at < apple::HIRES_DOTS && (lits >> d & 1)) row[at / 7] |= 1 << at % 7;
          }
          for (int b = 0; b < 3; ++b)
            if (firstByte + b < apple::HIRES_ROW_BYTES && (palettes >> b & 1))
              row[firstByte + b] |= 0x80;
          const int t = apple::hgrDotColour(row, x > 0 ? x - 1 : x) * 36 +
                        apple::hgrDotColour(row, x) * 6 +
                        apple::hgrDotColour(row, x + 1 < apple::HIRES_DOTS ? x + 1 : x);
          if (!seen[t]) seen[t] = true, list[kind][count[kind]++] = static_cast<uint8_t>(t);
        }
    }
  }
};

// OKLab of the 1 2 1 blur of every three colours of `palette` side by side.
inline void blurLab(const MatchPalette& palette, Lab (&out)[6][6][6]) {
  for (int l = 0; l < 6; ++l)
    for (int m = 0; m < 6; ++m)
      for (int r = 0; r < 6; ++r) {
        const Linear &a = palette.linear[l], &b = palette.linear[m], &c = palette.linear[r];
        out[l][m][r] = oklabOf(
            {(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4});
      }
}

// A black gap of half a dot against a dot's cost, which covers two half-dots.
constexpr float GAP_WEIGHT = 0.5f;

// A black gap between two white dots: a notch the eye finds at once, which the blur of the costs
// counts as a little grey. Where a light area ends on an odd half-dot, the byte after the gap
// puts the edge there exactly, and the costs, seeing the rows two at a time, took that on every
// other row: a dotted line along the edge. Costing a notch more than a dot can cost keeps the
// edge half a dot out instead.
constexpr float NOTCH_COST = 4.0f;

// How much the row above counts against the dot's own row: its look is final once this row is
// chosen, while the own row's error still goes on to the rows below. Once the colours are in
// reach, a heavier row above brings every picture of the quality bench closer up to about 12
// (against 3: about 0.4 points below the dot pairs on the photograph, 10 on the sky), and the
// search is quicker, since a dearer row above cuts more of the tree; beyond, the photograph and
// the gradient lose again.
constexpr float ABOVE_WEIGHT = 12.0f;

// One row's search: the wanted colours of its dots for either palette bit, the bytes chosen so
// far, and the error handed on along it.
struct RowSearch {
  const MatchPalette& palette;
  const Lab (&blurredLab)[6][6][6];  // OKLab of the 1 2 1 blur of three shown colours
  Diffusion diffusion;
  uint8_t row[apple::HIRES_ROW_BYTES + 1];  // the byte after the last stays 0
  Linear want[apple::HIRES_DOTS][2];
  Linear wanted[apple::HIRES_DOTS];  // what each settled dot wanted, its carried error included
  // The row above: how the picture looks there after the 1 2 1 blur both ways (OKLab), and the
  // screen's two rows above the current one blurred along the row, so that each dot's cost
  // also counts what it does to the row above, the last whose look it changes.
  bool above = false;
  bool squares;  // without dithering, squared distances: the nearest look, as before
  Lab aboveLab[apple::HIRES_DOTS];
  Linear aboveShown[apple::HIRES_DOTS];  // rows y-2 + 2 (y-1), blurred along the row
  // Filled as they come up (-1 for one not worked out yet).
  float aboveCosts[apple::HIRES_DOTS][6][6][6];
  // The lowest row-above term dot x can have, of the colours it and its neighbours can show.
  float leastAbove[apple::HIRES_DOTS];
  // Where a byte without the palette bit meets one with it, the second's dots start a half-dot
  // late, and the half-dot between, 14k for the first dot 7k of byte k, stays black: the picture
  // there after the 1 2 1 blur over half-dots (OKLab), and the blur of the black gap between the
  // colours of dots 7k - 1 and 7k.
  Lab gapWant[apple::HIRES_ROW_BYTES];
  Lab gapLab[6][6];

  // Dot x (index i of the dots a cost looks at) of the row `bytes`: what it wants (`wants` when
  // settled), with the error carried to it, and what it shows (`colour`), handing its own error
  // on when it is one of byte k's (or a dot before them not yet settled); the dot after byte k
  // wants its colour with palette bit 0.
  [[gnu::always_inline]] void showDot(const uint8_t* bytes, const Linear* wants, int x, int i,
                                      int settled, int x1, int colour, Carry& c, Linear* w,
                                      int* s) const {
    if (x < settled) {
      w[i] = wants[x];
    } else if (x == x1) {
      w[i] = want[x][0];
    } else {
      w[i] = diffusion.with(want[x][bytes[x / 7] >> 7], c);
    }
    s[i] = colour;
    const Linear& shown = palette.linear[s[i]];
    if (x >= settled && x < x1)
      c = diffusion.pass(c, {w[i].r - shown.r, w[i].g - shown.g, w[i].b - shown.b});
  }

  static Linear blurred(const Linear* w, int l, int i, int r) {
    return {(w[l].r + 2 * w[i].r + w[r].r) / 4, (w[l].g + 2 * w[i].g + w[r].g) / 4,
            (w[l].b + 2 * w[i].b + w[r].b) / 4};
  }

  // The look of dot 0 or 279 showing m beside l or r, where the row has no dot on the other
  // side: that neighbour shows what the dot wants. Counting the dot itself there, as its wanted
  // colour's blur does, weighed the dot 3/4 in its own look against 1/2 for the others, so that
  // on a flat grey the ends were lit at their own share (#808080: dot 279 in 56% of the rows,
  // the other odd dots 36%; dot 1 58%; #C0C0C0 dot 279 69% against 56%); a neighbour that adds no
  // error of its own leaves the ends as lit as the rest.
  Lab endLab(int x, int l, int m, int r, const Linear& want) const {
    const Linear& a = x == 0 ? want : palette.linear[l];
    const Linear& b = palette.linear[m];
    const Linear& c = x == 0 ? palette.linear[r] : want;
    return labOf({(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4});
  }

  // Adds dot x's cost: its blurred wanted colour (OKLab) against the blur of the colours it and
  // its neighbours show; a black gap before it, counting half a dot; then its part in the row
  // above. `wantHere` is what the dot itself wants, its carried error included.
  [[gnu::always_inline]] void addDot(float& total, int x, const Lab& wantLab, int l, int m, int r,
                                     bool gap, const Linear& wantHere) {
    const float d2 =
        labDistance2(wantLab, x == 0 || x == apple::HIRES_DOTS - 1 ? endLab(x, l, m, r, wantHere)
                                                                   : blurredLab[l][m][r]);
    total += squares ? d2 : std::sqrt(d2);
    if (gap) {
      const float g2 = labDistance2(gapWant[x / 7], gapLab[l][m]);
      total += GAP_WEIGHT * (squares ? g2 : std::sqrt(g2));
      constexpr int white = apple::colourIndex(apple::HgrColour::White);
      if (l == white && m == white) total += NOTCH_COST;
    }
    if (above) total += aboveCost(x, l, m, r);
  }

  void blurGaps() {
    for (int l = 0; l < 6; ++l)
      for (int m = 0; m < 6; ++m) {
        const Linear &a = palette.linear[l], &c = palette.linear[m];
        gapLab[l][m] = oklabOf({(a.r + c.r) / 4, (a.g + c.g) / 4, (a.b + c.b) / 4});
      }
  }

  // Whether dot x of the row `bytes` follows a black gap.
  static bool gapBefore(const uint8_t* bytes, int x) {
    return x % 7 == 0 && x > 0 && !(bytes[x / 7 - 1] & 0x80) && (bytes[x / 7] & 0x80);
  }

  // What byte k costs as it stands, for the dots from `settled` (the first whose colour is not
  // final) up to `upto`, the byte after it blank: wanted against shown colours in OKLab, both
  // after a 1 2 1 blur along the row, as the eye sees a dot with its neighbours; with `above`,
  // also the row above against the picture there, now after the 1 2 1 blur both ways. When
  // dithering, each dot counts its distance, not its square, so that a few large errors do not
  // outweigh many small ones. Stops once the cost reaches `bound`.
  float cost(const uint8_t* bytes, int k, int settled, const Carry& carry, int upto, float bound) {
    const int x1 = 7 * k + 7;
    Linear w[12];
    int s[12];
    const int first = settled > 0 ? settled - 1 : 0;
    Carry c = carry;
    int last = 0;
    for (int x = first; x <= x1 && x < apple::HIRES_DOTS; ++x)
      showDot(bytes, wanted, x, last = x - first, settled, x1, apple::hgrDotColour(bytes, x), c, w,
              s);
    float total = 0;
    for (int x = settled; x < upto && total < bound; ++x) {
      const int i = x - first, l = i > 0 ? i - 1 : i, r = i < last ? i + 1 : i;
      addDot(total, x, labOf(blurred(w, l, i, r)), s[l], s[i], s[r], gapBefore(bytes, x), w[i]);
    }
    return total;
  }

  // The row-above term of dot x showing colour m between l and r: it depends on nothing else, so
  // it is worked out once a row for each that comes up (aboveCosts starts at -1, never a cost).
  float aboveCost(int x, int l, int m, int r) {
    float& slot = aboveCosts[x][l][m][r];
    float known = slot;
    if (known < 0) {
      const Linear &a = palette.linear[l], &b = palette.linear[m], &c = palette.linear[r];
      const Linear& u = aboveShown[x];
      const Linear v{(u.r + (a.r + 2 * b.r + c.r) / 4) / 4, (u.g + (a.g + 2 * b.g + c.g) / 4) / 4,
                     (u.b + (a.b + 2 * b.b + c.b) / 4) / 4};
      known = ABOVE_WEIGHT * std::sqrt(labDistance2(labOf(v), aboveLab[x]));
      slot = known;
    }
    return known;
  }

  // leastAbove[x] once aboveShown[x] and aboveLab[x] are in place.
  void findLeastAbove(int x, const ShownTriples& triples) {
    const int kind = ShownTriples::kind(x);
    float least = 1e30f;
    for (int i = 0; i < triples.count[kind]; ++i) {
      const int t = triples.list[kind][i];
      least = std::min(least, aboveCost(x, t / 36, t / 6 % 6, t % 6));
    }
    leastAbove[x] = least;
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
    uint8_t bytes[apple::HIRES_ROW_BYTES + 1];
    const Linear* wants;
    // Which dots from first - 2 on are lit, byte k's as far as the walk has come, and the
    // palette bits of their bytes: the colour of dot first + i is then a look-up.
    unsigned lits, palettes, otherPalettes;
    int byteAt;  // where byte k's dots start in `lits`
    Carry carry;
    Linear w[12];
    int s[12];
    int shown[8];   // how many dots (from `first`) level L shows: those two or more to the left of
    int summed[8];  // the first unknown dot; and up to which dot the costs are then known
    // With the row above: the least the dots from settled + j up to x1 can add (leastAbove), so
    // that a value is left out as soon as its partial sum with that is past the bound.
    bool bounded;
    float least[13];
    bool sameWants;  // without error diffusion the wanted colours depend only on the palette bit
    Lab wantLab[2][12];
    unsigned haveLab[2];
    // The value tried first: the sooner a low cost is found, the more of the tree the bound cuts.
    int prefer;
  };

  template <typename Cut, typename Found>
  void walkLevel(Walk& a, int level, int bits, Carry c, float total, Cut& cut, Found& found) {
    const int p = a.bytes[a.k] & 0x80;
    a.bytes[a.k] = static_cast<uint8_t>(p | bits);
    for (int i = level > 0 ? a.shown[level - 1] : 0; i < a.shown[level]; ++i)
      showDot(a.bytes, a.wants, a.first + i, i, a.settled, a.x1,
              shownHgrColours[((a.first + i) & 1) << 8 | (a.palettes >> (i + 1) & 7) << 5 |
                              ((a.lits | bits << a.byteAt) >> i & 31)],
              c, a.w, a.s);
    for (int x = level > 0 ? a.summed[level - 1] : a.settled; x < a.summed[level]; ++x) {
      const int i = x - a.first, l = i > 0 ? i - 1 : i, r = i < a.last ? i + 1 : i;
      if (!a.sameWants) {
        addDot(total, x, labOf(blurred(a.w, l, i, r)), a.s[l], a.s[i], a.s[r],
               gapBefore(a.bytes, x), a.w[i]);
      } else {
        Lab* labs = a.wantLab[p >> 7];
        unsigned& have = a.haveLab[p >> 7];
        if (!(have >> i & 1)) labs[i] = labOf(blurred(a.w, l, i, r)), have |= 1u << i;
        addDot(total, x, labs[i], a.s[l], a.s[i], a.s[r], gapBefore(a.bytes, x), a.w[i]);
      }
      // The sums are in float: a hundredth of a percent off the least that is left keeps this a
      // bound below what the full sum comes to.
      if (cut(a.bounded ? std::max(total, (total + a.least[x + 1 - a.settled]) * 0.9999f) : total))
        return;
    }
    if (level == 7) {
      found(p | bits, total);
      return;
    }
    const int first = (a.prefer >> level & 1) << level;
    walkLevel(a, level + 1, bits | first, c, total, cut, found);
    walkLevel(a, level + 1, bits | (first ^ 1 << level), c, total, cut, found);
  }

  // Prepares the walk of byte k's values for the row `bytes` (byte k + 1 blank), the dots before
  // `settled` wanting `wants`, `carry` coming to the first unsettled one.
  Walk plan(const uint8_t* bytes, const Linear* wants, int k, int settled,
            const Carry& carry) const {
    Walk a;
    a.wants = wants;
    a.carry = carry;
    a.k = k;
    a.settled = settled;
    a.first = settled > 0 ? settled - 1 : 0;
    a.x1 = 7 * k + 7;
    a.last = std::min(a.x1, apple::HIRES_DOTS - 1) - a.first;
    std::memcpy(a.bytes, bytes, sizeof a.bytes);
    // Dot x shows its colour once the dots to x + 2 are known: with the bits of dots 0 .. L - 1
    // of the byte, those to 7k + L - 3; the last level knows them all (the next byte is blank).
    // Dot x's cost needs the colour of the dot after it (or its own at the row's end).
    for (int level = 0; level < 8; ++level) {
      a.shown[level] =
          level < 7 ? std::clamp(7 * k + level - 3 - a.first + 1, 0, a.last + 1) : a.last + 1;
      int x = settled;
      while (x < a.x1 && x < apple::HIRES_DOTS &&
             std::min(x - a.first + 1, a.last) < a.shown[level])
        ++x;
      a.summed[level] = x;
    }
    a.bounded = above;
    const int end = std::min(a.x1, apple::HIRES_DOTS);
    a.least[end - settled] = 0;
    for (int x = end - 1; x >= settled; --x)
      a.least[x - settled] = a.least[x + 1 - settled] + (above ? leastAbove[x] : 0.0f);
    a.sameWants = !diffusion.floyd && !diffusion.atkinson;
    a.haveLab[0] = a.haveLab[1] = 0;
    a.byteAt = 7 * k - (a.first - 2);
    a.lits = a.otherPalettes = 0;
    for (int x = a.first - 2; x <= a.x1 + 2; ++x)
      if (x >= 0 && x < apple::HIRES_DOTS && x / 7 != k) {
        a.lits |= lit(bytes, x) << (x - (a.first - 2));
        a.otherPalettes |= paletteBit(bytes, x) << (x - (a.first - 2));
      }
    return a;
  }

  // Walks the whole tree, from the value `prefer`: of each pair of branches the one it takes
  // first. The costs found do not depend on the order.
  template <typename Cut, typename Found>
  void walk(Walk a, int prefer, Cut cut, Found found) {
    a.prefer = prefer;
    for (int p : {prefer >> 7, (prefer >> 7) ^ 1}) {
      a.bytes[a.k] = static_cast<uint8_t>(p << 7);
      a.palettes = a.otherPalettes | p * (127u << a.byteAt);
      walkLevel(a, 0, 0, a.carry, 0.0f, cut, found);
    }
  }

  // Makes the colours of the dots from `settled` to `end` of the row `bytes` final and hands
  // their error on, keeping what each wanted in `wants`; each error goes to `below` too.
  template <typename Below>
  void settle(const uint8_t* bytes, Linear* wants, int& settled, Carry& carry, int end,
              Below below) {
    for (int x = settled; x < end; ++x) {
      const Linear w = diffusion.with(want[x][bytes[x / 7] >> 7], carry);
      wants[x] = w;
      const Linear& s = palette.linear[apple::hgrDotColour(bytes, x)];
      const Linear e{w.r - s.r, w.g - s.g, w.b - s.b};
      carry = diffusion.pass(carry, e);
      below(x, e);
    }
    settled = end;
  }
};

// How many of a byte's best values are tried again with the best next byte after each.
constexpr int LOOKAHEAD = 6;

// A byte's few best values so far: the lowest costs, of equal costs the lower value first, and
// no cost of 1e30 or more (an empty place has value -1).
struct alignas(64) Kept {
  int values[LOOKAHEAD] = {-1, -1, -1, -1, -1, -1};
  float costs[LOOKAHEAD] = {1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f};

  void keep(int v, float c) {
    for (int i = 0; i < LOOKAHEAD; ++i)
      if (c < costs[i] || (c == costs[i] && v < values[i])) {
        for (int j = LOOKAHEAD - 1; j > i; --j) values[j] = values[j - 1], costs[j] = costs[j - 1];
        values[i] = v;
        costs[i] = c;
        return;
      }
  }
};

}  // namespace sixpic
