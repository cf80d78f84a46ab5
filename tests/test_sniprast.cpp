// sniprast end to end: fragments made here byte by byte, converted with scripted keys; the
// rasters, the C source (compiled by the build's C compiler), the screen through
// SIXKIT_SCREENSHOT, and the faults that must fail loudly. Expected bytes are worked out by hand
// from the dot rules.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xvfb.h"

namespace {

// A .PUT file of width x rows pixels, pixel(x, y) its colour; one byte more after the rows.
std::string putFile(int width, int rows, const std::function<int(int, int)>& pixel) {
  int rowBytes = (width * 2 + 7) / 8;
  std::string array = {static_cast<char>(width * 2 & 0xFF), static_cast<char>(width * 2 >> 8),
                       static_cast<char>(rows & 0xFF), static_cast<char>(rows >> 8)};
  for (int y = 0; y < rows; ++y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < width; ++x)
      row[x / 4] = static_cast<char>(row[x / 4] | pixel(x, y) << (6 - 2 * (x % 4)));
    array += row;
  }
  int length = static_cast<int>(array.size()) + 1;
  return std::string("\xFD\x00\x00\x00\x00", 5) + static_cast<char>(length & 0xFF) +
         static_cast<char>(length >> 8) + array + '\0';
}

std::string uniform(int width, int rows, int colour) {
  return putFile(width, rows, [colour](int, int) { return colour; });
}

CliOptions run(const std::string& keys, std::map<std::string, std::string> files) {
  CliOptions o;
  o.stdinData = keys;
  o.files = std::move(files);
  o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
  return o;
}

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::vector<int> shotPixel(const std::string& bmp, int x, int y) {
  size_t at = 54 + static_cast<size_t>(199 - y) * 960 + x * 3;
  if (bmp.size() != 54u + 192000u) return {};
  return {static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]),
          static_cast<uint8_t>(bmp[at])};
}

const std::vector<int> black = {0, 0, 0}, cyan = {0x55, 0xFF, 0xFF}, magenta = {0xFF, 0x55, 0xFF},
                       white = {0xFF, 0xFF, 0xFF};

}  // namespace

TEST(Sniprast, UsageWithoutAnArgument) {
  CliResult r = runProgram("sniprast", {});
  EXPECT_EQ(r.status, 0);
  const std::string usage =
      "Usage is \"SNIPRAST MY.PUT\"\n"
      "Option   \"SNIPRAST MY.PUT G\" - Violet Green Palette\n"
      "Option   \"SNIPRAST MY.PUT O\" - Blue Orange Palette (default)\n"
      "Option   \"SNIPRAST MY.PUT F\" - Flip Blue to Orange, Orange to Blue\n"
      "Option   \"SNIPRAST MY.PUT B\" - Batch Mode (do not pause for keypress)\n"
      "Option   \"SNIPRAST MY.PUT R\" - Reverse Image\n"
      "Option   \"SNIPRAST MY.PUT OFBR\" - Options can be combined.\n"
      "Outputs  \"MY.RAG MY.RAX MY.RAT\" Raw, Encoded and Embedded Apple II Graphic\n"
      "Read the source code for additional options (mapping file etc.).\n";
  ASSERT_GE(r.out.size(), usage.size());
  EXPECT_EQ(r.out.substr(r.out.size() - usage.size()), usage);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11) << "a two-line banner first";
  EXPECT_TRUE(r.files.empty());
  CliResult help = runProgram("sniprast", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("sniprast - ", 0), 0u) << help.out;
  EXPECT_EQ(runProgram("sniprast", {"--version"}).out.rfind("sniprast (sixkit) ", 0), 0u);
}

TEST(Sniprast, RastersFromTheScreen) {
  struct Case {
    const char* what;
    std::string put;
    const char* options;
    std::string rag;
  };
  // clang-format off
  const std::vector<Case> cases = {
      // 20 white pixels: W = 28, 4 bytes; dots 20..27 are the black screen beside it.
      {"20 pixels", uniform(20, 1, 3), "B", bytes({4, 1, 0xFF, 0xFF, 0xBF, 0x80})},
      {"white", uniform(14, 1, 3), "B", bytes({2, 1, 0xFF, 0xFF})},
      {"white, violet and green", uniform(14, 1, 3), "bg", bytes({2, 1, 0x7F, 0x7F})},
      {"G then O", uniform(14, 1, 3), "BGO", bytes({2, 1, 0xFF, 0xFF})},
      {"colour 1", uniform(14, 2, 1), "B", bytes({2, 2, 0xD5, 0xAA, 0xD5, 0xAA})},
      {"colour 1 flipped", uniform(14, 1, 1), "BF", bytes({2, 1, 0xAA, 0xD5})},
      {"unknown letters", uniform(14, 1, 1), "BxZ9", bytes({2, 1, 0xD5, 0xAA})},
      // Fill: the first pixel byte (colour 1 four times) over the screen supplies columns 4..13.
      {"4 pixels with fill", uniform(4, 1, 1), "CB", bytes({2, 1, 0xD5, 0xAA})},
      {"4 pixels without fill", uniform(4, 1, 1), "B", bytes({2, 1, 0x85, 0x80})},
      // Reverse without fill: the white fragment turns black, columns 20..27 white.
      {"reverse", uniform(20, 1, 3), "RB", bytes({4, 1, 0x80, 0x80, 0xC0, 0xFF})},
  };
  // clang-format on
  for (const Case& c : cases) {
    CliResult r = runProgram("sniprast", {"F.PUT", c.options}, run("", {{"F.PUT", c.put}}));
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.files["F.RAG"], c.rag) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST(Sniprast, EncodedRasterAndMappingFile) {
  // 28 x 3 white, row 1 violet and green from the .MAP.
  CliResult r =
      runProgram("sniprast", {"PIC.PUT", "B"},
                 run("", {{"PIC.PUT", uniform(28, 3, 3)}, {"PIC.MAP", "y=1 h=1 v=g\r\n"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files["PIC.RAG"],
            bytes({4, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(r.files["PIC.RAX"], bytes({4, 3, 0xC4, 0xFF, 0xC4, 0x7F, 0xC4, 0xFF}));
  EXPECT_EQ(r.files.count("PIC.RAT"), 1u);
  EXPECT_EQ(r.files["PIC.RAT"].find("\n"), r.files["PIC.RAT"].find("\r\n") + 1) << "DOS line ends";
  EXPECT_EQ(r.files["PIC.RAT"].find("\n\n"), std::string::npos);
}

TEST(Sniprast, ScriptedKeys) {
  const std::string put = putFile(14, 2, [](int x, int) { return x < 7 ? 1 : 3; });
  auto convert = [&](const std::string& keys, const char* options) {
    return runProgram("sniprast", {"F.PUT", options}, run(keys, {{"F.PUT", put}}));
  };
  CliResult plain = convert("x", "");
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Dots 0, 2, 4, 6 from colour 1; the pair (6, 7) takes its even dot, so of the white 7..13
  // only 8..13 light.
  const std::string expected = bytes({2, 2, 0xD5, 0xFE, 0xD5, 0xFE});
  EXPECT_EQ(plain.files["F.RAG"], expected);
  EXPECT_EQ(plain.files.size(), 4u);
  // Esc abandons: nothing is written, not even after other keys.
  CliResult esc = convert("\x1b", "");
  EXPECT_EQ(esc.status, 0);
  EXPECT_EQ(esc.files.size(), 1u);
  EXPECT_EQ(convert("rR\x1b", "").files.size(), 1u);
  // Option R, then the key R: inverted twice, so no change.
  EXPECT_EQ(convert("Rx", "R").files["F.RAG"], expected);
  EXPECT_EQ(convert("rrx", "").files["F.RAG"], expected);
  // Once inverted: colour 1 becomes 2 (dots 1, 3, 5, 7), white black.
  const std::string reversed = bytes({2, 2, 0xAA, 0x81, 0xAA, 0x81});
  EXPECT_EQ(convert("x", "R").files["F.RAG"], reversed);
  EXPECT_EQ(convert("R\r", "").files["F.RAG"], reversed);
  // An extended key ends the wait with its second byte; no key left means Esc.
  EXPECT_EQ(convert(std::string("\0\x48", 2), "").files["F.RAG"], expected);
  EXPECT_EQ(convert("", "").files.size(), 1u);
  // Batch reads no key: the Esc on standard input changes nothing.
  EXPECT_EQ(convert("\x1b", "B").files["F.RAG"], expected);
}

TEST(Sniprast, ScreenshotShowsTheFragment) {
  const std::string put = putFile(8, 3, [](int x, int) { return x % 4; });
  CliOptions o = run("x", {{"F.PUT", put}});
  o.env.back() = {"SIXKIT_SCREENSHOT", "SHOT.BMP"};
  CliResult r = runProgram("sniprast", {"F.PUT"}, o);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& shot = r.files["SHOT.BMP"];
  EXPECT_EQ(shotPixel(shot, 0, 0), black);
  EXPECT_EQ(shotPixel(shot, 1, 0), cyan);
  EXPECT_EQ(shotPixel(shot, 2, 1), magenta);
  EXPECT_EQ(shotPixel(shot, 7, 2), white);
  EXPECT_EQ(shotPixel(shot, 7, 3), black);
  EXPECT_EQ(shotPixel(shot, 8, 0), black);
  // Reversed: the background white, the fragment's colours swapped 1 for 2.
  o.env.back() = {"SIXKIT_SCREENSHOT", "SHOT.BMP"};
  r = runProgram("sniprast", {"F.PUT", "RB"}, o);
  const std::string& reversed = r.files["SHOT.BMP"];
  EXPECT_EQ(shotPixel(reversed, 0, 0), white);
  EXPECT_EQ(shotPixel(reversed, 1, 0), magenta);
  EXPECT_EQ(shotPixel(reversed, 3, 2), black);
  EXPECT_EQ(shotPixel(reversed, 300, 199), white);
}

TEST(Sniprast, FaultsAreReportedAndWriteNothing) {
  const std::string good = uniform(14, 2, 3);
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* input;
    const char* message;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"missing", {}, "F.PUT", "cannot read F.PUT"},
      {"no marker", {{"F.PUT", "\xFC" + good.substr(1)}}, "F.PUT", "not a fragment"},
      {"truncated", {{"F.PUT", good.substr(0, good.size() - 3)}}, "F.PUT", "shorter than the rows"},
      {"281 pixels", {{"F.PUT", uniform(281, 1, 3)}}, "F.PUT", "281 x 1 pixels"},
      {"193 rows", {{"F.PUT", uniform(4, 193, 3)}}, "F.PUT", "4 x 193 pixels"},
      {"no pixels", {{"F.PUT", uniform(0, 5, 3)}}, "F.PUT", "no pixels"},
      {"output over the input", {{"F.RAG", good}}, "F.RAG",
       "F.RAG: would be overwritten by the output F.RAG"},
  };
  // clang-format on
  for (const Case& c : cases) {
    CliResult r = runProgram("sniprast", {c.input, "B"}, run("", c.files));
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.files, c.files) << c.what;
  }
  // 280 x 192 is the largest raster: accepted.
  CliResult big =
      runProgram("sniprast", {"F.PUT", "B"}, run("", {{"F.PUT", uniform(280, 192, 3)}}));
  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_EQ(big.files["F.RAG"].size(), 2u + 40u * 192u);
}

TEST(Sniprast, FullDiskIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::string put = uniform(14, 2, 3);
  // The encoded raster meets a full disk: the raw one of the same set is not left either.
  CliResult r = runTool(
      "sh",
      {"-c", "ln -s /dev/full F.RAX && \"$0\" F.PUT B", std::string(SIXKIT_BIN_DIR) + "/sniprast"},
      run("", {{"F.PUT", put}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write F.RAX"), std::string::npos) << r.err;
  EXPECT_EQ(r.files.count("F.RAG"), 0u);
  // The C source meets it: the rasters are complete, the run still fails.
  r = runTool(
      "sh",
      {"-c", "ln -s /dev/full F.RAT && \"$0\" F.PUT B", std::string(SIXKIT_BIN_DIR) + "/sniprast"},
      run("", {{"F.PUT", put}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write F.RAT"), std::string::npos) << r.err;
  EXPECT_EQ(r.files["F.RAG"], bytes({2, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(r.files["F.RAX"], bytes({2, 2, 0xC4, 0xFF}));
}

// The C source is valid C: compiled with the build's C compiler, with the raw array as written
// and with the encoded one (the "#define RAW 1" line taken out, as a user would).
TEST(Sniprast, CSourceCompiles) {
  const std::string compiler = SIXKIT_C_COMPILER;
  if (!toolAvailable(compiler)) GTEST_SKIP() << "no C compiler " << compiler;
  // 20 x 13 pixels of colour 1: 4 bytes a row, 52 raster bytes.
  CliResult r =
      runProgram("sniprast", {"SPRITE.PUT", "B"}, run("", {{"SPRITE.PUT", uniform(20, 13, 1)}}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string rat = r.files["SPRITE.RAT"];
  std::string encodedOnly = rat;
  size_t define = encodedOnly.find("#define RAW 1\r\n");
  ASSERT_NE(define, std::string::npos);
  encodedOnly.erase(define, 15);
  const std::string main =
      "#include <stdio.h>\n#include \"SPRITE.RAT\"\n"
      "int main(void) { printf(\"%u %d %d %d\\n\", (unsigned)sizeof SPRITE, SPRITE[0], SPRITE[1],"
      " SPRITE[2]); return 0; }\n";
  struct Variant {
    std::string rat;
    std::vector<std::string> flags;
    const char* out;
  };
  const std::string raxSize = std::to_string(r.files["SPRITE.RAX"].size());
  // clang-format off
  const std::vector<Variant> variants = {
      {rat, {}, "54 4 13 213\n"},
      {rat, {"-DRAW=1"}, "54 4 13 213\n"},
      // Encoded: 4, 13, then the first piece C0 + 1 of D5 (D5 AA D5 AA ... has no runs).
      {encodedOnly, {}, nullptr},
  };
  // clang-format on
  for (const Variant& v : variants) {
    std::vector<std::string> args = v.flags;
    for (const char* a : {"-std=c99", "-Wall", "-Werror", "-pedantic", "-o", "show", "show.c"})
      args.push_back(a);
    CliOptions o;
    o.files = {{"SPRITE.RAT", v.rat}, {"show.c", main}};
    std::string command = "\"$0\"";
    for (const std::string& a : args) command += " '" + a + "'";
    CliResult c = runTool("sh", {"-c", command + " && ./show", compiler}, o);
    ASSERT_EQ(c.status, 0) << c.err;
    std::string want = v.out ? v.out : raxSize + " 4 13 193\n";
    EXPECT_EQ(c.out, want);
  }
}

// The four-colour screen in the SDL2 window under Xvfb: the window captured while the fragment
// is shown, then a key typed into it converts.
TEST(SniprastWindow, FragmentShownAndKeyTypedWithXdotool) {
  std::string missing = windowTestMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  XvfbDisplay x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  ScratchDir scratch;
  WindowSession window;
  // Columns 0..6 colour 1 (cyan), 7..13 colour 2 (magenta), 4 rows.
  CliOptions o = run("", {{"F.PUT", putFile(14, 4, [](int x, int) { return x < 7 ? 1 : 2; })}});
  CliResult r = runInWindow(x.display(), "sniprast", {"F.PUT"}, o, window, [&](WindowSession& w) {
    w.captureWindow(scratch / "WIN.BMP");
    w.type({"x"});
  });
  ASSERT_FALSE(window.windowId.empty())
      << "no window named sixkit appeared: " << r.err << "\nwhat the test did:\n"
      << window.log;
  EXPECT_EQ(r.status, 0) << r.err << "\nwhat the test did:\n" << window.log;
  // Dots 0, 2, 4, 6 from colour 1, then the odd dots 9, 11, 13 from colour 2.
  EXPECT_EQ(r.files["F.RAG"].substr(0, 4), bytes({2, 4, 0xD5, 0xD4})) << r.err;
  // The window shows the screen three times its size.
  const std::string& win = window.capture;
  ASSERT_GT(win.size(), 54u) << "the window was not captured";
  auto pixel = [&](int px, int py) { return capturedPixel(win, px, py); };
  EXPECT_EQ(pixel(2 * 3 + 1, 1 * 3 + 1), cyan);
  EXPECT_EQ(pixel(10 * 3 + 1, 3 * 3 + 1), magenta);
  EXPECT_EQ(pixel(10 * 3 + 1, 4 * 3 + 1), black);
  EXPECT_EQ(pixel(200 * 3 + 1, 100 * 3 + 1), black);
}
