// clip2pc: 88 x 52 Minipics to 16-colour BMPs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli.h"
#include "tests/support/pillow.h"

namespace {

// Collects hex digits in pairs and turns each pair into one byte, so "4D" becomes 4 * 16 + 13 =
// 77, the letter M. Spaces between the pairs are skipped, which lets the tables below be laid out
// by field. Lowercase letters are skipped like spaces, so the digits must be written in capitals,
// and an odd last digit is dropped.
std::string hex(const char* text) {
  std::string s;
  unsigned value = 0;
  int digits = 0;
  for (const char* p = text; *p; ++p) {
    int d = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10 : -1;
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      s += static_cast<char>(value);
      value = 0;
      digits = 0;
    }
  }
  return s;
}

// Headers and palette of every BMP written, byte for byte from the format's table.
const std::string bmpHead =
    hex("42 4D 66 09 00 00 00 00 00 00 76 00 00 00"        // "BM", 2406, 0, 118
        "28 00 00 00 58 00 00 00 34 00 00 00 01 00 04 00"  // 40, 88, 52, 1 plane, 4 bits
        "00 00 00 00 F0 08 00 00 00 00 00 00 00 00 00 00"  // no compression, 2288
        "00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 80 00 00 80 00 00 00 80 80 00"  // blue, green, red, 0
        "80 00 00 00 80 00 80 00 80 80 00 00 80 80 80 00"
        "C0 C0 C0 00 00 00 FF 00 00 FF 00 00 00 FF FF 00"
        "FF 00 00 00 FF 00 FF 00 FF FF 00 00 FF FF FF 00");

const std::string banner = "CLIP2PC.C Version 1.0";
// The bytes 1 and 2 frame the text in mirrored order. The H after \x02 is not a hex digit, so the
// escape ends there and the text stays whole.
const std::string farewell = "\x01\x02Have a Nice Dos!\x02\x01\n";

// Stored row r (0 = bottom) of the pixel data.
std::string storedRow(const std::string& bmp, int r) { return bmp.substr(118 + r * 44, 44); }

// Output without the banner line, whose notice after the version is the program's own.
std::string afterBanner(const std::string& out) {
  // A missing banner comes back as text that matches no expected output, so the comparison in the
  // test fails and prints what the program wrote.
  if (out.compare(0, banner.size(), banner) != 0) return "no banner: " + out;
  size_t end = out.find('\n');
  return end == std::string::npos ? "" : out.substr(end + 1);
}

}  // namespace

// A row of 88 pixels takes 11 bytes, so the picture needs 52 * 11 = 572 of the 576 bytes. A set
// bit is black and becomes colour 0; a clear bit is white and becomes colour 15.
TEST(Clip2pc, TopLeftBlackPixel) {
  std::string pic(576, '\0');
  pic[0] = '\x80';
  CliOptions options;
  options.files["PIC.MIN"] = pic;
  CliResult r = runProgram("clip2pc", {"PIC.MIN"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(afterBanner(r.out), "PIC.BMP created!\n" + farewell);
  const std::string& bmp = r.files["PIC.BMP"];
  ASSERT_EQ(bmp.size(), 2406u);
  EXPECT_EQ(bmp.substr(0, 118), bmpHead);
  // The top row is stored last.
  std::string expected(2288, '\xFF');
  // Row 51 is the last stored row and so the top of the picture. Each byte holds two pixels with
  // the left one in the high four bits, so 0x0F is a black pixel followed by a white one.
  expected[51 * 44] = '\x0F';
  EXPECT_TRUE(bmp.substr(118) == expected);
}

// The second accepted length is 33 + 572 = 605 bytes. The bytes in front are all ones, so a reader
// that starts at the wrong place gives black pixels where white ones are expected.
TEST(Clip2pc, LongFileHoldsThePictureFromByte33) {
  // 33 bytes before the picture would blacken everything if they were read as pixels.
  std::string pic = std::string(33, '\xFF') + std::string(572, '\0');
  pic[33 + 0] = '\xA5';    // top row: black white black white | white black white black
  pic[33 + 1] = '\xC3';    // black black | white white | white white | black black
  pic[33 + 571] = '\x01';  // bottom row, rightmost pixel black
  CliOptions options;
  options.files["PIC.MIN"] = pic;
  CliResult r = runProgram("clip2pc", {"PIC.MIN", "OUT"}, options);
  EXPECT_EQ(afterBanner(r.out), "OUT.BMP created!\n" + farewell);
  const std::string& bmp = r.files["OUT.BMP"];
  ASSERT_EQ(bmp.size(), 2406u);
  EXPECT_EQ(bmp.substr(0, 118), bmpHead);
  // Two picture bits make one BMP byte: 10 gives 0F, 01 gives F0, 11 gives 00 and 00 gives FF. A5
  // is 10 10 01 01 and C3 is 11 00 00 11, which gives the eight bytes here. The other nine picture
  // bytes of the row are zero and give 36 bytes of FF.
  EXPECT_EQ(storedRow(bmp, 51), hex("0F 0F F0 F0 00 FF FF 00") + std::string(36, '\xFF'));
  EXPECT_EQ(storedRow(bmp, 0), std::string(43, '\xFF') + "\xF0");
  for (int row = 1; row < 51; ++row) EXPECT_EQ(storedRow(bmp, row), std::string(44, '\xFF')) << row;
  // The second argument replaces the name derived from the input, so no file may appear under the
  // derived one.
  EXPECT_FALSE(r.files.count("PIC.BMP"));
}

// Checks the BMP with an independent decoder, so the result does not rest on this file's own idea
// of the header and row order.
TEST(Clip2pc, PillowReadsThePixels) {
  // A diagonal of black pixels and a black right-hand column.
  std::string pic(576, '\0');
  for (int y = 0; y < 52; ++y) {
    // Sets pixel y of row y, leftmost pixel in the high bit. For y = 10 that is byte 1 of the row
    // with mask 0x80 >> 2 = 0x20.
    pic[y * 11 + y / 8] = static_cast<char>(pic[y * 11 + y / 8] | (0x80 >> (y % 8)));
    // The low bit of byte 10 is pixel 87. The diagonal ends at pixel 51, so the two shapes do not
    // meet in any row.
    pic[y * 11 + 10] = static_cast<char>(pic[y * 11 + 10] | 0x01);
  }
  CliOptions options;
  options.files["DIAG.MIN"] = pic;
  CliResult r = runProgram("clip2pc", {"DIAG.MIN"}, options);
  ASSERT_EQ(r.files["DIAG.BMP"].size(), 2406u);
  pillow::Picture im = pillow::read(r.files["DIAG.BMP"]);
  // This has to come before the checks on the picture, which have nothing to look at when the read
  // was skipped.
  if (!im.skip.empty()) GTEST_SKIP() << im.skip;
  ASSERT_EQ(im.error, "");
  EXPECT_EQ(im.format, "BMP");
  EXPECT_EQ(im.mode, "P");
  ASSERT_EQ(im.width, 88);
  ASSERT_EQ(im.height, 52);
  std::string seen, expected;
  for (int y = 0; y < 52; ++y) {
    std::string row(88, '.');
    row[y] = '#';
    row[87] = '#';
    expected += row + "\n";
    for (int x = 0; x < 88; ++x) {
      const std::vector<int> rgb = im.at(x, y);
      // A colour other than pure black or white becomes a question mark, which the expected text
      // does not contain, so it shows up in the comparison at its exact place.
      seen += rgb == std::vector<int>{0, 0, 0}         ? '#'
              : rgb == std::vector<int>{255, 255, 255} ? '.'
                                                       : '?';
    }
    seen += "\n";
  }
  EXPECT_EQ(seen, expected);
  // clang-format off
  const std::vector<int> vga16 = {0, 0, 0,   128, 0, 0,   0, 128, 0,   128, 128, 0,
                                  0, 0, 128, 128, 0, 128, 0, 128, 128, 128, 128, 128,
                                  192, 192, 192, 255, 0, 0, 0, 255, 0, 255, 255, 0,
                                  0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255};
  // clang-format on
  ASSERT_GE(im.palette.size(), 48u);
  // Sixteen entries of three values are compared. They are in red, green, blue order here, while
  // the file stores blue first.
  EXPECT_EQ(std::vector<int>(im.palette.begin(), im.palette.begin() + 48), vga16);
}

// The lengths sit beside the two accepted ones, 576 and 605. Even 572, exactly the bytes the
// pixels need, is refused.
TEST(Clip2pc, OnlyTwoLengthsAreMinipics) {
  for (size_t size : {0u, 572u, 575u, 577u, 604u, 606u, 4000u}) {
    CliOptions options;
    options.files["PIC.MIN"] = std::string(size, '\0');
    CliResult r = runProgram("clip2pc", {"PIC.MIN"}, options);
    EXPECT_EQ(r.status, 1) << size;
    EXPECT_EQ(afterBanner(r.out), "PIC.MIN is not a Minipic\n") << size;
    EXPECT_FALSE(r.files.count("PIC.BMP")) << size;
  }
}

// The base name ends at the first dot of the file name, so pic.v1.min gives pic.BMP. The dot in a
// leading ./ does not count, directories are kept, and arguments after the second have no effect.
TEST(Clip2pc, OutputBaseNames) {
  struct Case {
    std::vector<std::string> args;
    std::string stdinData;
    // The input and output names are keys in the file maps and carry no ./ prefix, while the
    // message in rest repeats the path as the user typed it.
    std::string input, output, rest;
  } cases[] = {
      {{"PIC.MIN"}, "", "PIC.MIN", "PIC.BMP", "PIC.BMP created!\n"},
      {{"pic.v1.min"}, "", "pic.v1.min", "pic.BMP", "pic.BMP created!\n"},
      {{"PIC"}, "", "PIC", "PIC.BMP", "PIC.BMP created!\n"},
      {{"./PIC.MIN"}, "", "PIC.MIN", "PIC.BMP", "./PIC.BMP created!\n"},
      {{"sub/PIC.MIN"}, "", "sub/PIC.MIN", "sub/PIC.BMP", "sub/PIC.BMP created!\n"},
      {{"PIC.MIN", "OTHER", "IGNORED"}, "", "PIC.MIN", "OTHER.BMP", "OTHER.BMP created!\n"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files[c.input] = std::string(576, '\0');
    CliResult r = runProgram("clip2pc", c.args, options);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(afterBanner(r.out), c.rest + farewell) << c.args[0];
    EXPECT_EQ(r.files[c.output].size(), 2406u) << c.args[0];
  }
}

// With no arguments the program asks for both names. A carriage return before the line end is
// dropped, and input that ends early counts as a blank answer: after the first name this keeps the
// input's base name, while a blank first answer ends with status 1 before the second question.
TEST(Clip2pc, PromptsWithoutArguments) {
  const std::string usage =
      "Usage is \"CLIP2PC MyAppleIIMiniPic [optional - outfile basename]\"\n"
      "MS-DOS file names only (8 character basenames) - No long names!";
  const std::string askName = "Enter Minipic FileName (Blank to Exit): ";
  const std::string askBase = "Enter Output BMP BaseName (Blank for Same) : ";
  struct Case {
    std::string stdinData;
    int status;
    std::string rest;
    std::string output;
  } cases[] = {
      {"PIC.MIN\n\n", 0, usage + askName + askBase + "PIC.BMP created!\n" + farewell, "PIC.BMP"},
      {"PIC.MIN\r\nOUT\r\n", 0, usage + askName + askBase + "OUT.BMP created!\n" + farewell,
       "OUT.BMP"},
      {"PIC.MIN", 0, usage + askName + askBase + "PIC.BMP created!\n" + farewell, "PIC.BMP"},
      {"\nPIC.MIN\n", 1, usage + askName, ""},
      {"", 1, usage + askName, ""},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files["PIC.MIN"] = std::string(576, '\0');
    options.stdinData = c.stdinData;
    CliResult r = runProgram("clip2pc", {}, options);
    EXPECT_EQ(r.status, c.status) << c.stdinData;
    EXPECT_EQ(afterBanner(r.out), c.rest) << c.stdinData;
    // The number of files is checked before the lookup below, because looking up a missing name in
    // the map adds an empty entry.
    EXPECT_EQ(r.files.size(), c.output.empty() ? 1u : 2u) << c.stdinData;
    if (!c.output.empty()) {
      EXPECT_EQ(r.files[c.output].size(), 2406u) << c.stdinData;
    }
  }
}

// A failure to open either file gives status 1 and names the file. The farewell still follows when
// the output fails, but not when the input does.
TEST(Clip2pc, BadFilesNeverCrash) {
  std::string longName(3000, 'M');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    int status;
    std::string rest;
  } cases[] = {
      {"missing", {"NOPE.MIN"}, {}, 1, "Can't open NOPE.MIN\n"},
      {"directory", {"DIR.MIN"}, {{"DIR.MIN/", ""}}, 1, "Can't open DIR.MIN\n"},
      {"long name", {longName}, {}, 1, "Can't open " + longName + "\n"},
      {"output is a directory",
       {"PIC.MIN"},
       {{"PIC.MIN", std::string(576, '\0')}, {"PIC.BMP/", ""}},
       1,
       "Can't open PIC.BMP\n" + farewell},
      {"output under a missing directory",
       {"PIC.MIN", "nodir/OUT"},
       {{"PIC.MIN", std::string(576, '\0')}},
       1,
       "Can't open nodir/OUT.BMP\n" + farewell},
      {"long output name",
       {"PIC.MIN", longName},
       {{"PIC.MIN", std::string(576, '\0')}},
       1,
       "Can't open " + longName + ".BMP\n" + farewell},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files = c.files;
    CliResult r = runProgram("clip2pc", c.args, options);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(afterBanner(r.out), c.rest) << c.what;
    size_t given = 0;
    // A name ending in a slash asks for a directory, which is not counted as a file. Equal numbers
    // then mean that the failed run left no new file behind.
    for (const auto& [name, content] : c.files) given += name.back() != '/';
    EXPECT_EQ(r.files.size(), given) << c.what;
  }
}

// The BMP never replaces the Minipic it is made from, however the two names are spelled.
TEST(Clip2pc, TheMinipicIsNeverOverwritten) {
  // The length is that of a valid Minipic, so a refusal below comes from the name clash and not
  // from the size check.
  const std::string minipic(576, '\x5A');
  // An empty message marks the case that must convert. There PIC.BMP exists but is not the input,
  // so it may be replaced.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"PIC.BMP"}, "PIC.BMP would overwrite the Minipic PIC.BMP\n"},
      {{"pic.bmp"}, "pic.BMP would overwrite the Minipic pic.bmp\n"},
      {{"./PIC.BMP"}, "./PIC.BMP would overwrite the Minipic ./PIC.BMP\n"},
      {{"OTHER.MIN", "PIC"}, ""},  // not the same file: converted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CliOptions options;
    options.files["PIC.BMP"] = minipic;
    options.files["OTHER.MIN"] = minipic;
    CliResult r = runProgram("clip2pc", c.args, options);
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.files["PIC.BMP"].size(), 2406u);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.files["PIC.BMP"], minipic) << "the Minipic is unchanged";
  }
}
