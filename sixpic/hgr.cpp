#include "sixpic/hgr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cpus.h"
#include "sixpic/colour.h"
#include "sixpic/crew.h"
#include "sixpic/hgr_search.h"

namespace sixpic {

namespace sp = sixpic;
using sp::Carry;
using sp::Kept;
using sp::LOOKAHEAD;
using sp::RowSearch;

namespace {

// The wanted colour of dot x of row y for either palette bit: the mean of the two half-dots it
// covers.
void wantedColours(const LinearPicture& picture, int y, Linear (*want)[2]) {
  const float* p = picture.pixels.data() + 3 * static_cast<size_t>(y) * picture.width;
  auto half = [&](int h, int c) { return p[3 * (h < picture.width ? h : picture.width - 1) + c]; };
  for (int x = 0; x < apple::HIRES_DOTS; ++x)
    for (int bit = 0; bit < 2; ++bit) {
      const int h = 2 * x + bit;
      want[x][bit] = {(half(h, 0) + half(h + 1, 0)) / 2, (half(h, 1) + half(h + 1, 1)) / 2,
                      (half(h, 2) + half(h + 1, 2)) / 2};
    }
}

void blurRow(const Linear* in, Linear* out) {
  for (int x = 0; x < apple::HIRES_DOTS; ++x) {
    const Linear &a = in[x > 0 ? x - 1 : x], &b = in[x],
                 &c = in[x + 1 < apple::HIRES_DOTS ? x + 1 : x];
    out[x] = {(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4};
  }
}

void addScaled(Linear& d, const Linear& e, float k) {
  d = {d.r + k * e.r, d.g + k * e.g, d.b + k * e.b};
}

// Rows are converted on several threads at once, each row a few bytes behind the one above: a
// byte's search looks at the dots up to the end of the next byte, and what those want (the error
// the rows above hand down) and how the row above looks there are final once the row above has
// chosen LAG more bytes than this one.
constexpr int LAG = 3;

// A row that has caught up with the row above and goes to sleep sleeps until the row above is
// a few bytes further on, and then runs on for a while without waiting. Woken as soon as the
// row above was LAG ahead, it waited again at the next byte and the one after: on two
// processors about 540 sleeps a picture, against 16 this way, in no more time. The rows at once
// keep about 40 / threads bytes apart, so the lead stays within that: sleeping longer held up
// the rows below (8 processors, a lead of 8: 0.34 s a picture against 0.20).
constexpr int MOST_SLEEP_LEAD = 8;
int sleepLead(int threads) {
  return std::clamp(apple::HIRES_ROW_BYTES / threads - LAG, 0, MOST_SLEEP_LEAD);
}

// More rows at once than 40 / LAG would only wait on each other.
constexpr int MOST_ROWS_AT_ONCE = 12;

// What the rows share: the picture, the error each row hands down, and how far each row has
// come (its bytes chosen so far, in the page).
struct Shared {
  const LinearPicture& picture;
  Dither dither;
  uint8_t* page;
  int sleepLead = 0;  // see sleepLead()
  MatchPalette palette = makeMatchPalette(hgrPalette, 6);
  Lab blurredLab[6][6][6];
  // The error handed down to each row (two rows of margin below, two dots at each side): row y
  // adds to row y + 1 only. Atkinson's share two rows down goes to `twoDown` first, which row
  // y + 1 moves in just before its own first share, so the sums come in the order of a
  // conversion row after row.
  static constexpr int STRIDE = apple::HIRES_DOTS + 4;
  std::vector<Linear> pending = std::vector<Linear>((apple::HIRES_ROWS + 2) * STRIDE);
  std::vector<Linear> twoDown = std::vector<Linear>((apple::HIRES_ROWS + 2) * STRIDE);
  // The picture blurred along each row.
  std::vector<Linear> pictureRows = std::vector<Linear>(apple::HIRES_ROWS * apple::HIRES_DOTS);
  std::vector<sp::Mark> chosen = std::vector<sp::Mark>(apple::HIRES_ROWS);
  sp::ShownTriples triples;

  Shared(const LinearPicture& p, Dither d, uint8_t* out) : picture(p), dither(d), page(out) {
    sp::blurLab(palette, blurredLab);
  }

  Linear& pendingAt(std::vector<Linear>& rows, int y, int x) {
    return rows[static_cast<size_t>(y) * STRIDE + x + 2];
  }
  const Linear* pictureRow(int y) const {
    return pictureRows.data() + static_cast<size_t>(y) * apple::HIRES_DOTS;
  }
  const uint8_t* pageRow(int y) const { return page + apple::hiresRowOffset(y); }
};

// One of a byte's few best values with the dots before the next byte settled.
struct Tried {
  uint8_t bytes[apple::HIRES_ROW_BYTES + 1];
  Linear wants[apple::HIRES_DOTS];
  RowSearch::Walk walk;  // of the next byte
};

// One thread's row.
struct RowWork {
  RowSearch search;
  Tried tried;
  // The few best values of byte nextByte, found in the look-ahead, for when the byte before it
  // takes the value nextAfter.
  Kept nextBest;
  int nextByte = -1, nextAfter = -1;
  int y = 0;
  // Dots before `settled` have their final colours and have handed on their error; a dot's
  // colour is final once the dot two to its right is chosen.
  int settled = 0;
  Carry carry;
  int ready = 0;  // dots whose wanted colours and row-above look are in place
  // The row above as far as it was last seen chosen, copied out of the page: the page's row is
  // still being written on another thread, and reading it there byte by byte moved its cache
  // line between the two processors at every byte.
  int aboveSeen = 0;
  uint8_t aboveCopy[apple::HIRES_ROW_BYTES] = {};
  const uint8_t* rowAbove = nullptr;  // aboveCopy on every row but the first

  // The value byte k of this row probably takes: the row above's there, on the first row the
  // byte before.
  int prefer(int k) const {
    if (rowAbove) return rowAbove[k];
    return k > 0 ? search.row[k - 1] : 0;
  }

  explicit RowWork(const Shared& s)
      : search{s.palette,
               s.blurredLab,
               {s.dither == Dither::Floyd, s.dither == Dither::Atkinson},
               {},
               {},
               {},
               false,
               s.dither == Dither::None,
               {},
               {},
               {},
               {},
               {},
               {}} {
    search.blurGaps();
  }
};

// The colour of dot x of a finished part of a row, blurred along the row as the eye sees it.
Linear shownBlurred(const Shared& s, const uint8_t* row, int x) {
  const Linear &a = s.palette.linear[hgrDotColour(row, x > 0 ? x - 1 : x)],
               &b = s.palette.linear[hgrDotColour(row, x)],
               &c = s.palette.linear[hgrDotColour(row, x + 1 < apple::HIRES_DOTS ? x + 1 : x)];
  return {(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4};
}

// Row y's set-up: the wanted colours of its dots, and the row-above look forgotten.
void setUpRow(RowWork& w, const Shared& s, int y) {
  RowSearch& search = w.search;
  w.y = y;
  w.settled = 0;
  w.ready = 0;
  w.aboveSeen = 0;
  std::memset(w.aboveCopy, 0, sizeof w.aboveCopy);
  w.carry = Carry{};
  w.rowAbove = y > 0 ? w.aboveCopy : nullptr;
  std::memset(search.row, 0, sizeof search.row);
  wantedColours(s.picture, y, search.want);
  const float* row = s.picture.pixels.data() + 3 * static_cast<size_t>(y) * s.picture.width;
  auto half = [&](int h) {
    const float* p = row + 3 * std::min(h, s.picture.width - 1);
    return Linear{p[0], p[1], p[2]};
  };
  for (int k = 1; k < apple::HIRES_ROW_BYTES; ++k) {
    const Linear a = half(14 * k - 1), b = half(14 * k), c = half(14 * k + 1);
    search.gapWant[k] =
        oklabOf({(a.r + 2 * b.r + c.r) / 4, (a.g + 2 * b.g + c.g) / 4, (a.b + 2 * b.b + c.b) / 4});
  }
  search.above = y > 0 && (search.diffusion.floyd || search.diffusion.atkinson);
  if (search.above)
    for (auto& byDot : search.aboveCosts)
      for (auto& byLeft : byDot)
        for (auto& byMiddle : byLeft)
          for (float& slot : byMiddle) slot = -1.0f;
}

// Makes the dots up to `end` ready for the search, once the rows above are far enough: each
// wanted colour with the error the rows above hand down (or the ordered dither's offset), and
// the look of the row above there, the picture's and the screen's.
void readyDots(RowWork& w, Shared& s, int end) {
  RowSearch& search = w.search;
  const int y = w.y;
  for (int x = w.ready; x < end; ++x) {
    const Linear& e = s.pendingAt(s.pending, y, x);
    const float o = s.dither == Dither::Bayer ? bayerOffset(x, y) * 0.5f : 0.0f;
    for (Linear& want : search.want[x])
      want = {want.r + e.r + o, want.g + e.g + o, want.b + e.b + o};
    if (!search.above) continue;
    const Linear &p0 = s.pictureRow(y > 1 ? y - 2 : y - 1)[x], &p1 = s.pictureRow(y - 1)[x],
                 &p2 = s.pictureRow(y)[x];
    search.aboveLab[x] = oklabOf(
        {(p0.r + 2 * p1.r + p2.r) / 4, (p0.g + 2 * p1.g + p2.g) / 4, (p0.b + 2 * p1.b + p2.b) / 4});
    const Linear s0 = shownBlurred(s, s.pageRow(y > 1 ? y - 2 : y - 1), x),
                 s1 = shownBlurred(s, w.rowAbove, x);
    search.aboveShown[x] = {s0.r + 2 * s1.r, s0.g + 2 * s1.g, s0.b + 2 * s1.b};
    search.findLeastAbove(x, s.triples);
  }
  w.ready = std::max(w.ready, end);
}

// Every value of byte k on its own, keeping the few best: the lowest costs, of equal costs the
// lower value first, and no cost of 1e30 or more (the empty places rank before those). That is
// what trying the values in order and keeping one only when it costs less than a kept one gives,
// whatever the order they come in. A value whose partial sum is above the sixth cost kept ranks
// after those six, so it is left out.
Kept keepBest(RowSearch& search, const RowSearch::Walk& walk, int prefer) {
  Kept best;
  search.walk(
      walk, prefer, [&](float partial) { return partial > best.costs[LOOKAHEAD - 1]; },
      [&](int value, float c) { best.keep(value, c); });
  return best;
}

Kept searchByte(RowWork& w, int k) {
  if (w.nextByte == k && w.search.row[k - 1] == w.nextAfter) return w.nextBest;
  return keepBest(w.search, w.search.plan(w.search.row, w.search.wanted, k, w.settled, w.carry),
                  w.prefer(k));
}

// The few best values of byte k again, each with the best byte after it (the last two dots of a
// byte change colour with the next byte's first ones); the value whose total is lowest. Taken
// one after the other, each is skipped once its own part (up to x1 - 2) costs no less than the
// lowest total so far, and the next byte's best is searched only below what is left of that
// total: the lower of that bound and the lowest cost of the next byte's values. The first value
// (the likeliest choice) has its next byte's few best found in full, not only the best: the
// very search that byte would have, done now.
int lookAhead(RowWork& w, int k, const Kept& best) {
  RowSearch& search = w.search;
  const int x1 = 7 * k + 7;
  int chosen = best.values[0] >= 0 ? best.values[0] : 0;
  float lowest = 1e30f;
  for (int i = 0; i < LOOKAHEAD && best.costs[i] < 1e30f; ++i) {
    Tried& t = w.tried;
    std::memcpy(t.bytes, search.row, sizeof t.bytes);
    t.bytes[k] = static_cast<uint8_t>(best.values[i]);
    const float part = search.cost(t.bytes, k, w.settled, w.carry, x1 - 2, 1e30f);
    if (part >= lowest) continue;
    int nextSettled = w.settled;
    Carry nextCarry = w.carry;
    search.settle(t.bytes, t.wants, nextSettled, nextCarry, x1 - 2, [](int, const Linear&) {});
    t.walk = search.plan(t.bytes, t.wants, k + 1, nextSettled, nextCarry);
    float next = lowest - part;
    if (i == 0) {
      w.nextBest = keepBest(search, t.walk, w.prefer(k + 1));
      w.nextByte = k + 1;
      w.nextAfter = best.values[0];
      if (w.nextBest.values[0] >= 0) next = std::min(next, w.nextBest.costs[0]);
    } else {
      search.walk(
          t.walk, w.prefer(k + 1), [&](float partial) { return !(partial < next); },
          [&](int, float c) { next = std::min(next, c); });
    }
    const float total = part + next;
    if (total < lowest) {
      lowest = total;
      chosen = best.values[i];
    }
  }
  return chosen;
}

// Byte k takes `value`: the colours of its dots but the last two (all, at the row's end) become
// final and their error goes on along the row and to the rows below as the dither says.
void settleByte(RowWork& w, Shared& s, int k, int value) {
  RowSearch& search = w.search;
  search.row[k] = static_cast<uint8_t>(value);
  const int y = w.y;
  auto toRowsBelow = [&](int x, const Linear& e) {
    if (search.diffusion.floyd) {
      addScaled(s.pendingAt(s.pending, y + 1, x - 1), e, sp::FLOYD_SHARE * 3 / 16);
      addScaled(s.pendingAt(s.pending, y + 1, x), e, sp::FLOYD_SHARE * 5 / 16);
      addScaled(s.pendingAt(s.pending, y + 1, x + 1), e, sp::FLOYD_SHARE * 1 / 16);
    } else if (search.diffusion.atkinson) {
      // Row y - 1's share two rows down, in before this row's first share there.
      Linear& first = s.pendingAt(s.pending, y + 1, x + 1);
      first = s.pendingAt(s.twoDown, y + 1, x + 1);
      if (x == 0) s.pendingAt(s.pending, y + 1, x) = s.pendingAt(s.twoDown, y + 1, x);
      for (Linear* d : {&s.pendingAt(s.pending, y + 1, x - 1), &s.pendingAt(s.pending, y + 1, x),
                        &s.pendingAt(s.pending, y + 1, x + 1), &s.pendingAt(s.twoDown, y + 2, x)})
        addScaled(*d, e, 1.0f / 8);
    }
  };
  search.settle(search.row, search.wanted, w.settled, w.carry,
                k + 1 < apple::HIRES_ROW_BYTES ? 7 * k + 5 : apple::HIRES_DOTS, toRowsBelow);
  s.page[apple::hiresRowOffset(y) + k] = static_cast<uint8_t>(value);
}

void convertRow(RowWork& w, Shared& s, int y) {
  setUpRow(w, s, y);
  w.nextByte = -1;
  for (int k = 0; k < apple::HIRES_ROW_BYTES; ++k) {
    const int need = std::min(k + LAG, apple::HIRES_ROW_BYTES);
    if (y > 0 && w.aboveSeen < need) {
      const int seen =
          s.chosen[y - 1].await(need, std::min(need + s.sleepLead, apple::HIRES_ROW_BYTES));
      std::memcpy(w.aboveCopy + w.aboveSeen, s.pageRow(y - 1) + w.aboveSeen, seen - w.aboveSeen);
      w.aboveSeen = seen;
    }
    readyDots(w, s, std::min(7 * k + 15, apple::HIRES_DOTS));
    const Kept best = searchByte(w, k);
    int chosen = best.values[0] >= 0 ? best.values[0] : 0;
    if (k + 1 < apple::HIRES_ROW_BYTES) chosen = lookAhead(w, k, best);
    settleByte(w, s, k, chosen);
    s.chosen[y].reach(k + 1);
  }
}

// A colour the six cannot mix brought into their reach, before error diffusion takes it in: of
// the colour brought in at its own hue (intoHull) and its foot on the plane of each face of the
// hull (brought in the same way when that lies outside), the one nearest in OKLab. A foot often
// lies nearer than the own hue's point (for #FEFBBD 0.059 against 0.067), and the quality
// bench's saturated colours come out nearer so; the nearest point of the hull's edges, nearer
// still, would make a pale yellow white and green, which the search lays out as rows of green.
// Without this, diffusion handed on an error no colour could pay back, and where a channel then
// went past 1 it was lost: a pale yellow (#FEFBBD) came out in rows of white, white, green.
Linear intoReach(const MatchPalette& palette, const Linear& c) {
  if (insideHull(palette, c)) return c;
  const Lab want = oklabOf(c);
  Linear best = intoHull(palette, c);
  float nearest = labDistance2(oklabOf(best), want);
  for (const HullFace& f : palette.hull) {
    const float out = f.nx * c.r + f.ny * c.g + f.nz * c.b - f.offset;
    Linear foot{c.r - out * f.nx, c.g - out * f.ny, c.b - out * f.nz};
    if (!insideHull(palette, foot)) foot = intoHull(palette, foot);
    const float d = labDistance2(oklabOf(foot), want);
    if (d < nearest) nearest = d, best = foot;
  }
  return best;
}

}  // namespace

void convertHgr(const LinearPicture& original, Dither dither, uint8_t* page, const HgrRun& run) {
  std::memset(page, 0, apple::HIRES_PAGE_SIZE);
  // Under error diffusion the search works towards the picture brought into the six colours'
  // reach: its wanted colours, the row above's look and the gaps'.
  LinearPicture reachable;
  if (dither == Dither::Floyd || dither == Dither::Atkinson) {
    reachable = original;
    const MatchPalette palette = makeMatchPalette(hgrPalette, 6);
    float* p = reachable.pixels.data();
    for (size_t i = 0; i + 2 < reachable.pixels.size(); i += 3) {
      const Linear c = intoReach(palette, {p[i], p[i + 1], p[i + 2]});
      p[i] = c.r, p[i + 1] = c.g, p[i + 2] = c.b;
    }
  }
  const LinearPicture& picture = reachable.pixels.empty() ? original : reachable;
  auto shared = std::make_unique<Shared>(picture, dither, page);
  for (int y = 0; y < apple::HIRES_ROWS; ++y) {
    Linear want[apple::HIRES_DOTS][2], plain[apple::HIRES_DOTS];
    wantedColours(picture, y, want);
    for (int x = 0; x < apple::HIRES_DOTS; ++x) plain[x] = want[x][0];
    blurRow(plain, shared->pictureRows.data() + static_cast<size_t>(y) * apple::HIRES_DOTS);
  }
  const int threads =
      run.threads > 0 ? run.threads : std::min(platform::usableProcessors(), MOST_ROWS_AT_ONCE);
  shared->sleepLead = sleepLead(threads);
  std::vector<std::unique_ptr<RowWork>> works;
  for (int t = 0; t < threads; ++t) works.push_back(std::make_unique<RowWork>(*shared));
  std::atomic<int> rowsDone{0};
  auto task = [&](int t, int y) {
    convertRow(*works[t], *shared, y);
    const int done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
    // Only the calling thread reports: the callback need not be safe to call from others.
    if (t == 0 && run.progress)
      run.progress(run.progressContext, static_cast<double>(done) / apple::HIRES_ROWS);
  };
  sp::runCrew(threads, apple::HIRES_ROWS, task);
}

}  // namespace sixpic
