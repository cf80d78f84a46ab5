// pc2lgr: the lo-res file writer and the program run end to end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apple/lores_files.h"
#include "pc2lgr/pc2lgr.h"
#include "platform/files.h"
#include "tests/lores_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pillow.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using lofix::expectedLinear;
using lofix::expectedPage;
using lofix::pattern;

namespace {

const std::string kBanner =
    "PC2LGR Version 3.0 - PC pictures to Apple II lo-res - (c) the sixkit developers\n";
const std::string kFarewell = "\x01\x02Have a Nice Dos!\x02\x01\n";

// The line printed when T or L is set, "" when neither is.
std::string currentOptions(bool top, bool low) {
  if (!top && !low) return "";
  return std::string("Current Options: T=") + (top ? "TRUE" : "FALSE") +
         " (40 line output) * L=" + (low ? "TRUE" : "FALSE") + " (lo-res output)\n";
}

std::string unsupported(const std::string& name) {
  return kBanner + name + " is an Unsupported Format or cannot be opened.\n";
}

// The files a picture of the pattern must give, by extension.
std::map<std::string, std::string> expectedFiles(const std::string& base, bool top, bool low) {
  std::map<std::string, std::string> files;
  const char* linear = low ? (top ? ".STO" : ".SLO") : (top ? ".DTO" : ".DLO");
  files[base + linear] = expectedLinear(pattern, top, low);
  if (!low) files[base + ".DL1"] = expectedPage(pattern, true);
  files[base + (low ? ".SL2" : ".DL2")] = expectedPage(pattern, false);
  return files;
}

// The files a run left, without its input.
std::map<std::string, std::string> outputs(const CliResult& r, const std::string& input) {
  std::map<std::string, std::string> files = r.files;
  files.erase(input);
  return files;
}

TEST(LoresFiles, HandWorkedBytesOfTheDoubleFiles) {
  ScratchDir dir;
  apple::LoresImage image;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 80; ++x) apple::setLoresPixel(image, x, y, pattern(x, y));
  std::string base = dir / "OUT";
  ASSERT_EQ(writeLoresFiles(base, image, apple::LoresOptions{}), 0);
  std::string dlo = readFileBytes(base + ".DLO");
  std::string dl1 = readFileBytes(base + ".DL1");
  std::string dl2 = readFileBytes(base + ".DL2");
  ASSERT_EQ(dlo.size(), 1922u);
  ASSERT_EQ(dl1.size(), 1016u);
  ASSERT_EQ(dl2.size(), 1016u);
  auto at = [](const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); };
  EXPECT_EQ(at(dlo, 0), 80);
  EXPECT_EQ(at(dlo, 1), 24);
  // Text row 0, column 0: aux pixels (0,0)=0 and (0,1)=5 -> nibbles 0 and 10.
  EXPECT_EQ(at(dlo, 2), 0xA0);
  // Main pixels (1,0)=1 and (1,1)=6.
  EXPECT_EQ(at(dlo, 2 + 40), 0x61);
  // Text row 1 starts at 2 + 80: aux (0,2)=10 -> 5, (0,3)=0 -> 0.
  EXPECT_EQ(at(dlo, 82), 0x05);
  // Row 23 is at page offset 0x3D0: main (1,46)=6 and (1,47)=11 (231 and 236 mod 15).
  EXPECT_EQ(at(dl2, 0x3D0), 0xB6);
  // Row 8 at 0x28: aux (0,16)=5 -> 10, (0,17)=10 -> 5.
  EXPECT_EQ(at(dl1, 0x28), 0x5A);
  // Screen holes stay zero.
  EXPECT_EQ(at(dl1, 0x78), 0);
  EXPECT_EQ(at(dl2, 0x37F), 0);
  EXPECT_EQ(dlo, expectedLinear(pattern, false, false));
  EXPECT_EQ(dl1, expectedPage(pattern, true));
  EXPECT_EQ(dl2, expectedPage(pattern, false));
}

TEST(LoresFiles, AllWhitePagesAreFFExceptTheHoles) {
  ScratchDir dir;
  apple::LoresImage image;
  std::memset(image.pixels, 15, sizeof image.pixels);
  std::string base = dir / "W";
  ASSERT_EQ(writeLoresFiles(base, image, apple::LoresOptions{}), 0);
  for (const char* ext : {".DL1", ".DL2"}) {
    std::string page = readFileBytes(base + ext);
    ASSERT_EQ(page.size(), 1016u);
    for (size_t i = 0; i < page.size(); ++i)
      ASSERT_EQ(static_cast<uint8_t>(page[i]), i % 128 >= 0x78 ? 0x00 : 0xFF) << ext << " " << i;
  }
}

TEST(Pc2lgrArguments, OptionsAndBaseNameInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    bool top, low;
    std::string bad = "";
  } cases[] = {
      {{"PIC"}, "", false, false},
      {{"PIC", "OUT"}, "OUT", false, false},
      {{"PIC", "t"}, "", true, false},
      {{"PIC", "l", "OUT"}, "OUT", false, true},
      {{"PIC", "T", "T"}, "T", true, false},
      {{"PIC", "L", "T", "L"}, "L", true, true},
      {{"PIC", "OUT", "X", "T"}, "OUT", true, false},    // X ignored: a base name is given
      {{"PIC", "A", "B", "C", "T"}, "A", false, false},  // the fifth is ignored
      {{"PIC", "TT"}, "TT", false, false},
      // With a "-" the same options, and never a base name.
      {{"PIC", "-L"}, "", false, true},
      {{"PIC", "OUT", "-t", "-l"}, "OUT", true, true},
      {{"PIC", "-L", "-L"}, "", false, true, "-L"},
      {{"PIC", "-X", "OUT"}, "OUT", false, false, "-X"},
      {{"PIC", "-", "-TT"}, "", false, false, "-"},
  };
  for (const Case& c : cases) {
    pc2lgr::Pc2lgrArguments a = pc2lgr::parsePc2lgrArguments(c.args);
    EXPECT_EQ(a.inputName, "PIC");
    EXPECT_EQ(a.outputBase, c.out) << c.args.size();
    EXPECT_EQ(a.top, c.top) << c.out;
    EXPECT_EQ(a.low, c.low) << c.out;
    EXPECT_EQ(a.badOption, c.bad) << c.out;
  }
}

TEST(Pc2lgr, DashedOptionsAreOptionsAndUnknownOnesAreRefused) {
  CliOptions options;
  options.files["BOARD.BMP"] = lofix::patternBmp();
  CliResult r = runProgram("pc2lgr", {"BOARD.BMP", "-L"}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.count("BOARD.SLO"), 1u);
  EXPECT_EQ(r.files.count("BOARD.SL2"), 1u);
  EXPECT_EQ(r.files.size(), 3u) << "no -L.DLO";
  r = runProgram("pc2lgr", {"BOARD.BMP", "-X"}, options);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, kBanner + "-X is not an option PC2LGR can read (pc2lgr --help lists them).\n");
  EXPECT_EQ(r.files, options.files);
}

TEST(Pc2lgrArguments, BaseNameIsCutAtTheFirstDotAfterANonDot) {
  EXPECT_EQ(platform::cutBaseName("PIC.BMP"), "PIC");
  EXPECT_EQ(platform::cutBaseName("..\\PIC.BMP"), "..\\PIC");
  EXPECT_EQ(platform::cutBaseName("../PIC.BMP"), "../PIC");
  EXPECT_EQ(platform::cutBaseName(".\\PIC.X.Y"), ".\\PIC");
  EXPECT_EQ(platform::cutBaseName("PIC"), "PIC");
  EXPECT_EQ(platform::cutBaseName("A..B"), "A");
}

struct RunCase {
  std::vector<std::string> args;
  std::string base;
  bool top, low;
  std::string list;  // the saved message's list of files
};

TEST(Pc2lgr, EveryCombinationOfTAndLWritesItsFiles) {
  // clang-format off
  const RunCase cases[] = {
      {{"PIC.BMP"}, "PIC", false, false, "PIC.DL1 & .DL2 and PIC.DLO"},
      {{"PIC.BMP", "OUT"}, "OUT", false, false, "OUT.DL1 & .DL2 and OUT.DLO"},
      {{"PIC.BMP", "T"}, "PIC", true, false, "PIC.DL1 & .DL2 and PIC.DTO"},
      {{"PIC.BMP", "L"}, "PIC", false, true, "PIC.SL2 and PIC.SLO"},
      {{"PIC.BMP", "L", "T"}, "PIC", true, true, "PIC.SL2 and PIC.STO"},
      {{"PIC.BMP", "OUT", "t", "l"}, "OUT", true, true, "OUT.SL2 and OUT.STO"},
      {{"PIC", "T", "T"}, "T", true, false, "T.DL1 & .DL2 and T.DTO"},
  };
  // clang-format on
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.list);
    CliOptions options;
    options.files["PIC.BMP"] = lofix::patternBmp();
    CliResult r = runProgram("pc2lgr", c.args, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + currentOptions(c.top, c.low) + c.list + " Saved!\n" + kFarewell);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(outputs(r, "PIC.BMP"), expectedFiles(c.base, c.top, c.low));
  }
}

TEST(Pc2lgr, LinearFileSizesAndHeaders) {
  CliOptions options;
  options.files["PIC.BMP"] = lofix::patternBmp();
  const struct {
    std::vector<std::string> args;
    std::string file;
    size_t size;
    int rowLength, rows;
  } cases[] = {
      {{"PIC.BMP"}, "PIC.DLO", 1922, 80, 24},
      {{"PIC.BMP", "T"}, "PIC.DTO", 1602, 80, 20},
      {{"PIC.BMP", "L"}, "PIC.SLO", 962, 40, 24},
      {{"PIC.BMP", "L", "T"}, "PIC.STO", 802, 40, 20},
  };
  for (const auto& c : cases) {
    CliResult r = runProgram("pc2lgr", c.args, options);
    const std::string& f = r.files[c.file];
    ASSERT_EQ(f.size(), c.size) << c.file;
    EXPECT_EQ(static_cast<uint8_t>(f[0]), c.rowLength);
    EXPECT_EQ(static_cast<uint8_t>(f[1]), c.rows);
  }
}

TEST(Pc2lgr, NamesAreFoundWhateverTheirCase) {
  const struct {
    std::string typed, stored, base;
  } cases[] = {
      {"pic", "pic.bmp", "pic"},
      {"pic", "PIC.BMP", "pic"},
      {"PIC.xyz", "pic.bmp", "PIC"},
      {"PIC.xyz", "PIC.BMP", "PIC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + " / " + c.stored);
    CliOptions options;
    options.files[c.stored] = lofix::patternBmp();
    CliResult r = runProgram("pc2lgr", {c.typed}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(outputs(r, c.stored), expectedFiles(c.base, false, false));
  }
}

TEST(Pc2lgr, ParentDirectoryNamesWithEitherSeparator) {
  for (const std::string typed : {"../PIC.BMP", "..\\PIC.BMP"}) {
    SCOPED_TRACE(typed);
    CliOptions options;
    options.files["PIC.BMP"] = lofix::patternBmp();
    options.cwd = "sub";
    CliResult r = runProgram("pc2lgr", {typed}, options);
    EXPECT_EQ(r.status, 0);
    std::string base = typed.substr(0, 6);
    EXPECT_EQ(r.out, kBanner + base + ".DL1 & .DL2 and " + base + ".DLO Saved!\n" + kFarewell);
    EXPECT_EQ(outputs(r, "PIC.BMP"), expectedFiles("PIC", false, false));
  }
}

// An 8 x 8 16-colour BMP, every pixel white: it takes the interactive path, where the clip box
// starts at the top left corner, so the picture is white at x, y 0..7 and black elsewhere.
std::string whiteSixteenColourBmp() {
  std::string s(54 + 64 + 32, '\0');
  s[0] = 'B';
  s[1] = 'M';
  putDwordAt(s, 2, static_cast<uint32_t>(s.size()));
  putDwordAt(s, 10, 54 + 64);
  putDwordAt(s, 14, 40);
  putDwordAt(s, 18, 8);
  putDwordAt(s, 22, 8);
  putWordAt(s, 26, 1);
  putWordAt(s, 28, 4);
  putDwordAt(s, 34, 32);
  for (int i = 0; i < 16; ++i) s.replace(54 + 4 * i, 3, "\xFF\xFF\xFF");
  for (size_t i = 54 + 64; i < s.size(); ++i) s[i] = '\xFF';
  return s;
}

TEST(Pc2lgr, PromptsWhenGivenNoArguments) {
  const std::string usage =
      "Non-Interactive Conversion    24Bit.BMP (sizes below - supported colors only)\n"
      " (\"screens\" 160 x 96, 160 x 128, 80 x 48 and \"minipix\" 88 x 52, 176 x 104)\n"
      "Interactive Conversion        CGA.PCX, CGA.BAS, 16Color.BMP\n"
      " (\"minipix\" clips - \"9 clip canvas\" or 16 color \"fragment\" - sizes below)\n"
      "Command line Usage is \"PC2LGR MyCGA.PCX\"     (320 x 200 9 clip canvas)\n"
      "       80 x 48 output \"PC2LGR MyBSAVE.BAS\"   (320 x 200 9 clip canvas)\n"
      "                      \"PC2LGR My16Color.BMP\" (320 x 200 max fragment size)\n"
      " MS-DOS 8.3 style     \"PC2LGR My24Bit.BMP\"   (assorted sizes listed at top)\n"
      " File Names Only      \"PC2LGR MyCGA.PCX OutfileBaseName\"\n"
      "                      \"PC2LGR MyBSAVE.BAS OutfileBaseName\"\n"
      "                      \"PC2LGR My16Color.BMP OutfileBaseName\"\n"
      "                      \"PC2LGR My24Bit.BMP OutfileBaseName\"\n"
      "Option:80 x 40 output \"PC2LGR MyInputfile T\" (Top - mixed mode image)\n"
      "                      \"PC2LGR MyInputfile OutfileBaseName T\"\n"
      "Option:40 x 48 output \"PC2LGR My24Bit.BMP L\" (Low - single lo-res)\n"
      " (24 bit BMP's only)  \"PC2LGR My24Bit.BMP OutfileBaseName L\"\n"
      "Both Options          \"PC2LGR My24Bit.BMP L T\"\n"
      " (24 bit BMP's only)  \"PC2LGR My24Bit.BMP OutfileBaseName L T\"\n";
  const std::string askInput = "Enter Input FileName (Blank to Exit): ";
  const std::string askOutput = "Enter OutputFile BaseName (Blank for Default) : ";
  CliOptions options;
  options.files["PIC.BMP"] = lofix::patternBmp();

  options.stdinData = "PIC.BMP\r\nOUT\r\n";
  CliResult r = runProgram("pc2lgr", {}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + usage + askInput + askOutput + "OUT.DL1 & .DL2 and OUT.DLO Saved!\n" +
                       kFarewell);
  EXPECT_EQ(outputs(r, "PIC.BMP"), expectedFiles("OUT", false, false));

  // T typed at the prompt is a base name, not an option; a blank base name takes the default.
  options.stdinData = "T\n\n";
  options.files["T.BMP"] = lofix::patternBmp();
  r = runProgram("pc2lgr", {}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.count("T.DLO"), 1u);

  // A blank input name (or none at all) ends the run.
  for (const std::string input : {"\n", ""}) {
    options.stdinData = input;
    r = runProgram("pc2lgr", {}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + usage + askInput);
    EXPECT_EQ(r.files.size(), 2u);  // the two inputs only
  }

  // The keys of an interactive clip follow the answers on the same input, and none is lost.
  options.files = {{"SIX.BMP", whiteSixteenColourBmp()}};
  options.stdinData = "six.q\nOUT\n S";
  options.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
  r = runProgram("pc2lgr", {}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + usage + askInput + askOutput + kBanner +
                       "OUT.DL1 & .DL2 and OUT.DLO Saved!\n" + kFarewell);
  EXPECT_EQ(r.files.count("OUT.DLO"), 1u);
}

TEST(Pc2lgr, BadInputsAreUnsupportedWithExitCodeOne) {
  const std::string good = lofix::patternBmp();
  auto variant = [](auto change) {
    lofix::BmpFields fields;
    change(fields);
    return lofix::makeBmp(fields, [](int x, int y) { return lofix::kEmulator[pattern(x, y)]; });
  };
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    std::string note = "";  // the line after the unsupported one
  } cases[] = {
      {"missing", {}},
      {"empty", {{"PIC.BMP", ""}}},
      {"ends inside the header", {{"PIC.BMP", good.substr(0, 20)}}},
      {"a directory", {{"PIC.BMP/", ""}}},
      {"81 x 48", {{"PIC.BMP", variant([](lofix::BmpFields& s) { s.width = 81; })}}},
      {"8-bit", {{"PIC.BMP", variant([](lofix::BmpFields& s) { s.bits = 8; })}}},
      // Compressed and bit-field BMPs are refused with a line saying what they are.
      {"compressed",
       {{"PIC.BMP", variant([](lofix::BmpFields& s) { s.compression = 1; })}},
       "PIC.BMP is a BMP with RLE8 compression; only uncompressed 24-bit and 16-colour BMPs "
       "are read.\n"},
      {"bit fields",
       {{"PIC.BMP", variant([](lofix::BmpFields& s) { s.compression = 3; })}},
       "PIC.BMP is a BMP with bit-field pixels; only uncompressed 24-bit and 16-colour BMPs "
       "are read.\n"},
      {"only a PCX of another kind", {{"PIC.PCX", "not a picture"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CliOptions options;
    options.files = c.files;
    CliResult r = runProgram("pc2lgr", {"PIC.BMP", "OUT"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, unsupported("PIC.BMP") + c.note);
    EXPECT_EQ(r.files.size(), c.files.size() - (c.what == std::string("a directory")));
  }
  // A file that ends inside the rows it needs is damaged: refused, not filled with black.
  CliOptions cut;
  cut.files = {{"PIC.BMP", good.substr(0, 54 + 240 * 30)}};
  CliResult r = runProgram("pc2lgr", {"PIC.BMP", "OUT"}, cut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner +
                       "PIC.BMP ends after 7254 of the 11574 bytes its picture needs; "
                       "nothing written.\n");
  EXPECT_EQ(r.files, cut.files);
}

TEST(Pc2lgr, AnUnreadableFileIsUnsupported) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop reading";
  CliOptions options;
  options.files["PIC.BMP"] = lofix::patternBmp();
  // The helper makes the files; the run itself takes the read permission away first.
  CliResult r = runTool(
      "sh", {"-c", "chmod 000 PIC.BMP && \"$0\" PIC.BMP", std::string(SIXKIT_BIN_DIR) + "/pc2lgr"},
      options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, unsupported("PIC.BMP"));
}

TEST(Pc2lgr, NamesUpToThePathLimitAreTakenLongerOnesRefusedAsSuch) {
  CliOptions options;
  options.files["PIC.BMP"] = lofix::patternBmp();
  // Long input and output names, well past the 8.3 names of DOS.
  std::string longInput = "PIC." + std::string(130, 'X');
  std::string longBase(200, 'B');
  CliResult r = runProgram("pc2lgr", {longInput, longBase}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.count(longBase + ".DLO"), 1u);
  EXPECT_EQ(r.files.count(longBase + ".DL2"), 1u);

  // Past the system's path limit (4096 bytes with the terminating zero), by name.
  const std::string tooLong = "PIC." + std::string(4092, 'X');
  r = runProgram("pc2lgr", {tooLong}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + tooLong + ": name too long (4096 bytes, at most 4095)\n");
  const std::string outputTooLong(4092, 'O');  // its .DLO is one byte too long
  r = runProgram("pc2lgr", {"PIC.BMP", outputTooLong}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + outputTooLong + ".DLO: name too long (4096 bytes, at most 4095)\n");
  EXPECT_EQ(r.files, options.files);
}

TEST(Pc2lgr, AFileThatCannotBeCreatedStopsTheSaveAndLeavesNoneOfTheSet) {
  CliOptions options;
  options.files["PIC.BMP"] = lofix::patternBmp();
  options.files["OUT.DL1/"] = "";  // a directory where the aux page should go
  CliResult r = runProgram("pc2lgr", {"PIC.BMP", "OUT"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Error saving OUT.DL1 & .DL2 and OUT.DLO.\n" + kFarewell);
  EXPECT_EQ(outputs(r, "PIC.BMP"), (std::map<std::string, std::string>{}))
      << "the linear file written before the failure does not take its name";
}

// The error message names the same list as the saved one, the exit code is 1, and whichever
// file of the set cannot be created (linear file, aux page, main page), none of the set is left.
TEST(Pc2lgr, ErrorMessagesNameTheFilesOfEachCombination) {
  const struct {
    std::vector<std::string> args;
    std::string base;
    std::string blocked;  // made a directory, so it cannot be created
    std::string list;
    bool top, low;
  } cases[] = {
      {{"PIC.BMP", "OUT"}, "OUT", "OUT.DL2", "OUT.DL1 & .DL2 and OUT.DLO", false, false},
      {{"PIC.BMP", "OUT", "T"}, "OUT", "OUT.DTO", "OUT.DL1 & .DL2 and OUT.DTO", true, false},
      {{"PIC.BMP", "L", "OUT"}, "OUT", "OUT.SL2", "OUT.SL2 and OUT.SLO", false, true},
      {{"PIC.BMP", "T", "L"}, "PIC", "PIC.SL2", "PIC.SL2 and PIC.STO", true, true},
      {{"PIC.BMP", "T", "L"}, "PIC", "PIC.STO", "PIC.SL2 and PIC.STO", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocked);
    CliOptions options;
    options.files["PIC.BMP"] = lofix::patternBmp();
    options.files[c.blocked + "/"] = "";
    CliResult r = runProgram("pc2lgr", c.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + currentOptions(c.top, c.low) + "Error saving " + c.list + ".\n" +
                         kFarewell);
    EXPECT_EQ(outputs(r, "PIC.BMP"), (std::map<std::string, std::string>{}));
  }
}

// A full disk: the aux page goes to /dev/full through a link, so its bytes never land.
TEST(Pc2lgr, AFullDiskIsAnErrorNotASave) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  CliOptions options;
  options.files["PIC.BMP"] = lofix::patternBmp();
  CliResult r = runTool("sh",
                        {"-c", "ln -s /dev/full OUT.DL1 && \"$0\" PIC.BMP OUT",
                         std::string(SIXKIT_BIN_DIR) + "/pc2lgr"},
                        options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Error saving OUT.DL1 & .DL2 and OUT.DLO.\n" + kFarewell);
  EXPECT_EQ(r.files.count("OUT.DLO"), 0u);
  EXPECT_EQ(r.files.count("OUT.DL2"), 0u);
}

// After the clip the banner comes again, then the same lists as a 24-bit conversion.
TEST(Pc2lgr, TheInteractivePathReportsLikeTheDirectOne) {
  const std::string down{'\0', '\x50'}, right{'\0', '\x4D'};
  const struct {
    std::vector<std::string> args;
    std::string keys;     // a space closes the help box, S saves, Q quits
    int boxLeft, boxTop;  // where the keys leave the clip box
    std::string base;
    bool top, low;
    std::string result;
  } cases[] = {
      {{"PIC", "T"}, " S", 0, 0, "PIC", true, false, "PIC.DL1 & .DL2 and PIC.DTO Saved!\n"},
      {{"PIC.X", "OUT", "L", "T"}, " S", 0, 0, "OUT", true, true, "OUT.SL2 and OUT.STO Saved!\n"},
      {{"PIC", "L"}, " s", 0, 0, "PIC", false, true, "PIC.SL2 and PIC.SLO Saved!\n"},
      {{"PIC", "L"}, " Q", 0, 0, "", false, true, "Exiting without saving...\n"},
      // Moved by 4 down and 4 right, the clip holds the lower right quarter of the white square.
      {{"PIC", "L"},
       " " + down + right + "S",
       4,
       4,
       "PIC",
       false,
       true,
       "PIC.SL2 and PIC.SLO Saved!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result + c.keys);
    auto white = [&c](int x, int y) { return c.boxLeft + x < 8 && c.boxTop + y < 8 ? 15 : 0; };
    CliOptions options;
    options.files["PIC.BMP"] = whiteSixteenColourBmp();
    options.stdinData = c.keys;
    options.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};  // headless: keys from stdin
    CliResult r = runProgram("pc2lgr", c.args, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + currentOptions(c.top, c.low) + kBanner + c.result + kFarewell);
    std::map<std::string, std::string> want;
    if (!c.base.empty()) {
      const char* linear = c.low ? (c.top ? ".STO" : ".SLO") : ".DTO";
      want[c.base + linear] = expectedLinear(white, c.top, c.low);
      if (!c.low) want[c.base + ".DL1"] = expectedPage(white, true);
      want[c.base + (c.low ? ".SL2" : ".DL2")] = expectedPage(white, false);
    }
    EXPECT_EQ(outputs(r, "PIC.BMP"), want);
  }
}

// An independent library writes the BMP: the files must equal those of the hand-made one.
TEST(Pc2lgr, APillowBmpConvertsLikeTheHandMadeOne) {
  // clang-format off
  const uint32_t pal[16] = {0x000000, 0x9D0966, 0x2A2AE5, 0xC734FF, 0x00761A, 0x808080,
                            0x0DA1FF, 0xAAAAFF, 0x555500, 0xF25E00, 0xC0C0C0, 0xFF89E5,
                            0x38CB00, 0xD5D51A, 0x62F699, 0xFFFFFE};
  // clang-format on
  struct Case {
    const char* name;
    int w, h, s;
  } cases[] = {{"P80.bmp", 80, 48, 1}, {"P160.bmp", 160, 96, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint32_t v = pal[(x / c.s + 5 * (y / c.s)) % 15];
        rgb.insert(rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
      }
    pillow::Written made = pillow::write(c.name, c.w, c.h, rgb);
    if (!made.skip.empty()) GTEST_SKIP() << made.skip;
    ASSERT_EQ(made.error, "");
    CliOptions options;
    options.files[c.name] = made.bytes;
    CliResult r = runProgram("pc2lgr", {c.name, "OUT"}, options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(outputs(r, c.name), expectedFiles("OUT", false, false));
  }
}

}  // namespace
