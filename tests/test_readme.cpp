// The README's promises: every example in it runs as written, in README order in one directory
// as a user following it would, ends with 0 and leaves the files its comment names; and pc2dhgr
// treats colours the way the README says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "objfmt/library.h"
#include "tests/dhgr_fixtures.h"
#include "tests/grabdlgr_fixtures.h"
#include "tests/interactive_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pillow.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Example {
  std::string command;  // as written
  std::string comment;  // after "#", "" when none
  bool keysGiven;       // a pipeline that types its own keys
};

bool isProgram(const std::string& word) {
  return !word.empty() && word.find('/') == std::string::npos &&
         fs::exists(std::string(SIXKIT_BIN_DIR) + "/" + word);
}

std::string firstWord(const std::string& s) {
  std::istringstream in(s);
  std::string w;
  in >> w;
  return w;
}

// Lines of indented code blocks that run a sixkit program, and inline pipelines that feed one
// its keys (`printf ' S' | pc2lgr CASTLE.PCX`).
std::vector<Example> readmeExamples(const std::string& readme) {
  std::vector<Example> examples;
  std::istringstream in(readme);
  std::string line;
  static const std::regex pipeline("`(printf [^`]*\\| *([a-z0-9]+)[^`]*)`");
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) == 0 && isProgram(firstWord(line))) {
      std::string command = line.substr(4), comment;
      size_t hash = command.find("  #");
      if (hash != std::string::npos) {
        comment = command.substr(hash + 3);
        command = command.substr(0, hash);
      }
      command.erase(command.find_last_not_of(' ') + 1);
      examples.push_back({command, comment, false});
      continue;
    }
    for (std::sregex_iterator m(line.begin(), line.end(), pipeline), end; m != end; ++m)
      if (isProgram((*m)[2])) examples.push_back({(*m)[1], "", true});
  }
  return examples;
}

// The file names a comment promises ("# HELLO.a -> HELLO.r and the listing HELLO.lst").
std::vector<std::string> promisedFiles(const std::string& comment) {
  static const std::regex name("[A-Za-z0-9_]+\\.[A-Za-z0-9]{1,3}\\b");
  std::vector<std::string> names;
  for (std::sregex_iterator m(comment.begin(), comment.end(), name), end; m != end; ++m)
    names.push_back(m->str());
  return names;
}

std::string example(const char* name) {
  return readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/examples/" + name);
}

CliResult shell(const std::string& dir, const std::string& command, const std::string& keys) {
  CliOptions o;
  o.stdinData = keys;
  o.env = {{"PATH", std::string(SIXKIT_BIN_DIR) + ":" + getenv("PATH")},
           {"SIXKIT_VIDEO", ""},
           {"SIXKIT_SCREENSHOT", ""},
           {"INCL65", ""},
           {"ORVLIB65", ""}};
  return runTool("sh", {"-c", "cd \"$0\" && " + command, dir}, o);
}

}  // namespace

TEST(Readme, EveryExampleRunsAsWritten) {
  const std::string readme = readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(readme.empty());
  std::vector<Example> examples = readmeExamples(readme);
  ASSERT_GE(examples.size(), 20u) << "the README's examples were not found";

  // The inputs the examples name, made the way a user would have them.
  ScratchDir work;
  const dhgrfix::Dots dots = dhgrfix::randomDots(11);
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"TITLE.BMP", example("TITLE.BMP")},
      {"CASTLE.PCX", example("CASTLE.PCX")},
      {"PHOTO.BMP", fixtures::trueColourBmp(
                        320, 200,
                        [](int x, int) {
                          return fixtures::Colour{static_cast<uint8_t>(x < 160 ? 255 : 0), 128, 0};
                        })},
      {"SHIP.2FC", dhgrfix::screenFromDots(dots)},
      {"CAPTURE.BMP", dhgrfix::capture(dots, dhgrfix::randomDots(12))},
      {"PIC.MIN", std::string(576, '\x3C')},
      {"HELLO.a", example("HELLO.a")},
      {"main.a", example("HELLO.a")},
      {"sprites.a", "\tdseg\nsprite\tfcb\t1,2,3\n\tend\n"},
      {"TITLE.BIN", example("SPLASH.BIN")},
      {"TUNE.SND", std::string("\x06\x01\x10\x26\x01\x10\x4A\x01\x20", 9)},
      // An emulator capture of a lo-res screen in diagonal bands, and a title of two lines.
      {"GRAB.BMP", grabfix::makeCapture(grabfix::emulatorPalette(grabfix::kProbe120),
                                        [](int x, int y) { return (x / 7 + y / 8) / 4 % 16; })},
      {"TITLE.TXT", "Apple II\r\nsixkit\r\n"},
      // A 20 x 10 fragment of white: the BSAVE header (0xFD, segment, offset, length 44), the
      // width in bits (40), the height (10), then 10 rows of 5 bytes.
      {"SHIP.PUT", std::string("\xFD\0\0\0\0\x2C\0\x28\0\x0A\0", 11) + std::string(50, '\xFF')},
      {"COUNT.asm", example("COUNT.asm")},
      {"notes.txt", "Side one: the game.\nSide two: the title picture.\n"},
  };
  // clang-format on
  for (const auto& [name, bytes] : inputs) ASSERT_TRUE(writeFileBytes(work / name, bytes)) << name;
  // The second linker example shows a project of the user's own: its modules and libraries.
  ASSERT_EQ(shell(work.path(), "sixasm main.a && sixasm sprites.a", "").status, 0);
  // The librarian's modules and the program that needs them, as the demo makes them; io.lib
  // stands ready for the linker's example, which comes before the librarian's.
  for (const char* source : {"PUTS.a", "CROUT.a", "GREET.a"})
    ASSERT_TRUE(writeFileBytes(work / source, example(source))) << source;
  ASSERT_EQ(shell(work.path(),
                  "sixasm PUTS.a && sixasm CROUT.a && sixasm GREET.a && "
                  "sixlib io.lib CROUT.r PUTS.r",
                  "")
                .status,
            0);
  // Pictures of today's kinds for sixpic, made by ImageMagick, else by Pillow.
  const std::string magick = imageMagickConvert(), pil = pythonWithPil();
  if (magick.empty() && pil.empty())
    GTEST_SKIP() << "neither ImageMagick nor Pillow makes the sixpic pictures";
  if (!magick.empty()) {
    CliResult made =
        runTool("sh", {"-c",
                       "cd \"$0\" && \"$1\" -size 160x120 gradient:orange-navy holiday.jpg && "
                       "\"$1\" -size 96x96 radial-gradient:white-red logo.png",
                       work.path(), magick});
    ASSERT_EQ(made.status, 0) << "the pictures of the sixpic examples: " << made.err;
  } else {
    // The same two pictures drawn here: orange fading to navy from top to bottom, and white
    // fading to red away from the middle.
    std::vector<uint8_t> gradient, radial;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        gradient.insert(gradient.end(), {uint8_t(255 - y * 255 / 119), uint8_t(165 - y * 165 / 119),
                                         uint8_t(y * 128 / 119)});
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        const double r = std::sqrt(double((x - 48) * (x - 48) + (y - 48) * (y - 48)));
        const uint8_t v = uint8_t(std::max(0, 255 - static_cast<int>(r * 255 / 48)));
        radial.insert(radial.end(), {255, v, v});
      }
    const struct {
      const char* name;
      int w, h;
      const std::vector<uint8_t>& rgb;
    } pictures[] = {{"holiday.jpg", 160, 120, gradient}, {"logo.png", 96, 96, radial}};
    for (const auto& p : pictures) {
      pillow::Written made = pillow::write(p.name, p.w, p.h, p.rgb);
      ASSERT_EQ(made.error, "") << "the pictures of the sixpic examples";
      ASSERT_TRUE(writeFileBytes(work / p.name, made.bytes)) << p.name;
    }
  }
  std::vector<uint8_t> empty = objfmt::buildLibrary({});
  for (const char* lib : {"gfx.lib", "c.lib"})
    ASSERT_TRUE(writeFileBytes(work / lib, std::string(empty.begin(), empty.end())));

  for (const Example& e : examples) {
    // Keys a user presses at a preview screen: space closes the help box, S saves.
    CliResult r = shell(work.path(), e.command, e.keysGiven ? "" : " S");
    EXPECT_EQ(r.status, 0) << e.command << "\n" << r.out << r.err;
    for (const std::string& name : promisedFiles(e.comment))
      EXPECT_TRUE(fs::exists(work / name)) << e.command << " promises " << name << "\n" << r.out;
  }
}

// "a colour that is exactly one of the reference palettes' takes that colour; else red, green and
// blue are each rounded to 00, 55, AA or FF and looked up again; a colour still unmatched becomes
// black".
TEST(Readme, Pc2dhgrColoursAreMatchedExactlyOrRoundedElseBlack) {
  auto convert = [](fixtures::Colour c) {
    CliOptions o;
    o.files["PIC.BMP"] = fixtures::trueColourBmp(320, 200, [c](int, int) { return c; });
    o.stdinData = " S";
    o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
    return runProgram("pc2dhgr", {"PIC.BMP"}, o).files["PIC.2FC"];
  };
  const std::string black(16384, '\0');
  const std::string orange = convert({255, 128, 0});  // double hi-res orange itself
  ASSERT_EQ(orange.size(), 16384u);
  EXPECT_NE(orange, black);
  // F0 10 10 rounds to FF 00 00, the PC palettes' red: not black.
  EXPECT_EQ(convert({0xF0, 0x10, 0x10}), convert({0xFF, 0x00, 0x00}));
  EXPECT_NE(convert({0xF0, 0x10, 0x10}), black);
  // 55 AA 00 is in no palette, rounded or not: black, though green is near.
  EXPECT_EQ(convert({0x55, 0xAA, 0x00}), black);
  // Near orange but not rounding to a palette colour: black, not orange.
  EXPECT_EQ(convert({250, 130, 5}), black);
}
