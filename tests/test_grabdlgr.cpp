// grabdlgr's parts: the capture reader, the text renderer and its options, the lo-res files
// read back, the back-ups and the BMP writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apple/lores_files.h"
#include "grabdlgr/capture.h"
#include "grabdlgr/grabdlgr.h"
#include "grabdlgr/output.h"
#include "grabdlgr/text.h"
#include "tests/grabdlgr_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pillow.h"
#include "tests/support/scratch_dir.h"

using namespace grabdlgr;

namespace fs = std::filesystem;
using grabfix::Picture;
using grabfix::stamp;
using lofix::pattern;

namespace {

// The tests name their files relative to the current directory, and two of them list "." and
// compare the whole set of names. They therefore depend on the base class starting a test in an
// empty directory of its own; a leftover file would fail those lists or be picked up by a reader.
class Grab : public InScratchDir {};

Picture pictureOf(const apple::LoresImage& image) {
  Picture p;
  std::memcpy(p.data(), image.pixels, p.size());
  return p;
}

// Rows from the given count down to 47 stay 0, which is what a mixed-mode file leaves below row
// 39: patternPicture(40) is the picture expected from one.
Picture patternPicture(int rows = 48) {
  Picture p{};
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 80; ++x) p[x + 80 * y] = static_cast<uint8_t>(pattern(x, y));
  return p;
}

// "" when the pictures agree, else the first differing pixels.
std::string differences(const Picture& expected, const Picture& actual) {
  // The result is text so that a failing EXPECT_EQ against "" prints where the pictures part. An
  // index turns back into a column and a row: 165 is (5,2). The list stops after 8 pixels, so a
  // wholly wrong picture still gives a readable message.
  std::string out;
  int shown = 0;
  for (int i = 0; i < 80 * 48 && shown < 8; ++i)
    if (expected[i] != actual[i]) {
      out += "(" + std::to_string(i % 80) + "," + std::to_string(i / 80) + ") want " +
             std::to_string(expected[i]) + " got " + std::to_string(actual[i]) + "; ";
      ++shown;
    }
  return out;
}

TextSettings settingsOf(const std::vector<std::string>& args) {
  GrabOptions options;
  for (const std::string& a : args) EXPECT_TRUE(applyGrabOption(a, options)) << a;
  applyLineColourRule(options.text);
  options.text.single = options.output.single;
  return options.text;
}

Picture renderLine(const std::string& text, int top, int line,
                   const std::vector<std::string>& args) {
  static apple::LoresImage image;
  std::memset(image.pixels, 0, sizeof image.pixels);
  renderTextLine(image, text, top, line, settingsOf(args));
  return pictureOf(image);
}

Picture renderFile(const std::string& contents, const std::vector<std::string>& args) {
  EXPECT_TRUE(writeFileBytes("T.TXT", contents));
  static apple::LoresImage image;
  std::memset(image.pixels, 0, sizeof image.pixels);
  EXPECT_EQ(renderTextFile(image, "T", false, settingsOf(args)), TextDrawn::Drawn);
  return pictureOf(image);
}

// ---- The capture reader ----

TEST_F(Grab, CaptureIsSampledAtTheTopLeftPixelOfEachBlock) {
  // Only the sampled pixels carry the pattern; every other pixel is white (15), which the
  // pattern never uses.
  auto sampled = [](int x, int y) { return x % 7 == 0 && y % 8 == 0 ? pattern(x / 7, y / 8) : 15; };
  ASSERT_TRUE(writeFileBytes("CAP.BMP", grabfix::makeCapture(grabfix::emulatorPalette(), sampled)));
  apple::LoresImage image;
  int version = 0;
  ASSERT_EQ(readAppleWinLoresCapture("CAP", false, version, image), CaptureRead::Read);
  EXPECT_EQ(differences(patternPicture(), pictureOf(image)), "");
  EXPECT_EQ(version, 0);

  // A grid line on the left or top edge of every block is what is read.
  auto grid = [](int x, int y) { return x % 7 == 0 || y % 8 == 0 ? 12 : 3; };
  ASSERT_TRUE(writeFileBytes("CAP.256", grabfix::makeCapture(grabfix::emulatorPalette(), grid)));
  ASSERT_EQ(readAppleWinLoresCapture("CAP", true, version, image), CaptureRead::Read);
  Picture twelve;
  twelve.fill(12);
  EXPECT_EQ(differences(twelve, pictureOf(image)), "");
}

TEST_F(Grab, CaptureVersionIsToldByPaletteEntries16To21) {
  std::vector<lofix::Colour> white17 = grabfix::emulatorPalette(grabfix::kProbe120);
  white17[17] = {0xFF, 0xFF, 0xFF};
  std::vector<lofix::Colour> off21 = grabfix::emulatorPalette(grabfix::kProbe120);
  off21[21] = {0xC7, 0x34, 0xFE};
  std::vector<lofix::Colour> mixed = grabfix::emulatorPalette(grabfix::kProbe117);
  mixed[18] = grabfix::kProbe120[2];
  struct Case {
    std::vector<lofix::Colour> palette;
    int given, detected;
  } cases[] = {
      {grabfix::emulatorPalette(grabfix::kProbe120), 0, 120},
      {grabfix::emulatorPalette(grabfix::kProbe117), 0, 117},
      {white17, 0, 0},  // entry 17 of FF FF FF is never detected
      {off21, 0, 0},
      {mixed, 0, 0},
      {grabfix::emulatorPalette(grabfix::kProbe120), 118, 118},  // a given version stands
      {grabfix::emulatorPalette(grabfix::kProbe117), 116, 116},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        writeFileBytes("V.BMP", grabfix::makeCapture(c.palette, [](int, int) { return 0; })));
    apple::LoresImage image;
    int version = c.given;
    ASSERT_EQ(readAppleWinLoresCapture("V", false, version, image), CaptureRead::Read);
    EXPECT_EQ(version, c.detected) << c.given;
  }
}

TEST_F(Grab, Version116MapsItsEvenColumnsBackThroughMainColour) {
  std::vector<lofix::Colour> palette(256, lofix::Colour{0, 0, 0});
  palette[1] = {0xD0, 0x00, 0x30};  // the older version's magenta
  palette[2] = {0x9D, 0x09, 0x66};  // the later version's magenta: unknown to version 116
  ASSERT_TRUE(writeFileBytes(
      "M.BMP", grabfix::makeCapture(palette, [](int, int y) { return y < 192 ? 1 : 2; })));
  apple::LoresImage image;
  int version = 116;
  ASSERT_EQ(readAppleWinLoresCapture("M", false, version, image), CaptureRead::Read);
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(apple::getLoresPixel(image, x, 0), x % 2 ? 1 : 2) << x;
    EXPECT_EQ(apple::getLoresPixel(image, x, 47), 0) << x;
  }
  // Any other version matches through the general matcher, column for column the same.
  version = 0;
  ASSERT_EQ(readAppleWinLoresCapture("M", false, version, image), CaptureRead::Read);
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(apple::getLoresPixel(image, x, 0), 1) << x;
    EXPECT_EQ(apple::getLoresPixel(image, x, 47), 1) << x;
  }
  EXPECT_EQ(matchCaptureColour(0xD0, 0x00, 0x30, true, 116), 1);
  EXPECT_EQ(matchCaptureColour(0xD0, 0x00, 0x30, false, 116), 2);
  EXPECT_EQ(matchCaptureColour(0x00, 0x80, 0x00, false, 116), 8);  // 4 rotated left
  EXPECT_EQ(matchCaptureColour(0xFF, 0xFF, 0xFF, false, 120), 15);
  EXPECT_EQ(matchCaptureColour(0xAA, 0xAA, 0xAA, false, 117), 15);  // PC light grey
}

TEST_F(Grab, OnlyA560By384EightBitUncompressedCaptureIsRead) {
  std::string good = grabfix::makeCapture(grabfix::emulatorPalette(), [](int, int) { return 5; });
  auto with = [](grabfix::CaptureFields f) {
    return grabfix::makeCapture(
        grabfix::emulatorPalette(), [](int, int) { return 5; }, f);
  };
  std::string badSignature = good;
  badSignature[1] = 'A';
  // clang-format off
  const std::string rejected[] = {
      with({560, 384, 1, 24, 0}), with({560, 385, 1, 8, 0}), with({561, 384, 1, 8, 0}),
      with({560, -384, 1, 8, 0}), with({560, 384 + 65536, 1, 8, 0}),
      with({560, 384, 2, 8, 0}),  with({560, 384, 1, 8, 1}), badSignature,
      good.substr(0, 54 + 1000),  // the palette cut short
      "",
  };
  // clang-format on
  for (const std::string& bytes : rejected) {
    ASSERT_TRUE(writeFileBytes("R.BMP", bytes));
    apple::LoresImage image;
    std::memset(image.pixels, 9, sizeof image.pixels);
    int version = 0;
    EXPECT_EQ(readAppleWinLoresCapture("R", false, version, image), CaptureRead::NotCapture)
        << bytes.size();
    EXPECT_EQ(image.pixels[0], 9);
  }
  apple::LoresImage image;
  int version = 0;
  EXPECT_EQ(readAppleWinLoresCapture("NONE", false, version, image), CaptureRead::CannotOpen);
  // Rows cut off read as palette index 0 (here black).
  ASSERT_TRUE(writeFileBytes("R.BMP", good.substr(0, 1078 + 560 * 8)));
  ASSERT_EQ(readAppleWinLoresCapture("R", false, version, image), CaptureRead::Read);
  EXPECT_EQ(apple::getLoresPixel(image, 3, 47), 5);
  EXPECT_EQ(apple::getLoresPixel(image, 3, 46), 0);
}

// ---- Options ----

TEST(GrabOptions, ArgumentsSetWhatTheyName) {
  GrabOptions d;  // the defaults
  struct Case {
    std::vector<std::string> args;
    bool (*check)(const GrabOptions&);
  } cases[] = {
      {{"FC17"},
       [](const GrabOptions& o) {
         return o.text.global.rowRainbow == 1 && o.text.global.colour == 15;
       }},
      {{"fc16", "FC18"},
       [](const GrabOptions& o) {
         return o.text.global.charRainbow == 1 && o.text.global.stripes == 1 &&
                o.text.global.colour == 15;
       }},
      {{"FC3"}, [](const GrabOptions& o) { return o.text.global.colour == 3; }},
      {{"FCE2", "FBE4"},
       [](const GrabOptions& o) {
         return o.text.global.stripe1 == 2 && o.text.global.stripe2 == 4;
       }},
      {{"FB3", "b7"},
       [](const GrabOptions& o) { return o.text.fillColour == 3 && o.text.frameColour == 7; }},
      {{"F6", "FL", "FF"},
       [](const GrabOptions& o) {
         return o.text.global.glyphWidth == 6 && o.text.global.left == 1 &&
                o.text.global.narrowing == 0;
       }},
      {{"FL", "FM"},
       [](const GrabOptions& o) {
         return o.text.global.left == 0 && o.text.global.narrowing == 1;
       }},
      {{"R3B6", "r3be2", "R3U", "R3L", "R3C16"},
       [](const GrabOptions& o) {
         const LineSettings& l = o.text.lines[3];
         return l.background == 6 && l.stripe2 == 2 && l.narrowing == 1 && l.left == 1 &&
                l.charRainbow == 1 && l.colour == UNSET && o.text.lines[2].background == UNSET;
       }},
      {{"-q", "p", "S", "t"},
       [](const GrabOptions& o) {
         return o.output.quiet && !o.output.colourBars && !o.output.doubleScale && o.overlayText;
       }},
      {{"12"}, [](const GrabOptions& o) { return o.versionText == "12" && !o.output.single; }},
      {{"1"}, [](const GrabOptions& o) { return o.output.single && o.versionText.empty(); }},
      {{"-1", "2"}, [](const GrabOptions& o) { return !o.output.single; }},
      {{"-120"}, [](const GrabOptions& o) { return o.versionText == "120"; }},
  };
  for (const Case& c : cases) {
    GrabOptions o;
    for (const std::string& a : c.args) EXPECT_TRUE(applyGrabOption(a, o)) << a;
    EXPECT_TRUE(c.check(o)) << c.args[0];
  }
  // Not options, changing nothing: values out of range, a line number beyond 5, U for all lines,
  // unknown letters, anything after an option, a version that is not all digits.
  for (const char* arg :
       {"FC20", "FC99", "B16", "B99",  "FB99999999999", "R6C3", "R9C1", "R6L", "FU",
        "X",    "Z",    "FX",  "R",    "RC3",           "--",   "-",    "",    "PS",
        "TEXT", "F6X",  "B3X", "FC3 ", "120b"}) {
    GrabOptions o;
    EXPECT_FALSE(applyGrabOption(arg, o)) << arg;
    EXPECT_TRUE(o.text == d.text) << arg;
    EXPECT_EQ(o.versionText, "") << arg;
    EXPECT_FALSE(o.overlayText || o.output.quiet || o.output.single) << arg;
  }
  EXPECT_EQ(versionNumber(""), 0);
  EXPECT_EQ(versionNumber(" 117"), 117);
  EXPECT_EQ(versionNumber("120b"), 120);
  EXPECT_EQ(versionNumber("v120"), 0);
}

TEST(GrabOptions, ALineColourTurnsOffTheColourModesNotGivenForTheLine) {
  // A line's mode has three states: UNSET falls back to the global setting, 0 turns the mode off
  // for the line even when it is on globally, and 1 turns it on. The checks below tell 0 from
  // UNSET for that reason.
  TextSettings s = settingsOf({"FC17", "FC18", "R2C4", "R3C5", "R3C16", "R1C16"});
  EXPECT_EQ(s.lines[2].colour, 4);
  EXPECT_EQ(s.lines[2].rowRainbow, 0);
  EXPECT_EQ(s.lines[2].stripes, 0);
  EXPECT_EQ(s.lines[2].charRainbow, 0);
  EXPECT_EQ(s.lines[3].charRainbow, 1);  // given for the line, so kept
  EXPECT_EQ(s.lines[3].rowRainbow, 0);
  EXPECT_EQ(s.lines[1].rowRainbow, UNSET);  // no colour given: the global modes still apply
}

// ---- Text ----

TEST(GrabText, TabsExpandToStopsOfEight) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"\tX", std::string(8, ' ') + "X"},
      {"AB\t", "AB" + std::string(6, ' ')},
      {"ABCDEFGH\tX", "ABCDEFGH" + std::string(8, ' ')},                   // cut at 16
      {"A\tB\tC", "A" + std::string(7, ' ') + "B" + std::string(7, ' ')},  // C is the 17th
      {"\t\t\t", std::string(16, ' ')},
      {"AB\r\nCD", "AB"},
      {"AB\nCD", "AB"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expandTabs(c.in, 8, 16), c.out) << c.in;
}

TEST_F(Grab, HiDrawsItsGlyphTopsAtRow20FromColumn33) {
  // H at column 33: its pixel 0 falls on 32. F5 advances 5: 10 pixels, from column 35; FL starts
  // at 0.
  struct Case {
    std::string file;
    std::vector<std::string> args;
    int h, i;  // where the glyphs' pixel 0 falls
  } cases[] = {{"HI\r\n", {}, 32, 39}, {"HI", {"F5"}, 34, 39}, {"HI", {"FL"}, -1, 6}};
  for (const Case& c : cases) {
    Picture want{};
    stamp(want, c.h, 20, grabfix::kGlyphH, 15);
    stamp(want, c.i, 20, grabfix::kGlyphI, 15);
    EXPECT_EQ(differences(want, renderFile(c.file, c.args)), "") << c.h;
  }
}

TEST_F(Grab, NarrowCharactersGiveBackAPixel) {
  // 1.1: measured 21 - 3 = 18, from column 31; the characters at 31, 37 and 43. FF: 21 rounded
  // up to 22, from column 29, every 7. Per line: R0F on line 0 only.
  struct Case {
    std::vector<std::string> args;
    int first, dot, last;  // where the glyphs' pixel 0 falls
  } cases[] = {{{}, 30, 36, 42}, {{"FF"}, 28, 35, 42}, {{"R0F"}, 28, 35, 42}};
  for (const Case& c : cases) {
    Picture want{};
    stamp(want, c.first, 20, grabfix::kGlyph1, 15);
    stamp(want, c.dot, 20, grabfix::kGlyphDot, 15);
    stamp(want, c.last, 20, grabfix::kGlyph1, 15);
    EXPECT_EQ(differences(want, renderLine("1.1", 20, 0, c.args)), "")
        << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST_F(Grab, TenAndElevenFullWidthCharactersSitOneColumnRight) {
  for (int k : {10, 11}) {
    Picture want{};
    // Ten characters take 70 columns, which plain centring would start at 5; eleven take 77,
    // rounded up to 78, which would start at 1. The starts expected here are one more, 6 and 2.
    int start = k == 10 ? 6 : 2;
    for (int i = 0; i < k; ++i) stamp(want, 7 * i + start - 1, 0, grabfix::kGlyphA, 15);
    EXPECT_EQ(differences(want, renderLine(std::string(k, 'A'), 0, 0, {"FF"})), "") << k;
  }
  // With narrowing on (and no narrow character) ten characters are centred plainly: 5.
  Picture want{};
  for (int i = 0; i < 10; ++i) stamp(want, 7 * i + 4, 0, grabfix::kGlyphA, 15);
  EXPECT_EQ(differences(want, renderLine(std::string(10, 'A'), 0, 0, {})), "");
}

TEST_F(Grab, ALineDrawsAtMost16Characters8InSingleLoRes) {
  const std::string bar = "\xC4";  // a line through all 7 pixels of row 3
  Picture want{};
  stamp(want, 74, 0, {".......", ".......", ".......", "#######"}, 15);
  EXPECT_EQ(differences(want, renderLine(std::string(15, ' ') + bar, 0, 0, {"F5", "FF", "FL"})),
            "");
  // The 17th character would fall on column 79.
  EXPECT_EQ(differences(Picture{}, renderLine(std::string(16, ' ') + bar + bar + bar + bar, 0, 0,
                                              {"F5", "FF", "FL"})),
            "");
  // Single lo-res: 8 characters, each pixel drawn twice.
  want = {};
  stamp(want, 68, 0, grabfix::doubledWide({".......", ".......", ".......", "#######"}), 15);
  EXPECT_EQ(differences(want, renderLine(std::string(7, ' ') + bar, 0, 0, {"1", "F5", "FF", "FL"})),
            "");
  EXPECT_EQ(differences(Picture{},
                        renderLine(std::string(8, ' ') + bar + bar, 0, 0, {"1", "F5", "FF", "FL"})),
            "");
  // A centred A in single lo-res: 40 pixels about column 20, from 16, doubled to 32.
  want = {};
  stamp(want, 30, 5, grabfix::doubledWide(grabfix::kGlyphA), 15);
  EXPECT_EQ(differences(want, renderLine("A", 5, 0, {"1"})), "");
}

TEST_F(Grab, SixLinesAreDrawnAndAnEmptyOneStillTakesItsRows) {
  Picture want{};
  // The file has seven lines and six of them fill all 48 rows, so the first starts at row 0 and
  // the seventh is left out. The empty second line accounts for the gap from 8 to 15. A single A
  // is 7 columns rounded up to 8, so it starts at 36 with pixel 0 on 35.
  for (int top : {0, 16, 24, 32, 40}) stamp(want, 35, top, grabfix::kGlyphA, 15);
  EXPECT_EQ(differences(want, renderFile("A\n\nA\nA\nA\nA\nA\n", {})), "");
  // A line that runs past row 47 is cut there.
  want = {};
  stamp(want, 35, 44, grabfix::kGlyphA, 15);
  EXPECT_EQ(differences(want, renderLine("A", 44, 0, {})), "");
  EXPECT_EQ(differences(Picture{}, renderLine("A", 48, 0, {})), "");
  // One that starts above it shows its lower rows, in the row rainbow too.
  want = {};
  stamp(want, 35, -3, grabfix::kGlyphA, 15);
  EXPECT_EQ(differences(want, renderLine("A", -3, 0, {})), "");
  // Glyph row 4 lands on picture row 1, and the colour follows the picture row: 1 / 2 is 0, the
  // first rainbow colour, 7. Counting from the glyph row would give entry 2, colour 10.
  EXPECT_EQ(renderLine("A", -3, 0, {"FC17"})[36 + 80 * 1], 7);  // row 1 of the picture
}

TEST_F(Grab, ColourModes) {
  // FC16: character i in rainbow colour i.
  const int rainbow[] = {7, 9, 10, 11, 12, 13, 14, 15, 7};
  Picture want{};
  // Nine characters take 63 columns, rounded up to 64, so the first starts at 8 with pixel 0 on 7.
  // The rainbow has 8 colours, so the ninth character is back at 7.
  for (int i = 0; i < 9; ++i) stamp(want, 7 * i + 7, 20, grabfix::kGlyphA, rainbow[i]);
  EXPECT_EQ(differences(want, renderLine("AAAAAAAAA", 20, 0, {"FC16"})), "");

  // FC18 from an even row: 15, 15, 9, 9, ...
  const int stripes[] = {15, 15, 9, 9, 15, 15, 9, 9};
  want = {};
  for (int r = 0; r < 8; ++r) stamp(want, 35, 20 + r, {grabfix::kGlyphA[r]}, stripes[r]);
  EXPECT_EQ(differences(want, renderLine("A", 20, 0, {"FC18"})), "");
  // From an odd row the first row keeps the first colour: 9, 15, 15, 9, 9, ...
  const int oddStripes[] = {9, 15, 15, 9, 9, 15, 15, 9};
  want = {};
  // Stripes are two rows high and begin on even picture rows. Row 21 is the second half of such a
  // pair and has its colour to itself; rows 22 and 23 share the next one.
  for (int r = 0; r < 8; ++r) stamp(want, 35, 21 + r, {grabfix::kGlyphA[r]}, oddStripes[r]);
  EXPECT_EQ(differences(want, renderLine("A", 21, 0, {"FC18", "FCE9", "FBE15"})), "");

  // FC17 with R2C4: lines 0 and 1 in the row rainbow, line 2 in colour 4.
  want = {};
  for (int line = 0; line < 3; ++line)
    for (int r = 0; r < 8; ++r) {
      // Three lines take 24 rows and start at row 12. The row rainbow changes every two picture
      // rows and runs on across the lines: row 12 gives entry 6, colour 14, and row 16 wraps to
      // entry 0, colour 7.
      int y = 12 + 8 * line + r;
      int colour = line == 2 ? 4 : rainbow[(y / 2) % 8];
      stamp(want, 35, y, {grabfix::kGlyphA[r]}, colour);
    }
  EXPECT_EQ(differences(want, renderFile("A\nA\nA\n", {"FC17", "R2C4"})), "");

  // A text background fills the clear pixels of the glyph rows that hold a pixel.
  want = {};
  stamp(want, 35, 20, grabfix::kGlyphA, 3, 4);
  EXPECT_EQ(differences(want, renderLine("A", 20, 0, {"R0B4", "FC3"})), "");
}

TEST_F(Grab, TextFileFillFrameAndFallBack) {
  apple::LoresImage image;
  std::memset(image.pixels, 7, sizeof image.pixels);
  TextSettings s = settingsOf({"FB3", "B5"});
  EXPECT_EQ(renderTextFile(image, "NONE", false, s), TextDrawn::CannotOpen);
  EXPECT_EQ(image.pixels[0], 7);
  ASSERT_TRUE(writeFileBytes("E.TXT", ""));
  EXPECT_EQ(renderTextFile(image, "E", false, s), TextDrawn::NoLine);

  // .ASC is read when there is no .TXT; the picture is filled and framed first.
  ASSERT_TRUE(writeFileBytes("P.ASC", "\n"));
  ASSERT_EQ(renderTextFile(image, "P", false, s), TextDrawn::Drawn);
  Picture want;
  want.fill(3);
  for (int x = 0; x < 80; ++x) want[x] = want[x + 80 * 47] = 5;
  for (int y = 0; y < 48; ++y) want[80 * y] = want[79 + 80 * y] = 5;
  EXPECT_EQ(differences(want, pictureOf(image)), "");
  // The same in single lo-res mode: the frame is two columns wide at each side.
  s.single = true;
  ASSERT_EQ(renderTextFile(image, "P", false, s), TextDrawn::Drawn);
  for (int y = 1; y < 47; ++y) want[1 + 80 * y] = want[78 + 80 * y] = 5;
  EXPECT_EQ(differences(want, pictureOf(image)), "");

  // An overlay draws over what is there, neither filled nor framed; .TXT wins over .ASC.
  ASSERT_TRUE(writeFileBytes("P.TXT", "A"));
  std::memset(image.pixels, 7, sizeof image.pixels);
  ASSERT_EQ(renderTextFile(image, "P", true, settingsOf({})), TextDrawn::Drawn);
  want.fill(7);
  stamp(want, 35, 20, grabfix::kGlyphA, 15);
  EXPECT_EQ(differences(want, pictureOf(image)), "");
}

// ---- Native files read back ----

TEST_F(Grab, NativeFilesReadBack) {
  apple::LoresImage image;
  // A mixed-mode file fills rows 0..39 and leaves the rest at 0.
  ASSERT_TRUE(writeFileBytes("M.DTO", lofix::expectedLinear(pattern, true, false)));
  ASSERT_EQ(readNativeLores("M.DTO", "M", image), 0);
  EXPECT_EQ(differences(patternPicture(40), pictureOf(image)), "");

  // No linear file: the page pair, for .DLO and for .DT1 alike, any case.
  ASSERT_TRUE(writeFileBytes("P.DL1", lofix::expectedPage(pattern, true)));
  ASSERT_TRUE(writeFileBytes("P.DL2", lofix::expectedPage(pattern, false)));
  for (const char* typed : {"P.DLO", "P.DT1", "p.dl2", "P.DLX"}) {
    std::memset(image.pixels, 9, sizeof image.pixels);
    ASSERT_EQ(readNativeLores(typed, std::string(typed).substr(0, 1), image), 0) << typed;
    EXPECT_EQ(differences(patternPicture(), pictureOf(image)), "") << typed;
  }

  // A 40, 24 header is single lo-res whatever the extension: both columns of a pair alike.
  Picture single{};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 80; ++x) single[x + 80 * y] = static_cast<uint8_t>(pattern(x | 1, y));
  ASSERT_TRUE(writeFileBytes("S.DLO", lofix::expectedLinear(pattern, false, true)));
  ASSERT_EQ(readNativeLores("S.DLO", "S", image), 0);
  EXPECT_EQ(differences(single, pictureOf(image)), "");
  ASSERT_TRUE(writeFileBytes("T.SL2", lofix::expectedPage(pattern, false)));
  ASSERT_EQ(readNativeLores("T.SLO", "T", image), 0);
  EXPECT_EQ(differences(single, pictureOf(image)), "");

  // A short linear file reads as 0 where it ends.
  ASSERT_TRUE(writeFileBytes("C.DLO", lofix::expectedLinear(pattern, false, false).substr(0, 82)));
  ASSERT_EQ(readNativeLores("C.DLO", "C", image), 0);
  Picture cut{};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 80; ++x) cut[x + 80 * y] = static_cast<uint8_t>(pattern(x, y));
  EXPECT_EQ(differences(cut, pictureOf(image)), "");
}

TEST_F(Grab, NativeFilesRefused) {
  apple::LoresImage image;
  std::string bad = lofix::expectedLinear(pattern, false, false);
  bad[1] = 23;
  ASSERT_TRUE(writeFileBytes("B.DLO", bad));
  ASSERT_TRUE(writeFileBytes("B.DL1", lofix::expectedPage(pattern, true)));
  EXPECT_EQ(readNativeLores("B.DLO", "B", image), -1);  // a bad header is not passed over
  EXPECT_EQ(readNativeLores("B.DL1", "B", image), -1);  // .DL2 is missing
  ASSERT_TRUE(writeFileBytes("B.DL2", lofix::expectedPage(pattern, false)));
  for (const char* typed : {"B.BMP", "B.DXO", "B.AL1", ".DLO", "DLO", "B.DL", "B.SL2X"})
    EXPECT_EQ(readNativeLores(typed, "B", image), -1) << typed;
  EXPECT_EQ(readNativeLores("B.STO", "B", image), -1);  // no .SL2
}

// ---- Back-ups and outputs ----

TEST_F(Grab, BackUpRenamesAndDeletesTheOlderBackUp) {
  OutputOptions options;
  BackUpLog log;
  testing::internal::CaptureStdout();
  // A file that does not exist needs no back-up, so this counts as success and prints nothing.
  EXPECT_EQ(backUpFile("X", "BMP", "DIB", options, log), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  ASSERT_TRUE(writeFileBytes("X.BMP", "new"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(backUpFile("X", "BMP", "DIB", options, log), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "X.BMP Renamed to X.DIB.\n");
  EXPECT_EQ(log.deleted, 0);

  ASSERT_TRUE(writeFileBytes("X.BMP", "newer"));
  testing::internal::CaptureStdout();
  // The back-up from the previous step holds the name, so it is deleted and counted before the
  // rename. One older version is kept, not a history.
  EXPECT_EQ(backUpFile("X", "BMP", "DIB", options, log), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Abandoned File X.DIB Deleted!\nX.BMP Renamed to X.DIB.\n");
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(readFileBytes("X.DIB"), "newer");
  EXPECT_FALSE(fs::exists("X.BMP"));

  options.quiet = true;
  ASSERT_TRUE(writeFileBytes("X.BMP", "newest"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(backUpFile("X", "BMP", "DIB", options, log), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Quiet mode drops the messages but not the count.
  EXPECT_EQ(log.deleted, 2);
  EXPECT_EQ(readFileBytes("X.DIB"), "newest");

  // A rename that fails (the back-up name is a directory) leaves the file and says so.
  fs::create_directory("Y.DIB");
  ASSERT_TRUE(writeFileBytes("Y.BMP", "keep"));
  options.quiet = false;
  testing::internal::CaptureStdout();
  EXPECT_EQ(backUpFile("Y", "BMP", "DIB", options, log), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(readFileBytes("Y.BMP"), "keep");
}

apple::LoresImage patternImage() {
  apple::LoresImage image;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 80; ++x) apple::setLoresPixel(image, x, y, pattern(x, y));
  return image;
}

TEST_F(Grab, NativeDoubleFilesBackUpTheOlderSetSingleFilesDoNot) {
  for (const char* ext : {"DLO", "DL1", "DL2", "SLO", "SL2"})
    ASSERT_TRUE(writeFileBytes(std::string("N.") + ext, std::string("old ") + ext));
  OutputOptions options;
  options.quiet = true;
  BackUpLog log;
  apple::LoresImage image = patternImage();
  ASSERT_EQ(writeNativeLores("N", image, options, log), SaveResult::Saved);
  EXPECT_EQ(readFileBytes("N.DLO"), lofix::expectedLinear(pattern, false, false));
  EXPECT_EQ(readFileBytes("N.DL1"), lofix::expectedPage(pattern, true));
  EXPECT_EQ(readFileBytes("N.DL2"), lofix::expectedPage(pattern, false));
  EXPECT_EQ(readFileBytes("N.BLO"), "old DLO");
  EXPECT_EQ(readFileBytes("N.BL1"), "old DL1");
  EXPECT_EQ(readFileBytes("N.BL2"), "old DL2");

  options.single = true;
  ASSERT_EQ(writeNativeLores("N", image, options, log), SaveResult::Saved);
  EXPECT_EQ(readFileBytes("N.SLO"), lofix::expectedLinear(pattern, false, true));
  EXPECT_EQ(readFileBytes("N.SL2"), lofix::expectedPage(pattern, false));
  EXPECT_EQ(log.deleted, 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"N.BL1", "N.BL2", "N.BLO", "N.DL1", "N.DL2", "N.DLO",
                                             "N.SL2", "N.SLO"}));
}

TEST_F(Grab, ASetWhoseOlderFileCannotBeBackedUpReplacesNothing) {
  for (const char* ext : {"DLO", "DL1", "DL2"})
    ASSERT_TRUE(writeFileBytes(std::string("N.") + ext, std::string("old ") + ext));
  fs::create_directory("N.BL1");
  OutputOptions options;
  options.quiet = true;
  BackUpLog log;
  EXPECT_EQ(writeNativeLores("N", patternImage(), options, log), SaveResult::NotBackedUp);
  EXPECT_EQ(readFileBytes("N.DL1"), "old DL1");
  EXPECT_EQ(readFileBytes("N.DL2"), "old DL2");
  EXPECT_EQ(readFileBytes("N.BLO"), "old DLO");  // backed up before the failure, not lost
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"N.BL1", "N.BLO", "N.DL1", "N.DL2"}));
}

// The BMP pixel at (x, y) counted from the top; rows below the picture are the bars.
lofix::Colour expectedBmpPixel(int x, int y, bool doubled) {
  int scale = doubled ? 2 : 1;
  int row = y / scale;
  // The 16 bars take one picture row each, from colour 15 at row 48 to colour 0 at row 63. At
  // double scale, y = 98 is row 49 and so bar 14.
  if (row >= 48) return lofix::kEmulator[15 - (row - 48)];  // bar 15 just below the picture
  return lofix::kEmulator[pattern(x / scale, row)];
}

TEST_F(Grab, BmpSizesHeaderAndPixels) {
  struct Case {
    bool bars, doubled;
    int width, height;
    size_t size;
  } cases[] = {
      {true, true, 160, 128, 61494},
      {false, true, 160, 96, 46134},
      {true, false, 80, 64, 15414},
      {false, false, 80, 48, 11574},
  };
  apple::LoresImage image = patternImage();
  for (const Case& c : cases) {
    OutputOptions options;
    options.colourBars = c.bars;
    options.doubleScale = c.doubled;
    ASSERT_EQ(writeLoresBmp("B", image, options), 0);
    std::string bmp = readFileBytes("B.BMP");
    ASSERT_EQ(bmp.size(), c.size);
    auto word = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1])
                                                                       << 8);
    };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(dword(2), c.size);
    EXPECT_EQ(dword(6), 0u);
    EXPECT_EQ(dword(10), 54u);
    EXPECT_EQ(dword(14), 40u);
    EXPECT_EQ(dword(18), static_cast<uint32_t>(c.width));
    EXPECT_EQ(dword(22), static_cast<uint32_t>(c.height));
    EXPECT_EQ(word(26), 1u);
    EXPECT_EQ(word(28), 24u);
    EXPECT_EQ(dword(30), 0u) << "no compression";
    // Image size, resolutions and colour counts are all 0.
    for (size_t at = 34; at < 54; at += 4) EXPECT_EQ(dword(at), 0u) << at;
    int mismatches = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        lofix::Colour want = expectedBmpPixel(x, y, c.doubled);
        size_t at = 54 + 3 * (static_cast<size_t>(c.height - 1 - y) * c.width + x);
        if (static_cast<uint8_t>(bmp[at]) != want.b ||
            static_cast<uint8_t>(bmp[at + 1]) != want.g ||
            static_cast<uint8_t>(bmp[at + 2]) != want.r)
          ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << c.width << "x" << c.height;
  }
}

TEST_F(Grab, PillowReadsTheBmpBackToThePicture) {
  apple::LoresImage image = patternImage();
  ASSERT_EQ(writeLoresBmp(scratch_ / "B", image, OutputOptions{}), 0);
  pillow::Picture im = pillow::read(readFileBytes(scratch_ / "B.BMP"));
  if (!im.skip.empty()) GTEST_SKIP() << im.skip;
  ASSERT_EQ(im.error, "");
  ASSERT_EQ(im.width, 160);
  ASSERT_EQ(im.height, 128);
  EXPECT_EQ(im.mode, "RGB");
  // clang-format off
  const uint32_t colours[16] = {0x000000, 0x9D0966, 0x2A2AE5, 0xC734FF, 0x00761A, 0x808080,
                                0x0DA1FF, 0xAAAAFF, 0x555500, 0xF25E00, 0xC0C0C0, 0xFF89E5,
                                0x38CB00, 0xD5D51A, 0x62F699, 0xFFFFFE};
  // clang-format on
  int mismatches = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint32_t c = colours[y < 96 ? (x / 2 + 5 * (y / 2)) % 15 : 15 - (y - 96) / 2];
      const std::vector<int> want = {int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)};
      mismatches += im.at(x, y) != want;
    }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
