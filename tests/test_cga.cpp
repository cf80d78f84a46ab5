// The four-colour screen: mode 5 on the headless and none backends, its memory layout and
// screenshot colours, and the cga/ drawing layer on it. Expected bytes are worked out by hand
// from the screen layout (even rows from 0, odd rows from 8192, 80 bytes a row, pixel 0 in
// bits 7-6).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cga/cga.h"
#include "cga/getarray.h"
#include "cga/screenfile.h"
#include "platform/video.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"
#include "vga/font.h"

using namespace cga;

namespace {

void headlessCga() {
  setenv("SIXKIT_VIDEO", "headless", 1);
  setenv("SIXKIT_SCREENSHOT", "", 1);
  platform::resetVideo();
  ASSERT_TRUE(setCgaMode());
}

std::vector<int> bmpRgb(const std::string& bmp, int x, int y) {
  size_t at = 54 + static_cast<size_t>(199 - y) * 960 + x * 3;
  if (at + 3 > bmp.size()) return {};
  return {static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]),
          static_cast<uint8_t>(bmp[at])};
}

}  // namespace

TEST(CgaScreen, ModeFiveOnEachBackend) {
  setenv("SIXKIT_VIDEO", "none", 1);
  platform::resetVideo();
  EXPECT_FALSE(setCgaMode());
  EXPECT_EQ(platform::biosGetVideoMode(), platform::VIDEO_MODE_TEXT);

  headlessCga();
  EXPECT_STREQ(platform::videoBackendName(), "headless");
  EXPECT_EQ(platform::biosGetVideoMode(), platform::VIDEO_MODE_CGA);
  platform::cgaMemory()[100] = 0xFF;
  ASSERT_TRUE(setCgaMode());  // setting the mode again clears the screen
  EXPECT_EQ(platform::cgaMemory()[100], 0);
  setTextMode();
  EXPECT_EQ(platform::biosGetVideoMode(), platform::VIDEO_MODE_TEXT);
}

TEST(CgaScreen, RowsInterleaveAndPixelsPackLeftmostHigh) {
  EXPECT_EQ(platform::cgaRowOffset(0), 0);
  EXPECT_EQ(platform::cgaRowOffset(1), 8192);
  EXPECT_EQ(platform::cgaRowOffset(2), 80);
  EXPECT_EQ(platform::cgaRowOffset(198), 7920);
  EXPECT_EQ(platform::cgaRowOffset(199), 16112);
  headlessCga();
  cgaPlot(5, 3, 2);      // row 3: 8192 + 80, byte 1, pixel 1 of it: bits 5-4
  cgaPlot(0, 0, 3);      // bits 7-6 of byte 0
  cgaPlot(319, 199, 1);  // last byte of the odd half's last row, bits 1-0
  cgaPlot(320, 0, 3);    // off the screen: nothing
  cgaPlot(-1, 5, 3);
  cgaPlot(0, 200, 3);
  const uint8_t* m = platform::cgaMemory();
  EXPECT_EQ(m[8273], 0x20);
  EXPECT_EQ(m[0], 0xC0);
  EXPECT_EQ(m[16191], 0x01);
  int set = 0;
  for (int i = 0; i < platform::CGA_MEMORY_SIZE; ++i) set += m[i] != 0;
  EXPECT_EQ(set, 3);
  EXPECT_EQ(cgaPixel(5, 3), 2);
  EXPECT_EQ(platform::biosReadPixel(5, 3), 2);
  EXPECT_EQ(platform::biosReadPixel(319, 199), 1);
  EXPECT_EQ(cgaPixel(4, 3), 0);
  EXPECT_EQ(cgaPixel(400, 3), 0);
  cgaPlot(5, 3, 1);  // replaces, never mixes
  EXPECT_EQ(m[8273], 0x10);
  setTextMode();
}

TEST(CgaScreen, FillAndInvert) {
  headlessCga();
  cgaFillMemory(0x1B);  // pixels 0, 1, 2, 3 across every row
  EXPECT_EQ(cgaPixel(0, 7), 0);
  EXPECT_EQ(cgaPixel(1, 7), 1);
  EXPECT_EQ(cgaPixel(318, 199), 2);
  EXPECT_EQ(cgaPixel(319, 0), 3);
  cgaInvertScreen();
  EXPECT_EQ(cgaPixel(0, 7), 3);
  EXPECT_EQ(cgaPixel(1, 7), 2);
  EXPECT_EQ(cgaPixel(318, 199), 1);
  EXPECT_EQ(cgaPixel(319, 0), 0);
  for (int i = 0; i < platform::CGA_MEMORY_SIZE; ++i)
    ASSERT_EQ(platform::cgaMemory()[i], 0xE4) << i;
  setTextMode();
}

TEST(CgaScreen, DashedBoxWalksTheOutlineOnce) {
  headlessCga();
  cgaBox(13, 12, 10, 10, 2, 0xAAAA);  // corners in either order
  cgaBox(10, 10, 13, 12, 3, 0x5555);
  // The walk: top 10..13, right column 11..12, bottom 12..10, left column 11.
  const int walk[10][2] = {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {13, 11},
                           {13, 12}, {12, 12}, {11, 12}, {10, 12}, {10, 11}};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cgaPixel(walk[i][0], walk[i][1]), i % 2 ? 3 : 2) << i;
  EXPECT_EQ(cgaPixel(11, 11), 0);
  EXPECT_EQ(cgaPixel(12, 11), 0);
  EXPECT_EQ(cgaPixel(14, 10), 0);
  // A clear pattern bit leaves the pixel; the pattern starts again after 16 pixels.
  cgaFilledBox(0, 20, 19, 21, 1, 0x8000);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cgaPixel(x, 21), x == 0 || x == 16 ? 1 : 0) << x;
  cgaFilledBox(300, 190, 330, 205, 3, LINE_SOLID);  // clipped at the screen's edge
  EXPECT_EQ(cgaPixel(319, 199), 3);
  EXPECT_EQ(cgaPixel(299, 199), 0);
  // A box of one row and one of one column.
  cgaBox(50, 50, 53, 50, 1, LINE_SOLID);
  cgaBox(60, 50, 60, 52, 1, LINE_SOLID);
  EXPECT_EQ(cgaPixel(53, 50), 1);
  EXPECT_EQ(cgaPixel(60, 52), 1);
  EXPECT_EQ(cgaPixel(60, 53), 0);
  setTextMode();
}

TEST(CgaScreen, TextUsesTheSharedFontInCells) {
  headlessCga();
  cgaFilledBox(0, 0, 319, 199, 2, LINE_SOLID);
  cgaText(2, 3, "A", 3);  // row 2 column 3: the cell at (16, 8)
  const vga::Font& font = vga::vgaFont();
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      int expected = (font.glyphs[static_cast<unsigned char>('A')][r] & (0x80 >> b)) ? 3 : 0;
      ASSERT_EQ(cgaPixel(16 + b, 8 + r), expected) << r << "," << b;
    }
  }
  EXPECT_EQ(cgaPixel(15, 8), 2);
  EXPECT_EQ(cgaPixel(24, 8), 2);
  EXPECT_EQ(cgaPixel(16, 16), 2);
  cgaText(2, 40, "AB", 1);  // the B falls past column 40 and is not drawn anywhere
  for (int r = 0; r < 8; ++r) {
    ASSERT_EQ(cgaPixel(312 + 1, 8 + r),
              (font.glyphs[static_cast<unsigned char>('A')][r] & 0x40) ? 1 : 0)
        << r;
    ASSERT_EQ(cgaPixel(1, 16 + r), 2) << r;
  }
  setTextMode();
}

TEST(CgaScreen, GetAndPutArrays) {
  headlessCga();
  // Pixels 1, 2, 3 at (4..6, 0) and 3 at (8, 9): the 5 x 10 area from (4, 0).
  cgaPlot(4, 0, 1);
  cgaPlot(5, 0, 2);
  cgaPlot(6, 0, 3);
  cgaPlot(8, 9, 3);
  cgaPlot(9, 0, 3);  // just outside
  std::vector<uint8_t> a;
  ASSERT_EQ(cgaGet(4, 0, 8, 9, a), ArrayResult::Done);
  ASSERT_EQ(a.size(), 24u);  // 10 bits, 10 rows of 2 bytes
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 10);
  EXPECT_EQ(a[3], 0);
  EXPECT_EQ(a[4], 0x6C);  // 01 10 11 00
  EXPECT_EQ(a[5], 0x00);
  EXPECT_EQ(a[22], 0x00);
  EXPECT_EQ(a[23], 0xC0);  // (8, 9) is pixel 4 of its row: bits 7-6 of the second byte
  EXPECT_EQ(cgaGet(0, 0, 320, 10, a), ArrayResult::OffScreen);
  EXPECT_EQ(cgaGet(5, 0, 4, 10, a), ArrayResult::OutOfOrder);
  EXPECT_EQ(a.size(), 24u);

  std::vector<uint8_t> saved = a;
  cgaFillMemory(0xFF);
  ASSERT_EQ(cgaPut(saved, 100, 50), ArrayResult::Done);
  EXPECT_EQ(cgaPixel(100, 50), 1);
  EXPECT_EQ(cgaPixel(101, 50), 2);
  EXPECT_EQ(cgaPixel(103, 50), 0);  // replaced, not mixed with the white under it
  EXPECT_EQ(cgaPixel(104, 59), 3);
  EXPECT_EQ(cgaPixel(105, 50), 3);  // beside the array: untouched
  // An array shorter than its rows, or one that does not fit, draws nothing.
  cgaFillMemory(0);
  EXPECT_EQ(cgaPut(std::span(saved).first(saved.size() - 1), 0, 0), ArrayResult::Short);
  EXPECT_EQ(cgaPut(std::span(saved).first(3), 0, 0), ArrayResult::Short);
  EXPECT_EQ(cgaPut(saved, 316, 0), ArrayResult::OffScreen);
  EXPECT_EQ(cgaPut(saved, 0, 191), ArrayResult::OffScreen);
  EXPECT_EQ(cgaPut(saved, -1, 0), ArrayResult::OffScreen);
  EXPECT_EQ(cgaPixel(0, 0), 0);
  ASSERT_EQ(cgaPut(saved, 315, 190), ArrayResult::Done);
  EXPECT_EQ(cgaPixel(319, 199), 3);
  setTextMode();
}

TEST(CgaScreen, BsaveFilesOfTheScreen) {
  ScratchDir dir;
  headlessCga();
  cgaPlot(1, 0, 3);
  cgaPlot(0, 1, 2);
  ASSERT_EQ(saveCgaScreen(dir / "PIC.BAS"), 0);
  std::string file = readFileBytes(dir / "PIC.BAS");
  ASSERT_EQ(file.size(), 7u + 16384u);
  EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7));
  EXPECT_EQ(static_cast<uint8_t>(file[7]), 0x30);
  EXPECT_EQ(static_cast<uint8_t>(file[7 + 8192]), 0x80);

  cgaFillMemory(0x55);
  ASSERT_EQ(loadCgaScreen(dir / "pic.bas"), ScreenLoad::Loaded);  // found whatever the case
  EXPECT_EQ(cgaPixel(1, 0), 3);
  EXPECT_EQ(cgaPixel(0, 1), 2);
  EXPECT_EQ(cgaPixel(2, 2), 0);

  // A short file loads as far as it goes; the rest of the screen stays.
  cgaFillMemory(0x55);
  ASSERT_TRUE(
      writeFileBytes(dir / "SHORT.BAS", std::string("\xFD\x00\xB8\x00\x00\x00\x40\xFF", 8)));
  ASSERT_EQ(loadCgaScreen(dir / "SHORT.BAS"), ScreenLoad::Loaded);
  EXPECT_EQ(platform::cgaMemory()[0], 0xFF);
  EXPECT_EQ(platform::cgaMemory()[1], 0x55);
  // No marker, no screen byte, no file: nothing loaded, the screen as it was.
  ASSERT_TRUE(writeFileBytes(dir / "BAD.BAS", std::string("\xFE\x00\xB8\x00\x00\x00\x40\xFF", 8)));
  ASSERT_TRUE(writeFileBytes(dir / "EMPTY.BAS", std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7)));
  EXPECT_EQ(loadCgaScreen(dir / "BAD.BAS"), ScreenLoad::NotBsave);
  EXPECT_EQ(loadCgaScreen(dir / "EMPTY.BAS"), ScreenLoad::NoScreenBytes);
  EXPECT_EQ(loadCgaScreen(dir / "NONE.BAS"), ScreenLoad::CannotOpen);
  EXPECT_EQ(platform::cgaMemory()[0], 0xFF);
  EXPECT_EQ(saveCgaScreen(dir / "no/such/dir.BAS"), -1);
  setTextMode();
}

TEST(CgaScreen, ScreenshotShowsTheFourColours) {
  ScratchDir dir;
  headlessCga();
  cgaPlot(1, 0, 1);
  cgaPlot(2, 0, 2);
  cgaPlot(3, 199, 3);
  ASSERT_EQ(platform::writeScreenBmp((dir / "SHOT.BMP").c_str()), 0);
  std::string shot = readFileBytes(dir / "SHOT.BMP");
  ASSERT_EQ(shot.size(), 54u + 320u * 200u * 3u);
  EXPECT_EQ(bmpRgb(shot, 0, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(bmpRgb(shot, 1, 0), (std::vector<int>{0x55, 0xFF, 0xFF}));
  EXPECT_EQ(bmpRgb(shot, 2, 0), (std::vector<int>{0xFF, 0x55, 0xFF}));
  EXPECT_EQ(bmpRgb(shot, 3, 199), (std::vector<int>{0xFF, 0xFF, 0xFF}));
  // Leaving the mode writes the screenshot that SIXKIT_SCREENSHOT names.
  setenv("SIXKIT_SCREENSHOT", (dir / "LAST.BMP").c_str(), 1);
  setTextMode();
  setenv("SIXKIT_SCREENSHOT", "", 1);
  EXPECT_EQ(readFileBytes(dir / "LAST.BMP"), shot);
}
