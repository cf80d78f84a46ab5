#include "sixpic/hgr.h"

#include <cstring>
#include <memory>
#include <vector>

#include "sixpic/colour.h"
#include "sixpic/crew.h"
#include "sixpic/hgr_search.h"

using sixpic::Carry;
using sixpic::Kept;
using sixpic::LOOKAHEAD;
using sixpic::RowSearch;

namespace {

// The wanted colour of dot x of row y for either palette bit: the mean of the two half-dots it
// covers.
void wantedColours(const LinearPicture& picture, int y, Linear (*want)[2]) {
  const float* p = picture.pixels.data() + 3 * static_cast<size_t>(y) * picture.width;
  auto half = [&](int h, int c) { return p[3 * (h < picture.width ? h : picture.width - 1) + c]; };
  for (int x = 0; x < HIRES_DOTS; ++x)
    for (int bit = 0; bit < 2; ++bit) {
      const int h = 2 * x + bit;
      want[x][bit] = {(half(h, 0) + half(h + 1, 0)) / 2, (half(h, 1) + half(h + 1, 1)) / 2,
                      (half(h, 2) + half(h + 1, 2)) / 2};
    }
}

void blurRow(const Linear* in, Linear* out) {
  for (int x = 0; x < HIRES_DOTS; ++x) {
    const Linear &a = in[x > 0 ? x - 1 : x], &b = in[x], &c = in[x + 1 < HIRES_DOTS ? x + 1 : x];
    out[x] = {(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4};
  }
}

void addScaled(Linear& d, const Linear& e, float k) {
  d = {d.r + k * e.r, d.g + k * e.g, d.b + k * e.b};
}

// Each of a byte's few best values with the dots before the next byte settled.
struct Tried {
  uint8_t bytes[HIRES_ROW_BYTES + 1];
  Linear wants[HIRES_DOTS];
  RowSearch::Walk walk;  // of the next byte
};

// What the conversion keeps from row to row.
struct Conversion {
  Dither dither;
  MatchPalette palette = makeMatchPalette(hgrPalette, 6);
  Lab blurredLab[6][6][6];
  // Pending error for this row and the two below, two dots of margin at each side.
  static constexpr int STRIDE = HIRES_DOTS + 4;
  std::vector<Linear> below = std::vector<Linear>(3 * STRIDE);
  // The picture blurred along the row, and the screen too, for the last three rows.
  std::vector<Linear> pictureRows = std::vector<Linear>(3 * HIRES_DOTS);
  std::vector<Linear> shownRows = std::vector<Linear>(3 * HIRES_DOTS);
  sixpic::Crew crew;
  std::vector<Kept> kept = std::vector<Kept>(static_cast<size_t>(crew.size()));
  std::vector<Tried> tries = std::vector<Tried>(LOOKAHEAD);
  RowSearch search;
  // Dots before `settled` have their final colours and have handed on their error; a dot's
  // colour is final once the dot two to its right is chosen.
  int y = 0, settled = 0;
  Carry carry;

  explicit Conversion(Dither d)
      : dither(d),
        search{palette, blurredLab, {d == DITHER_FLOYD, d == DITHER_ATKINSON}, {}, {}, {}, false,
               d == DITHER_NONE, {}, {}, {}} {
    for (int l = 0; l < 6; ++l)
      for (int m = 0; m < 6; ++m)
        for (int r = 0; r < 6; ++r) {
          const Linear &a = palette.linear[l], &b = palette.linear[m], &c = palette.linear[r];
          blurredLab[l][m][r] = oklabOf({(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4,
                                         (a.b + 2 * b.b + c.b) / 4});
        }
  }

  Linear& pending(int row, int x) { return below[static_cast<size_t>(row % 3) * STRIDE + x + 2]; }
  Linear* rowOf(std::vector<Linear>& rows, int row) {
    return rows.data() + static_cast<size_t>(row % 3) * HIRES_DOTS;
  }
};

// Row y's set-up: its wanted colours with the error the rows above handed down (or the ordered
// dither's offset), the picture's blur there, and the row above as this row's search sees it.
void setUpRow(Conversion& v, const LinearPicture& picture, int y) {
  RowSearch& search = v.search;
  v.y = y;
  v.settled = 0;
  v.carry = Carry{};
  std::memset(search.row, 0, sizeof search.row);
  wantedColours(picture, y, search.want);
  {
    Linear plain[HIRES_DOTS];
    for (int x = 0; x < HIRES_DOTS; ++x) plain[x] = search.want[x][0];
    blurRow(plain, v.rowOf(v.pictureRows, y));
  }
  search.above = y > 0 && (search.diffusion.floyd || search.diffusion.atkinson);
  if (search.above) {
    for (auto& byDot : search.aboveCosts)
      for (auto& byLeft : byDot)
        for (auto& byMiddle : byLeft)
          for (std::atomic<float>& slot : byMiddle) slot.store(-1.0f, std::memory_order_relaxed);
    const Linear *p0 = v.rowOf(v.pictureRows, y > 1 ? y - 2 : y - 1),
                 *p1 = v.rowOf(v.pictureRows, y - 1), *p2 = v.rowOf(v.pictureRows, y);
    const Linear *s0 = v.rowOf(v.shownRows, y > 1 ? y - 2 : y - 1), *s1 = v.rowOf(v.shownRows, y - 1);
    for (int x = 0; x < HIRES_DOTS; ++x) {
      search.aboveLab[x] = oklabOf({(p0[x].r + 2 * p1[x].r + p2[x].r) / 4,
                                    (p0[x].g + 2 * p1[x].g + p2[x].g) / 4,
                                    (p0[x].b + 2 * p1[x].b + p2[x].b) / 4});
      search.aboveShown[x] = {s0[x].r + 2 * s1[x].r, s0[x].g + 2 * s1[x].g, s0[x].b + 2 * s1[x].b};
    }
  }
  for (int x = 0; x < HIRES_DOTS; ++x) {
    Linear& e = v.pending(y, x);
    const float o = v.dither == DITHER_BAYER ? bayerOffset(x, y) * 0.5f : 0.0f;
    for (Linear& w : search.want[x]) w = {w.r + e.r + o, w.g + e.g + o, w.b + e.b + o};
    e = Linear{0, 0, 0};
  }
}

// Every value of byte k on its own, keeping the few best: the lowest costs, of equal costs the
// lower value first, and no cost of 1e30 or more (the empty places rank before those). That is
// what trying the values in order and keeping one only when it costs less than a kept one gives,
// whatever the order they come in. Each thread keeps its own few best, and the few best of all
// are the few best of theirs. A value whose partial sum is above the sixth cost a thread keeps
// ranks after those six, so it is left out.
Kept searchByte(Conversion& v, int k) {
  RowSearch& search = v.search;
  std::atomic<float> sixth{1e30f};
  std::fill(v.kept.begin(), v.kept.end(), Kept{});
  const RowSearch::Walk walk = search.plan(search.row, search.wanted, k, v.settled, v.carry);
  v.crew.share(RowSearch::PARTS, [&](int t, int part) {
    Kept& mine = v.kept[t];
    search.walkPart(
        walk, part,
        [&](float partial) {
          return partial > std::min(mine.costs[LOOKAHEAD - 1], sixth.load(std::memory_order_relaxed));
        },
        [&](int value, float c) {
          mine.keep(value, c);
          if (mine.costs[LOOKAHEAD - 1] < 1e30f) sixpic::lowerTo(sixth, mine.costs[LOOKAHEAD - 1]);
        });
  });
  Kept all;
  for (int t = 0; t < v.crew.size(); ++t)
    for (int i = 0; i < LOOKAHEAD && v.kept[t].values[i] >= 0; ++i)
      all.keep(v.kept[t].values[i], v.kept[t].costs[i]);
  return all;
}

// The few best values of byte k again, each with the best byte after it (the last two dots of a
// byte change colour with the next byte's first ones); the value whose total is lowest.
//
// Taken one after the other, each would be skipped once its own part (up to x1 - 2) costs no
// less than the lowest total so far, and the next byte's best searched only below what is left
// of that total. Here the first is searched on its own, then all the others at once below what
// the first leaves them (the lowest total so far can only be lower), and each part is worked out
// in full. The next byte's best below a bound is the lower of the bound and the lowest cost of
// its values: a value cut short has a partial sum no lower than a cost found already (or the
// bound), so this minimum is the same float whatever the order the threads find the values in.
// A part cut short is no lower than the lowest total either. So with the lower bound applied
// afterwards the totals and choices are the same floats, in the same order.
int lookAhead(Conversion& v, int k, const Kept& best) {
  RowSearch& search = v.search;
  const int x1 = 7 * k + 7;
  float parts[LOOKAHEAD];
  std::atomic<float> nexts[LOOKAHEAD];
  int tried = 0;
  for (; tried < LOOKAHEAD && best.costs[tried] < 1e30f; ++tried) {
    Tried& t = v.tries[tried];
    std::memcpy(t.bytes, search.row, sizeof t.bytes);
    t.bytes[k] = static_cast<uint8_t>(best.values[tried]);
    parts[tried] = search.cost(t.bytes, k, v.settled, v.carry, x1 - 2, 1e30f);
    int nextSettled = v.settled;
    Carry nextCarry = v.carry;
    search.settle(t.bytes, t.wants, nextSettled, nextCarry, x1 - 2, [](int, const Linear&) {});
    t.walk = search.plan(t.bytes, t.wants, k + 1, nextSettled, nextCarry);
  }
  auto walkNext = [&](int from, int to) {
    v.crew.share((to - from) * RowSearch::PARTS, [&](int, int task) {
      const int i = from + task / RowSearch::PARTS;
      std::atomic<float>& lowest = nexts[i];
      search.walkPart(
          v.tries[i].walk, task % RowSearch::PARTS,
          [&](float partial) { return !(partial < lowest.load(std::memory_order_relaxed)); },
          [&](int, float c) { sixpic::lowerTo(lowest, c); });
    });
  };
  if (tried > 0) {
    nexts[0].store(1e30f - parts[0], std::memory_order_relaxed);
    walkNext(0, 1);
    const float first = parts[0] + nexts[0].load(std::memory_order_relaxed);
    for (int i = 1; i < tried; ++i) nexts[i].store(first - parts[i], std::memory_order_relaxed);
    walkNext(1, tried);
  }
  int chosen = best.values[0] >= 0 ? best.values[0] : 0;
  float lowest = 1e30f;
  for (int i = 0; i < tried; ++i) {
    if (parts[i] >= lowest) continue;
    const float total = parts[i] + std::min(lowest - parts[i], nexts[i].load(std::memory_order_relaxed));
    if (total < lowest) {
      lowest = total;
      chosen = best.values[i];
    }
  }
  return chosen;
}

// Byte k takes `value`: the colours of its dots but the last two (all, at the row's end) become
// final and their error goes on along the row and to the rows below as the dither says.
void settleByte(Conversion& v, int k, int value) {
  RowSearch& search = v.search;
  search.row[k] = static_cast<uint8_t>(value);
  const int y = v.y;
  auto toRowsBelow = [&](int x, const Linear& e) {
    if (search.diffusion.floyd) {
      addScaled(v.pending(y + 1, x - 1), e, 3.0f / 16);
      addScaled(v.pending(y + 1, x), e, 5.0f / 16);
      addScaled(v.pending(y + 1, x + 1), e, 1.0f / 16);
    } else if (search.diffusion.atkinson) {
      for (Linear* d : {&v.pending(y + 1, x - 1), &v.pending(y + 1, x), &v.pending(y + 1, x + 1),
                        &v.pending(y + 2, x)})
        addScaled(*d, e, 1.0f / 8);
    }
  };
  search.settle(search.row, search.wanted, v.settled, v.carry,
                k + 1 < HIRES_ROW_BYTES ? 7 * k + 5 : HIRES_DOTS, toRowsBelow);
}

// The row done: into the page, and its look along the row kept for the rows below.
void finishRow(Conversion& v, uint8_t* page) {
  std::memcpy(page + hiresRowOffset(v.y), v.search.row, HIRES_ROW_BYTES);
  Linear shown[HIRES_DOTS];
  for (int x = 0; x < HIRES_DOTS; ++x) shown[x] = v.palette.linear[hgrDotColour(v.search.row, x)];
  blurRow(shown, v.rowOf(v.shownRows, v.y));
}

}  // namespace

void convertHgr(const LinearPicture& picture, Dither dither, uint8_t* page) {
  std::memset(page, 0, HIRES_PAGE_SIZE);
  auto v = std::make_unique<Conversion>(dither);
  for (int y = 0; y < HIRES_ROWS; ++y) {
    setUpRow(*v, picture, y);
    for (int k = 0; k < HIRES_ROW_BYTES; ++k) {
      const Kept best = searchByte(*v, k);
      int chosen = best.values[0] >= 0 ? best.values[0] : 0;
      if (k + 1 < HIRES_ROW_BYTES) chosen = lookAhead(*v, k, best);
      settleByte(*v, k, chosen);
    }
    finishRow(*v, page);
  }
}
