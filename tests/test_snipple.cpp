// snipple: the clip box moves, the names it builds, the menu and a clip box on the screen
// through SIXKIT_SCREENSHOT, every operation end to end with scripted keys (replies and keys on
// one standard input), the NOT loaded / NOT saved bars, random key scripts, and one run in the
// SDL2 window under Xvfb. Expected bytes are worked out from the picture made here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cga/cga.h"
#include "cga/screenfile.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "snipple/clip.h"
#include "snipple/snipple.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xvfb.h"
#include "vga/font.h"

using namespace cga;
using snipple::adjustCorner;
using snipple::ClipBox;
using snipple::moveCorner;
using snipple::moveFixedBox;
using snipple::replyFileName;
using snipple::runCornerBox;
using snipple::Session;
using snipple::stripFileName;

namespace {

// The test picture: colour (x / 3 + y) mod 4, so neighbouring pixels and rows differ.
int pictureColour(int x, int y) { return (x / 3 + y) % 4; }

std::string pictureBas(const std::function<int(int, int)>& colour = pictureColour) {
  std::string s("\xFD\x00\xB8\x00\x00\x00\x40", 7);
  std::string memory(16384, '\0');
  for (int y = 0; y < 200; ++y) {
    size_t row = (y % 2) * 8192 + (y / 2) * 80;
    for (int x = 0; x < 320; ++x)
      memory[row + x / 4] =
          static_cast<char>(memory[row + x / 4] | colour(x, y) << (6 - 2 * (x % 4)));
  }
  return s + memory;
}

// The .PUT snipple writes for the picture's area (x1, y1)-(x2, y2).
std::string expectedPut(int x1, int y1, int x2, int y2,
                        const std::function<int(int, int)>& colour = pictureColour) {
  int w = x2 - x1 + 1, h = y2 - y1 + 1, rowBytes = (2 * w + 7) / 8;
  int length = 4 + h * rowBytes + 1;
  std::string s = {'\xFD',
                   0,
                   0,
                   0,
                   0,
                   static_cast<char>(length & 0xFF),
                   static_cast<char>(length >> 8),
                   static_cast<char>(2 * w & 0xFF),
                   static_cast<char>(2 * w >> 8),
                   static_cast<char>(h & 0xFF),
                   static_cast<char>(h >> 8)};
  for (int y = y1; y <= y2; ++y) {
    std::string row(rowBytes, '\0');
    for (int i = 0; i < w; ++i)
      row[i / 4] = static_cast<char>(row[i / 4] | colour(x1 + i, y) << (6 - 2 * (i % 4)));
    s += row;
  }
  return s + '\0';
}

std::string arrows(int scan, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string{'\0', static_cast<char>(scan)};
  return s;
}

CliOptions scripted(const std::string& keys, std::map<std::string, std::string> files) {
  CliOptions o;
  o.stdinData = keys;
  o.files = std::move(files);
  o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
  return o;
}

// Pixel (x, y) of the 320 x 200 screenshot as a colour number 0..3, -1 for anything else.
int shotColour(const std::string& bmp, int x, int y) {
  if (bmp.size() != 54u + 192000u) return -1;
  size_t at = 54 + static_cast<size_t>(199 - y) * 960 + x * 3;
  int r = static_cast<uint8_t>(bmp[at + 2]), g = static_cast<uint8_t>(bmp[at + 1]),
      b = static_cast<uint8_t>(bmp[at]);
  const int rgb[4][3] = {{0, 0, 0}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}};
  for (int c = 0; c < 4; ++c)
    if (r == rgb[c][0] && g == rgb[c][1] && b == rgb[c][2]) return c;
  return -1;
}

// Where text written at (row, column) in white on black would differ from the screenshot: ""
// when every pixel of its cells matches the font.
std::string textMismatch(const std::string& bmp, int row, int column, const std::string& text) {
  const vga::Font& font = vga::vgaFont();
  for (size_t i = 0; i < text.size(); ++i) {
    int x0 = (column - 1 + static_cast<int>(i)) * 8, y0 = (row - 1) * 8;
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b) {
        int want = (font.glyphs[static_cast<uint8_t>(text[i]) & 0x7F][r] & (0x80 >> b)) ? 3 : 0;
        if (shotColour(bmp, x0 + b, y0 + r) != want)
          return "'" + text.substr(i, 1) + "' at (" + std::to_string(x0 + b) + ", " +
                 std::to_string(y0 + r) + ")";
      }
  }
  return "";
}

CliResult runScripted(const std::string& keys, std::map<std::string, std::string> files,
                      bool screenshot = false) {
  CliOptions o = scripted(keys, std::move(files));
  if (screenshot) o.env.back() = {"SIXKIT_SCREENSHOT", "SHOT.BMP"};
  return runProgram("snipple", {}, o);
}

}  // namespace

TEST(SnippleClip, CornerMovesStepsAndAdjustments) {
  struct Case {
    const char* what;
    ClipBox from;
    int corner, scan, step;
    ClipBox to;
  };
  const ClipBox whole;
  // clang-format off
  const Case cases[] = {
      {"corner 1 right by 8", whole, 1, platform::SCAN_RIGHT, 8, {8, 0, 319, 199}},
      {"corner 1 down by 4", whole, 1, platform::SCAN_DOWN, 4, {0, 4, 319, 199}},
      {"corner 1 up at 0", whole, 1, platform::SCAN_UP, 4, whole},
      {"corner 1 left at 0", whole, 1, platform::SCAN_LEFT, 8, whole},
      {"corner 1 down onto corner 2", {0, 195, 319, 199}, 1, platform::SCAN_DOWN, 4, {0, 199, 319, 199}},
      {"corner 1 down past corner 2", {0, 196, 319, 199}, 1, platform::SCAN_DOWN, 4, {0, 196, 319, 199}},
      {"corner 2 left by 8", whole, 2, platform::SCAN_LEFT, 8, {0, 0, 311, 199}},
      {"corner 2 up", whole, 2, platform::SCAN_UP, 4, {0, 0, 319, 195}},
      {"corner 2 down at 199", whole, 2, platform::SCAN_DOWN, 4, whole},
      {"corner 2 right at 319", whole, 2, platform::SCAN_RIGHT, 4, whole},
      {"corner 2 left close to corner 1", {0, 0, 4, 199}, 2, platform::SCAN_LEFT, 4, {0, 0, 4, 199}},
      // After a 1-pixel adjustment a step stops at the screen's edge.
      {"corner 1 up from 3", {0, 3, 319, 199}, 1, platform::SCAN_UP, 4, {0, 0, 319, 199}},
      {"corner 1 left from 5 by 8", {5, 0, 319, 199}, 1, platform::SCAN_LEFT, 8, {0, 0, 319, 199}},
      {"corner 2 down from 198", {0, 0, 319, 198}, 2, platform::SCAN_DOWN, 4, whole},
      {"corner 2 right from 315 by 8", {0, 0, 315, 199}, 2, platform::SCAN_RIGHT, 8, whole},
  };
  // clang-format on
  for (const Case& c : cases) {
    ClipBox b = moveCorner(c.from, c.corner, c.scan, c.step);
    EXPECT_TRUE(b.x1 == c.to.x1 && b.y1 == c.to.y1 && b.x2 == c.to.x2 && b.y2 == c.to.y2)
        << c.what << ": (" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
  }
  struct Adjust {
    ClipBox from;
    int corner, letter;
    ClipBox to;
  };
  // clang-format off
  const Adjust adjustments[] = {
      {{8, 8, 319, 199}, 1, 'L', {8, 7, 319, 199}},
      {{8, 8, 319, 199}, 1, 'w', {7, 8, 319, 199}},
      {whole, 1, 'L', whole},
      {whole, 2, 'l', {0, 0, 319, 198}},
      {whole, 2, 'W', {0, 0, 318, 199}},
      {{0, 0, 4, 4}, 2, 'W', {0, 0, 4, 4}},
      {{0, 0, 5, 5}, 2, 'L', {0, 0, 5, 4}},
      {whole, 1, 'X', whole},
  };
  // clang-format on
  for (const Adjust& a : adjustments) {
    ClipBox b = adjustCorner(a.from, a.corner, a.letter);
    EXPECT_TRUE(b.x1 == a.to.x1 && b.y1 == a.to.y1 && b.x2 == a.to.x2 && b.y2 == a.to.y2)
        << static_cast<char>(a.letter) << a.corner;
  }
}

TEST(SnippleClip, TheFixedBoxStopsAtTheEdges) {
  ClipBox b{0, 0, 87, 51};
  for (int i = 0; i < 100; ++i)
    b = moveFixedBox(moveFixedBox(b, platform::SCAN_RIGHT), platform::SCAN_DOWN);
  EXPECT_EQ(b.x1, 232);
  EXPECT_EQ(b.x2, 319);
  EXPECT_EQ(b.y1, 148);
  EXPECT_EQ(b.y2, 199);
  for (int i = 0; i < 100; ++i)
    b = moveFixedBox(moveFixedBox(b, platform::SCAN_LEFT), platform::SCAN_UP);
  EXPECT_EQ(b.x1, 0);
  EXPECT_EQ(b.y1, 0);
  EXPECT_EQ(b.x2, 87);
  EXPECT_EQ(b.y2, 51);
}

TEST(SnippleNames, RepliesAndStrips) {
  EXPECT_EQ(replyFileName("ABC.XYZ", "PUT"), "ABC.PUT");
  EXPECT_EQ(replyFileName("ABC", "PUT"), "ABC.PUT");
  EXPECT_EQ(replyFileName("ABC.", "BAS"), "ABC.BAS");
  EXPECT_EQ(replyFileName("A.B.C", "BAS"), "A.BAS");
  EXPECT_EQ(stripFileName("PIC.BAS", '1'), "PIC1.PUT");
  EXPECT_EQ(stripFileName("PIC", '3'), "PIC3.PUT");
}

TEST(Snipple, MenuScreenAndItsEnd) {
  CliResult r = runScripted("7", {}, true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string& shot = r.files["SHOT.BMP"];
  // The outlines: (2, 2)-(317, 102) colour 2 inside (0, 0)-(319, 102) colour 1; (2, 104)-(317,
  // 197) colour 1 inside (0, 104)-(319, 199) colour 2. Where two share a row (y 102, y 104), the
  // one drawn second, the outer one, shows.
  const int points[][3] = {
      {0, 0, 1},     {319, 102, 1}, {160, 0, 1},   {0, 50, 1},    {2, 2, 2},     {317, 101, 2},
      {317, 50, 2},  {160, 2, 2},   {1, 1, 0},     {3, 3, 0},     {0, 103, 0},   {0, 104, 2},
      {319, 199, 2}, {317, 102, 1}, {317, 197, 1}, {160, 197, 1}, {160, 199, 2}, {1, 105, 0},
      {2, 104, 2},   {2, 105, 1},   {160, 198, 0}, {318, 150, 0}};
  for (const auto& p : points)
    EXPECT_EQ(shotColour(shot, p[0], p[1]), p[2]) << p[0] << ", " << p[1];
  // clang-format off
  const std::pair<int, const char*> rows[] = {
      {5, "    1)   Snipple a BSaved Image"},     {6, "    2)   Load an Image Fragment"},
      {7, "    3)   Snipple 88 x 52 from BSaved"}, {8, "    4)   BSave a Snippled Image"},
      {9, "    5)   Snipple C64 Style from BSaved"}, {10, "    6)   Snipple Silly Things"},
      {12, " Select from the above Menu options."}, {15, " Summary of Snipple Hot Keys:"},
      {17, " R      - Reverse Video"},              {18, " L      - Adjust Length By 1 pixel"},
      {19, " W      - Adjust Width By 1 pixel"},    {20, " ESC    - Abandon Operation"},
      {21, " ENTER  - 1st and 2nd corners"},        {22, "          Save Fragment"},
      {23, " ARROWS - Change Clip Position"},       {2, "SNIPPLE"}};
  for (const auto& row : rows) EXPECT_EQ(textMismatch(shot, row.first, 2, row.second), "") << row.second;
  CliResult help = runProgram("snipple", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("snipple - ", 0), 0u) << help.out;
  EXPECT_EQ(runProgram("snipple", {"--version"}).out.rfind("snipple (sixkit) ", 0), 0u);
  // Esc, an extended key and any key but 1 to 6 end the program at once.
  const std::vector<std::string> ends = {"\x1b", "0", std::string("\0\x48", 2), "7", "a"};
  for (const std::string& keys : ends) {
    CliResult end = runScripted(keys + "1PIC\r", {});
    EXPECT_EQ(end.status, 0) << testing::PrintToString(keys);
    EXPECT_TRUE(end.files.empty());
  }
}

TEST(Snipple, TwoCornerClipSavesAFragmentSniprastReads) {
  // Corner 1 right to x 4; Enter; corner 2 from (319, 199): W to 318, 77 steps left to 10, W W
  // to 8; 47 steps up to 11, L L to 9. Enter saves (4, 0)-(8, 9).
  std::string keys = "1PIC\r" + arrows(platform::SCAN_RIGHT, 1) + "\r" + "W" + arrows(platform::SCAN_LEFT, 77) + "ww" +
                     arrows(platform::SCAN_UP, 47) + "Ll" + "\r";
  for (const char* reply : {"ABC.XYZ", "ABC"}) {
    CliResult r = runScripted(keys + reply + "\r x", {{"PIC.BAS", pictureBas()}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& put = r.files["ABC.PUT"];
    ASSERT_EQ(put.size(), 7u + 25u);
    EXPECT_EQ(put, expectedPut(4, 0, 8, 9));
    EXPECT_EQ(r.files.size(), 2u);
    // sniprast reads it as 5 x 10: a raster of 2 bytes a row and 10 rows.
    CliResult raster = runProgram("sniprast", {"ABC.PUT", "B"}, scripted("", {{"ABC.PUT", put}}));
    ASSERT_EQ(raster.status, 0) << raster.err;
    EXPECT_EQ(raster.files["ABC.RAG"].substr(0, 2), std::string("\x02\x0A", 2));
    EXPECT_EQ(raster.files["ABC.RAG"].size(), 2u + 20u);
  }
  // Line feeds end replies as carriage returns do; Backspace takes back a typed character.
  CliResult lf = runScripted("1PIC.BAS\n\r\rLFX\bF\n x", {{"PIC.BAS", pictureBas()}});
  EXPECT_TRUE(lf.files["LFF.PUT"] == expectedPut(0, 0, 319, 199));
  // The first Enter moves the arrows to corner 2: Left then takes x2 to 315.
  CliResult second = runScripted("1PIC\r\r" + arrows(platform::SCAN_LEFT, 1) + "\rS\r x", {{"PIC.BAS", pictureBas()}});
  EXPECT_EQ(second.files["S.PUT"], expectedPut(0, 0, 315, 199));
  // An empty name saves nothing; Esc abandons before any name is asked.
  CliResult none = runScripted("1PIC\r\r\r\r" "1PIC\r\x1b" "x", {{"PIC.BAS", pictureBas()}});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.files.size(), 1u);
}

TEST(Snipple, StepsOfEightIgnoreLengthAndWidth) {
  // Right and Down, then L W: operation 1 moves by 4 and adjusts, operation 5 moves by 8 and
  // does not.
  const std::string moves = arrows(platform::SCAN_RIGHT, 1) + arrows(platform::SCAN_DOWN, 1) + "LW\r\rF\r x";
  CliResult one = runScripted("1PIC\r" + moves, {{"PIC.BAS", pictureBas()}});
  EXPECT_EQ(one.files["F.PUT"], expectedPut(3, 3, 319, 199));
  CliResult five = runScripted("5PIC\r" + moves, {{"PIC.BAS", pictureBas()}});
  EXPECT_EQ(five.files["F.PUT"], expectedPut(8, 8, 319, 199));
}

TEST(Snipple, FixedBoxAndReverse) {
  // The 88 x 52 box as far right and down as it goes: (232, 148)-(319, 199).
  std::string far = arrows(platform::SCAN_RIGHT, 70) + arrows(platform::SCAN_DOWN, 60);
  CliResult r = runScripted("3PIC\r" + far + "\rFIX\r x", {{"PIC.BAS", pictureBas()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.files["FIX.PUT"] == expectedPut(232, 148, 319, 199));
  // R inverts the kept screen: the fragment is of the reversed picture.
  CliResult rev = runScripted("3PIC\rr\rREV\r x", {{"PIC.BAS", pictureBas()}});
  EXPECT_TRUE(rev.files["REV.PUT"] ==
              expectedPut(0, 0, 87, 51, [](int x, int y) { return 3 - pictureColour(x, y); }));
}

TEST(Snipple, SillyThingsSaveThreeStrips) {
  // A Down before Enter does not move the strips.
  CliResult r = runScripted("6PIC.BAS\r" + arrows(platform::SCAN_DOWN, 1) + "\rabc7", {{"PIC.BAS", pictureBas()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files["PIC1.PUT"], expectedPut(14, 8, 209, 71));
  EXPECT_EQ(r.files["PIC2.PUT"], expectedPut(14, 72, 209, 141));
  EXPECT_EQ(r.files["PIC3.PUT"], expectedPut(14, 142, 209, 199));
  EXPECT_EQ(r.files.size(), 4u);
  // Esc before Enter: nothing saved.
  EXPECT_EQ(runScripted("6PIC.BAS\r\x1b", {{"PIC.BAS", pictureBas()}}).files.size(), 1u);
}

TEST(Snipple, FragmentShownCentredAndSavedAsAPicture) {
  // A 10 x 2 fragment of colour 1: 20 bits, so it is put at x = (640 - 20) / 4 = 155.
  std::string frag = expectedPut(0, 0, 9, 1, [](int, int) { return 1; });
  CliResult r = runScripted("4F\rNEW.XYZ\r x", {{"F.PUT", frag}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files["NEW.BAS"], pictureBas([](int x, int y) { return y < 2 && x >= 155 && x < 165 ? 1 : 0; }));
  // Operation 2 shows it and waits for one key; the menu then takes the next.
  CliResult show = runScripted("2F.PUT\rx" "4F.PUT\rTWO\r x", {{"F.PUT", frag}});
  EXPECT_EQ(show.files.count("TWO.BAS"), 1u);
}

// The bars: the name followed by its word in the top bar, on black framed in colour 1. A
// picture named FINISHED ends the program after its pass, so the last screen shows the bar.
TEST(Snipple, NotLoadedAndNotSavedBars) {
  auto bar = [](const std::string& shot, const std::string& text) {
    EXPECT_EQ(shotColour(shot, 0, 0), 1);
    EXPECT_EQ(shotColour(shot, 319, 24), 1);
    EXPECT_EQ(shotColour(shot, 160, 24), 1);
    EXPECT_EQ(shotColour(shot, 5, 5), 0);
    EXPECT_EQ(shotColour(shot, 160, 30), 0);  // the screen below was cleared
    EXPECT_EQ(textMismatch(shot, 2, 2, text), "") << text;
  };
  // clang-format on
  CliResult missing = runScripted("1FINISHED\r ", {}, true);
  EXPECT_EQ(missing.status, 1);
  bar(missing.files["SHOT.BMP"], "FINISHED NOT loaded. Press a key...");
  EXPECT_EQ(missing.files.size(), 1u);

  // A name that cannot be created, and a full disk behind the name: NOT saved, no file left.
  const std::string pic = pictureBas();
  CliResult uncreatable = runScripted("1FINISHED\r\r\rno/such/X\r ", {{"FINISHED", pic}}, true);
  EXPECT_EQ(uncreatable.status, 1);
  bar(uncreatable.files["SHOT.BMP"], "no/such/X.PUT NOT saved. Press a key...");
  EXPECT_EQ(uncreatable.files.size(), 2u);
  CliResult saved = runScripted("1FINISHED\r\r\rGOOD\r ", {{"FINISHED", pic}}, true);
  EXPECT_EQ(saved.status, 0);
  bar(saved.files["SHOT.BMP"], "GOOD.PUT saved. Press a key...");

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::string program = std::string(SIXKIT_BIN_DIR) + "/snipple";
  const std::pair<const char*, const char*> fulls[] = {{"FULL.PUT", "1PIC\r\r\rFULL\r x"},
                                                       {"FULL.BAS", "4F\rFULL\r x"}};
  for (const auto& [name, keys] : fulls) {
    CliOptions o = scripted(keys, {{"PIC.BAS", pic}, {"F.PUT", expectedPut(0, 0, 3, 3)}});
    CliResult full =
        runTool("sh", {"-c", std::string("ln -s /dev/full ") + name + " && \"$0\"", program}, o);
    EXPECT_EQ(full.status, 1) << name;
    EXPECT_EQ(full.files.size(), 2u) << name << ": only the inputs are left";
  }
  // A fragment file that is no fragment, or too wide to centre, is NOT loaded.
  CliResult bad = runScripted(
      "2F\r 2G\r 7",
      {{"F.PUT", "not a fragment"}, {"G.PUT", expectedPut(0, 0, 1, 1).replace(7, 2, "\x82\x02")}});
  EXPECT_EQ(bad.status, 1);
}

// A clip box in the middle of a move, run in this process: the screenshot that leaving the
// mode writes shows the picture with the dashed outline over it, colour 2 and white in turn.
TEST(Snipple, ClipBoxMidMoveOnTheScreen) {
  ScratchDir dir;
  ASSERT_TRUE(writeFileBytes(dir / "PIC.BAS", pictureBas([](int, int) { return 1; })));
  setenv("SIXKIT_VIDEO", "headless", 1);
  setenv("SIXKIT_SCREENSHOT", "", 1);
  platform::resetVideo();
  ASSERT_TRUE(setCgaMode());
  ASSERT_EQ(loadCgaScreen(dir / "PIC.BAS"), ScreenLoad::Loaded);
  // Corner 1 right 3 times and down twice (12, 8); Enter; corner 2 left 5 and up 10 times
  // (299, 159); the script's end reads as Esc, which leaves the box where it is.
  platform::useKeyScript(arrows(platform::SCAN_RIGHT, 3) + arrows(platform::SCAN_DOWN, 2) + "\r" +
                         arrows(platform::SCAN_LEFT, 5) + arrows(platform::SCAN_UP, 10));
  Session s;
  ClipBox b;
  EXPECT_FALSE(runCornerBox(s, b, 4, true));
  EXPECT_EQ(b.x1, 12);
  EXPECT_EQ(b.y1, 8);
  EXPECT_EQ(b.x2, 299);
  EXPECT_EQ(b.y2, 159);
  setenv("SIXKIT_SCREENSHOT", (dir / "SHOT.BMP").c_str(), 1);
  setTextMode();
  setenv("SIXKIT_SCREENSHOT", "", 1);
  platform::useKeyScript("");
  std::string shot = readFileBytes(dir / "SHOT.BMP");
  ASSERT_EQ(shot.size(), 54u + 192000u);
  // The top row from the corner: 2, 3, 2, 3, ...; the right column goes on where it ends.
  for (int x = 12; x <= 299; ++x) ASSERT_EQ(shotColour(shot, x, 8), (x - 12) % 2 ? 3 : 2) << x;
  int topLength = 299 - 12 + 1;
  for (int y = 9; y <= 159; ++y)
    ASSERT_EQ(shotColour(shot, 299, y), (topLength + y - 9) % 2 ? 3 : 2) << y;
  EXPECT_EQ(shotColour(shot, 12, 100) == 2 || shotColour(shot, 12, 100) == 3, true);
  EXPECT_NE(shotColour(shot, 12, 100), shotColour(shot, 12, 101));
  EXPECT_NE(shotColour(shot, 100, 159), shotColour(shot, 101, 159));
  // Inside and outside the outline, the picture; nothing left of the box's first places.
  const int picture[][2] = {{13, 9},  {150, 100}, {298, 158}, {11, 8},
                            {300, 8}, {0, 0},     {319, 199}, {12, 160}};
  for (const auto& p : picture) EXPECT_EQ(shotColour(shot, p[0], p[1]), 1) << p[0] << ", " << p[1];
}

// Random key scripts, from bytes that mean something here (digits, letters, Enter, Esc,
// arrows) and any byte at all: every run ends by itself with 0 or 1 and writes only .PUT and
// .BAS files, complete ones.
TEST(Snipple, RandomKeyScriptsEndCleanly) {
  std::mt19937 random(20261220);
  const std::string meaningful = "123456RrLlWwAB.\r\n\x1b\b";
  const std::string pic = pictureBas();
  for (int run = 0; run < 40; ++run) {
    std::string keys;
    int length = 20 + static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) {
      int pick = static_cast<int>(random() % 10);
      if (pick < 6)
        keys += meaningful[random() % meaningful.size()];
      else if (pick < 9)
        keys += std::string{'\0', static_cast<char>("\x48\x50\x4B\x4D"[random() % 4])};
      else
        keys += static_cast<char>(random() % 256);
      // No directory in a reply: the names stay in the run's own directory.
      if (keys.back() == '/' || keys.back() == '\\') keys.back() = 'A';
    }
    CliOptions o = scripted(keys, {{"PIC.BAS", pic}, {"A.PUT", expectedPut(0, 0, 7, 3)}});
    o.timeoutSeconds = 30;
    CliResult r = runProgram("snipple", {}, o);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << " for run " << run;
    for (const auto& [name, bytes] : r.files) {
      std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
      ASSERT_TRUE(ext == ".PUT" || ext == ".BAS") << name;
      ASSERT_GE(bytes.size(), 11u) << name;
      ASSERT_EQ(static_cast<uint8_t>(bytes[0]), 0xFD) << name;
      if (ext == ".BAS") {
        ASSERT_EQ(bytes.size(), 16391u) << name;
      }
    }
  }
}

// One run in the SDL2 window under Xvfb, keys typed by xdotool: operation 1 on a picture, the
// window captured with the box moved, then the fragment saved under a typed name.
TEST(SnippleWindow, ClipTypedWithXdotoolUnderXvfb) {
  std::string missing = windowTestMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  XvfbDisplay x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  ScratchDir scratch;
  WindowSession window;
  CliOptions o = scripted("", {{"PIC.BAS", pictureBas([](int, int) { return 1; })}});
  CliResult r = runInWindow(x.display(), "snipple", {}, o, window, [&](WindowSession& w) {
    w.type({"1", "P", "I", "C", "Return", "Right", "Right", "Down", "Return", "Left"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    w.captureWindow(scratch / "WIN.BMP");
    w.type({"Return", "W", "I", "N", "BackSpace", "N", "Return", "space", "7"});
  });
  ASSERT_FALSE(window.windowId.empty())
      << "no window named sixkit appeared: " << r.err << "\nwhat the test did:\n"
      << window.log;
  EXPECT_EQ(r.status, 0) << r.err << "\nwhat the test did:\n" << window.log;
  // Box (8, 4)-(315, 199); the typed name WIN with a Backspace in it.
  EXPECT_EQ(r.files["WIN.PUT"], expectedPut(8, 4, 315, 199, [](int, int) { return 1; }));
  const std::string& win = window.capture;
  ASSERT_GT(win.size(), 54u) << "the window was not captured";
  auto colour = [&](int px, int py) {  // the screen pixel (px, py), shown three times larger
    std::vector<int> rgb = capturedPixel(win, px * 3 + 1, py * 3 + 1);
    if (rgb.size() != 3) return -1;
    return rgb[0] == 0x55 && rgb[1] == 0xFF   ? 1
           : rgb[0] == 0xFF && rgb[1] == 0x55 ? 2
           : rgb[0] == 0xFF && rgb[1] == 0xFF ? 3
                                              : 0;
  };
  EXPECT_EQ(colour(8, 4), 2);
  EXPECT_EQ(colour(9, 4), 3);
  EXPECT_EQ(colour(10, 4), 2);
  EXPECT_EQ(colour(315, 100) == 2 || colour(315, 100) == 3, true);
  EXPECT_EQ(colour(100, 100), 1);
  EXPECT_EQ(colour(4, 4), 1);
  EXPECT_EQ(colour(317, 100), 1);
}
