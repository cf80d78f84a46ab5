// The VGA layer, the help box and both clip boxes, run in this process on the headless screen
// with scripted keys. Positions and colours are worked out by hand from the layout rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc2dhgr/pc2dhgr.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "vga/clipbox.h"
#include "vga/font.h"
#include "vga/helpbox.h"
#include "vga/vga.h"

namespace {

// The preview colours the tests run with, as a program's run would own them.
vga::PreviewColours colours;

int px(int x, int y) { return platform::vgaMemory()[y * 320 + x]; }

// Mode 13h on the headless screen, filled with one colour.
void headlessScreen(int fill) {
  setenv("SIXKIT_VIDEO", "headless", 1);
  platform::resetVideo();
  ASSERT_EQ(vga::setVideoMode(0x13), 0x13);
  std::memset(platform::vgaMemory(), fill, 64000);
}

std::string keys(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string down = keys({0, 0x50}), up = keys({0, 0x48}), left = keys({0, 0x4B}),
                  right = keys({0, 0x4D}), home = keys({0, 0x47}), end = keys({0, 0x4F}),
                  pageUp = keys({0, 0x49}), pageDown = keys({0, 0x51});

// Fifteen test lines of 35 characters.
const char* const testLines[15] = {
    "                                   ", " TEST Version 3.0                  ",
    "                                   ", " Press Any Key To Continue...      ",
    " --------------------------------- ", " To Position Clip Box - Arrow Keys ",
    " Page Up, Page Down, Home, and End ", "                                   ",
    " 'S' or [ENTER] to  Save           ", " 'Q' or [ESC] to Quit              ",
    " 'H' For Help                      ", "                                   ",
    " 0-9 Toggle Color (Numeric Keys)   ", " A-F Toggle Color (Alpha Keys)     ",
    "                                   ",
};

}  // namespace

TEST(VgaScreen, TextBlocksStartOnePenStepIn) {
  headlessScreen(7);
  // "A" row 0 is 38 (..###...), row 4 FE (#######.).
  vga::drawText("A", 10, 20, 1, 1, 2);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(px(11 + i, 20), (0x38 & (0x80 >> i)) ? 1 : 2) << i;
    EXPECT_EQ(px(11 + i, 24), (0xFE & (0x80 >> i)) ? 1 : 2) << i;
  }
  EXPECT_EQ(px(10, 20), 7);
  EXPECT_EQ(px(19, 20), 7);
  EXPECT_EQ(px(11, 28), 7);
  // Characters are looked up by their code AND 0x7F: 0xC1 draws as "A".
  vga::drawText("\xC1", 10, 40, 1, 1, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(11 + i, 44), (0xFE & (0x80 >> i)) ? 1 : 2) << i;
  // Scale 2: each bit a 2 x 2 block from x + 2; background -1 draws nothing.
  vga::drawText("0", 100, 100, 2, 5, -1);  // "0" row 2 is CE: ##..###.
  const int ce[8] = {1, 1, 0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 8; ++i)
    for (int d = 0; d < 2; ++d) {
      EXPECT_EQ(px(102 + 2 * i + d, 104), ce[i] ? 5 : 7) << i;
      EXPECT_EQ(px(102 + 2 * i + d, 105), ce[i] ? 5 : 7) << i;
    }
  // A carriage return takes a character's width and draws nothing, even its background.
  vga::drawText("\r:", 200, 50, 1, 3, 4);  // ":" row 1 is 1C
  for (int x = 200; x <= 208; ++x) EXPECT_EQ(px(x, 51), 7) << x;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(209 + i, 51), (0x1C & (0x80 >> i)) ? 3 : 4) << i;
  // Centred: three characters around 100 cover 89..112.
  headlessScreen(7);
  vga::drawCentredText("   ", 100, 0, 1, 1, 2);
  EXPECT_EQ(px(88, 0), 7);
  EXPECT_EQ(px(89, 0), 2);
  EXPECT_EQ(px(112, 7), 2);
  EXPECT_EQ(px(113, 0), 7);
}

TEST(VgaScreen, RectanglesTouchTheOutlineOnce) {
  headlessScreen(0);
  vga::invertRectangle(10, 20, 89, 67);
  int inverted = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool onOutline =
          (y == 20 || y == 67) ? (x >= 10 && x <= 89) : (y > 20 && y < 67 && (x == 10 || x == 89));
      EXPECT_EQ(px(x, y), onOutline ? 255 : 0) << x << "," << y;
      inverted += onOutline;
    }
  EXPECT_EQ(inverted, 2 * 80 + 2 * 46);
  vga::invertRectangle(10, 20, 89, 67);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(platform::vgaMemory()[i], 0);
  // Clipped at the screen edges without wrapping.
  vga::drawRectangle(-5, -5, 400, 250, 9);
  EXPECT_EQ(px(0, 0), 0);
  vga::plotPixel(320, 0, 9);
  vga::plotPixel(0, 200, 9);
  vga::invertPixel(-1, 5);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(platform::vgaMemory()[i], 0);
}

TEST(VgaScreen, PaletteAndToggles) {
  vga::resetColourToggles(colours, apple::loresPalette);
  vga::rebuildDacPalette(colours);
  // E3 1E 60 / 4 = 38 07 18; 255 white; the rest black.
  EXPECT_EQ(colours.dac[1][0], 0x38);
  EXPECT_EQ(colours.dac[1][1], 0x07);
  EXPECT_EQ(colours.dac[1][2], 0x18);
  EXPECT_EQ(colours.dac[255][0], 63);
  EXPECT_EQ(colours.dac[254][0] | colours.dac[100][1] | colours.dac[16][2], 0);
  vga::toggleColour(colours,
                    '3');  // canvas colour 3 now shows as lo-res 4: 00 A3 60 / 4 = 00 28 18
  EXPECT_EQ(colours.toggle[3], 4);
  EXPECT_EQ(colours.dac[3][1], 0x28);
  EXPECT_EQ(colours.dac[3][2], 0x18);
  for (int i = 0; i < 15; ++i) vga::toggleColour(colours, '3');
  EXPECT_EQ(colours.toggle[3], 3);
  EXPECT_EQ(colours.dac[3][0], 0xFF / 4);
  vga::toggleColour(colours, 'f');
  EXPECT_EQ(colours.toggle[15], 0);
  vga::toggleColour(colours, 'G');
  vga::toggleColour(colours, '/');
  for (int i = 0; i < 15; ++i) EXPECT_EQ(colours.toggle[i], i);
}

TEST(VgaScreen, HelpBoxLayout) {
  headlessScreen(7);
  vga::resetColourToggles(colours, apple::loresPalette);
  vga::rebuildDacPalette(colours);
  vga::drawHelpBox(testLines);
  EXPECT_EQ(vga::helpBoxTop(15), 31);
  EXPECT_EQ(vga::helpBoxTop(20), 11);
  // White area: columns 20..299, rows 31..166 (15 lines and two more).
  for (int y = 25; y < 175; ++y) {
    EXPECT_EQ(px(19, y), 7) << y;
    EXPECT_EQ(px(300, y), 7) << y;
  }
  for (int x = 15; x < 305; ++x) {
    EXPECT_EQ(px(x, 30), 7) << x;
    EXPECT_EQ(px(x, 167), 7) << x;
  }
  // The frame in 254 from (21, 32) to (298, 165); white just outside it.
  for (int x = 21; x <= 298; ++x) {
    EXPECT_EQ(px(x, 32), 254) << x;
    EXPECT_EQ(px(x, 165), 254) << x;
  }
  for (int y = 32; y <= 165; ++y) {
    EXPECT_EQ(px(21, y), 254) << y;
    EXPECT_EQ(px(298, y), 254) << y;
    EXPECT_EQ(px(20, y), 255) << y;
    EXPECT_EQ(px(299, y), 255) << y;
  }
  for (int x = 20; x <= 299; ++x) {
    EXPECT_EQ(px(x, 31), 255) << x;
    EXPECT_EQ(px(x, 166), 255) << x;
  }
  // The legend row at y 151: "Current Colors: " from column 28, character k in colour k + 1
  // (at most 15) on 254; then the digits from column 156, digit k in colour k, "0" on 255.
  const int legendY = 31 + 8 * 15;
  for (int k = 0; k < 16; ++k) {
    int fg = k + 1 < 15 ? k + 1 : 15;
    for (int y = legendY; y < legendY + 8; ++y)
      for (int x = 28 + 8 * k; x < 36 + 8 * k; ++x) {
        int v = px(x, y);
        EXPECT_TRUE(v == fg || v == 254) << "label " << k << " at " << x << "," << y << ": " << v;
      }
  }
  // "0" row 0 is 7C: .#####.. in colour 0 on white.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(156 + i, legendY), (0x7C & (0x80 >> i)) ? 0 : 255);
  for (int k = 1; k < 16; ++k)
    for (int y = legendY; y < legendY + 8; ++y)
      for (int x = 156 + 8 * k; x < 164 + 8 * k; ++x) {
        int v = px(x, y);
        EXPECT_TRUE(v == k || v == 254) << "digit " << k << " at " << x << "," << y << ": " << v;
      }
  // "A" (digit 10) row 4 is FE.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(px(236 + i, legendY + 4), (0xFE & (0x80 >> i)) ? 10 : 254) << i;
  // The legend reads "Current Colors: 0123456789ABCDEF", glyph for glyph.
  const char legend[] = "Current Colors: 0123456789ABCDEF";
  for (int k = 0; k < 32; ++k) {
    int fg = k < 16 ? (k + 1 < 15 ? k + 1 : 15) : k - 16;
    int bg = k == 16 ? 255 : 254;
    const uint8_t* glyph = vga::vgaFont().glyphs[static_cast<int>(legend[k])];
    for (int row = 0; row < 8; ++row)
      for (int i = 0; i < 8; ++i)
        ASSERT_EQ(px(28 + 8 * k + i, legendY + row), (glyph[row] & (0x80 >> i)) ? fg : bg)
            << "legend character " << k << " row " << row;
  }
  // Either side of the legend the repeated last line is white, inside the frame.
  for (int x = 22; x < 28; ++x) EXPECT_EQ(px(x, legendY), 255) << x;
  for (int x = 284; x < 298; ++x) EXPECT_EQ(px(x, legendY), 255) << x;
  // Line 1 " TEST..." : "T" (row 0 FC) at columns 28..35 of y 39.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(28 + i, 39), (0xFC & (0x80 >> i)) ? 254 : 255) << i;
}

TEST(VgaScreen, HelpBoxOfTwentyLines) {
  headlessScreen(7);
  vga::rebuildDacPalette(colours);
  vga::drawHelpBox(pc2dhgr::dhgrHelpLines);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(std::strlen(pc2dhgr::dhgrHelpLines[i]), 35u) << i;
  // The lines whose words are fixed (1 and 7 to 20, counted from 1); 2 names the version.
  const std::string blank(35, ' ');
  // clang-format off
  const std::pair<int, std::string> fixed[] = {
      {0, blank},
      {6, blank},
      {7, " Press Any Key To Continue...      "},
      {8, " --------------------------------- "},
      {9, " To Position Clip Box - Arrow Keys "},
      {10, " Page Up, Page Down, Home, and End "},
      {11, blank},
      {12, " 'X' to toggle Scaling             "},
      {13, " 'S' or [ENTER] to  Save           "},
      {14, " 'Q' or [ESC] to Quit              "},
      {15, " 'H' For Help                      "},
      {16, blank},
      {17, " 0-9 Toggle Color (Numeric Keys)   "},
      {18, " A-F Toggle Color (Alpha Keys)     "},
      {19, blank},
  };
  // clang-format on
  for (const auto& [i, text] : fixed)
    EXPECT_EQ(pc2dhgr::dhgrHelpLines[i], text) << "line " << i + 1;
  EXPECT_NE(std::string(pc2dhgr::dhgrHelpLines[1]).find("Version 3.0"), std::string::npos);
  // Top 11; 22 lines of white to 186; the frame from (21, 12) to (298, 185).
  EXPECT_EQ(px(100, 10), 7);
  EXPECT_EQ(px(100, 11), 255);
  EXPECT_EQ(px(100, 12), 254);
  EXPECT_EQ(px(100, 185), 254);
  EXPECT_EQ(px(100, 186), 255);
  EXPECT_EQ(px(100, 187), 7);
  EXPECT_EQ(px(21, 100), 254);
  EXPECT_EQ(px(298, 100), 254);
}

TEST(VgaScreen, ShowHelpBoxConsumesTheClosingKeyOnly) {
  headlessScreen(0);
  platform::useKeyScript(keys({0, 0x4D}) + "Q");
  vga::showHelpBox(testLines);
  EXPECT_EQ(platform::readKey(), 'Q');
  EXPECT_EQ(platform::readKey(), 27);  // the script has run out
}

namespace {

// runClipBox on a canvas that is 0 in its left half and 5 in its right half.
struct ClipRun {
  std::array<uint8_t, platform::VGA_MEMORY_SIZE> canvas{};
  vga::ClipBox box;
  vga::ClipOutcome outcome;
  explicit ClipRun(const std::string& script) {
    for (int y = 0; y < 200; ++y)
      for (int x = 160; x < 320; ++x) canvas[y * 320 + x] = 5;
    setenv("SIXKIT_VIDEO", "headless", 1);
    platform::resetVideo();
    vga::resetColourToggles(colours, apple::loresPalette);
    platform::useKeyScript(script);
    box.x1 = box.y1 = -1;
    outcome = vga::runClipBox(canvas, testLines, colours, box);
  }
};

}  // namespace

TEST(ClipBox, MovesByTheKeyRules) {
  struct Case {
    const char* what;
    std::string keys;
    int x1, y1;
  } cases[] = {
      {"start", " S", 0, 0},
      {"Right", " " + right + "S", 4, 0},
      {"End then Right", " " + end + right + "S", 240, 0},
      {"Right, 2 Left, 3 Left", " " + right + left + left + left + left + left + "S", 0, 0},
      {"Right then 2 Left", " " + right + left + left + "S", 2, 0},
      {"37 Down", " " + repeat(down, 37) + "S", 0, 148},
      {"38 Down", " " + repeat(down, 38) + "S", 0, 152},
      {"40 Down", " " + repeat(down, 40) + "S", 0, 152},
      {"Page Down, Up", " " + pageDown + up + "S", 0, 151},
      {"Page Down, Page Up", " " + pageDown + pageUp + "S", 0, 0},
      {"End, Home", " " + end + home + "\r", 0, 0},
      {"Up at the top", " " + up + "s", 0, 0},
      {"help in between", " " + right + "h " + right + "S", 8, 0},
      {"unknown scan code", " " + keys({0, 0x3B}) + "S", 0, 0},
  };
  for (const Case& k : cases) {
    ClipRun run(k.keys);
    EXPECT_EQ(run.outcome, vga::ClipOutcome::save) << k.what;
    EXPECT_EQ(run.box.x1, k.x1) << k.what;
    EXPECT_EQ(run.box.y1, k.y1) << k.what;
  }
  for (const std::string& quit : {std::string(" Q"), std::string(" q"), std::string(" \x1b"),
                                  std::string(" "), std::string("")}) {
    ClipRun run(quit);
    EXPECT_EQ(run.outcome, vga::ClipOutcome::quit) << quit.size();
    EXPECT_EQ(run.box.x1, -1);
  }
}

TEST(ClipBox, InvertedBoxOnTheScreen) {
  // The box at (120, 4)-(199, 51) straddles the halves: white (255) over 0, 250 over 5, which the
  // DAC shows black.
  ClipRun run(" " + repeat(right, 30) + down + "S");
  ASSERT_EQ(run.box.x1, 120);
  ASSERT_EQ(run.box.y1, 4);
  EXPECT_EQ(px(120, 4), 255);
  EXPECT_EQ(px(159, 4), 255);
  EXPECT_EQ(px(160, 4), 250);
  EXPECT_EQ(px(199, 51), 250);
  EXPECT_EQ(px(120, 51), 255);
  EXPECT_EQ(px(120, 30), 255);
  EXPECT_EQ(px(199, 30), 250);
  EXPECT_EQ(px(121, 5), 0);  // inside
  EXPECT_EQ(px(200, 4), 5);  // outside
  EXPECT_EQ(px(0, 0), 0);    // the old position was put back
  EXPECT_EQ(px(119, 4), 0);
  const uint8_t* dac = platform::dacRegisters();
  for (int reg = 240; reg <= 254; ++reg)
    EXPECT_EQ(dac[reg * 3] | dac[reg * 3 + 1] | dac[reg * 3 + 2], 0) << reg;
  EXPECT_EQ(dac[255 * 3], 63);
  // The help box is gone: its frame would be at (21, 32).
  EXPECT_EQ(px(21, 32), 0);
}

TEST(ClipBox, HelpPutsThePictureAndTheBoxBack) {
  // The box at (4, 0)-(83, 47) over colour 0, then "h" and a key to close the help again.
  ClipRun run(" " + right + "h S");
  ASSERT_EQ(run.outcome, vga::ClipOutcome::save);
  ASSERT_EQ(run.box.x1, 4);
  EXPECT_EQ(px(4, 0), 255);
  EXPECT_EQ(px(83, 0), 255);
  EXPECT_EQ(px(4, 47), 255);
  EXPECT_EQ(px(83, 30), 255);
  EXPECT_EQ(px(5, 1), 0);  // inside
  EXPECT_EQ(px(3, 0), 0);  // the first position is not shown again
  EXPECT_EQ(px(0, 0), 0);
  EXPECT_EQ(px(21, 32), 0);   // no help frame
  EXPECT_EQ(px(200, 50), 5);  // the right half of the picture
}

TEST(ClipBox, ColourKeysEitherCase) {
  ClipRun run(" 3a" + repeat("b", 16) + "S");
  EXPECT_EQ(colours.toggle[3], 4);
  EXPECT_EQ(colours.toggle[10], 11);
  EXPECT_EQ(colours.toggle[11], 11);
  const uint8_t* dac = platform::dacRegisters();
  EXPECT_EQ(dac[3 * 3 + 1], 0xA3 / 4);  // lo-res 4 is 00 A3 60
  EXPECT_EQ(dac[10 * 3], 0xFF / 4);     // lo-res 11 is FF A0 D0
  EXPECT_EQ(dac[10 * 3 + 1], 0xA0 / 4);
}

// The engine with rules of another program: a 40 x 30 box in a 100 x 80 area, 2 pixels back
// and 3 forward. Positions worked out by hand: End puts x1 at 100 - 40 = 60, Page Down y1 at
// 80 - 30 = 50, and a step past an edge stops at it.
TEST(ClipBox, MovesByTheRulesItIsGiven) {
  vga::ClipRules rules;
  rules.right = 100;
  rules.bottom = 80;
  rules.backStep = 2;
  rules.forwardStep = 3;
  const struct {
    const char* what;
    int x1, y1, scan, wantX, wantY;
  } cases[] = {
      {"Right", 10, 10, 0x4D, 13, 10},
      {"Left", 10, 10, 0x4B, 8, 10},
      {"Down", 10, 10, 0x50, 10, 13},
      {"Up", 10, 10, 0x48, 10, 8},
      {"End", 10, 10, 0x4F, 60, 10},
      {"Page Down", 10, 10, 0x51, 10, 50},
      {"Home", 10, 10, 0x47, 0, 10},
      {"Page Up", 10, 10, 0x49, 10, 0},
      {"Right at the edge", 59, 0, 0x4D, 60, 0},
      {"Left at the edge", 1, 0, 0x4B, 0, 0},
      {"Down at the edge", 0, 48, 0x50, 0, 50},
      {"Up at the edge", 0, 1, 0x48, 0, 0},
      {"another scan code", 7, 9, 0x3B, 7, 9},
  };
  for (const auto& c : cases) {
    vga::ClipBox box{c.x1, c.y1, 40, 30};
    vga::ClipBox moved = vga::moveClipBox(box, c.scan, rules);
    EXPECT_EQ(moved.x1, c.wantX) << c.what;
    EXPECT_EQ(moved.y1, c.wantY) << c.what;
    EXPECT_EQ(moved.width, 40) << c.what;
    EXPECT_EQ(moved.height, 30) << c.what;
  }
  // A box that grew past the edges is put back inside, right and bottom first.
  vga::ClipBox grown = vga::keepClipBoxInside(vga::ClipBox{70, 60, 50, 40}, rules);
  EXPECT_EQ(grown.x1, 50);
  EXPECT_EQ(grown.y1, 40);
}

TEST(ClipBox, NoGraphicsScreenQuitsAtOnce) {
  setenv("SIXKIT_VIDEO", "none", 1);
  platform::resetVideo();
  std::array<uint8_t, platform::VGA_MEMORY_SIZE> canvas{};
  vga::ClipBox box;
  platform::useKeyScript(" S");
  EXPECT_EQ(vga::runClipBox(canvas, testLines, colours, box), vga::ClipOutcome::quit);
  EXPECT_EQ(platform::biosGetVideoMode(), 3);
  EXPECT_EQ(platform::readKey(), ' ');  // no key was read
}

TEST(DhgrClip, KeyRules) {
  auto apply = [](pc2dhgr::DhgrClip c, const std::string& script) {
    for (size_t i = 0; i < script.size(); ++i) {
      int key = static_cast<uint8_t>(script[i]);
      int scan = key == 0 ? static_cast<uint8_t>(script[++i]) : 0;
      c = pc2dhgr::moveDhgrClip(c, key, scan);
    }
    return c;
  };
  struct Case {
    const char* what;
    std::string keys;
    int scale, x1, y1, x2, y2;
  } cases[] = {
      {"start", "", 2, 20, 4, 299, 195},
      {"X", "X", 1, 20, 4, 159, 99},
      {"x twice", "xx", 2, 20, 4, 299, 195},
      {"X then End", "X" + end, 1, 180, 4, 319, 99},
      {"Page Down", pageDown, 2, 20, 8, 299, 199},
      {"X, Page Down", "X" + pageDown, 1, 20, 104, 159, 199},
      {"Home", home, 2, 0, 4, 279, 195},
      {"End", end, 2, 40, 4, 319, 195},
      {"Page Up", pageUp, 2, 20, 0, 299, 191},
      {"Right", right, 2, 24, 4, 303, 195},
      {"Right past the edge", repeat(right, 6), 2, 40, 4, 319, 195},
      {"Down", down, 2, 20, 8, 299, 199},
      {"Left", left, 2, 19, 4, 298, 195},
      {"Up 5", repeat(up, 5), 2, 20, 0, 299, 191},
      {"X at the right edge", "X" + end + "X", 2, 40, 4, 319, 195},
      {"X at the bottom", "X" + pageDown + "X", 2, 20, 8, 299, 199},
      {"other keys", "Z5" + keys({0, 0x3B}), 2, 20, 4, 299, 195},
  };
  for (const Case& k : cases) {
    pc2dhgr::DhgrClip c = apply(pc2dhgr::DhgrClip{}, k.keys);
    EXPECT_EQ(c.scale, k.scale) << k.what;
    EXPECT_EQ(c.x1, k.x1) << k.what;
    EXPECT_EQ(c.y1, k.y1) << k.what;
    EXPECT_EQ(c.x2, k.x2) << k.what;
    EXPECT_EQ(c.y2, k.y2) << k.what;
  }
}

TEST(DhgrClip, ScaleSwitchRedrawsTheBox) {
  setenv("SIXKIT_VIDEO", "headless", 1);
  platform::resetVideo();
  static pcimage::Canvas canvas;
  vga::resetColourToggles(colours, apple::loresPalette);
  platform::useKeyScript(" XS");
  pc2dhgr::DhgrClip clip;
  ASSERT_EQ(pc2dhgr::runDhgrClipBox(canvas, colours, clip), pc2dhgr::DhgrOutcome::save);
  EXPECT_EQ(clip.scale, 1);
  // The new box (20, 4)-(159, 99) is white; nothing is left of the old one at x 299, y 195.
  EXPECT_EQ(px(20, 4), 255);
  EXPECT_EQ(px(159, 99), 255);
  EXPECT_EQ(px(159, 50), 255);
  EXPECT_EQ(px(160, 4), 0);
  EXPECT_EQ(px(299, 195), 0);
  EXPECT_EQ(px(20, 195), 0);
  EXPECT_EQ(px(21, 5), 0);
}

TEST(DhgrClip, HelpPutsThePictureAndTheBoxBack) {
  setenv("SIXKIT_VIDEO", "headless", 1);
  platform::resetVideo();
  static pcimage::Canvas canvas;
  vga::resetColourToggles(colours, apple::loresPalette);
  platform::useKeyScript(" h S");
  pc2dhgr::DhgrClip clip;
  ASSERT_EQ(pc2dhgr::runDhgrClipBox(canvas, colours, clip), pc2dhgr::DhgrOutcome::save);
  // The starting box (20, 4)-(299, 195) is shown again; the help frame at (21, 12) is gone.
  EXPECT_EQ(px(20, 4), 255);
  EXPECT_EQ(px(299, 195), 255);
  EXPECT_EQ(px(20, 100), 255);
  EXPECT_EQ(px(21, 12), 0);
  EXPECT_EQ(px(100, 11), 0);
  EXPECT_EQ(px(21, 5), 0);
}
