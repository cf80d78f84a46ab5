// The IIe screen as drawn from memory: what each byte of a text page shows, which mode and page
// the switches select, and mixed mode's text rows over the graphics.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apple/display.h"
#include "apple/hires.h"
#include "apple/render.h"
#include "apple/text.h"

using namespace apple;

namespace {

struct Banks {
  std::vector<uint8_t> main = std::vector<uint8_t>(65536), aux = std::vector<uint8_t>(65536);
};

std::vector<uint8_t> draw(const DisplaySwitches& d, const Banks& b, bool mono = false) {
  std::vector<uint8_t> frame(FRAME_BYTES, 0x55);
  renderDisplay(d, b.main.data(), b.aux.data(), mono, false, frame.data());
  return frame;
}

// The pixel rows y0..y1-1 of a frame.
std::vector<uint8_t> rows(const std::vector<uint8_t>& frame, int y0, int y1) {
  return {frame.begin() + 3L * SCREEN_WIDTH * y0, frame.begin() + 3L * SCREEN_WIDTH * y1};
}

}  // namespace

TEST(SixrunDisplay, ScreenBytesShowTheEnhancedIIeCharacters) {
  // The character each byte stands for, and whether it shows inverse, under each character set
  // (flashing characters in their dark phase).
  const struct {
    uint8_t byte;
    bool alt;
    char shown;
    bool inverse, picture;
  } cases[] = {
      {0xC1, false, 'A', false, false}, {0x81, false, 'A', false, false},
      {0xE1, false, 'a', false, false}, {0xA0, false, ' ', false, false},
      {0xBF, false, '?', false, false}, {0x01, false, 'A', true, false},
      {0x21, false, '!', true, false},  {0x41, false, 'A', false, false},
      {0x61, false, '!', false, false}, {0x41, true, 'A', false, true},
      {0x61, true, 'a', true, false},   {0x00, true, '@', true, false},
      {0xDF, true, '_', false, false},  {0xFE, true, '~', false, false},
  };
  for (const auto& c : cases) {
    const TextCell cell = decodeTextByte(c.byte, c.alt, false);
    EXPECT_EQ(textChar(c.byte, c.alt), c.shown) << std::hex << int(c.byte);
    EXPECT_EQ(cell.inverse, c.inverse) << std::hex << int(c.byte);
    EXPECT_EQ(cell.glyph >= TEXT_PICTURE_FIRST, c.picture) << std::hex << int(c.byte);
  }
  // Flashing characters of the primary set show inverse in the other phase; the alternate
  // set's inverse lower case does not flash.
  EXPECT_TRUE(decodeTextByte(0x41, false, true).inverse);
  EXPECT_TRUE(decodeTextByte(0x61, true, true).inverse);
  EXPECT_FALSE(decodeTextByte(0xC1, false, true).inverse);
}

TEST(SixrunDisplay, TheFontIsDrawnForEveryPrintableCharacter) {
  // Every printable character but the space has dots, and no two letters or digits share a
  // glyph (a copy-and-paste slip in the art would show here).
  const TextFont& font = textFont();
  for (int c = 0x21; c < 0x7F; ++c) {
    bool any = false;
    for (uint8_t row : font.glyphs[c - 0x20]) any |= row != 0;
    EXPECT_TRUE(any) << char(c);
    for (int d = 0x21; d < c; ++d)
      EXPECT_NE(std::memcmp(font.glyphs[c - 0x20], font.glyphs[d - 0x20], TEXT_GLYPH_ROWS), 0)
          << char(c) << " and " << char(d);
  }
}

TEST(SixrunDisplay, TextCellsAreTheGlyphDotsAt40And80Columns) {
  Banks b;
  std::memset(&b.main[0x400], 0xA0, 0x400);
  std::memset(&b.aux[0x400], 0xA0, 0x400);
  b.main[0x400 + textRowOffset(23) + 39] = 0xC8;  // H, bottom right in 40 columns
  b.aux[0x400 + textRowOffset(1) + 0] = 0x09;     // inverse I, column 0 of row 1 in 80 columns
  DisplaySwitches d;
  std::vector<uint8_t> frame = draw(d, b);
  const uint8_t* h = textFont().glyphs['H' - 0x20];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 14; ++x) {
      const size_t at = 3 * (static_cast<size_t>(368 + y) * SCREEN_WIDTH + 546 + x);
      EXPECT_EQ(frame[at], (h[y / 2] >> (x / 2) & 1) ? 0xFF : 0x00) << x << "," << y;
    }
  d.columns80 = true;
  frame = draw(d, b);
  const uint8_t* i = textFont().glyphs['I' - 0x20];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 7; ++x) {
      const size_t at = 3 * (static_cast<size_t>(16 + y) * SCREEN_WIDTH + x);
      EXPECT_EQ(frame[at], (i[y / 2] >> x & 1) ? 0x00 : 0xFF) << x << "," << y;
    }
}

TEST(SixrunDisplay, SwitchesSelectModeAndPage) {
  const struct {
    bool text, hires, columns80, doubleGraphics;
    ShownMode mode;
  } cases[] = {
      {true, false, false, false, ShownMode::Text40},
      {true, true, true, true, ShownMode::Text80},
      {false, false, false, true, ShownMode::Lores},
      {false, false, true, true, ShownMode::DoubleLores},
      {false, true, true, false, ShownMode::Hires},
      {false, true, true, true, ShownMode::DoubleHires},
  };
  for (const auto& c : cases) {
    DisplaySwitches d;
    d.text = c.text;
    d.hires = c.hires;
    d.columns80 = c.columns80;
    d.doubleGraphics = c.doubleGraphics;
    EXPECT_EQ(shownMode(d), c.mode);
  }
  DisplaySwitches d;
  d.page2 = true;
  EXPECT_EQ(shownPage(d), 2);
  d.store80 = true;  // PAGE2 then picks the bank, not the page
  EXPECT_EQ(shownPage(d), 1);
}

TEST(SixrunDisplay, MixedPage2HiresIsThePageWithFourTextRows) {
  Banks b;
  for (size_t i = 0; i < HIRES_PAGE_SIZE; ++i) {
    b.main[0x2000 + i] = static_cast<uint8_t>(i * 7);       // page 1: something else
    b.main[0x4000 + i] = static_cast<uint8_t>(i * 13 + 5);  // page 2: what must show
  }
  std::memset(&b.main[0x800], 0xC1, 0x400);  // page 2 text: all A
  DisplaySwitches d;
  d.text = false;
  d.hires = true;
  d.mixed = true;
  d.page2 = true;
  const std::vector<uint8_t> frame = draw(d, b);
  std::vector<uint8_t> graphics(FRAME_BYTES), text(FRAME_BYTES);
  renderHires(&b.main[0x4000], SCREEN_ROWS, graphics.data());
  renderText(&b.main[0x800], &b.aux[0x800], false, false, false, 0, text.data());
  EXPECT_EQ(rows(frame, 0, 320), rows(graphics, 0, 320));
  EXPECT_EQ(rows(frame, 320, 384), rows(text, 320, 384));
}

TEST(SixrunDisplay, DoubleGraphicsReadBothBanks) {
  // Double lo-res: the auxiliary nibble is the left block of each pair, stored rotated.
  Banks b;
  b.aux[0x400] = apple::auxColour[9];  // orange at block (0, 0)
  b.main[0x400] = 6;                   // medium blue at block (1, 0)
  const apple::LoresImage lores = loresFromPages(&b.main[0x400], &b.aux[0x400], true);
  EXPECT_EQ(apple::getLoresPixel(lores, 0, 0), 9);
  EXPECT_EQ(apple::getLoresPixel(lores, 1, 0), 6);
  // Double hi-res: the banks in the order a .2FC file holds them.
  b.aux[0x2000] = 0x0F;
  b.main[0x2000] = 0x70;
  const DhgrImage dhgr = dhgrFromPages(&b.main[0x2000], &b.aux[0x2000]);
  EXPECT_EQ(dhgr.bytes[0], 0x0F);
  EXPECT_EQ(dhgr.bytes[DHGR_BANK_SIZE], 0x70);
  EXPECT_EQ(readDhgrPixel(dhgr, 0, 0), 15);
}
