// sixpic's hi-res: the colours a row of bytes shows, and the byte search run on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "apple/hires.h"
#include "sixpic/colour.h"
#include "sixpic/crew.h"
#include "sixpic/hgr.h"
#include "sixpic/hgr_lab.h"
#include "sixpic/hgr_search.h"

using namespace sixpic;

namespace {

using namespace apple;  // the hi-res colours and the row renderer

// A 560 x 192 picture in linear light, already on the hi-res grid: smooth colour fields with a
// little noise and a few hard edges, so that every dither has errors to hand on.
LinearPicture fieldPicture() {
  LinearPicture p;
  p.width = 2 * HIRES_DOTS;
  p.height = HIRES_ROWS;
  p.pixels.resize(static_cast<size_t>(3) * p.width * p.height);
  uint32_t seed = 12345;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 24) / 255.0f * 0.1f;
      float* px = &p.pixels[3 * (static_cast<size_t>(y) * p.width + x)];
      px[0] = 0.5f + 0.45f * std::sin(x * 0.013f + y * 0.02f);
      px[1] = static_cast<float>(y) / p.height;
      px[2] = x < 200 ? 0.9f : noise;
      if (x > 300 && x < 420 && y > 60 && y < 140) px[0] = px[1] = 0.8f, px[2] = 0.05f;
    }
  return p;
}

std::vector<uint8_t> pageOf(const LinearPicture& p, Dither d, int threads) {
  std::vector<uint8_t> page(HIRES_PAGE_SIZE);
  HgrRun run;
  run.threads = threads;
  convertHgr(p, d, page.data(), run);
  return page;
}

}  // namespace

// Each case: a row's first bytes (the rest 0), a dot, and the colour it shows, worked out from
// the NTSC rules: a lit dot by a lit dot is white, a lone lit dot shows its column's colour (even
// violet or blue, odd green or orange, by its byte's palette bit), an unlit dot between two lone
// lit dots of one palette bit shows their colour, anything else is black.
TEST(SixpicHgr, DotColoursFollowTheNtscRules) {
  struct Case {
    uint8_t b0, b1;
    int x;
    HgrColour colour;
  } cases[] = {
      {0x01, 0x00, 0, HgrColour::Violet},  // dot 0 alone, even
      {0x81, 0x00, 0, HgrColour::Blue},
      {0x02, 0x00, 1, HgrColour::Green},  // dot 1 alone, odd
      {0x82, 0x00, 1, HgrColour::Orange},
      {0x03, 0x00, 0, HgrColour::White},  // two lit side by side
      {0x03, 0x00, 1, HgrColour::White},
      {0x05, 0x00, 1, HgrColour::Violet},  // 0 and 2 lit, 1 between them shows their colour
      {0x85, 0x00, 1, HgrColour::Blue},
      {0x0D, 0x00, 1, HgrColour::Black},  // 0, 2 and 3 lit: 2 is white, so 1 is not filled in
      {0x00, 0x01, 7, HgrColour::Green},  // dot 7 (odd, first of byte 1) alone
      {0x40, 0x01, 6, HgrColour::White},  // dots 6 and 7 lit across the byte boundary
      {0x20, 0x81, 6, HgrColour::Black},  // 5 and 7 lit in bytes of different palette bits
      {0x20, 0x01, 6, HgrColour::Green},  // the same with one palette bit: 6 shows 5's colour
      {0x00, 0x00, 3, HgrColour::Black},
  };
  for (const Case& c : cases) {
    uint8_t row[HIRES_ROW_BYTES] = {c.b0, c.b1};
    EXPECT_EQ(hgrDotColour(row, c.x), colourIndex(c.colour))
        << "bytes " << int(c.b0) << " " << int(c.b1) << ", dot " << c.x;
  }
  // The row's last dot, lit and alone: odd column 279, bit 6 of byte 39.
  uint8_t row[HIRES_ROW_BYTES] = {};
  row[39] = 0xC0;
  EXPECT_EQ(hgrDotColour(row, 279), colourIndex(HgrColour::Orange));
}

TEST(SixpicHgr, ThePaletteBitMovesTheDotsHalfADot) {
  uint8_t row[HIRES_ROW_BYTES] = {0x01, 0x81};  // dot 0 violet, dot 7 lit alone with bit 7 set
  uint8_t half[2 * HIRES_DOTS];
  renderHgrRow(row, half);
  // Dot 0 on half-dots 0 and 1; dot 7 (odd, palette bit 1: orange) on 15 and 16, not 14.
  EXPECT_EQ(half[0], colourIndex(HgrColour::Violet));
  EXPECT_EQ(half[1], colourIndex(HgrColour::Violet));
  EXPECT_EQ(half[2], colourIndex(HgrColour::Black));
  EXPECT_EQ(half[14], colourIndex(HgrColour::Black));
  EXPECT_EQ(half[15], colourIndex(HgrColour::Orange));
  EXPECT_EQ(half[16], colourIndex(HgrColour::Orange));
  EXPECT_EQ(half[17], colourIndex(HgrColour::Black));
  // The last dot with palette bit 1 covers only half-dot 559: the screen ends there.
  uint8_t last[HIRES_ROW_BYTES] = {};
  last[39] = 0xC0;
  renderHgrRow(last, half);
  EXPECT_EQ(half[558], colourIndex(HgrColour::Black));
  EXPECT_EQ(half[559], colourIndex(HgrColour::Orange));
}

// The search's OKLab is oklabOf's, bit for bit, so that its choices are the ones oklabOf would
// make: over a grid of colours, components below 0 and above 1, and the cube root's cut-off at
// 1e-12.
TEST(SixpicHgr, SearchOklabIsOklabOfBitForBit) {
  std::vector<float> values = {-0.5f, -1e-30f, 0.0f, 1e-13f,       1e-12f, 2e-12f,
                               1e-9f, 1e-6f,   1.0f, 1.0f + 1e-6f, 1.7f,   40.0f};
  for (int i = 1; i < 64; ++i) values.push_back(i / 64.0f + i * 1e-4f);
  int differ = 0;
  for (float r : values)
    for (float g : values)
      for (float b : values) {
        const Lab want = oklabOf({r, g, b}), got = sixpic::labOf({r, g, b});
        if (std::memcmp(&want, &got, sizeof want) != 0 && ++differ <= 5)
          ADD_FAILURE() << r << " " << g << " " << b << ": " << got.L << " " << got.a << " "
                        << got.b << " against " << want.L << " " << want.a << " " << want.b;
      }
  EXPECT_EQ(differ, 0);
}

// The bound the walk uses takes the least over the colours a dot and its neighbours can show
// together; every three a row of random bytes shows must be among them.
TEST(SixpicHgr, EveryThreeColoursARowShowsAreAmongThoseCounted) {
  const auto triples = std::make_unique<sixpic::ShownTriples>();
  uint32_t seed = 7;
  for (int n = 0; n < 3000; ++n) {
    uint8_t row[HIRES_ROW_BYTES];
    for (uint8_t& b : row)
      seed = seed * 1664525u + 1013904223u, b = static_cast<uint8_t>(seed >> 24);
    // Sparse rows too, where lone dots and the gaps between them show colours.
    if (n % 2)
      for (uint8_t& b : row)
        seed = seed * 1664525u + 1013904223u, b &= static_cast<uint8_t>(seed >> 24) | 0x80;
    for (int x = 0; x < HIRES_DOTS; ++x) {
      const int t = hgrDotColour(row, x > 0 ? x - 1 : x) * 36 + hgrDotColour(row, x) * 6 +
                    hgrDotColour(row, x + 1 < HIRES_DOTS ? x + 1 : x);
      const int kind = sixpic::ShownTriples::kind(x);
      const uint8_t* list = triples->list[kind];
      ASSERT_NE(std::find(list, list + triples->count[kind], t), list + triples->count[kind])
          << "dot " << x << " shows " << t / 36 << " " << t / 6 % 6 << " " << t % 6;
    }
  }
}

// The walk over a byte's 256 values leaves out those whose partial sum, with the least the dots
// left can add, passes the bound: what it keeps must be what costing every value on its own
// gives, the same floats. A row with random wanted colours, error carried in, a random row
// above and random palette bits (so black gaps between bytes), every byte of it; without and
// with dithering.
TEST(SixpicHgr, ValueWalkKeepsWhatCostingEveryValueGives) {
  namespace sp = sixpic;
  const MatchPalette palette = makeMatchPalette(hgrPalette, 6);
  Lab blurredLab[6][6][6];
  sp::blurLab(palette, blurredLab);
  const auto triples = std::make_unique<sp::ShownTriples>();
  uint32_t seed = 99;
  auto random = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (bool floyd : {false, true}) {
    auto search = std::make_unique<sp::RowSearch>(sp::RowSearch{
        palette, blurredLab, {floyd, false}, {}, {}, {}, floyd, !floyd, {}, {}, {}, {}, {}, {}});
    search->blurGaps();
    for (Lab& g : search->gapWant) g = sixpic::labOf({random(), random(), random()});
    for (int x = 0; x < HIRES_DOTS; ++x) {
      for (Linear& w : search->want[x]) w = {random(), random(), random()};
      search->wanted[x] = {random(), random(), random()};
      search->aboveLab[x] = sixpic::labOf({random(), random(), random()});
      search->aboveShown[x] = {3 * random(), 3 * random(), 3 * random()};
      for (auto& byLeft : search->aboveCosts[x])
        for (auto& byMiddle : byLeft)
          for (float& slot : byMiddle) slot = -1.0f;
      search->findLeastAbove(x, *triples);
    }
    for (int k = 0; k < HIRES_ROW_BYTES; ++k) {
      for (int j = 0; j < k; ++j) search->row[j] = static_cast<uint8_t>(random() * 256);
      const int settled = k > 0 ? 7 * k - 2 : 0;
      const sp::Carry carry{{0.1f * random(), -0.1f * random(), 0.05f}, {}};
      const auto walk = search->plan(search->row, search->wanted, k, settled, carry);
      sp::Kept walked, each;
      search->walk(
          walk, 0x55, [&](float partial) { return partial > walked.costs[sp::LOOKAHEAD - 1]; },
          [&](int value, float c) { walked.keep(value, c); });
      uint8_t bytes[HIRES_ROW_BYTES + 1];
      for (int v = 0; v < 256; ++v) {
        std::memcpy(bytes, search->row, sizeof bytes);
        bytes[k] = static_cast<uint8_t>(v);
        each.keep(v,
                  search->cost(bytes, k, settled, carry, std::min(7 * k + 7, HIRES_DOTS), 1e30f));
      }
      for (int i = 0; i < sp::LOOKAHEAD; ++i) {
        EXPECT_EQ(walked.values[i], each.values[i]) << "byte " << k << ", place " << i;
        EXPECT_EQ(walked.costs[i], each.costs[i]) << "byte " << k << ", place " << i;
      }
    }
  }
}

// Rows run a few bytes behind the row above on several threads: what a row reads of the rows
// above (the error they hand down, how they look) must be final by then, so the bytes are the
// same as on one thread. Floyd-Steinberg hands error one row down, Atkinson two.
TEST(SixpicHgr, SameBytesOnOneThreadAndOnSeveral) {
  const LinearPicture p = fieldPicture();
  for (Dither d : {Dither::Floyd, Dither::Atkinson}) {
    const std::vector<uint8_t> one = pageOf(p, d, 1);
    EXPECT_EQ(pageOf(p, d, 5), one) << "dither " << static_cast<int>(d);
  }
}

// A waiter that sleeps wants the mark further on than the next step, and may ask to sleep until
// further still: it must be woken once the mark gets there (a lost wake-up hangs this test), see
// what was written before, and never return early. The values asked for are spread out, so that
// some are met at once, some after a spin and some after a sleep.
TEST(SixpicHgr, MarksWakeTheirWaiterOnceTheyReachWhatItWants) {
  constexpr int STEPS = 20000;
  for (int round = 0; round < 20; ++round) {
    Mark mark;
    std::vector<int> written(STEPS + 1, 0);
    std::thread reacher([&] {
      for (int v = 1; v <= STEPS; ++v) {
        written[v] = v;
        mark.reach(v);
        if (v % 997 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    bool early = false, unseen = false;
    for (int want = 1 + round; want <= STEPS; want += 37 + want % 500) {
      const int seen = mark.await(want, std::min(want + want % 3 * 40, STEPS));
      if (seen < want) early = true;
      if (written[want] != want || written[seen] != seen) unseen = true;
    }
    reacher.join();
    EXPECT_FALSE(early) << "round " << round;
    EXPECT_FALSE(unseen) << "round " << round;
  }
}

TEST(SixpicHgr, ProgressGoesUpToTheWholePictureOnTheCallingThread) {
  struct Heard {
    std::vector<double> done;
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
  } heard;
  HgrRun run;
  run.threads = 3;
  run.progressContext = &heard;
  run.progress = [](void* context, double done) {
    auto* h = static_cast<Heard*>(context);
    h->done.push_back(done);
    if (std::this_thread::get_id() != h->caller) h->elsewhere = true;
  };
  std::vector<uint8_t> page(HIRES_PAGE_SIZE);
  convertHgr(fieldPicture(), Dither::None, page.data(), run);
  ASSERT_FALSE(heard.done.empty());
  EXPECT_FALSE(heard.elsewhere);
  for (size_t i = 1; i < heard.done.size(); ++i) EXPECT_GT(heard.done[i], heard.done[i - 1]);
  EXPECT_GT(heard.done.back(), 0.0);
  EXPECT_LE(heard.done.back(), 1.0);
}

// A flat pale yellow (#FEFBBD), lighter than any yellow the six colours can mix, under error
// diffusion: the rows must look alike. The error no colour can pay back once ran it into rows of
// white, white and solid green, each row's mean colour far from the others'.
TEST(SixpicHgr, AFlatColourOutOfReachComesOutInRowsThatLookAlike) {
  LinearPicture p;
  p.width = 2 * HIRES_DOTS;
  p.height = HIRES_ROWS;
  const Linear yellow = linearOf(0xFE, 0xFB, 0xBD);
  for (int i = 0; i < p.width * p.height; ++i)
    p.pixels.insert(p.pixels.end(), {yellow.r, yellow.g, yellow.b});
  const MatchPalette palette = makeMatchPalette(hgrPalette, 6);
  for (Dither d : {Dither::Floyd, Dither::Atkinson}) {
    const std::vector<uint8_t> page = pageOf(p, d, 0);
    std::vector<Lab> rows;
    Lab mean{0, 0, 0};
    for (int y = 0; y < HIRES_ROWS; ++y) {
      Linear sum{0, 0, 0};
      for (int x = 0; x < HIRES_DOTS; ++x) {
        const Linear& c = palette.linear[hgrDotColour(page.data() + hiresRowOffset(y), x)];
        sum = {sum.r + c.r / HIRES_DOTS, sum.g + c.g / HIRES_DOTS, sum.b + c.b / HIRES_DOTS};
      }
      rows.push_back(oklabOf(sum));
      mean = {mean.L, mean.a + rows.back().a / HIRES_ROWS, mean.b + rows.back().b / HIRES_ROWS};
    }
    for (int y = 0; y < HIRES_ROWS; ++y)
      EXPECT_LT(std::hypot(rows[y].a - mean.a, rows[y].b - mean.b), 0.03f)
          << "dither " << static_cast<int>(d) << ", row " << y << ": a " << rows[y].a << " b "
          << rows[y].b << " against the rows' mean a " << mean.a << " b " << mean.b;
  }
}

// A white field on black whose right edge falls on an odd half-dot (437, inside dot 218): only a
// byte with the palette bit ends a dot there, and after a byte without it that leaves a black
// half-dot between two white dots. No row may have such a notch, with any dither: they made a
// dotted line along the edge (every row without dithering).
TEST(SixpicHgr, AnEdgeOnAnOddHalfDotLeavesNoNotchBetweenWhiteDots) {
  LinearPicture p;
  p.width = 2 * HIRES_DOTS;
  p.height = HIRES_ROWS;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float v = x >= 100 && x < 437 ? 1.0f : 0.0f;
      p.pixels.insert(p.pixels.end(), {v, v, v});
    }
  for (Dither d : {Dither::None, Dither::Floyd, Dither::Atkinson, Dither::Bayer}) {
    const std::vector<uint8_t> page = pageOf(p, d, 0);
    int notched = 0;
    for (int y = 0; y < HIRES_ROWS; ++y) {
      const uint8_t* row = page.data() + hiresRowOffset(y);
      for (int k = 1; k < HIRES_ROW_BYTES; ++k)
        if (!(row[k - 1] & 0x80) && (row[k] & 0x80) &&
            hgrDotColour(row, 7 * k - 1) == colourIndex(HgrColour::White) &&
            hgrDotColour(row, 7 * k) == colourIndex(HgrColour::White))
          ++notched;
    }
    EXPECT_EQ(notched, 0) << "dither " << static_cast<int>(d);
  }
}

// On a flat grey the dots at the row's ends are lit in about as many rows as the other dots of
// their column kind (odd or even): they had no neighbour beyond, and the search counted the dot
// itself there, so #808080 lit dot 279 in 56% of the rows against 36% for the other odd dots.
TEST(SixpicHgr, TheRowsEndsAreLitAsOftenAsTheRestOnAFlatGrey) {
  for (float grey : {0.2158f, 0.5271f}) {  // #808080, #C0C0C0
    LinearPicture p;
    p.width = 2 * HIRES_DOTS;
    p.height = HIRES_ROWS;
    p.pixels.assign(static_cast<size_t>(3) * p.width * p.height, grey);
    const std::vector<uint8_t> page = pageOf(p, Dither::Floyd, 0);
    auto share = [&](int x) {
      int rows = 0;
      for (int y = 0; y < HIRES_ROWS; ++y) rows += hiresLit(page.data() + hiresRowOffset(y), x);
      return static_cast<double>(rows) / HIRES_ROWS;
    };
    double inner[2] = {0, 0};
    for (int x = 2; x < HIRES_DOTS - 2; ++x) inner[x & 1] += share(x) / ((HIRES_DOTS - 4) / 2);
    for (int x : {0, 1, HIRES_DOTS - 2, HIRES_DOTS - 1})
      EXPECT_NEAR(share(x), inner[x & 1], 0.08) << "grey " << grey << ", dot " << x;
  }
}
