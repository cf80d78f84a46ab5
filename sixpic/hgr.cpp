#include "sixpic/hgr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "sixpic/colour.h"

namespace {

using apple::hiresLit;
using apple::hiresPaletteBit;
using apple::shownHgrColours;

}  // namespace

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

// A few threads, made once a picture, that share out the tasks of a job: each takes the next
// task left until none is, the calling thread too. A job lasts microseconds, mostly too short
// to sleep between, so a thread waits spinning for a while before it sleeps. A thread that
// wakes late finds the tasks taken and waits again: no job waits for a thread not working on it.
class Crew {
  // How long a thread spins, in waits of a pause each (tens of microseconds): longer than the
  // work between two jobs, short enough to give the processor back to other programs soon.
  static constexpr int SPINS = 2000;

  // Waits until `a` is no longer `old`: spinning, then asleep on `woken`, which whoever
  // changes `a` notifies after taking and leaving `lock` (so that no wake-up is lost between
  // the last look and the sleep).
  template <typename T>
  void awaitChange(const std::atomic<T>& a, T old, std::condition_variable& woken) {
    for (int spins = 0; spins < SPINS; ++spins) {
      if (a.load(std::memory_order_acquire) != old) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    std::unique_lock<std::mutex> held(lock);
    woken.wait(held, [&] { return a.load(std::memory_order_acquire) != old; });
  }

  void wake(std::condition_variable& woken, bool all) {
    { std::lock_guard<std::mutex> held(lock); }
    if (all) {
      woken.notify_all();
    } else {
      woken.notify_one();
    }
  }

 public:
  Crew() : n(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)) {
    for (int t = 1; t < n; ++t) threads.emplace_back([this, t] { serve(t); });
  }
  ~Crew() {
    stop = true;
    ticket.fetch_add(uint64_t{1} << 32, std::memory_order_release);
    wake(jobWoken, true);
    for (std::thread& t : threads) t.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  int size() const { return n; }

  // Runs task(thread, i) for i = 0 .. count - 1 (count below 65536), thread 0 .. size() - 1.
  template <typename Task>
  void share(int count, Task task) {
    if (count <= 0) return;
    call = [](void* j, int t, int i) { (*static_cast<Task*>(j))(t, i); };
    context = &task;
    finished.store(0, std::memory_order_relaxed);
    const uint64_t job = (ticket.load(std::memory_order_relaxed) >> 32) + 1;
    ticket.store(job << 32 | static_cast<uint64_t>(count) << 16, std::memory_order_release);
    wake(jobWoken, true);
    work(0);
    for (int now; (now = finished.load(std::memory_order_acquire)) < count;)
      awaitChange(finished, now, doneWoken);
  }

 private:
  // The ticket: the job's number (bits 32 up), its count of tasks (16 .. 31) and the next task
  // to take (0 .. 15). Taking a task moves the ticket on; the job's `call` and `context` stay
  // as they are until all its tasks are finished, so a thread that took one may read them.
  void work(int t) {
    for (uint64_t now = ticket.load(std::memory_order_acquire);;) {
      const int count = static_cast<int>(now >> 16 & 0xFFFF), next = static_cast<int>(now & 0xFFFF);
      if (next >= count) return;
      if (!ticket.compare_exchange_weak(now, now + 1, std::memory_order_acquire)) continue;
      call(context, t, next);
      if (finished.fetch_add(1, std::memory_order_release) + 1 == count) wake(doneWoken, false);
      now = ticket.load(std::memory_order_acquire);
    }
  }

  void serve(int t) {
    for (uint64_t seen = 0;;) {
      awaitChange(ticket, seen, jobWoken);
      if (stop) return;
      work(t);
      seen = ticket.load(std::memory_order_acquire);
      if ((seen & 0xFFFF) < (seen >> 16 & 0xFFFF)) seen = ~seen;  // tasks left: look again
      // The ticket seen may be the last, moved on by the destructor after `stop` was set.
      if (stop) return;
    }
  }

  const int n;
  std::vector<std::thread> threads;
  void (*call)(void*, int, int) = nullptr;
  void* context = nullptr;
  std::atomic<uint64_t> ticket{0};
  std::atomic<int> finished{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable jobWoken, doneWoken;
};

// Lowers a shared bound to `v` when `v` is below it.
inline void lowerTo(std::atomic<float>& bound, float v) {
  float now = bound.load(std::memory_order_relaxed);
  while (v < now && !bound.compare_exchange_weak(now, v, std::memory_order_relaxed)) {
  }
}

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
  // Filled as they come up, by whichever thread needs one first: every thread works out the
  // same float.
  std::atomic<float> aboveCosts[HIRES_DOTS][6][6][6];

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

  // Adds dot x's cost: its blurred wanted colour (OKLab) against the blur of the colours it and
  // its neighbours show, then its part in the row above.
  [[gnu::always_inline]] void addDot(float& total, int x, const Lab& wantLab, int l, int m, int r) {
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
  float cost(const uint8_t* bytes, int k, int settled, const Carry& carry, int upto, float bound) {
    const int x1 = 7 * k + 7;
    Linear w[12];
    int s[12];
    const int first = settled > 0 ? settled - 1 : 0;
    Carry c = carry;
    int last = 0;
    for (int x = first; x <= x1 && x < HIRES_DOTS; ++x)
      showDot(bytes, wanted, x, last = x - first, settled, x1, hgrDotColour(bytes, x), c, w, s);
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
    std::atomic<float>& slot = aboveCosts[x][l][m][r];
    float known = slot.load(std::memory_order_relaxed);
    if (known < 0) {
      const Linear &a = palette.linear[l], &b = palette.linear[m], &c = palette.linear[r];
      const Linear& u = aboveShown[x];
      const Linear v{(u.r + (a.r + 2 * b.r + c.r) / 4) / 4, (u.g + (a.g + 2 * b.g + c.g) / 4) / 4,
                     (u.b + (a.b + 2 * b.b + c.b) / 4) / 4};
      known = ABOVE_WEIGHT * std::sqrt(labDistance2(oklabOf(v), aboveLab[x]));
      slot.store(known, std::memory_order_relaxed);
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
    const Linear* wants;
    // Which dots from first - 2 on are lit, byte k's as far as the walk has come, and the
    // palette bits of their bytes: the colour of dot first + i is then a look-up.
    unsigned lits, palettes, otherPalettes;
    int byteAt;  // where byte k's dots start in `lits`
    Carry carry;
    Linear w[12];
    int s[12];
    int shown[8];    // how many dots (from `first`) level L shows: those two or more to the left of
    int summed[8];   // the first unknown dot; and up to which dot the costs are then known
    bool sameWants;  // without error diffusion the wanted colours depend only on the palette bit
    Lab wantLab[2][12];
    unsigned haveLab[2];
    int path;  // the bits of dots 0 .. PATH_LEVELS - 1 of the part of the tree walked
  };

  // The tree is cut into parts below the palette bit and the first PATH_LEVELS dots, for threads
  // to share.
  static constexpr int PATH_LEVELS = 3;
  static constexpr int PARTS = 2 << PATH_LEVELS;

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
        addDot(total, x, oklabOf(blurred(a.w, l, i, r)), a.s[l], a.s[i], a.s[r]);
      } else {
        Lab* labs = a.wantLab[p >> 7];
        unsigned& have = a.haveLab[p >> 7];
        if (!(have >> i & 1)) labs[i] = oklabOf(blurred(a.w, l, i, r)), have |= 1u << i;
        addDot(total, x, labs[i], a.s[l], a.s[i], a.s[r]);
      }
      if (cut(total)) return;
    }
    if (level == 7) {
      found(p | bits, total);
      return;
    }
    if (level < PATH_LEVELS)
      return walkLevel(a, level + 1, bits | (a.path & 1 << level), c, total, cut, found);
    walkLevel(a, level + 1, bits, c, total, cut, found);
    walkLevel(a, level + 1, bits | 1 << level, c, total, cut, found);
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
    a.last = std::min(a.x1, HIRES_DOTS - 1) - a.first;
    std::memcpy(a.bytes, bytes, sizeof a.bytes);
    // Dot x shows its colour once the dots to x + 2 are known: with the bits of dots 0 .. L - 1
    // of the byte, those to 7k + L - 3; the last level knows them all (the next byte is blank).
    // Dot x's cost needs the colour of the dot after it (or its own at the row's end).
    for (int level = 0; level < 8; ++level) {
      a.shown[level] =
          level < 7 ? std::clamp(7 * k + level - 3 - a.first + 1, 0, a.last + 1) : a.last + 1;
      int x = settled;
      while (x < a.x1 && x < HIRES_DOTS && std::min(x - a.first + 1, a.last) < a.shown[level]) ++x;
      a.summed[level] = x;
    }
    a.sameWants = !diffusion.floyd && !diffusion.atkinson;
    a.haveLab[0] = a.haveLab[1] = 0;
    a.byteAt = 7 * k - (a.first - 2);
    a.lits = a.otherPalettes = 0;
    for (int x = a.first - 2; x <= a.x1 + 2; ++x)
      if (x >= 0 && x < HIRES_DOTS && x / 7 != k) {
        a.lits |= hiresLit(bytes, x) << (x - (a.first - 2));
        a.otherPalettes |= hiresPaletteBit(bytes, x) << (x - (a.first - 2));
      }
    return a;
  }

  // Walks one part of the tree (of PARTS, each the values of one palette bit and one set of the
  // first dots).
  template <typename Cut, typename Found>
  void walkPart(Walk a, int part, Cut cut, Found found) {
    a.bytes[a.k] = static_cast<uint8_t>(part >> PATH_LEVELS << 7);
    a.palettes = a.otherPalettes | (part >> PATH_LEVELS) * (127u << a.byteAt);
    a.path = part & ((1 << PATH_LEVELS) - 1);
    walkLevel(a, 0, 0, a.carry, 0.0f, cut, found);
  }

  // Makes the colours of the dots from `settled` to `end` of the row `bytes` final and hands
  // their error on, keeping what each wanted in `wants`; each error goes to `below` too.
  template <typename Below>
  void settle(const uint8_t* bytes, Linear* wants, int& settled, Carry& carry, int end,
              Below below) {
    for (int x = settled; x < end; ++x) {
      const Linear w = diffusion.with(want[x][bytes[x / 7] >> 7], carry);
      wants[x] = w;
      const Linear& s = palette.linear[hgrDotColour(bytes, x)];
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
  Crew crew;
  std::vector<Kept> kept(static_cast<size_t>(crew.size()));
  // Each of a byte's few best values with the dots before the next byte settled.
  struct Tried {
    uint8_t bytes[HIRES_ROW_BYTES + 1];
    Linear wants[HIRES_DOTS];
    RowSearch::Walk walk;  // of the next byte
  };
  std::vector<Tried> tries(LOOKAHEAD);
  RowSearch search{palette,
                   blurredLab,
                   {dither == DITHER_FLOYD, dither == DITHER_ATKINSON},
                   {},
                   {},
                   {},
                   false,
                   dither == DITHER_NONE,
                   {},
                   {},
                   {}};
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
      for (auto& byDot : search.aboveCosts)
        for (auto& byLeft : byDot)
          for (auto& byMiddle : byLeft)
            for (std::atomic<float>& slot : byMiddle) slot.store(-1.0f, std::memory_order_relaxed);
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
      // gives, whatever the order they come in. Each thread keeps its own few best, and the few
      // best of all are the few best of theirs. A value whose partial sum is above the sixth cost
      // a thread keeps ranks after those six, so it is left out.
      std::atomic<float> sixth{1e30f};
      std::fill(kept.begin(), kept.end(), Kept{});
      const RowSearch::Walk walk = search.plan(search.row, search.wanted, k, settled, carry);
      crew.share(RowSearch::PARTS, [&](int t, int part) {
        Kept& mine = kept[t];
        search.walkPart(
            walk, part,
            [&](float partial) {
              return partial >
                     std::min(mine.costs[LOOKAHEAD - 1], sixth.load(std::memory_order_relaxed));
            },
            [&](int v, float c) {
              mine.keep(v, c);
              if (mine.costs[LOOKAHEAD - 1] < 1e30f) lowerTo(sixth, mine.costs[LOOKAHEAD - 1]);
            });
      });
      Kept all;
      for (int t = 0; t < crew.size(); ++t)
        for (int i = 0; i < LOOKAHEAD && kept[t].values[i] >= 0; ++i)
          all.keep(kept[t].values[i], kept[t].costs[i]);
      const int* best = all.values;
      const float* bestCosts = all.costs;
      // Then the few best again, each with the best byte after it: the last two dots of a byte
      // change colour with the next byte's first ones.
      int chosen = best[0] >= 0 ? best[0] : 0;
      if (k + 1 < HIRES_ROW_BYTES) {
        // Taken one after the other, each would be skipped once its own part (up to x1 - 2)
        // costs no less than the lowest total so far, and the next byte's best searched only
        // below what is left of that total. Here the first is searched on its own, then all the
        // others at once below what the first leaves them (the lowest total so far can only be
        // lower), and each part is worked out in full. The next byte's best below a bound is the
        // lower of the bound and the lowest cost of its values: a value cut short has a partial
        // sum no lower than a cost found already (or the bound), so this minimum is the same
        // float whatever the order the threads find the values in. A part cut short is no lower
        // than the lowest total either. So with the lower bound applied afterwards the totals
        // and choices are the same floats, in the same order.
        float parts[LOOKAHEAD];
        std::atomic<float> nexts[LOOKAHEAD];
        int tried = 0;
        for (; tried < LOOKAHEAD && bestCosts[tried] < 1e30f; ++tried) {
          Tried& t = tries[tried];
          std::memcpy(t.bytes, search.row, sizeof t.bytes);
          t.bytes[k] = static_cast<uint8_t>(best[tried]);
          parts[tried] = search.cost(t.bytes, k, settled, carry, x1 - 2, 1e30f);
          int nextSettled = settled;
          Carry nextCarry = carry;
          search.settle(t.bytes, t.wants, nextSettled, nextCarry, x1 - 2,
                        [](int, const Linear&) {});
          t.walk = search.plan(t.bytes, t.wants, k + 1, nextSettled, nextCarry);
        }
        auto lookAhead = [&](int from, int to) {
          crew.share((to - from) * RowSearch::PARTS, [&](int, int task) {
            const int i = from + task / RowSearch::PARTS;
            std::atomic<float>& lowest = nexts[i];
            search.walkPart(
                tries[i].walk, task % RowSearch::PARTS,
                [&](float partial) { return !(partial < lowest.load(std::memory_order_relaxed)); },
                [&](int, float c) { lowerTo(lowest, c); });
          });
        };
        if (tried > 0) {
          nexts[0].store(1e30f - parts[0], std::memory_order_relaxed);
          lookAhead(0, 1);
          const float first = parts[0] + nexts[0].load(std::memory_order_relaxed);
          for (int i = 1; i < tried; ++i)
            nexts[i].store(first - parts[i], std::memory_order_relaxed);
          lookAhead(1, tried);
        }
        float lowest = 1e30f;
        for (int i = 0; i < tried; ++i) {
          if (parts[i] >= lowest) continue;
          const float total =
              parts[i] + std::min(lowest - parts[i], nexts[i].load(std::memory_order_relaxed));
          if (total < lowest) {
            lowest = total;
            chosen = best[i];
          }
        }
      }
      search.row[k] = static_cast<uint8_t>(chosen);
      search.settle(search.row, search.wanted, settled, carry,
                    k + 1 < HIRES_ROW_BYTES ? x1 - 2 : HIRES_DOTS, toRowsBelow);
    }
    std::memcpy(page + hiresRowOffset(y), search.row, HIRES_ROW_BYTES);
    {
      Linear shown[HIRES_DOTS];
      for (int x = 0; x < HIRES_DOTS; ++x) shown[x] = palette.linear[hgrDotColour(search.row, x)];
      blurRow(shown, rowOf(shownRows, y));
    }
  }
}
