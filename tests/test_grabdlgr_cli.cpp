// grabdlgr run end to end: captures, native files and text files, the back-ups, the messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/grabdlgr_fixtures.h"
#include "tests/support/cli.h"

using grabfix::Picture;
using lofix::pattern;

namespace {

// The tests compare the whole standard output with ==, so each byte here counts, the closing
// newline too. The runs with --help and --version are checked by how their output begins, and it
// does not begin with this banner.
const std::string kBanner =
    "GRABDLGR Version 1.0 - AppleWin captures, lo-res files and text to Apple II double "
    "lo-res - (c) the sixkit developers\n";
// A \x escape takes in as many hex digits as follow it. It ends before the H here, but a text
// starting with A to F or a digit would be swallowed into the second control byte. Runs refused
// for a bad option, a bad file type or a command-line name that cannot be opened end without this
// line.
const std::string kFarewell = "\x01\x02Have a Nice Dos!\x02\x01\n";

// Expected in two places: printed in full before the first prompt when no argument is given, and
// found somewhere inside the --help text. A changed line has to match in both.
const std::string kUsage =
    "Command line Usage is:\n"
    "  \"GRABDLGR AppleWinScreenGrab.BMP\" or\n"
    "  \"GRABDLGR MyNativeAppleII.DLO\" (or MyNativeAppleII.DL1)\n"
    "  if DL1, both files in DL1,DL2 file pair must be present...\n"
    "  \"GRABDLGR My6Line.TXT\"   (or My6Line.ASC)\n"
    "  \"GRABDLGR My6Line.TXT F6\" (narrower font option)\n"
    "  \"GRABDLGR My6Line.TXT FL\" (left justify font option)\n"
    "  \"GRABDLGR My6Line.TXT FC[color 0-16]\" (font color)\n"
    "Output default: 160 x 128 24-bit bmp with color palette\n"
    "           and: DLO and DL1,DL2 Apple II Native DLGR files.\n"
    "Output Palette Option:(turns palette off - default is on)\n"
    "  \"GRABDLGR AppleWinScreenGrab.BMP P\"\n"
    "Output Size Option:(turns double scale off - default is on)\n"
    "  \"GRABDLGR AppleWinScreenGrab.BMP S\"\n"
    "AppleWin Version Option: (force version - default is autodetect)\n"
    "\tversion 120 color mapping \"GRABDLGR AppleWinScreenGrab.BMP 120\"\n"
    "\tversion 117 color mapping \"GRABDLGR AppleWinScreenGrab.BMP 117\"\n"
    "\tversion 116 color mapping \"GRABDLGR AppleWinScreenGrab.BMP 116\"\n"
    "Example: \"GRABDLGR AppleWinScreenGrab.BMP P S 120\"\n"
    "  output:  tiny 80 x 48 bmp without palette in AWin 1.20 colors.\n"
    "FileName must use 8.3 character MS-DOS Naming... no Long Names!\n";

// Expected only when an older back-up was deleted and Q was not given, between the saved messages
// and the farewell. A plain rename to a free back-up name does not bring it out. The comparison is
// byte for byte, spelling included.
const std::string kWarning =
    "WARNING! \"Back-Ups\" of duplicate filenames have been deleted!\n"
    "These deleted files are probably unrecovereable, so I hope\n"
    "you either don't care or have another copy. If that is the case\n"
    "I understand why you have ignored GRABDLGR's Back-Up messages in the past,\n"
    "and I apologize for this reminder... Otherwise you seem to be a little\n"
    "behind in your housekeeping. While it is probably too late to save the file(s)\n"
    "you have already lost... and keeping in mind that you are using GRABDLGR\n"
    "entirely at your own risk (like any other user of this program)\n"
    "*IF* you want to save away (or review) your other GRABDLGR \"Back-Ups\"...\n"
    "*NOW* (or even sooner) might be a very good time! (Later will be too late!)\n"
    "\"Back-Ups\" of the same basename *WILL* always be overwitten!\n"
    "Use the Q (quiet) command line switch to avoid *ALL* back-up messages.\n"
    "And may HAL be merciful!\n";

// A capture of the test pattern in the later version's colours, with its palette mark.
std::string patternCapture() {
  // Each picture cell covers 7 x 8 capture pixels: x 0 to 6 give column 0 and x 7 gives column 1,
  // so the 80 x 48 cells span 560 x 384 pixels.
  return grabfix::makeCapture(grabfix::emulatorPalette(grabfix::kProbe120),
                              [](int x, int y) { return pattern(x / 7, y / 8); });
}

CliOptions withFiles(std::map<std::string, std::string> files) {
  CliOptions options;
  options.files = std::move(files);
  return options;
}

// The order is part of the check: the native files are reported before the BMP. This holds only
// for a double lo-res run on a capture named GRAB.BMP; text and native inputs say "Created!"
// instead.
const std::string kGrabDone = "GRAB.DL1 & .DL2 and GRAB.DLO Saved!\nGRAB.BMP Converted/Saved!\n";

// The result is taken by non-const reference because operator[] on the map adds an empty entry for
// a name that is not there. A file that was not written therefore fails as an empty string, but it
// also raises files.size(), so count the files before calling this. The BMP size is 54 header
// bytes + 160 x 128 x 3 = 61494; the size is asserted first so that byte 28, the low byte of the
// bits per pixel, can be read.
void expectPatternFiles(CliResult& r, const std::string& base) {
  EXPECT_EQ(r.files[base + ".DLO"], lofix::expectedLinear(pattern, false, false));
  EXPECT_EQ(r.files[base + ".DL1"], lofix::expectedPage(pattern, true));
  EXPECT_EQ(r.files[base + ".DL2"], lofix::expectedPage(pattern, false));
  ASSERT_EQ(r.files[base + ".BMP"].size(), 61494u);
  EXPECT_EQ(r.files[base + ".BMP"][28], 24);
}

TEST(GrabdlgrCapture, BecomesNativeFilesAndA24BitBmpAndIsKeptAs256) {
  const std::string capture = patternCapture();
  CliResult r = runProgram("grabdlgr", {"GRAB.BMP"}, withFiles({{"GRAB.BMP", capture}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Using Color Mapping for AppleWin Version 120.\n" +
                       "GRAB.BMP Renamed to GRAB.256.\n" + kGrabDone + kFarewell);
  // The five are GRAB.256, GRAB.DLO, GRAB.DL1, GRAB.DL2 and the new GRAB.BMP. The count comes
  // before the lookups below, which could add entries.
  EXPECT_EQ(r.files.size(), 5u);
  EXPECT_EQ(r.files["GRAB.256"], capture);
  expectPatternFiles(r, "GRAB");

  // The new GRAB.BMP is no capture: a second run refuses it and renames nothing.
  std::map<std::string, std::string> before = r.files;
  CliResult again = runProgram("grabdlgr", {"GRAB.BMP"}, withFiles(before));
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out,
            kBanner + "GRAB.BMP is an Unsupported Format or cannot be opened.\n" + kFarewell);
  // Comparing the whole map covers names and contents at once: no file renamed, rewritten or added
  // by the refused run.
  EXPECT_EQ(again.files, before);

  // The kept capture converts again and stays where it is.
  CliResult backUp = runProgram("grabdlgr", {"grab.256"}, withFiles({{"GRAB.256", capture}}));
  EXPECT_EQ(backUp.status, 0);
  // The output names take their base from the name as typed, so they are in lower case although
  // the file is GRAB.256. There is no rename line, since the input does not hold the name of any
  // output.
  EXPECT_EQ(backUp.out, kBanner + "Using Color Mapping for AppleWin Version 120.\n" +
                            "grab.DL1 & .DL2 and grab.DLO Saved!\ngrab.BMP Converted/Saved!\n" +
                            kFarewell);
  EXPECT_EQ(backUp.files["GRAB.256"], capture);
  expectPatternFiles(backUp, "grab");
}

TEST(GrabdlgrCapture, AnOlderBackUpIsDeletedWithAWarningUnlessQuiet) {
  const std::string capture = patternCapture();
  // GRAB.256 is already taken while GRAB.BLO is free, so one run shows both cases: a back-up that
  // must be deleted first and one that is a plain rename.
  std::map<std::string, std::string> files = {
      {"GRAB.BMP", capture}, {"GRAB.256", "older"}, {"GRAB.DLO", "old DLO"}};
  CliResult r = runProgram("grabdlgr", {"GRAB.BMP"}, withFiles(files));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Using Color Mapping for AppleWin Version 120.\n" +
                       "Abandoned File GRAB.256 Deleted!\nGRAB.BMP Renamed to GRAB.256.\n" +
                       "GRAB.DLO Renamed to GRAB.BLO.\n" + kGrabDone + kWarning + kFarewell);
  EXPECT_EQ(r.files["GRAB.256"], capture);
  EXPECT_EQ(r.files["GRAB.BLO"], "old DLO");
  expectPatternFiles(r, "GRAB");

  // Q silences the messages and the warning only. The same deletion and renames still happen, as
  // the two file checks at the end of the loop show.
  for (const char* quiet : {"Q", "-q"}) {
    CliResult q = runProgram("grabdlgr", {"GRAB.BMP", quiet}, withFiles(files));
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.out,
              kBanner + "Using Color Mapping for AppleWin Version 120.\n" + kGrabDone + kFarewell)
        << quiet;
    EXPECT_EQ(q.files["GRAB.256"], capture);
    EXPECT_EQ(q.files["GRAB.BLO"], "old DLO");
  }
}

TEST(GrabdlgrCapture, ACaptureThatCannotGiveUpItsNameIsNeverOverwritten) {
  const std::string capture = patternCapture();
  // The trailing slash makes GRAB.256 a directory, and a file cannot be renamed onto a directory.
  // The capture so keeps the name that the new BMP needs.
  CliOptions options = withFiles({{"GRAB.BMP", capture}, {"GRAB.256/", ""}});
  CliResult r = runProgram("grabdlgr", {"GRAB.BMP"}, options);
  EXPECT_EQ(r.status, 1);
  // The native files do not need the capture's name, so they are still saved; only the BMP fails,
  // and that alone makes the exit code 1.
  EXPECT_EQ(r.out, kBanner + "Using Color Mapping for AppleWin Version 120.\n" +
                       "GRAB.DL1 & .DL2 and GRAB.DLO Saved!\nError converting/saving GRAB.BMP!\n" +
                       kFarewell);
  EXPECT_EQ(r.files["GRAB.BMP"], capture);
}

TEST(GrabdlgrCapture, VersionsAndSingleLoRes) {
  const std::string capture = patternCapture();
  // 12 is a version: no detection, no message, the general matcher.
  CliResult r = runProgram("grabdlgr", {"GRAB.BMP", "12", "Q"}, withFiles({{"GRAB.BMP", capture}}));
  // Q removes the rename line, so the one thing that can differ between these runs before the
  // saved messages is the colour mapping line.
  EXPECT_EQ(r.out, kBanner + kGrabDone + kFarewell);
  expectPatternFiles(r, "GRAB");
  // 117 typed is announced; 118 is not.
  r = runProgram("grabdlgr", {"GRAB.BMP", "117", "Q"}, withFiles({{"GRAB.BMP", capture}}));
  EXPECT_EQ(r.out,
            kBanner + "Using Color Mapping for AppleWin Version 117.\n" + kGrabDone + kFarewell);
  r = runProgram("grabdlgr", {"GRAB.BMP", "118", "Q"}, withFiles({{"GRAB.BMP", capture}}));
  EXPECT_EQ(r.out, kBanner + kGrabDone + kFarewell);
  // 1 alone is single lo-res: .SLO and .SL2, the odd columns.
  r = runProgram("grabdlgr", {"GRAB.BMP", "1", "Q"}, withFiles({{"GRAB.BMP", capture}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Using Color Mapping for AppleWin Version 120.\n" +
                       "GRAB.SL2 and GRAB.SLO Saved!\nGRAB.BMP Converted/Saved!\n" + kFarewell);
  EXPECT_EQ(r.files["GRAB.SLO"], lofix::expectedLinear(pattern, false, true));
  EXPECT_EQ(r.files["GRAB.SL2"], lofix::expectedPage(pattern, false));
  // count() looks without adding an entry, which operator[] would do.
  EXPECT_EQ(r.files.count("GRAB.DLO"), 0u);
}

TEST(GrabdlgrCapture, FrameThenTextOverThePicture) {
  Picture want{};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 80; ++x)
      want[x + 80 * y] =
          static_cast<uint8_t>(x == 0 || x == 79 || y == 0 || y == 47 ? 3 : pattern(x, y));
  // The stamp comes after the frame and the pattern, as the text is drawn over both. The glyph has
  // 8 rows, so a single line starts at (48 - 8) / 2 = 20 and fills rows 20 to 27.
  grabfix::stamp(want, 35, 20, grabfix::kGlyphA, 15);
  CliResult r = runProgram("grabdlgr", {"GRAB.BMP", "B3", "t", "Q"},
                           withFiles({{"GRAB.BMP", patternCapture()}, {"GRAB.TXT", "A\n"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files["GRAB.DLO"],
            lofix::expectedLinear([&](int x, int y) { return want[x + 80 * y]; }, false, false));
}

TEST(GrabdlgrNative, ALoResFileBecomesABmpThatPc2lgrReadsBack) {
  // Framed in colour 14 (B14); the picture inside is the pattern.
  auto framed = [](int x, int y) {
    return x == 0 || x == 79 || y == 0 || y == 47 ? 14 : pattern(x, y);
  };
  CliResult r = runProgram(
      "grabdlgr", {"P.DLO", "B14"},
      withFiles({{"P.DLO", lofix::expectedLinear(pattern, false, false)}, {"P.BMP", "older"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "P.BMP Renamed to P.DIB.\nP.BMP Created!\n" + kFarewell);
  EXPECT_EQ(r.files["P.DIB"], "older");
  // P.DLO, P.DIB and P.BMP.
  EXPECT_EQ(r.files.size(), 3u);  // no native files are written
  ASSERT_EQ(r.files["P.BMP"].size(), 61494u);

  // Reading the BMP back with the other program checks its pixels and colours without a second BMP
  // decoder in the test. The frame must come back too, since it was drawn into the BMP and not
  // into P.DLO.
  CliResult back = runProgram("pc2lgr", {"P.BMP", "OUT"}, withFiles({{"P.BMP", r.files["P.BMP"]}}));
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.files["OUT.DLO"], lofix::expectedLinear(framed, false, false));
  EXPECT_EQ(back.files["OUT.DL1"], lofix::expectedPage(framed, true));

  // P and S: an 80 x 48 BMP of 11574 bytes, also read back to the picture.
  r = runProgram("grabdlgr", {"P.DL1", "P", "S"},
                 withFiles({{"P.DL1", lofix::expectedPage(pattern, true)},
                            {"P.DL2", lofix::expectedPage(pattern, false)}}));
  EXPECT_EQ(r.out, kBanner + "P.BMP Created!\n" + kFarewell);
  // 54 + 80 x 48 x 3 = 11574: one BMP pixel per picture pixel, and no palette bytes.
  ASSERT_EQ(r.files["P.BMP"].size(), 11574u);
  back = runProgram("pc2lgr", {"P.BMP"}, withFiles({{"P.BMP", r.files["P.BMP"]}}));
  EXPECT_EQ(back.files["P.DLO"], lofix::expectedLinear(pattern, false, false));
}

// The picture of a line "A" drawn at the given top row in the given colour per picture row.
Picture letterA(int top, int (*colour)(int y)) {
  Picture p{};
  // The glyph is stamped one row at a time so that each row can have its own colour. The colour
  // function gets the picture row, top + r, not the row within the glyph. It is a plain function
  // pointer, so only lambdas without captures can be passed.
  for (int r = 0; r < 8; ++r)
    grabfix::stamp(p, 35, top + r, {grabfix::kGlyphA[r]}, colour(top + r));
  return p;
}

std::string linearOf(const Picture& p) {
  return lofix::expectedLinear([&](int x, int y) { return p[x + 80 * y]; }, false, false);
}

TEST(GrabdlgrText, ASixLineTextBecomesNativeFilesAndABmp) {
  Picture white = letterA(20, [](int) { return 15; });
  // The two files hold different letters, so the result tells which one was read.
  CliResult r =
      runProgram("grabdlgr", {"ABC.ASC"}, withFiles({{"ABC.TXT", "A\r\n"}, {"ABC.ASC", "H\r\n"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "ABC.DL1 & .DL2 and ABC.DLO Saved!\nABC.BMP Created!\n" + kFarewell);
  EXPECT_EQ(r.files["ABC.DLO"], linearOf(white));  // ABC.TXT is drawn, not ABC.ASC

  // FC17 is the row rainbow in colour 15's place; FC20 and R6C3 are refused, nothing written.
  Picture rainbow = letterA(20, [](int y) {
    const int colours[] = {7, 9, 10, 11, 12, 13, 14, 15};
    // The colour changes every two picture rows, counted from the top of the picture. For the
    // letter at rows 20 to 27, row 20 gives (20 / 2) % 8 = 2, colour 10, and the pairs after it
    // give 11, 12 and 13.
    return colours[(y / 2) % 8];
  });
  r = runProgram("grabdlgr", {"T.TXT", "FC17"}, withFiles({{"T.TXT", "A"}}));
  EXPECT_EQ(r.files["T.DLO"], linearOf(rainbow));
  for (const char* option : {"FC20", "R6C3", "B99", "FC99", "R9C1", "Z"}) {
    r = runProgram("grabdlgr", {"T.TXT", "Q", option}, withFiles({{"T.TXT", "A"}}));
    // A bad option has its own exit code, 2, where a bad input gives 1. It stops the run even
    // after the valid Q, and the one file left is T.TXT itself.
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(r.out, kBanner + option +
                         " is not an option GRABDLGR can read (grabdlgr --help lists them).\n");
    EXPECT_EQ(r.files.size(), 1u) << option;
  }

  // T on a text input: the text on an empty picture, neither filled nor framed.
  r = runProgram("grabdlgr", {"T.TXT", "T", "FB3", "B5"}, withFiles({{"T.TXT", "A"}}));
  EXPECT_EQ(r.files["T.DLO"], linearOf(white));
  // Without T the fill and the frame are there.
  r = runProgram("grabdlgr", {"T.TXT", "FB3", "B5"}, withFiles({{"T.TXT", "A"}}));
  Picture filled = white;
  // The edge is tested first, so the frame wins over the fill there. Only pixels of colour 0 are
  // filled, which leaves the letter at 15. As an example, i = 80 is x 0, y 1, an edge pixel, and
  // becomes 5.
  for (int i = 0; i < 80 * 48; ++i) {
    int x = i % 80, y = i / 80;
    if (x == 0 || x == 79 || y == 0 || y == 47)
      filled[i] = 5;
    else if (filled[i] == 0)
      filled[i] = 3;
  }
  EXPECT_EQ(r.files["T.DLO"], linearOf(filled));

  r = runProgram("grabdlgr", {"E.TXT"}, withFiles({{"E.TXT", ""}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "E.TXT is an Unsupported Format or cannot be opened.\n" + kFarewell);
}

TEST(GrabdlgrText, WriteErrorsAreReportedAndReplaceNothing) {
  // On Linux /dev/full can be opened but each write to it fails with "no space left", which gives
  // a write error without filling a disk.
  if (!toolAvailable("sh") || !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string program = std::string(SIXKIT_BIN_DIR) + "/grabdlgr";
  // The shell makes the link in the run's own directory before the program starts. The argument
  // after the script becomes $0, so the path needs no quoting inside the script, and exec makes
  // the exit code the program's own.
  CliResult r = runTool("sh", {"-c", "ln -s /dev/full T.BMP && exec \"$0\" T.TXT Q", program},
                        withFiles({{"T.TXT", "A"}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "T.DL1 & .DL2 and T.DLO Saved!\nError creating T.BMP!\n" + kFarewell);

  r = runTool("sh", {"-c", "ln -s /dev/full T.DL2 && exec \"$0\" T.TXT Q", program},
              withFiles({{"T.TXT", "A"}, {"T.DLO", "old"}}));
  EXPECT_EQ(r.status, 1);
  // The three native files succeed or fail together: with T.DL2 failing, the old T.DLO keeps its
  // name and content, and neither a T.DL1 nor a T.BLO is left behind. The BMP is handled apart
  // from them and is still created.
  EXPECT_EQ(r.out, kBanner + "Error saving T.DL1 & .DL2 and T.DLO!\nT.BMP Created!\n" + kFarewell);
  EXPECT_EQ(r.files["T.DLO"], "old");
  EXPECT_EQ(r.files.count("T.DL1"), 0u);
  EXPECT_EQ(r.files.count("T.BLO"), 0u);
}

TEST(GrabdlgrRun, UsagePromptsAndRefusals) {
  CliOptions empty;
  CliResult r = runProgram("grabdlgr", {}, empty);
  EXPECT_EQ(r.status, 1);
  // With nothing to read on standard input, the prompt ends the run as a blank answer would, with
  // exit code 1 and the farewell.
  EXPECT_EQ(r.out, kBanner + kUsage + "Enter Input FileName (Blank to Exit): " + kFarewell);

  CliOptions prompted = withFiles({{"GRAB.BMP", patternCapture()}});
  // The first name cannot be opened, so the prompt comes again; the second is accepted and 116
  // answers the version prompt. The capture is in the later version's colours, so the 116 in the
  // output comes from the answer and not from detection. Piped input is not echoed, which is why
  // the prompts run together on one line.
  prompted.stdinData = "NOPE.BMP\nGRAB.BMP\n116\n";
  r = runProgram("grabdlgr", {}, prompted);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      kBanner + kUsage +
          "Enter Input FileName (Blank to Exit): " + "NOPE.BMP could not be opened!\n" +
          "Enter Input FileName (Blank to Exit): " + "Enter Version Number (Blank for None) : " +
          "Using Color Mapping for AppleWin Version 116.\n" + "GRAB.BMP Renamed to GRAB.256.\n" +
          kGrabDone + kFarewell);

  // Kept apart from the access text because the 8.3 line goes between the two when the name is too
  // long, as with the ten letters of LONGERNAME.
  const std::string advice = "Here are some things to look for besides spelling errors...\n";
  const std::string access =
      "File must exist, must not be locked,\nand you must have full access including read and "
      "write privileges.\nExiting\n";
  r = runProgram("grabdlgr", {"NOPE.BMP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "NOPE.BMP could not be opened!\n" + advice + access);
  r = runProgram("grabdlgr", {"LONGERNAME.BMP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "LONGERNAME.BMP could not be opened!\n" + advice +
                       "FileName must use 8.3 character MS-DOS Naming...no Long Names!\n" + access);

  // Both files exist, so the refusal is about the extension alone, whether unknown or absent.
  for (const char* name : {"PIC.XYZ", "PIC"}) {
    r = runProgram("grabdlgr", {name}, withFiles({{name, "x"}}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + name +
                         " is an Unsupported FileType.\nSupported Extensions are "
                         "BMP,DLO,DL1,DL2,TXT or ASC.\n")
        << name;
  }

  r = runProgram("grabdlgr", {"--help"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("grabdlgr - ", 0), 0u);
  EXPECT_NE(r.out.find(kUsage), std::string::npos);
  r = runProgram("grabdlgr", {"--version"});
  EXPECT_EQ(r.status, 0);
  // Only the prefix is compared, so a new version number does not break the test.
  EXPECT_EQ(r.out.rfind("grabdlgr (sixkit) ", 0), 0u);
}

}  // namespace
