// The lo-res screen model, its tables and the two colour matchers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "apple/lores.h"
#include "pcimage/match.h"

namespace {

TEST(LoresModel, TextRowBaseFollowsTheInterleavedRowAddresses) {
  // Rows 0, 7, 8, 15, 16 and 23 by hand.
  EXPECT_EQ(apple::textRowBase[0], 0x400);
  EXPECT_EQ(apple::textRowBase[7], 0x780);
  EXPECT_EQ(apple::textRowBase[8], 0x428);
  EXPECT_EQ(apple::textRowBase[15], 0x7A8);
  EXPECT_EQ(apple::textRowBase[16], 0x450);
  EXPECT_EQ(apple::textRowBase[23], 0x7D0);
  for (int r = 0; r < 24; ++r)
    EXPECT_EQ(apple::textRowBase[r], 0x400 + 0x80 * (r % 8) + 0x28 * (r / 8));
}

TEST(LoresModel, AuxAndMainColourRotateAndUndoEachOther) {
  EXPECT_EQ(apple::auxColour[1], 8);  // colour 1 in an even column is stored as nibble 8
  EXPECT_EQ(apple::auxColour[8], 4);
  EXPECT_EQ(apple::auxColour[15], 15);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(apple::auxColour[c], ((c >> 1) | (c << 3)) & 15) << c;
    EXPECT_EQ(apple::mainColour[apple::auxColour[c]], c) << c;
  }
}

TEST(LoresModel, PixelsClampCoordinatesAndColours) {
  apple::LoresImage image;
  std::memset(image.pixels, 0, sizeof image.pixels);
  apple::setLoresPixel(image, 0, 0, 3);
  apple::setLoresPixel(image, 79, 47, 12);
  apple::setLoresPixel(image, 5, 1, 16);  // above 15: stored as 0
  apple::setLoresPixel(image, 6, 1, 9);
  apple::setLoresPixel(image, 7, 1, 3);
  apple::setLoresPixel(image, 7, 1, 0x13);  // stored as 0, not as its low nibble 3
  EXPECT_EQ(image.pixels[79 + 80 * 47], 12);
  EXPECT_EQ(apple::getLoresPixel(image, 6, 1), 9);
  EXPECT_EQ(apple::getLoresPixel(image, 5, 1), 0);
  EXPECT_EQ(apple::getLoresPixel(image, 7, 1), 0);

  apple::LoresImage before = image;
  for (auto [x, y] : {std::pair{80, 0}, {-1, 3}, {0, 48}, {2, -1}})
    apple::setLoresPixel(image, x, y, 7);
  EXPECT_EQ(std::memcmp(image.pixels, before.pixels, sizeof image.pixels), 0);

  // Out of range reads column 0 or row 0.
  apple::setLoresPixel(image, 0, 1, 4);
  EXPECT_EQ(apple::getLoresPixel(image, 80, 1), 4);
  EXPECT_EQ(apple::getLoresPixel(image, 79, 48), apple::getLoresPixel(image, 79, 0));
  EXPECT_EQ(apple::getLoresPixel(image, -5, -5), 3);
}

TEST(LoresModel, NibblesLandWhereTheLayoutsPutThem) {
  uint8_t page[1016] = {};
  apple::setLoresNibble(page, 0xA, 0, 47, apple::LoresLayout::Page);  // row 23 starts at 0x7D0
  EXPECT_EQ(page[0x3D0], 0xA0);
  apple::setLoresNibble(page, 0x5, 0, 46, apple::LoresLayout::Page);  // the other nibble is kept
  EXPECT_EQ(page[0x3D0], 0xA5);
  apple::setLoresNibble(page, 0x13, 39, 17,
                        apple::LoresLayout::Page);  // row 8, column 39: 0x428 + 39 - 0x400
  EXPECT_EQ(page[0x28 + 39], 0x30);
  EXPECT_EQ(apple::getLoresNibble(page, 0, 47, apple::LoresLayout::Page, 80), 0xA);
  EXPECT_EQ(apple::getLoresNibble(page, 0, 46, apple::LoresLayout::Page, 80), 0x5);
  EXPECT_EQ(apple::getLoresNibble(page, 39, 17, apple::LoresLayout::Page, 80), 0x3);

  uint8_t rows[1920] = {};
  apple::setLoresNibble(rows, 0x7, 79, 0, apple::LoresLayout::Linear);
  EXPECT_EQ(rows[79], 0x07);
  apple::setLoresNibble(rows, 0xC, 40, 3, apple::LoresLayout::Linear);
  EXPECT_EQ(rows[80 + 40], 0xC0);
  EXPECT_EQ(apple::getLoresNibble(rows, 40, 3, apple::LoresLayout::Linear, 80), 0xC);
  // Single lo-res rows are 40 bytes long: pixel row 7 is text row 3, at byte 120.
  rows[120] = 0x5B;
  EXPECT_EQ(apple::getLoresNibble(rows, 0, 7, apple::LoresLayout::Linear, 40), 0x5);
  EXPECT_EQ(apple::getLoresNibble(rows, 0, 6, apple::LoresLayout::Linear, 40), 0xB);

  // Off the layout nothing is written and 0 is read.
  uint8_t copy[1016];
  std::memcpy(copy, page, sizeof page);
  apple::setLoresNibble(page, 1, 40, 0, apple::LoresLayout::Page);
  apple::setLoresNibble(page, 1, 0, 48, apple::LoresLayout::Page);
  apple::setLoresNibble(page, 1, -1, 0, apple::LoresLayout::Page);
  EXPECT_EQ(std::memcmp(page, copy, sizeof page), 0);
  rows[40] = 0x0F;
  EXPECT_EQ(apple::getLoresNibble(rows, 40, 0, apple::LoresLayout::Linear, 80), 0xF);
  EXPECT_EQ(apple::getLoresNibble(rows, 40, 0, apple::LoresLayout::Linear, 40), 0);
}

TEST(LoresModel, LookupFindsTheFirstRowSoGreyIsFive) {
  EXPECT_EQ(apple::lookupLoresRgb(0x9C, 0x9C, 0x9C), 5);
  EXPECT_EQ(apple::lookupLoresRgb(0xFF, 0x6A, 0x3C), 9);
  EXPECT_EQ(apple::lookupLoresRgb(0xFF, 0xFF, 0xFF), 15);
  EXPECT_EQ(apple::lookupLoresRgb(0xFF, 0xFF, 0xFE), -1);
}

struct MatchCase {
  uint8_t r, g, b;
  int pc;     // matchPcColour
  int lores;  // matchLoresColour
};

TEST(ColourMatch, TableOfCases) {
  // clang-format off
  const MatchCase cases[] = {
      {0x9C, 0x9C, 0x9C, 8, 5},    // loresPalette grey (PC: quantised to AA AA AA)
      {0x80, 0x80, 0x80, 7, 5},    // emulator grey, found before the PC palettes
      {0xC0, 0xC0, 0xC0, 8, 10},   // emulator light grey
      {0xAA, 0xAA, 0xAA, 8, 15},   // only a PC colour: light grey -> white
      {0xE0, 0x00, 0x00, 12, 9},   // red quantises to FF at 224
      {0xDF, 0x00, 0x00, 4, 1},    // ... and to AA below it
      {0x00, 0xD5, 0x00, 10, 12},  // green already reaches FF at 213
      {0x00, 0xD4, 0x00, 2, 4},
      {0x00, 0x00, 0xD5, 9, 7},    // blue likewise reaches FF at 213
      {0x01, 0x01, 0x01, 0, 0},    // PC black gives lo-res 0
      {0xAA, 0x55, 0x00, -1, 0},   // quantised, but not one of the 16 PC colours
      {0xFF, 0xFF, 0xFF, 15, 15},  // pure white through loresPalette116
      {0xFF, 0xFF, 0xFE, 15, 15},  // emulator white (PC: quantised)
      {0x55, 0x55, 0x55, 7, 5},    // dark grey of palette 3; the emulator's 55 55 00 is no match
      {0xBF, 0xBF, 0x00, 6, 8},    // palette 1 exactly
      {0x2A, 0x2A, 0xE5, 9, 2},    // emulator blue; as a PC colour it quantises to 00 00 FF
      {0x2B, 0x2B, 0xE5, 9, 7},    // one step off: PC 9 (55 55 FF) -> lo-res 7
      {0x2A, 0x2A, 0x2A, 0, 0},    // below 43 on every channel
      // The lower level edges, where the quantised triple is a PC colour on one side only.
      {0xAA, 0x2A, 0x00, 4, 1},    // green 42 -> 00: AA 00 00
      {0xAA, 0x2B, 0x00, -1, 0},   // green 43 -> 55: AA 55 00
      {0x2A, 0x00, 0xAA, 1, 2},    // red 42 -> 00: 00 00 AA
      {0x2B, 0x00, 0xAA, -1, 0},   // red 43 -> 55: 55 00 AA
      {0x7F, 0x00, 0x00, -1, 0},   // red 127 -> 55: 55 00 00
      {0x80, 0x00, 0x01, 4, 1},    // red 128 -> AA: AA 00 00 (80 00 01 is in no palette)
      {0x00, 0x7F, 0x00, -1, 0},   // green 127 -> 55: 00 55 00
      {0x01, 0x80, 0x00, 2, 4},    // green 128 -> AA: 00 AA 00
  };
  // clang-format on
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.r) << ' ' << int(c.g) << ' ' << int(c.b));
    EXPECT_EQ(pcimage::matchPcColour(c.r, c.g, c.b), c.pc);
    EXPECT_EQ(pcimage::matchLoresColour(c.r, c.g, c.b), c.lores);
  }
}

// Every row of the second emulator table gives its own colour number: none of its colours is
// in the first table under another number.
TEST(ColourMatch, EverySecondEmulatorColourIsFound) {
  // clang-format off
  const uint8_t rows[16][3] = {
      {0x00, 0x00, 0x00}, {0xD0, 0x00, 0x30}, {0x00, 0x00, 0x80}, {0xFF, 0x00, 0xFF},
      {0x00, 0x80, 0x00}, {0x80, 0x80, 0x80}, {0x00, 0x00, 0xFF}, {0x60, 0xA0, 0xFF},
      {0x80, 0x50, 0x00}, {0xFF, 0x80, 0x00}, {0xC0, 0xC0, 0xC0}, {0xFF, 0x90, 0x80},
      {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}, {0x40, 0xFF, 0x90}, {0xFF, 0xFF, 0xFF},
  };
  // clang-format on
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(pcimage::matchLoresColour(rows[c][0], rows[c][1], rows[c][2]), c) << c;
}

// Every row of the four PC palettes is found. The first palette holding a colour names it, so
// the bright colours of the third palette (rows 1 to 6) read as the first palette's 9 to 14.
TEST(ColourMatch, EveryPcPaletteRowIsFound) {
  // clang-format off
  const uint8_t palettes[4][16][3] = {
      {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xBF}, {0x00, 0xBF, 0x00}, {0x00, 0xBF, 0xBF},
       {0xBF, 0x00, 0x00}, {0xBF, 0x00, 0xBF}, {0xBF, 0xBF, 0x00}, {0x80, 0x80, 0x80},
       {0xC0, 0xC0, 0xC0}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
       {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}},
      {{0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
       {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80},
       {0xC0, 0xC0, 0xC0}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
       {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}},
      {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
       {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0x55, 0x55, 0x55},
       {0xC0, 0xC0, 0xC0}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
       {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}},
      {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
       {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0xAA, 0x00}, {0x55, 0x55, 0x55},
       {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
       {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}},
  };
  // clang-format on
  const int third[16] = {0, 9, 10, 11, 12, 13, 14, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 16; ++i) {
      const uint8_t* c = palettes[p][i];
      EXPECT_EQ(pcimage::matchPcColour(c[0], c[1], c[2]), p == 2 ? third[i] : i)
          << "palette " << p + 1 << " row " << i;
    }
}

// The matchers answer from an index; the answers must be those of the scans they replace. An
// exact hit needs every component among the tables' values, and the rounding depends on which
// side of 43, 128 and 213 (red 224) a component lies, so all combinations of those values, their
// neighbours and the rounding edges cover every class of colour.
TEST(ColourMatch, TheIndexGivesTheAnswersOfTheScans) {
  auto scanPc = [](int r, int g, int b) {
    for (const auto& palette : apple::pcPalettes)
      for (int pc = 0; pc < 16; ++pc)
        if (palette[pc].r == r && palette[pc].g == g && palette[pc].b == b) return pc;
    return -1;
  };
  auto round = [](int v, int top) {
    return v < 43 ? 0x00 : v < 128 ? 0x55 : v < top ? 0xAA : 0xFF;
  };
  auto scanLores = [&](int r, int g, int b, const apple::PcColourMap& map) {
    for (const auto* palette : {&apple::loresPalette120, &apple::loresPalette116})
      for (const apple::RgbColour& row : *palette)
        if (row.r == r && row.g == g && row.b == b) return static_cast<int>(row.colour);
    for (int c = 0; c < 16; ++c)
      if (apple::loresPalette[c].r == r && apple::loresPalette[c].g == g &&
          apple::loresPalette[c].b == b)
        return c;
    int pc = scanPc(r, g, b);
    if (pc < 0) pc = scanPc(round(r, 224), round(g, 213), round(b, 213));
    return pc > 0 ? static_cast<int>(map[pc]) : 0;
  };
  std::vector<int> values = {0, 42, 43, 127, 128, 212, 213, 223, 224, 255};
  auto take = [&](int v) {
    for (int n : {v - 1, v, v + 1})
      if (n >= 0 && n <= 255) values.push_back(n);
  };
  for (const auto* palette : {&apple::loresPalette120, &apple::loresPalette116})
    for (const apple::RgbColour& row : *palette) take(row.r), take(row.g), take(row.b);
  for (const apple::Rgb& c : apple::loresPalette) take(c.r), take(c.g), take(c.b);
  for (const auto& palette : apple::pcPalettes)
    for (const apple::Rgb& c : palette) take(c.r), take(c.g), take(c.b);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  const apple::PcColourMap reversed = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  for (int r : values)
    for (int g : values)
      for (int b : values) {
        int pc = scanPc(r, g, b);
        if (pc < 0) pc = scanPc(round(r, 224), round(g, 213), round(b, 213));
        ASSERT_EQ(pcimage::matchPcColour(r, g, b), pc) << r << " " << g << " " << b;
        ASSERT_EQ(pcimage::matchLoresColour(r, g, b), scanLores(r, g, b, apple::defaultPcToLores))
            << r << " " << g << " " << b;
        ASSERT_EQ(pcimage::matchLoresColour(r, g, b, reversed), scanLores(r, g, b, reversed))
            << r << " " << g << " " << b;
      }
}

TEST(ColourMatch, UsesTheWorkingCopyOfThePcMap) {
  apple::PcColourMap pcToLores = apple::defaultPcToLores;
  pcToLores[4] = 13;  // as a 16-colour BMP reader may
  EXPECT_EQ(pcimage::matchLoresColour(0xAA, 0x00, 0x00, pcToLores), 13);
  EXPECT_EQ(pcimage::matchLoresColour(0xAA, 0x00, 0x00), 1);
}

}  // namespace
