// dhgr2pc end to end and its run in-process: inputs built in the test, BMPs checked byte by byte
// against the independent encoder of dhgr_fixtures.h and, for the colours, read back by Pillow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dhgr2pc/dhgr2pc.h"
#include "tests/dhgr_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pillow.h"
#include "tests/support/scratch_dir.h"

using namespace dhgrfix;

namespace {

// Expected ahead of refusals and of the prompts. A run with arguments that gets as far as saving
// prints no banner, whether or not the save works, so saved() leaves it out.
const std::string BANNER =
    "DHGR2PC Version 3.0\n"
    "Double hi-res to colour BMP, part of the sixkit Apple II picture tools\n";

const std::string USAGE =
    "Command line Usage is \"DHGR2PC MyDHires.2FC\"\n"
    "                      \"DHGR2PC MyDHires.BIN\"\n"
    "                      \"DHGR2PC MyDHires.AUX\"\n"
    "                      \"DHGR2PC MyAppleWinDHiresMonoScreenCapture.\"\n"
    "                      \"DHGR2PC MyDHires.2FC OutfileBaseName\"\n"
    "                      \"DHGR2PC MyDHires.BIN OutfileBaseName\"\n"
    "                      \"DHGR2PC MyDHires.AUX OutfileBaseName\"\n"
    "If converting .BIN and .AUX file pairs, both must be present.\n";

// The base appears exactly as the user typed it, in case and path separators, so callers pass the
// typed spelling and not the name on disk.
std::string saved(const std::string& base) { return base + ".BMP Saved!\n" + FAREWELL; }

std::string unsupported(const std::string& input) {
  return BANNER + input + " is an Unsupported Format or cannot be opened.\n";
}

// A double hi-res screen with every dot off.
const std::string BLANK_2FC(16384, '\0');

// Every colour at every position: in each row, pixel 7g + p has colour (7g + p + 3y) % 16, and
// as g runs over 20 groups, 7g covers every value mod 16.
int colourAt(int x, int y) { return (x + 3 * y) % 16; }

}  // namespace

// Two independent checks of one picture: first byte equality with the fixture encoder, then the
// colours as a separate BMP reader decodes them. An encoder mistake shared by program and fixture
// would pass the first check and fail the second.
TEST(Dhgr2pc, EveryColourAtEveryPositionReadsBackInPillow) {
  Dots dots = dotsFromColours(colourAt);
  CliResult r = runProgram("dhgr2pc", {"PIC.2FC"}, opts({{"PIC.2FC", screenFromDots(dots)}}));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, saved("PIC"));
  const std::string& bmp = r.files["PIC.BMP"];
  // 54 header bytes plus 192 rows of 280 x 3 = 840 bytes make 161334. 840 is a multiple of 4, so
  // the rows need no padding.
  ASSERT_EQ(bmp.size(), 161334u);
  EXPECT_TRUE(sameBytes(bmp, colourBmp(dots)));

  pillow::Picture im = pillow::read(bmp);
  // The skip leaves the test at this point, so the byte comparison has to come before it to count
  // on machines where Pillow cannot be used.
  if (!im.skip.empty()) GTEST_SKIP() << im.skip;
  ASSERT_EQ(im.error, "");
  EXPECT_EQ(im.mode, "RGB");
  ASSERT_EQ(im.width, 280);
  ASSERT_EQ(im.height, 192);
  // Counts rows, not pixels: the break leaves a row at its first wrong pixel, so a thoroughly
  // wrong picture gives five messages and not 53760.
  int wrong = 0;
  for (int y = 0; y < 192 && wrong < 5; ++y)
    for (int x = 0; x < 280; ++x) {
      // Each of the 140 colour pixels in a row fills two BMP columns, so x = 20 and x = 21 both
      // show pixel 10. In row 5 that pixel has colour (10 + 15) % 16 = 9.
      const uint8_t* rgb = RGB[colourAt(x / 2, y)];
      if (im.at(x, y) != std::vector<int>{rgb[0], rgb[1], rgb[2]}) {
        ADD_FAILURE() << "row " << y << " differs from x = " << x;
        ++wrong;
        break;
      }
    }
}

TEST(Dhgr2pc, AZeroScreenGivesABlackBmp) {
  CliResult r = runProgram("dhgr2pc", {"PIC.2FC"}, opts({{"PIC.2FC", BLANK_2FC}}));
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(sameBytes(r.files["PIC.BMP"], colourBmp(Dots(192, std::vector<uint8_t>(560, 0)))));
}

// A .2FC holds exactly the two 8,192-byte banks: a shorter (truncated) or longer file is no
// double hi-res screen, and is refused rather than read with black or stray rows; a short one
// is said to be damaged.
TEST(Dhgr2pc, A2fcThatIsNotTheWholeScreenIsRefused) {
  // The sizes lie just below and just above 16384, with the empty file and a half bank as the
  // plain short cases.
  for (size_t size : {size_t{0}, size_t{4096}, size_t{16383}, size_t{16385}}) {
    CliResult r =
        runProgram("dhgr2pc", {"PIC.2FC"}, opts({{"PIC.2FC", std::string(size, '\x2A')}}));
    EXPECT_EQ(r.status, 1) << size;
    // Only a file that is too short gets the message with the byte counts; the one with a byte too
    // many gets the general refusal. An empty file counts as short: "ends after 0 of the 16384
    // bytes".
    EXPECT_EQ(r.out, size > 16384 ? unsupported("PIC.2FC")
                                  : BANNER + "PIC.2FC ends after " + std::to_string(size) +
                                        " of the 16384 bytes its picture needs; nothing written.\n")
        << size;
    // files holds what the run left behind, so this shows that the refusal comes before an output
    // is created.
    EXPECT_EQ(r.files.count("PIC.BMP"), 0u) << size;
  }
}

TEST(Dhgr2pc, AFullDiskIsAnErrorNotASave) {
  // /dev/full accepts an open but fails writes with "no space left", which reaches the error path
  // after a successful open. Systems without the device skip the test.
  if (!toolAvailable("sh") || !std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // In sh -c, the argument after the script becomes $0, here the path of the program. The link
  // makes the output name lead to /dev/full, and the && keeps the program from running if the link
  // cannot be made.
  CliResult r = runTool(
      "sh",
      {"-c", "ln -s /dev/full PIC.BMP && \"$0\" PIC.2FC", std::string(SIXKIT_BIN_DIR) + "/dhgr2pc"},
      opts({{"PIC.2FC", screenFromDots(randomDots(5))}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("Error saving PIC.BMP!\n") + FAREWELL);
}

TEST(Dhgr2pc, EitherFileOfThePairReadsBoth) {
  Dots dots = randomDots(4);
  std::string screen = screenFromDots(dots);
  // The first 8192 bytes of a .2FC are the .AUX bank and the rest the .BIN bank; swapping them
  // here would exchange the banks of the picture.
  CliOptions options =
      opts({{"PIC.AUX", screen.substr(0, 8192)}, {"PIC.BIN", screen.substr(8192)}});
  // The lower-case name has to find PIC.BIN on a case-sensitive file system too, while its output
  // keeps the typed case and becomes pic.BMP.
  for (const char* input : {"pic.bin", "PIC.AUX"}) {
    CliResult r = runProgram("dhgr2pc", {input}, options);
    std::string base = std::string(input).substr(0, 3);
    ASSERT_EQ(r.status, 0) << input;
    EXPECT_EQ(r.out, saved(base)) << input;
    EXPECT_TRUE(sameBytes(r.files[base + ".BMP"], colourBmp(dots))) << input;
  }
  // With the partner absent the pair is refused, although the file named does exist and has its
  // full length.
  CliResult r = runProgram("dhgr2pc", {"PIC.AUX"}, opts({{"PIC.AUX", screen.substr(0, 8192)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, unsupported("PIC.AUX"));
}

TEST(Dhgr2pc, CaptureLeavesDoubleHiresFilesAndKeepsTheCapture) {
  // The capture is built from two sets of dots, yet every expected output below comes from the
  // first alone. Different seeds make a mix-up of the two show.
  Dots dots = randomDots(8), odd = randomDots(9);
  std::string cap = capture(dots, odd);
  std::string screen = screenFromDots(dots);
  struct Case {
    std::vector<std::string> args;
    std::string out;   // output base
    std::string kept;  // the capture's new name: the base as typed, then ".BM2"
  } cases[] = {{{"CAP.BMP"}, "CAP", "CAP.BM2"}, {{"cap.bmp", "OUT"}, "OUT", "cap.BM2"}};
  for (const auto& c : cases) {
    CliResult r =
        runProgram("dhgr2pc", c.args, opts({{"CAP.BMP", cap}, {"CAP.BM2", "an older capture"}}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, saved(c.out));
    EXPECT_TRUE(sameBytes(r.files[c.kept], cap)) << "the capture replaces the older .BM2";
    EXPECT_TRUE(sameBytes(r.files[c.out + ".2FC"], screen));
    EXPECT_TRUE(sameBytes(r.files[c.out + ".AUX"], screen.substr(0, 8192)));
    EXPECT_TRUE(sameBytes(r.files[c.out + ".BIN"], screen.substr(8192)));
    EXPECT_TRUE(sameBytes(r.files[c.out + ".BMP"], colourBmp(dots)));
    // The five are the kept capture, .2FC, .AUX, .BIN and the colour .BMP. A sixth would be a
    // leftover CAP.BMP or CAP.BM2.
    EXPECT_EQ(r.files.size(), 5u) << "the capture renamed, the older .BM2 gone";
  }
}

TEST(Dhgr2pc, CaptureKeptAsBm2IsReadAgain) {
  Dots dots = randomDots(10);
  std::string cap = capture(dots, dots);
  CliResult r = runProgram("dhgr2pc", {"CAP.BM2"}, opts({{"CAP.BM2", cap}}));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(sameBytes(r.files["CAP.BM2"], cap));
  EXPECT_TRUE(sameBytes(r.files["CAP.BMP"], colourBmp(dots)));
  EXPECT_TRUE(sameBytes(r.files["CAP.2FC"], screenFromDots(dots)));

  // Naming the .BM2 while an earlier colour CAP.BMP is there reads CAP.BMP first.
  r = runProgram("dhgr2pc", {"CAP.BM2"}, opts({{"CAP.BM2", cap}, {"CAP.BMP", colourBmp(dots)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "CAP.BMP is not a Supported 560 x 384 AppleWin Screen Capture.\n");
  // Both inputs are still there and nothing was added: the refusal comes before any output or
  // rename.
  EXPECT_EQ(r.files.size(), 2u);
}

TEST(Dhgr2pc, NotACaptureAndCannotCreate) {
  Dots dots = randomDots(12);
  CliResult r =
      runProgram("dhgr2pc", {"W.BMP"}, opts({{"W.BMP", capture(dots, dots, 17, 0x00FFFFFF)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "W.BMP is not a Supported 560 x 384 AppleWin Screen Capture.\n");

  // The directory nodir does not exist, so the first output, the .2FC, already fails. The rename
  // to .BM2 comes later, which is why the capture still has its name.
  r = runProgram("dhgr2pc", {"CAP.BMP", "nodir/X"}, opts({{"CAP.BMP", capture(dots, dots)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "nodir/X.2FC cannot be created.\n");
  EXPECT_EQ(r.files.count("CAP.BMP"), 1u) << "the capture keeps its name";

  // A capture that cannot take the name .BM2 would be overwritten by the colour BMP.
  std::string cap = capture(dots, dots);
  // A name ending in "/" in the list stands for a directory, and a file cannot be renamed over
  // one. The .2FC is written before the rename is tried, so it is expected even though the run
  // fails.
  r = runProgram("dhgr2pc", {"CAP.BMP"}, opts({{"CAP.BMP", cap}, {"CAP.BM2/", ""}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "CAP.BM2 cannot be created.\n");
  EXPECT_TRUE(sameBytes(r.files["CAP.BMP"], cap)) << "the capture is kept";
  EXPECT_TRUE(sameBytes(r.files["CAP.2FC"], screenFromDots(dots)));

  // A colour BMP that cannot be saved is reported in another form than a .2FC that cannot be
  // created: no banner, and the farewell still follows.
  r = runProgram("dhgr2pc", {"PIC.2FC", "nodir/OUT"}, opts({{"PIC.2FC", BLANK_2FC}}));
  EXPECT_EQ(r.status, 1) << "a failed save is a failure";
  EXPECT_EQ(r.out, std::string("Error saving nodir/OUT.BMP!\n") + FAREWELL);
}

TEST(Dhgr2pc, RelativePathsKeepTheirDirectory) {
  Dots dots = randomDots(13);
  for (const char* input : {"../PICS/SHIP.2FC", "..\\PICS\\SHIP.2FC"}) {
    // The last option starts the program in the subdirectory run, so ".." leads back to the
    // directory that holds PICS.
    CliResult r =
        runProgram("dhgr2pc", {input}, opts({{"PICS/SHIP.2FC", screenFromDots(dots)}}, "", "run"));
    ASSERT_EQ(r.status, 0) << input << ": " << r.out;
    // Both spellings have 12 characters before the extension. The message repeats the typed
    // separators, while the file lands in PICS either way.
    EXPECT_EQ(r.out, saved(std::string(input).substr(0, 12))) << input;
    EXPECT_TRUE(sameBytes(r.files["PICS/SHIP.BMP"], colourBmp(dots))) << input;
  }
}

// Three characters after the last "." make the extension; the base name ends at that ".".
TEST(Dhgr2pc, TheExtensionIsThreeCharacters) {
  Dots dots = randomDots(14);
  // Only "2fc" counts, in either case, and "OLD" is dropped, so PIC.2FC is the file opened.
  CliResult r = runProgram("dhgr2pc", {"PIC.2fcOLD"}, opts({{"PIC.2FC", screenFromDots(dots)}}));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, saved("PIC"));
  EXPECT_TRUE(sameBytes(r.files["PIC.BMP"], colourBmp(dots)));
}

TEST(Dhgr2pc, UnsupportedInputs) {
  CliOptions options = opts({{"PIC", "x"}, {"PIC.PCX", "x"}, {"DIR.2FC/", ""}, {"DIR.AUX/", ""}});
  // No extension, an unknown one, missing files, directories and an empty extension share a single
  // message.
  for (const char* input :
       {"PIC", "PIC.PCX", "MISSING.2FC", "NONE.BMP", "NONE.BM2", "DIR.2FC", "DIR.AUX", "X."}) {
    CliResult r = runProgram("dhgr2pc", {input}, options);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.out, unsupported(input)) << input;
  }
  // Long names are names like any other, up to the system's path limit.
  std::string longName(200, 'A');
  CliResult r = runProgram("dhgr2pc", {longName + ".2FC"}, opts({{longName + ".2FC", BLANK_2FC}}));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.count(longName + ".BMP"), 1u);
  // 4092 + 4 = 4096 bytes, one more than the limit. No such file is set up, since the length alone
  // decides.
  const std::string tooLong = std::string(4092, 'A') + ".2FC";
  r = runProgram("dhgr2pc", {tooLong});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + tooLong + ": name too long (4096 bytes, at most 4095)\n");
}

TEST(Dhgr2pc, PromptsWithoutArguments) {
  const std::string prompts = "Enter Input FileName (Blank to Exit): ";
  // A blank answer to the first prompt ends the run with code 1, and the output name is not asked
  // for.
  CliResult r = runProgram("dhgr2pc", {}, opts({}, "\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + USAGE + prompts);

  r = runProgram("dhgr2pc", {}, opts({{"PIC.2FC", BLANK_2FC}}, "PIC.2FC\nOUT\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + USAGE + prompts +
                       "Enter Output FileBaseName (Blank for None) : " + saved("OUT"));
  EXPECT_EQ(r.files["OUT.BMP"].size(), 161334u);

  // Lines ending in CR LF must work as well: the second answer holds only the CR and has to count
  // as blank, not as a file name.
  r = runProgram("dhgr2pc", {}, opts({{"PIC.2FC", BLANK_2FC}}, "PIC.2FC\r\n\r\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.count("PIC.BMP"), 1u) << "a blank output name keeps the input's base";
}

// The runs of one test share a scratch directory, so files left by one run are there for the next.
class Dhgr2pcRun : public InScratchDir {};

// A capture refused ends the run with its exit code returned to the caller, not the process, so
// the same process can run the program again.
TEST_F(Dhgr2pcRun, RefusedCapturesReturnToTheCaller) {
  Dots dots = randomDots(15);
  const std::string cap = capture(dots, dots);
  ASSERT_TRUE(writeFileBytes("W.BMP", capture(dots, dots, 17, 0x00FFFFFF)));
  ASSERT_TRUE(writeFileBytes("CAP.BMP", cap));
  // A directory in place of CAP.BM2 blocks the rename until it is removed below.
  std::filesystem::create_directory("CAP.BM2");
  std::string out;
  EXPECT_EQ(runInProcess(dhgr2pc::runDhgr2pc, "dhgr2pc", {"W.BMP"}, out), 1);
  EXPECT_EQ(out, BANNER + "W.BMP is not a Supported 560 x 384 AppleWin Screen Capture.\n");
  EXPECT_EQ(runInProcess(dhgr2pc::runDhgr2pc, "dhgr2pc", {"CAP.BMP"}, out), 1);
  EXPECT_EQ(out, BANNER + "CAP.BM2 cannot be created.\n");

  // With the obstacle gone the same CAP.BMP converts, which also shows that the two refusals left
  // neither the capture nor the program's state spoiled.
  std::filesystem::remove("CAP.BM2");
  EXPECT_EQ(runInProcess(dhgr2pc::runDhgr2pc, "dhgr2pc", {"CAP.BMP"}, out), 0);
  EXPECT_EQ(out, saved("CAP"));
  EXPECT_TRUE(sameBytes(readFileBytes("CAP.BM2"), cap));
  EXPECT_TRUE(sameBytes(readFileBytes("CAP.BMP"), colourBmp(dots)));
}
