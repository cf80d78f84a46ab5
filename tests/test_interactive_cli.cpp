// pc2lgr's interactive path and pc2dhgr end to end: keys scripted on standard input, typed on
// a terminal (a pseudo-terminal here) and into the SDL2 window under Xvfb; the files written,
// the messages, and the screen through SIXKIT_SCREENSHOT. Expected bytes are worked out by hand
// from the file layouts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/dhgr_fixtures.h"
#include "tests/interactive_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pillow.h"
#include "tests/support/pty.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xvfb.h"

using namespace fixtures;

namespace {

const std::string farewell = "\x01\x02Have a Nice Dos!\x02\x01\n";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The band picture: columns 0..3 colour 0, 4..239 colour 2 (CGA 1), 240..319 colour 15 (CGA 3).
std::string bandPcx() {
  return pcxPicture([](int, int i) -> uint8_t { return i == 0 ? 0x00 : i < 60 ? 0x55 : 0xFF; });
}

int bandColour(int x) { return x < 4 ? 0 : x < 240 ? 2 : 15; }

// The .DLO of an 80 x 48 clip whose pixel (x, y) has colour(x): header 80, 24, then 24 rows of
// 40 auxiliary bytes (colour rotated right one bit in four) and 40 main bytes, both pixel rows
// of a byte the same here.
std::string expectedDlo(const std::function<int(int)>& colour) {
  std::string s = {80, 24};
  for (int r = 0; r < 24; ++r) {
    for (int j = 0; j < 40; ++j) {
      int c = colour(2 * j);
      int aux = ((c >> 1) | ((c & 1) << 3)) & 15;
      s.push_back(static_cast<char>(aux | aux << 4));
    }
    for (int j = 0; j < 40; ++j) {
      int c = colour(2 * j + 1);
      s.push_back(static_cast<char>(c | c << 4));
    }
  }
  return s;
}

CliOptions scripted(const std::string& keys, std::map<std::string, std::string> files) {
  CliOptions o;
  o.stdinData = keys;
  o.files = std::move(files);
  // No backend named: standard input is a pipe, so the screen is headless.
  o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
  return o;
}

std::string key(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// A 16384-byte image in which every colour pixel is `colour`: each group of four bytes holds the
// colour's pattern, the bytes no row uses stay 0.
std::string uniformDhgr(const uint8_t pattern[4]) {
  std::string s(16384, '\0');
  for (int y = 0; y < 192; ++y) {
    int offset = (y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40;
    for (int g = 0; g < 20; ++g) {
      s[offset + 2 * g] = static_cast<char>(pattern[0]);
      s[8192 + offset + 2 * g] = static_cast<char>(pattern[1]);
      s[offset + 2 * g + 1] = static_cast<char>(pattern[2]);
      s[8192 + offset + 2 * g + 1] = static_cast<char>(pattern[3]);
    }
  }
  return s;
}

const std::vector<int> white = {255, 255, 255}, black = {0, 0, 0};

}  // namespace

TEST(Pc2lgrInteractive, ScriptedKeysPlaceTheClipBox) {
  struct Case {
    const char* what;
    std::string keys;
    int left;
    bool toggleWhite;
  } cases[] = {
      {"space closes the help, S saves", " S", 0, false},
      {"Enter saves", " \r", 0, false},
      {"Right arrow", " " + key(0x4D) + "S", 4, false},
      {"End", " " + key(0x4F) + "s", 240, false},
      {"End then Left", " " + key(0x4F) + key(0x4B) + "S", 239, false},
      {"help again in between", " h " + key(0x4D) + "S", 4, false},
      {"F toggles white to black", " " + key(0x4F) + "FS", 240, true},
  };
  for (const Case& k : cases) {
    CliResult r = runProgram("pc2lgr", {"PIC.PCX"}, scripted(k.keys, {{"PIC.PCX", bandPcx()}}));
    EXPECT_EQ(r.status, 0) << k.what;
    EXPECT_TRUE(endsWith(r.out, "PIC.DL1 & .DL2 and PIC.DLO Saved!\n" + farewell)) << r.out;
    int left = k.left;
    bool toggled = k.toggleWhite;
    EXPECT_EQ(r.files["PIC.DLO"], expectedDlo([left, toggled](int x) {
                int c = bandColour(left + x);
                return toggled && c == 15 ? 0 : c;
              }))
        << k.what;
    EXPECT_EQ(r.files["PIC.DL1"].size(), 1016u) << k.what;
    EXPECT_EQ(r.files["PIC.DL2"].size(), 1016u) << k.what;
  }
}

TEST(Pc2lgrInteractive, QuitAndNoScreenSaveNothing) {
  const std::string lines[] = {" \x1b", " q", " ", ""};
  for (const std::string& keys : lines) {
    CliResult r =
        runProgram("pc2lgr", {"PIC.PCX", "OUT"}, scripted(keys, {{"PIC.PCX", bandPcx()}}));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(endsWith(r.out, "Exiting without saving...\n" + farewell)) << r.out;
    EXPECT_EQ(r.files.size(), 1u) << keys.size();
  }
  // Every reader of the interactive path: BSAVE screen, 16-colour BMP.
  std::string bas = bsaveScreen([](int, int) -> uint8_t { return 0xFF; });
  std::string bmp = paletteBmp(8, 8, windowsPalette, [](int, int) { return 15; });
  for (auto& [name, bytes] :
       std::map<std::string, std::string>{{"PIC.BAS", bas}, {"PIC.BMP", bmp}}) {
    CliResult r = runProgram("pc2lgr", {"PIC"}, scripted(" S", {{name, bytes}}));
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.files["PIC.DLO"].substr(0, 4), std::string("\x50\x18\xFF\xFF", 4)) << name;
  }
  // The readers are tried in the order PCX, BSAVE screen, 16-colour BMP.
  std::string blackBmp = paletteBmp(8, 8, windowsPalette, [](int, int) { return 0; });
  CliResult first =
      runProgram("pc2lgr", {"PIC"},
                 scripted(" S", {{"PIC.PCX", bandPcx()}, {"PIC.BAS", bas}, {"PIC.BMP", bmp}}));
  EXPECT_EQ(first.files["PIC.DLO"], expectedDlo(bandColour));
  CliResult second =
      runProgram("pc2lgr", {"PIC"}, scripted(" S", {{"PIC.BAS", bas}, {"PIC.BMP", blackBmp}}));
  EXPECT_EQ(second.files["PIC.DLO"], expectedDlo([](int) { return 15; }));
  CliOptions none = scripted(" S", {{"PIC.PCX", bandPcx()}});
  none.env = {{"SIXKIT_VIDEO", "none"}};
  CliResult r = runProgram("pc2lgr", {"PIC.PCX"}, none);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(endsWith(r.out, "Exiting without saving...\n" + farewell)) << r.out;
  EXPECT_EQ(r.files.size(), 1u);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("SIXKIT_VIDEO=none"), std::string::npos) << r.err;
}

TEST(Pc2lgrInteractive, ScreenshotShowsTheClipBoxThroughTheDac) {
  CliOptions o = scripted(" " + key(0x50) + "S", {{"PIC.PCX", bandPcx()}});
  o.env.back() = {"SIXKIT_SCREENSHOT", "SHOT.BMP"};
  CliResult r = runProgram("pc2lgr", {"PIC.PCX"}, o);
  ASSERT_EQ(r.status, 0);
  const std::string& shot = r.files["SHOT.BMP"];
  ASSERT_EQ(shot.size(), 54u + 320u * 200u * 3u);
  // Box (0, 4)-(79, 51): white over colour 0, black over colour 2; colour 2 (60 4E BD) inside
  // shows through the 6-bit DAC as 18 13 2F, widened to 8 bits as 61 4D BE.
  EXPECT_EQ(capturedPixel(shot, 0, 4), white);
  EXPECT_EQ(capturedPixel(shot, 3, 51), white);
  EXPECT_EQ(capturedPixel(shot, 4, 4), black);
  EXPECT_EQ(capturedPixel(shot, 79, 30), black);
  EXPECT_EQ(capturedPixel(shot, 10, 10), (std::vector<int>{0x61, 0x4D, 0xBE}));
  EXPECT_EQ(capturedPixel(shot, 10, 3), (std::vector<int>{0x61, 0x4D, 0xBE}));
  EXPECT_EQ(capturedPixel(shot, 0, 0), black);
  EXPECT_EQ(capturedPixel(shot, 300, 100), white);
  pillow::Picture im = pillow::read(shot);
  if (!im.skip.empty()) GTEST_SKIP() << im.skip;
  ASSERT_EQ(im.error, "");
  EXPECT_EQ(im.mode, "RGB");
  EXPECT_EQ(im.width, 320);
  EXPECT_EQ(im.height, 200);
  EXPECT_EQ(im.at(0, 4), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(im.at(10, 10), (std::vector<int>{97, 77, 190}));
}

TEST(Pc2dhgr, SavesTheClipWithItsMessages) {
  const uint8_t darkBlue[4] = {0x11, 0x22, 0x44, 0x08};
  std::string pcx = pcxPicture([](int, int) -> uint8_t { return 0x55; });
  CliResult r = runProgram("pc2dhgr", {"PIC.XYZ", "OUT"}, scripted(" XS", {{"PIC.PCX", pcx}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "OUT.AUX & .BIN and OUT.2FC Saved!\n" + farewell);
  std::string image = uniformDhgr(darkBlue);
  EXPECT_EQ(r.files["OUT.2FC"], image);
  EXPECT_EQ(r.files["OUT.AUX"], image.substr(0, 8192));
  EXPECT_EQ(r.files["OUT.BIN"], image.substr(8192));
  // Quit, end of input and no screen: nothing written, exit code 0.
  for (const char* keys : {" Q", " \x1b", ""}) {
    CliResult q = runProgram("pc2dhgr", {"PIC.PCX"}, scripted(keys, {{"PIC.PCX", pcx}}));
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.out, "Exiting without saving...\n" + farewell);
    EXPECT_EQ(q.files.size(), 1u);
  }
  CliOptions none = scripted(" S", {{"PIC.PCX", pcx}});
  none.env = {{"SIXKIT_VIDEO", "none"}};
  CliResult n = runProgram("pc2dhgr", {"PIC.PCX"}, none);
  EXPECT_EQ(n.status, 0);
  EXPECT_EQ(n.out, "Exiting without saving...\n" + farewell);
  EXPECT_EQ(n.files.size(), 1u);
  EXPECT_NE(n.err.find("SIXKIT_VIDEO=none"), std::string::npos);
  // A file that cannot be created: the output base names a missing directory.
  CliResult e = runProgram("pc2dhgr", {"PIC.PCX", "NODIR/OUT"}, scripted(" S", {{"PIC.PCX", pcx}}));
  EXPECT_EQ(e.out, "Error saving NODIR/OUT.AUX & .BIN and NODIR/OUT.2FC!\n" + farewell);
  EXPECT_EQ(e.status, 1) << "a failed save is a failure";
  // An output base whose names pass the system's path limit is refused before the preview.
  const std::string longBase(4092, 'B');
  CliResult l = runProgram("pc2dhgr", {"PIC.PCX", longBase}, scripted(" S", {{"PIC.PCX", pcx}}));
  const std::string said = longBase + ".2FC: name too long (4096 bytes, at most 4095)\n";
  EXPECT_TRUE(l.out.rfind("PC2DHGR Version 3.0\n", 0) == 0) << l.out;
  EXPECT_TRUE(l.out.size() > said.size() && l.out.substr(l.out.size() - said.size()) == said);
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.files.size(), 1u);
  // Any name a file may have is taken.
  CliResult fits = runProgram("pc2dhgr", {"PIC.PCX", longBase.substr(0, 250)},
                              scripted(" S", {{"PIC.PCX", pcx}}));
  EXPECT_EQ(fits.files.size(), 4u) << fits.out;
}

TEST(Pc2dhgr, PromptsReadersAndUnsupportedInput) {
  std::string pcx = pcxPicture([](int, int) -> uint8_t { return 0xFF; });
  std::string bmp = trueColourBmp(320, 200, [](int, int) { return Colour{0, 0, 0}; });
  CliResult r = runProgram("pc2dhgr", {},
                           scripted("MYPIC.XYZ\n\n S", {{"MYPIC.PCX", pcx}, {"MYPIC.BMP", bmp}}));
  EXPECT_EQ(r.status, 0);
  std::string usage =
      "Command line Usage is \"PC2DHGR MyCGA.PCX\"\n"
      "                      \"PC2DHGR MyBSAVE.BAS\"\n"
      "                      \"PC2DHGR My16Color.BMP\"\n"
      "                      \"PC2DHGR My24Bit.BMP\"\n"
      "                      \"PC2DHGR MyCGA.PCX OutfileBaseName\"\n"
      "                      \"PC2DHGR MyBSAVE.BAS OutfileBaseName\"\n"
      "                      \"PC2DHGR My16Color.BMP OutfileBaseName\"\n"
      "                      \"PC2DHGR My24Bit.BMP OutfileBaseName\"\n"
      "Enter Input FileName (Blank to Exit): Enter Output FileBaseName (Blank for None) : "
      "MYPIC.AUX & .BIN and MYPIC.2FC Saved!\n";
  EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.rfind("PC2DHGR Version 3.0\n", 0) == 0) << r.out;
  // The PCX (all white) is read, not the black BMP.
  const uint8_t whitePattern[4] = {0x7F, 0x7F, 0x7F, 0x7F};
  EXPECT_EQ(r.files["MYPIC.2FC"], uniformDhgr(whitePattern));

  CliResult blank = runProgram("pc2dhgr", {}, scripted("\n", {}));
  EXPECT_EQ(blank.status, 1);
  EXPECT_TRUE(endsWith(blank.out, "Enter Input FileName (Blank to Exit): ")) << blank.out;

  CliResult missing = runProgram("pc2dhgr", {"NOPE.XYZ"}, scripted(" S", {}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(endsWith(missing.out, "\nNOPE.XYZ is an Unsupported Format or cannot be opened.\n"))
      << missing.out;
  EXPECT_TRUE(missing.out.rfind("PC2DHGR Version 3.0\n", 0) == 0);
}

TEST(Pc2dhgr, ColourToggleAndScaleOne) {
  // Canvas colour 1 (CGA 2) everywhere; "1" shows and saves it as colour 2 (dark blue).
  std::string pcx = pcxPicture([](int, int) -> uint8_t { return 0xAA; });
  CliResult r =
      runProgram("pc2dhgr", {"PIC.PCX"}, scripted(" 1X" + key(0x4F) + "S", {{"PIC.PCX", pcx}}));
  const uint8_t darkBlue[4] = {0x11, 0x22, 0x44, 0x08};
  EXPECT_EQ(r.files["PIC.2FC"], uniformDhgr(darkBlue));
}

// A picture in which every pixel differs from its neighbours: scale 2 keeps every other column
// of a 280 x 192 area, scale 1 doubles each row of a 140 x 96 area, both from the box's corner.
TEST(Pc2dhgr, SavesTheClippedAreaAtEitherScale) {
  auto colour = [](int x, int y) { return (x + 5 * y) % 16; };
  // Each double hi-res colour exactly, so the canvas holds colour(x, y) itself.
  std::string bmp = trueColourBmp(320, 200, [&](int x, int y) {
    const uint8_t* rgb = dhgrfix::RGB[colour(x, y)];
    return Colour{rgb[0], rgb[1], rgb[2]};
  });
  const struct {
    const char* what;
    std::string keys;
    int scale, x1, y1;
  } cases[] = {
      {"scale 2 at the start", " S", 2, 20, 4},
      {"scale 2 at the bottom right", " " + key(0x4F) + key(0x51) + "S", 2, 40, 8},
      {"scale 1 at the start", " XS", 1, 20, 4},
      {"scale 1 at the bottom right", " X" + key(0x4F) + key(0x51) + "S", 1, 180, 104},
  };
  for (const auto& k : cases) {
    CliResult r = runProgram("pc2dhgr", {"PIC.BMP"}, scripted(k.keys, {{"PIC.BMP", bmp}}));
    EXPECT_EQ(r.out, "PIC.AUX & .BIN and PIC.2FC Saved!\n" + farewell) << k.what;
    std::string expected = dhgrfix::screenFromDots(dhgrfix::dotsFromColours([&](int j, int i) {
      return k.scale == 2 ? colour(k.x1 + 2 * j, k.y1 + i) : colour(k.x1 + j, k.y1 + i / 2);
    }));
    EXPECT_TRUE(dhgrfix::sameBytes(r.files["PIC.2FC"], expected)) << k.what;
  }
}

TEST(Pc2dhgr, RoundTripThroughDhgr2pc) {
  // Every colour in every position: pixel (j, i) has colour (j + 3 i) % 16, the screen built
  // from the dot rule by the test's own encoder.
  auto colour = [](int j, int i) { return (j + 3 * i) % 16; };
  const std::string original = dhgrfix::screenFromDots(dhgrfix::dotsFromColours(colour));
  CliResult bmp =
      runProgram("dhgr2pc", {"PIC.2FC", "COLOUR"}, scripted("", {{"PIC.2FC", original}}));
  ASSERT_EQ(bmp.status, 0) << bmp.out;
  ASSERT_EQ(bmp.files["COLOUR.BMP"].size(), 54u + 280u * 192u * 3u);
  CliResult back = runProgram("pc2dhgr", {"COLOUR.BMP", "BACK"},
                              scripted(" S", {{"COLOUR.BMP", bmp.files["COLOUR.BMP"]}}));
  EXPECT_EQ(back.out, "BACK.AUX & .BIN and BACK.2FC Saved!\n" + farewell);
  EXPECT_TRUE(back.files["BACK.2FC"] == original) << "the colours did not come back";
}

namespace {

// Runs a program on a pseudo-terminal in `dir`, typing each of `keys` after a pause so that the
// program reads them as they come. Returns the wait status; `before` and `after` are the
// terminal's settings around the run.
int runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                  const std::string& dir, const std::vector<std::string>& keys,
                  TermiosSnapshot& before, TermiosSnapshot& after, bool ignoreInterrupt = false) {
  TerminalSession terminal;
  if (!terminal.ok()) return -1;
  before = terminal.settings();
  terminal.start(program, args, dir, [&] {
    setenv("SIXKIT_VIDEO", "headless", 1);
    if (ignoreInterrupt) signal(SIGINT, SIG_IGN);  // as for a job started in the background
  });
  // The first key only once the program has put the terminal in raw mode (it flushes typed-ahead
  // keys when the help box opens).
  terminal.waitForRawMode(10);
  for (const std::string& k : keys)
    if (!terminal.type(k)) break;
  int status = terminal.wait(5);
  after = terminal.settings();
  return status;
}

class TerminalKeys : public ::testing::Test {
 protected:
  ScratchDir scratch;
  const std::string& dir = scratch.path();
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    writeFileBytes(dir + "/PIC.PCX", bandPcx());
  }
};

}  // namespace

TEST_F(TerminalKeys, EscapeSequencesBecomeScanCodesAndTheTerminalIsRestored) {
  struct Case {
    const char* what;
    std::string sequence;
    int left;
  } cases[] = {
      {"right arrow", "\x1b[C", 4},
      {"End as ESC [ F", "\x1b[F", 240},
      {"End as ESC [ 4 ~", "\x1b[4~", 240},
      {"End as ESC O F", "\x1bOF", 240},
      {"End, then Home as ESC [ 1 ~", "\x1b[F\x1b[1~", 0},
  };
  for (const Case& k : cases) {
    TermiosSnapshot before, after;
    std::filesystem::remove(dir + "/PIC.DLO");
    int status = runOnTerminal("pc2lgr", {"PIC.PCX"}, dir, {" ", k.sequence, "S"}, before, after);
    ASSERT_TRUE(WIFEXITED(status)) << k.what;
    EXPECT_EQ(WEXITSTATUS(status), 0) << k.what;
    EXPECT_TRUE(before == after) << k.what << ": terminal settings changed";
    int left = k.left;
    EXPECT_EQ(readFileBytes(dir + "/PIC.DLO"),
              expectedDlo([left](int x) { return bandColour(left + x); }))
        << k.what;
  }
  // A lone Esc (nothing follows) quits.
  TermiosSnapshot before, after;
  std::filesystem::remove(dir + "/PIC.DLO");
  int status = runOnTerminal("pc2lgr", {"PIC.PCX"}, dir, {" ", "\x1b"}, before, after);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/PIC.DLO"));
  EXPECT_TRUE(before == after);
}

TEST_F(TerminalKeys, CtrlCLeavesTheTerminalAsFound) {
  for (const char* program : {"pc2lgr", "pc2dhgr"}) {
    TermiosSnapshot before, after;
    int status = runOnTerminal(program, {"PIC.PCX"}, dir, {" ", "\x03"}, before, after);
    ASSERT_TRUE(WIFSIGNALED(status)) << program;
    EXPECT_EQ(WTERMSIG(status), SIGINT) << program;
    EXPECT_TRUE(before == after) << program << ": terminal settings changed";
    EXPECT_FALSE(std::filesystem::exists(dir + "/PIC.2FC"));
  }
}

TEST_F(TerminalKeys, AnIgnoredInterruptStaysIgnored) {
  TermiosSnapshot before, after;
  int status = runOnTerminal("pc2lgr", {"PIC.PCX"}, dir, {" ", "\x03", "S"}, before, after, true);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(before == after);
  EXPECT_EQ(readFileBytes(dir + "/PIC.DLO"), expectedDlo(bandColour));
}

TEST_F(TerminalKeys, CtrlZHandsTheTerminalBackAndRawModeReturnsOnContinue) {
  // A small job-control shell on a pseudo-terminal: it runs pc2lgr in the foreground, takes the
  // terminal back when the program stops, and on our word puts it in the foreground again and
  // continues it. Its exit code is the program's, 50 when the program never stopped.
  TerminalSession terminal;
  ASSERT_TRUE(terminal.ok());
  TermiosSnapshot before = terminal.settings();
  int stopped[2], resume[2];
  ASSERT_EQ(pipe(stopped), 0);
  ASSERT_EQ(pipe(resume), 0);
  std::string path = std::string(SIXKIT_BIN_DIR) + "/pc2lgr";
  terminal.startChild([&](int tty) {
    signal(SIGTTOU, SIG_IGN);
    pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      tcsetpgrp(tty, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("SIXKIT_VIDEO", "headless", 1);
      execl(path.c_str(), path.c_str(), "PIC.PCX", static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(program, program);
    int status = 0;
    waitpid(program, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return 50;
    tcsetpgrp(tty, getpgrp());
    char c = 's';
    if (write(stopped[1], &c, 1) != 1 || read(resume[0], &c, 1) != 1) return 51;
    tcsetpgrp(tty, program);
    kill(-program, SIGCONT);
    waitpid(program, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  });
  close(stopped[1]);
  bool tookRawMode = terminal.waitForRawMode(10);
  terminal.type(" ");
  terminal.type("\x1a");  // Ctrl-Z
  struct pollfd wait = {stopped[0], POLLIN, 0};
  char c = 0;
  bool stoppedInTime = poll(&wait, 1, 10000) == 1 && read(stopped[0], &c, 1) == 1;
  TermiosSnapshot whileStopped = terminal.settings();
  c = 'r';
  if (write(resume[1], &c, 1) != 1) stoppedInTime = false;
  bool rawAgain = stoppedInTime && terminal.waitForRawMode(10);
  terminal.type("\x1b[C");
  terminal.type("S");
  int status = terminal.wait(10);
  TermiosSnapshot after = terminal.settings();
  close(stopped[0]);
  close(resume[0]);
  close(resume[1]);

  EXPECT_TRUE(tookRawMode);
  ASSERT_TRUE(stoppedInTime) << "the program did not stop on Ctrl-Z";
  EXPECT_TRUE(whileStopped == before) << "stopped with the terminal still in raw mode";
  EXPECT_TRUE(rawAgain) << "raw mode did not come back when the program continued";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(after == before);
  EXPECT_EQ(readFileBytes(dir + "/PIC.DLO"), expectedDlo([](int x) { return bandColour(4 + x); }));
}

TEST(PreviewWindow, Pc2dhgrDrivenWithXdotoolUnderXvfb) {
  const std::string missing = windowTestMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDir scratch;
  const std::string& work = scratch.path();
  ASSERT_FALSE(work.empty());
  XvfbDisplay x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  // Once the window shows the help box: a capture of it, then the keys space (closes the help
  // box), X (scale 1), End, S.
  WindowSession window;
  CliOptions run =
      scripted("", {{"PIC.PCX", pcxPicture([](int, int) -> uint8_t { return 0x55; })}});
  for (auto& [name, value] : run.env)
    if (name == "SIXKIT_SCREENSHOT") value = "SHOT.BMP";
  CliResult r =
      runInWindow(x.display(), "pc2dhgr", {"PIC.PCX", "OUT"}, run, window, [&](WindowSession& w) {
        w.captureWindow(work + "/HELP.BMP");
        w.type({"space", "x", "End", "s"});
      });
  const std::string& help = window.capture;

  ASSERT_FALSE(window.windowId.empty())
      << "no window named sixkit appeared: " << r.err << "\nwhat the test did:\n"
      << window.log;
  EXPECT_EQ(r.status, 0) << r.err << "\nwhat the test did:\n" << window.log;
  EXPECT_EQ(r.out, "OUT.AUX & .BIN and OUT.2FC Saved!\n" + farewell);
  const uint8_t darkBlue[4] = {0x11, 0x22, 0x44, 0x08};
  EXPECT_EQ(r.files["OUT.2FC"], uniformDhgr(darkBlue));
  // The screen at the end: the scale-1 box at End, (180, 4)-(319, 99), black over dark blue
  // (00 00 80, shown through the DAC as 00 00 82).
  const std::string& shot = r.files["SHOT.BMP"];
  const std::vector<int> blue = {0, 0, 0x82};
  EXPECT_EQ(capturedPixel(shot, 180, 4), black);
  EXPECT_EQ(capturedPixel(shot, 319, 99), black);
  EXPECT_EQ(capturedPixel(shot, 179, 4), blue);
  EXPECT_EQ(capturedPixel(shot, 200, 50), blue);
  EXPECT_EQ(capturedPixel(shot, 20, 4), blue);  // nothing left of the starting box
  // The window as X showed it while the help box was up, three times the screen size: white help
  // area, black frame at y 12, dark blue picture around it.
  ASSERT_FALSE(help.empty()) << "the window was not captured";
  ASSERT_EQ(capturedPixel(help, 0, 0).size(), 3u);
  EXPECT_EQ(capturedPixel(help, 100 * 3 + 1, 11 * 3 + 1), white);
  EXPECT_EQ(capturedPixel(help, 100 * 3 + 1, 12 * 3 + 1), black);
  EXPECT_EQ(capturedPixel(help, 5 * 3 + 1, 5 * 3 + 1), blue);
  EXPECT_EQ(capturedPixel(help, 100 * 3 + 1, 190 * 3 + 1), blue);
}
