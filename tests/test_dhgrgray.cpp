// dhgrgray end to end and its run in-process: monochrome BMPs and double hi-res files checked
// against the independent encoders of dhgr_fixtures.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dhgrgray/dhgrgray.h"
#include "tests/dhgr_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pillow.h"
#include "tests/support/scratch_dir.h"

using namespace dhgrfix;

namespace {

// Expected before refusals and prompts, but not before the saved or "Error saving" messages of a
// run given arguments.
const std::string BANNER =
    "DHGRGRAY Version 1.0\n"
    "Double hi-res to monochrome BMP and back, part of the sixkit Apple II picture tools\n";

const std::string USAGE =
    "Command line Usage is \"DHGRGRAY MyHires.2FC\"\n"
    "                      \"DHGRGRAY MyHires.BIN\"\n"
    "                      \"DHGRGRAY MyHires.AUX\"\n"
    "                      \"DHGRGRAY MyAppleWinDHiresMonoScreenCapture.\"\n"
    "Default output BMP is 560 x 384\n"
    "Optional argument for 560 x 192 (squashed) output:\n"
    "                      \"DHGRGRAY MyInputFile 192\"\n"
    "To output Mono DHGR files from a 560 x 384 or 560 x 192 BMP:\n"
    "                      \"DHGRGRAY MyMono.BMP\"\n"
    "If converting .BIN and .AUX file pairs, both must be present.\n"
    "All input filenames must be entered with extensions.\n";

std::string saved(const std::string& base) { return base + ".BMP Saved!\n" + FAREWELL; }

// The message for a monochrome BMP turned into double hi-res files. A colour-coded screen capture,
// which yields the same three files and a BMP, is reported with saved() instead.
std::string filesSaved(const std::string& base) {
  return base + ".AUX & .BIN and " + base + ".2FC Saved!\n" + FAREWELL;
}

// For a recognised extension whose file is missing, incomplete or of the wrong kind;
// notRecognised() covers names refused for the extension alone.
std::string unsupported(const std::string& input) {
  return BANNER + input + " is an Unsupported Format or cannot be opened.\n";
}

std::string notRecognised(const std::string& input) {
  return BANNER + input + " is an Unsupported Format. File extension not recognized.\n";
}

}  // namespace

TEST(Dhgrgray, MonoBmpSizesAndRows) {
  // The header bytes worked out by hand: 62 + 72 x 384 = 27710 (0x6C3E), 72 x 384 = 27648
  // (0x6C00); 62 + 72 x 192 = 13886 (0x363E), 72 x 192 = 13824 (0x3600).
  const std::string tallHeader(
      "BM\x3E\x6C\0\0\0\0\0\0\x3E\0\0\0"
      "\x28\0\0\0\x30\x02\0\0\x80\x01\0\0\x01\0\x01\0\0\0\0\0\0\x6C\0\0",
      38);
  const std::string shortHeader(
      "BM\x3E\x36\0\0\0\0\0\0\x3E\0\0\0"
      "\x28\0\0\0\x30\x02\0\0\xC0\0\0\0\x01\0\x01\0\0\0\0\0\0\x36\0\0",
      38);
  // The remaining 24 of the 62 header bytes: four zero fields, then the two palette entries, black
  // for a clear bit and white for a set one.
  const std::string rest = std::string(16, '\0') + std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
  // Checks the fixture itself against the hand-made bytes before the program is compared with what
  // the fixtures build.
  ASSERT_EQ(monoHeader(true), tallHeader + rest);
  ASSERT_EQ(monoHeader(false), shortHeader + rest);

  Dots dots = randomDots(30);
  CliOptions options = opts({{"PIC.2FC", screenFromDots(dots)}});
  // The option counts by its first three characters: "1920" squashes the picture as "192" does,
  // while "19" and "384" leave it at full height.
  struct Case {
    std::vector<std::string> args;
    bool tall;
    size_t size;
  } cases[] = {{{"PIC.2FC"}, true, 27710},
               {{"PIC.2FC", "192"}, false, 13886},
               {{"PIC.2FC", "1920"}, false, 13886},
               {{"PIC.2FC", "19"}, true, 27710},
               {{"pic.2fc", "384"}, true, 27710}};
  for (const auto& c : cases) {
    CliResult r = runProgram("dhgrgray", c.args, options);
    std::string base = c.args[0].substr(0, 3);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, saved(base));
    EXPECT_EQ(r.files[base + ".BMP"].size(), c.size);
    EXPECT_TRUE(sameBytes(r.files[base + ".BMP"], monoBmp(dots, c.tall)) << c.args.back());
  }
}

// The pair is stored in lower case and named in upper case, so both the file named and its partner
// have to be found regardless of case.
TEST(Dhgrgray, PairInputAndPillowReadsTheDots) {
  Dots dots = randomDots(31);
  std::string screen = screenFromDots(dots);
  CliResult r =
      runProgram("dhgrgray", {"PIC.AUX", "192"},
                 opts({{"pic.aux", screen.substr(0, 8192)}, {"pic.bin", screen.substr(8192)}}));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(sameBytes(r.files["PIC.BMP"], monoBmp(dots, false)));

  // Reading with Pillow checks the palette and row order independently of the fixture encoder. It
  // comes last because the skip would end the test before anything below it.
  pillow::Picture im = pillow::read(r.files["PIC.BMP"]);
  if (!im.skip.empty()) GTEST_SKIP() << im.skip;
  ASSERT_EQ(im.error, "");
  ASSERT_EQ(im.width, 560);
  ASSERT_EQ(im.height, 192);
  std::string seen, expected;
  for (int y = 0; y < 192; ++y) {
    for (int d = 0; d < 560; ++d) {
      expected += dots[y][d] ? '1' : '0';
      const std::vector<int> rgb = im.at(d, y);
      // A colour other than pure black or white becomes '?', which occurs nowhere in expected, so
      // it cannot pass for a dot.
      seen += rgb == std::vector<int>{255, 255, 255} ? '1'
              : rgb == std::vector<int>{0, 0, 0}     ? '0'
                                                     : '?';
    }
    expected += '\n';
    seen += '\n';
  }
  // Compared as a bool on purpose: EXPECT_EQ would print two strings of 192 x 561 characters on a
  // failure.
  EXPECT_TRUE(seen == expected) << "Pillow sees other dots";
}

// BMP -> double hi-res -> BMP is exact for any dots; the files have bit 7 clear and zero block
// ends because they equal the screen built from the dots.
TEST(Dhgrgray, MonoBmpRoundTrip) {
  // Each height gets its own seed, so the two passes work on different pictures.
  for (bool tall : {true, false}) {
    Dots dots = randomDots(tall ? 40 : 41);
    std::string bmp = monoBmp(dots, tall);
    CliResult r = runProgram("dhgrgray", {"PIC.BMP"}, opts({{"PIC.BMP", bmp}}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, filesSaved("PIC"));
    std::string screen = screenFromDots(dots);
    EXPECT_TRUE(sameBytes(r.files["PIC.2FC"], screen)) << tall;
    EXPECT_TRUE(sameBytes(r.files["PIC.AUX"], screen.substr(0, 8192)));
    EXPECT_TRUE(sameBytes(r.files["PIC.BIN"], screen.substr(8192)));
    EXPECT_TRUE(sameBytes(r.files["PIC.BMP"], bmp)) << "the input BMP is left alone";

    // The way back needs the option that matches the original height: without "192" a squashed BMP
    // would return as 560 x 384 and could not equal its source.
    r = runProgram(
        "dhgrgray",
        tall ? std::vector<std::string>{"PIC.2FC"} : std::vector<std::string>{"PIC.2FC", "192"},
        opts({{"PIC.2FC", screen}}));
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(sameBytes(r.files["PIC.BMP"], bmp)) << tall;
  }
}

// The two rows of each pair carry different pictures here, which an ordinary tall BMP does not
// have, so the result tells which row is read.
TEST(Dhgrgray, TallBmpUsesTheSecondRowOfEachPair) {
  Dots dots = randomDots(42), other = randomDots(43);
  std::string first = monoBmp(other, false), second = monoBmp(dots, false);
  std::string bmp = monoHeader(true);
  // The first pair is stored at rows 0 and 1, which are picture rows 383 and 382. The dots of
  // screen row 191 must therefore come from row 382, the upper one, and those of the other picture
  // must be ignored.
  for (size_t stored = 0; stored < 192; ++stored)  // bottom first: the upper row comes second
    bmp += first.substr(62 + 72 * stored, 72) + second.substr(62 + 72 * stored, 72);
  CliResult r = runProgram("dhgrgray", {"PIC.BMP"}, opts({{"PIC.BMP", bmp}}));
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(sameBytes(r.files["PIC.2FC"], screenFromDots(dots)));
}

TEST(Dhgrgray, OtherBmpsAreRefused) {
  Dots dots = randomDots(44);
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"horizontal resolution 2835", 38, std::string("\x13\x0B\0\0", 4)},
      {"vertical resolution 1", 42, std::string("\x01\0\0\0", 4)},
      {"file size 27711", 2, std::string("\x3F\x6C", 2)},
      {"560 x 383", 22, std::string("\x7F\x01", 2)},
      {"4 bits per pixel", 28, std::string("\x04", 1)},
  };
  for (const auto& c : cases) {
    std::string bmp = monoBmp(dots, true);
    bmp.replace(c.at, c.bytes.size(), c.bytes);
    CliResult r = runProgram("dhgrgray", {"PIC.BMP"}, opts({{"PIC.BMP", bmp}}));
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, unsupported("PIC.BMP")) << c.what;
    // The input is the one file left, so the refusal has written nothing.
    EXPECT_EQ(r.files.size(), 1u) << c.what;
  }
  // The palette is not compared: an inverted one is read as it stands.
  std::string bmp = monoBmp(dots, false);
  // The palette lies at bytes 54 to 61, after the 14 + 40 bytes of headers. Swapping its colours
  // leaves the result the same: a set bit is a lit dot whatever colour it is given.
  bmp.replace(54, 8, std::string("\xFF\xFF\xFF\0\0\0\0\0", 8));
  CliResult r = runProgram("dhgrgray", {"PIC.BMP"}, opts({{"PIC.BMP", bmp}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(sameBytes(r.files["PIC.2FC"], screenFromDots(dots)));
}

TEST(Dhgrgray, ExtensionsNotRecognised) {
  // PIC and PIC.PCX exist and the other inputs do not, yet the message is the same, as the
  // extension is judged before the file is looked for. PIC.2FC is there to show that a bare PIC
  // does not pick it up.
  CliOptions options = opts({{"PIC", "x"}, {"PIC.PCX", "x"}, {"PIC.2FC", ""}});
  const std::string longName(200, 'P');  // too long to be a name, but the extension decides first
  // .BM2 is refused here, so a capture kept under that name has to be renamed before this program
  // will read it.
  for (const std::string& input : {std::string("PIC"), std::string("PIC.PCX"), std::string("PIC."),
                                   std::string("PIC.BM2"), longName, longName + ".PCX"}) {
    CliResult r = runProgram("dhgrgray", {input}, options);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.out, notRecognised(input)) << input;
  }
}

TEST(Dhgrgray, InputsThatCannotBeRead) {
  // PIC.AUX has its full length but no .BIN beside it, and JUNK.BMP opens but holds only 16 bytes,
  // too few for a header.
  CliOptions options = opts({{"DIR.BMP/", ""},
                             {"DIR.2FC/", ""},
                             {"PIC.AUX", std::string(8192, '\x7F')},
                             {"JUNK.BMP", "BM not a picture"}});
  const std::string longName = std::string(4092, 'P') + ".2FC";
  struct Case {
    std::string input;
    std::string out;
  } cases[] = {
      {longName, BANNER + longName + ": name too long (4096 bytes, at most 4095)\n"},
      {"MISSING.BMP", BANNER + "MISSING.BMP cannot be opened.\n"},
      {"DIR.BMP", BANNER + "DIR.BMP cannot be opened.\n"},
      {"JUNK.BMP", unsupported("JUNK.BMP")},
      {"MISSING.2FC", unsupported("MISSING.2FC")},
      {"DIR.2FC", unsupported("DIR.2FC")},
      {"PIC.BIN", unsupported("PIC.BIN")},
  };
  for (const auto& c : cases) {
    CliResult r = runProgram("dhgrgray", {c.input}, options);
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_EQ(r.out, c.out) << c.input;
  }
  // The file as typed must open, and then base.BMP is what is read.
  Dots dots = randomDots(45);
  // Only PIC.BMP exists at first, and that is not enough. In the second run PIC.BMP.OLD is merely
  // opened: its text is no BMP, and the dots come from PIC.BMP.
  CliResult r = runProgram("dhgrgray", {"PIC.BMP.OLD"}, opts({{"PIC.BMP", monoBmp(dots, true)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "PIC.BMP.OLD cannot be opened.\n");
  r = runProgram("dhgrgray", {"PIC.BMP.OLD"},
                 opts({{"PIC.BMP", monoBmp(dots, true)}, {"PIC.BMP.OLD", "anything"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(sameBytes(r.files["PIC.2FC"], screenFromDots(dots)));
}

TEST(Dhgrgray, CaptureGivesFilesAndTallMonoBmp) {
  // The expected files come from dots alone, so the second set in the capture must not reach them.
  Dots dots = randomDots(46), odd = randomDots(47);
  std::string cap = capture(dots, odd, 200);
  CliResult r = runProgram("dhgrgray", {"CAP.BMP"}, opts({{"CAP.BMP", cap}, {"CAP.BM2", "old"}}));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, saved("CAP"));
  std::string screen = screenFromDots(dots);
  // The older CAP.BM2 is replaced by the capture, which frees the name CAP.BMP for the monochrome
  // picture written last.
  EXPECT_TRUE(sameBytes(r.files["CAP.BM2"], cap));
  EXPECT_TRUE(sameBytes(r.files["CAP.2FC"], screen));
  EXPECT_TRUE(sameBytes(r.files["CAP.AUX"], screen.substr(0, 8192)));
  EXPECT_TRUE(sameBytes(r.files["CAP.BIN"], screen.substr(8192)));
  EXPECT_TRUE(sameBytes(r.files["CAP.BMP"], monoBmp(dots, true)));

  r = runProgram("dhgrgray", {"CAP.BMP", "192"}, opts({{"CAP.BMP", cap}}));
  EXPECT_TRUE(sameBytes(r.files["CAP.BMP"], monoBmp(dots, false)));

  // The directory in place of sub/CAP.AUX makes the second file of the set fail. The .2FC must
  // then be gone again, and the capture must not have been renamed yet.
  r = runProgram("dhgrgray", {"sub/CAP.BMP"}, opts({{"sub/CAP.BMP", cap}, {"sub/CAP.AUX/", ""}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "sub/CAP.AUX cannot be created.\n");
  EXPECT_EQ(r.files.count("sub/CAP.BMP"), 1u);
  EXPECT_EQ(r.files.count("sub/CAP.2FC"), 0u) << "a set that fails leaves none of its files";

  // Here the three files can be written and the rename is what fails. The run has to stop there,
  // because saving the monochrome BMP would destroy the only copy of the capture.
  r = runProgram("dhgrgray", {"CAP.BMP"}, opts({{"CAP.BMP", cap}, {"CAP.BM2/", ""}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "CAP.BM2 cannot be created.\n");
  EXPECT_TRUE(sameBytes(r.files["CAP.BMP"], cap)) << "the capture is not overwritten";
}

// A save that fails is reported and ends with exit code 1, so a script or make sees it.
TEST(Dhgrgray, SavingFailuresAreReported) {
  Dots dots = randomDots(49);
  // A file of the set that fails for a monochrome BMP gives one "Error saving" line for the whole
  // set, without a banner, where a capture gives "cannot be created" for the single file.
  CliResult r = runProgram("dhgrgray", {"sub/PIC.BMP"},
                           opts({{"sub/PIC.BMP", monoBmp(dots, true)}, {"sub/PIC.2FC/", ""}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("Error saving sub/PIC.AUX & .BIN and sub/PIC.2FC!\n") + FAREWELL);

  r = runProgram("dhgrgray", {"PIC.2FC"},
                 opts({{"PIC.2FC", screenFromDots(dots)}, {"PIC.BMP/", ""}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("Error saving PIC.BMP!\n") + FAREWELL);
}

// A full disk is no save: every writer checks its writes and its close.
TEST(Dhgrgray, AFullDiskIsAnErrorNotASave) {
  if (!toolAvailable("sh") || !std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const std::string program = std::string(SIXKIT_BIN_DIR) + "/dhgrgray";
  Dots dots = randomDots(50);
  // The program path reaches the script as $0, and the link turns the output name into a device
  // that opens but fails writes.
  CliResult r = runTool("sh", {"-c", "ln -s /dev/full PIC.BMP && \"$0\" PIC.2FC", program},
                        opts({{"PIC.2FC", screenFromDots(dots)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("Error saving PIC.BMP!\n") + FAREWELL);

  // Linking PIC.AUX puts the failure in the middle of the set, after the .2FC and before the .BIN,
  // so that both the undoing and the stopping can be seen.
  r = runTool("sh", {"-c", "ln -s /dev/full PIC.AUX && \"$0\" PIC.BMP", program},
              opts({{"PIC.BMP", monoBmp(dots, true)}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("Error saving PIC.AUX & .BIN and PIC.2FC!\n") + FAREWELL);
  EXPECT_EQ(r.files.count("PIC.BIN"), 0u) << "nothing is written after the failing file";
  EXPECT_EQ(r.files.count("PIC.2FC"), 0u) << "nor is the file before it: the set is one";
}

// Files cut short or made longer never crash: what they hold is read, the rest is black.
TEST(Dhgrgray, TruncatedAndOverlongInputs) {
  Dots dots = randomDots(48);
  Dots topRows(192, std::vector<uint8_t>(560, 0));
  std::string bmp = monoBmp(dots, false);
  // Rows are stored bottom first, so keeping the first 10 stored rows keeps screen rows
  // 182..191.
  for (int y = 182; y < 192; ++y) topRows[y] = dots[y];
  // 720 bytes are ten rows of 72. Stored row 0 is screen row 191 and stored row 9 is screen row
  // 182, and the rows that are absent must come out black.
  CliResult r = runProgram("dhgrgray", {"PIC.BMP"}, opts({{"PIC.BMP", bmp.substr(0, 62 + 720)}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(sameBytes(r.files["PIC.2FC"], screenFromDots(topRows)));

  // The boundary is 46 because the last header field compared, the vertical resolution, takes
  // bytes 42 to 45. With 45 bytes it is incomplete and the file is refused; with 46 or 61 it
  // passes and, having no rows, gives a blank screen.
  for (size_t length : {size_t{0}, size_t{45}, size_t{46}, size_t{61}}) {
    r = runProgram("dhgrgray", {"PIC.BMP"}, opts({{"PIC.BMP", bmp.substr(0, length)}}));
    EXPECT_EQ(r.status, length >= 46 ? 0 : 1) << length;
    if (length >= 46) {
      EXPECT_TRUE(sameBytes(r.files["PIC.2FC"], std::string(16384, '\0'))) << length;
    }
  }

  std::string cap = capture(dots, dots);
  // A capture has 14 + 40 + 256 x 4 = 1078 bytes before its rows of 560 bytes, so this one keeps
  // four rows. It still counts as a capture and gives a BMP of full size.
  r = runProgram("dhgrgray", {"CAP.BMP"}, opts({{"CAP.BMP", cap.substr(0, 1078 + 560 * 4)}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files["CAP.BMP"].size(), 27710u);

  r = runProgram("dhgrgray", {"CAP.BMP"}, opts({{"CAP.BMP", cap.substr(0, 600)}}));
  EXPECT_EQ(r.status, 1) << "a capture cut inside its palette is neither kind";

  // Unlike dhgr2pc, this program takes a .2FC that is too long: the first 16384 bytes make the
  // picture and the 999 after them are ignored.
  r = runProgram("dhgrgray", {"PIC.2FC"},
                 opts({{"PIC.2FC", screenFromDots(dots) + std::string(999, '\x7F')}}));
  EXPECT_TRUE(sameBytes(r.files["PIC.BMP"], monoBmp(dots, true)));
}

TEST(Dhgrgray, PromptsWithoutArguments) {
  const std::string prompt = "Enter Input FileName (Blank to Exit): ";
  // Input that ends without a line is treated like a blank answer, so the run exits with code 1
  // and does not wait or ask again.
  CliResult r = runProgram("dhgrgray", {}, opts({}, ""));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + USAGE + prompt);
  // The line "192" stays unread, since the prompt asks for the input name alone. The height can be
  // chosen only on the command line.
  r = runProgram("dhgrgray", {}, opts({{"PIC.2FC", std::string(16384, '\0')}}, "PIC.2FC\n192\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + USAGE + prompt + saved("PIC"));
  EXPECT_EQ(r.files["PIC.BMP"].size(), 27710u) << "the option is not asked for";
}

// Gives the tests one directory for several runs in the same process, so both files and program
// state could carry over from run to run.
class DhgrgrayRun : public InScratchDir {};

// The refusals of a BMP input end the run with its exit code returned to the caller, not the
// process, so the same process can run the program again.
TEST_F(DhgrgrayRun, RefusedInputsReturnToTheCaller) {
  Dots dots = randomDots(50);
  const std::string cap = capture(dots, dots);
  ASSERT_TRUE(writeFileBytes("CAP.BMP", cap));
  std::filesystem::create_directory("CAP.BM2");
  std::string out;
  // Refused when the file is opened, before there is anything to write; the next run is refused
  // later, at the rename.
  EXPECT_EQ(runInProcess(dhgrgray::runDhgrgray, "dhgrgray", {"NONE.BMP"}, out), 1);
  EXPECT_EQ(out, BANNER + "NONE.BMP cannot be opened.\n");
  EXPECT_EQ(runInProcess(dhgrgray::runDhgrgray, "dhgrgray", {"CAP.BMP"}, out), 1);
  EXPECT_EQ(out, BANNER + "CAP.BM2 cannot be created.\n");

  // Removing the directory is the only change before the last run, so its success shows that
  // CAP.BMP was still intact and that no state of the refused runs got in the way.
  std::filesystem::remove("CAP.BM2");
  EXPECT_EQ(runInProcess(dhgrgray::runDhgrgray, "dhgrgray", {"CAP.BMP"}, out), 0);
  EXPECT_EQ(out, saved("CAP"));
  EXPECT_TRUE(sameBytes(readFileBytes("CAP.BM2"), cap));
  EXPECT_TRUE(sameBytes(readFileBytes("CAP.BMP"), monoBmp(dots, true)));
}

// Each run starts from a blank screen of its own: the bytes that no row uses, read from one
// run's .2FC, must not turn up in the files of the next run's monochrome BMP.
TEST_F(DhgrgrayRun, ARunKeepsNothingOfTheRunBefore) {
  Dots dots = randomDots(51);
  // A bank has 8192 bytes, of which 192 rows of 40 use 7680, so 512 bytes in each bank belong to
  // no row. Filling the file with FF sets those too.
  ASSERT_TRUE(writeFileBytes("FULL.2FC", std::string(16384, '\xFF')));
  ASSERT_TRUE(writeFileBytes("MONO.BMP", monoBmp(dots, true)));
  std::string out;
  // The order matters: the full screen has to be read first, so that a buffer kept between runs
  // would still hold its FF bytes when the monochrome BMP is converted.
  ASSERT_EQ(runInProcess(dhgrgray::runDhgrgray, "dhgrgray", {"FULL.2FC"}, out), 0) << out;
  ASSERT_EQ(runInProcess(dhgrgray::runDhgrgray, "dhgrgray", {"MONO.BMP"}, out), 0) << out;
  EXPECT_EQ(out, filesSaved("MONO"));
  // A comparison of the picture alone would miss leftovers between the rows, so the whole file is
  // compared with a screen whose unused bytes are zero.
  EXPECT_TRUE(sameBytes(readFileBytes("MONO.2FC"), screenFromDots(dots)));
}
