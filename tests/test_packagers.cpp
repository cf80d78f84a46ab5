// mkdos33 and mkdos33p: the linker's 4-byte header stripped, and hi-res title pictures laid over
// the image from offset 0x1800.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "packagers/package.h"
#include "tests/full_disk.h"
#include "tests/support/cli.h"

namespace {

// The linker's default output: base address and image size, then the image.
std::string linked(const std::string& image, unsigned base = 0x800) {
  std::string out;
  out += static_cast<char>(base & 0xFF);
  out += static_cast<char>(base >> 8);
  out += static_cast<char>(image.size() & 0xFF);
  out += static_cast<char>((image.size() >> 8) & 0xFF);
  return out + image;
}

// An image that starts with the linker's jump to its entry and then counts, so every byte's
// place shows.
std::string programImage(size_t size) {
  std::string image(size, '\0');
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  if (size >= 3) image.replace(0, 3, "\x4C\x03\x08", 3);
  return image;
}

// A picture whose bytes differ from the image's at every offset that matters.
std::string rawPicture(size_t size = 8192) {
  std::string picture(size, '\0');
  for (size_t i = 0; i < size; ++i) picture[i] = static_cast<char>(0x80 | ((i * 13 + i / 128) & 0x7F));
  return picture;
}

// Screen row y in hi-res page 1, worked out per row group: rows 8 apart are 0x80 apart, rows one
// apart 0x400 apart, and each third of the screen starts 40 bytes further on.
size_t rowOffset(int y) { return (y & 7) * 0x400 + ((y >> 3) & 7) * 0x80 + (y >> 6) * 40; }

}  // namespace

TEST(Packagers, FourByteInputGivesEmptyPrg) {
  for (const char* program : {"mkdos33", "mkdos33p"}) {
    CliOptions options;
    options.files["HELLO"] = linked("");
    CliResult r = runProgram(program, {"HELLO"}, options);
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(r.err, "") << program;
    ASSERT_TRUE(r.files.count("HELLO.PRG")) << program;
    EXPECT_EQ(r.files["HELLO.PRG"], "") << program;
  }
}

TEST(Packagers, LinkedProgramLosesItsHeader) {
  std::string image = programImage(0x100);
  for (const char* program : {"mkdos33", "mkdos33p"}) {
    CliOptions options;
    options.files["HELLO"] = linked(image);
    CliResult r = runProgram(program, {"HELLO"}, options);
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(r.files.count("HELLO.PRG")) << program;
    const std::string& prg = r.files["HELLO.PRG"];
    ASSERT_EQ(prg.size(), 0x100u) << program;
    EXPECT_EQ(static_cast<uint8_t>(prg[0]), 0x4C) << program;
    EXPECT_EQ(prg, image) << program;
  }
}

TEST(Packagers, UsageLines) {
  const std::string usage = "Usage is [TARSEL LUMC EXECUTABLE DOS33 PRG FILE- NO EXTENSION]\n";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"mkdos33", {}, usage},
      {"mkdos33", {"HELLO", "TITLE.BIN"}, usage},
      {"mkdos33p", {}, usage + "Second Argument is Picture File Name\n"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files["HELLO"] = linked(programImage(16));
    CliResult r = runProgram(c.program, c.args, options);
    EXPECT_EQ(r.status, 0) << c.program << " " << c.args.size();
    EXPECT_EQ(r.out, c.out) << c.program << " " << c.args.size();
    EXPECT_FALSE(r.files.count("HELLO.PRG")) << c.program << " " << c.args.size();
  }
}

TEST(Packagers, RawPictureLandsFromImageOffset0x1800) {
  // 0x3900 bytes: the picture covers 0x1800-0x37FF and the image goes on past it.
  std::string image = programImage(0x3900);
  std::string picture = rawPicture();
  CliOptions options;
  options.files["HELLO"] = linked(image);
  options.files["PIC.BIN"] = picture;
  // Arguments past the picture are ignored.
  CliResult r = runProgram("mkdos33p", {"HELLO", "PIC.BIN", "EXTRA"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string& prg = r.files["HELLO.PRG"];
  ASSERT_EQ(prg.size(), image.size());
  EXPECT_EQ(prg.substr(0, 0x1800), image.substr(0, 0x1800));
  EXPECT_EQ(prg.substr(0x1800, 0x2000), picture);
  EXPECT_EQ(prg.substr(0x3800), image.substr(0x3800));
}

TEST(Packagers, PictureFormsFollowTheName) {
  // A row file with 192 full rows: row y holds bytes (y, column | 0x80). The 2 header bytes are
  // skipped whatever they say.
  std::string rows = "\x28\xC0";
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 40; ++x) rows += static_cast<char>(x % 2 ? (x | 0x80) : y);
  std::string raw = rawPicture();

  auto rowsExpected = [&](int count) {
    std::string buffer(8192, '\0');
    for (int y = 0; y < count; ++y) buffer.replace(rowOffset(y), 40, rows.substr(2 + y * 40, 40));
    return buffer;
  };
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"TITLE.BOT", rows, rowsExpected(192)},
      {"title.bot", rows, rowsExpected(192)},
      {"TITLE.PIC", rows, rowsExpected(160)},
      {"TITLE.RAX", rows, rowsExpected(160)},
      // An I after the B: raw, the whole file copied, header included, the rest zero.
      {"TITLE.BIX", rows, rows + std::string(8192 - rows.size(), '\0')},
      {"TITLE", raw, raw},
      {"TITLE.BIN", raw, raw},
      {"title.bin", raw, raw},
      {"ART.D/TITLE", raw, raw},
      {"ART.D/TITLE.PIC", rows, rowsExpected(160)},
  };
  std::string image = programImage(0x3800);
  for (const Case& c : cases) {
    CliOptions options;
    options.files["HELLO"] = linked(image);
    options.files[c.name] = c.file;
    CliResult r = runProgram("mkdos33p", {"HELLO", c.name}, options);
    const std::string& prg = r.files["HELLO.PRG"];
    ASSERT_EQ(prg.size(), 0x3800u) << c.name;
    EXPECT_EQ(prg.substr(0, 0x1800), image.substr(0, 0x1800)) << c.name;
    EXPECT_TRUE(prg.substr(0x1800) == c.expected) << c.name;
  }

  // A few places worked out by hand: row 1 at 0x400, row 8 at 0x80, row 64 at 0x28, row 191 at
  // 0x1FD0; the block ends 0x78-0x7F and 0x1FF8-0x1FFF belong to no row and stay zero.
  CliOptions options;
  options.files["HELLO"] = linked(image);
  options.files["TITLE.BOT"] = rows;
  std::string screen = runProgram("mkdos33p", {"HELLO", "TITLE.BOT"}, options).files["HELLO.PRG"].substr(0x1800);
  ASSERT_EQ(screen.size(), 8192u);
  EXPECT_EQ(screen[0x400], 1);
  EXPECT_EQ(screen[0x80], 8);
  EXPECT_EQ(screen[0x28], 64);
  EXPECT_EQ(static_cast<uint8_t>(screen[0x1FD0]), 191);
  EXPECT_EQ(static_cast<uint8_t>(screen[0x1FD0 + 39]), 39 | 0x80);
  EXPECT_EQ(screen.substr(0x78, 8), std::string(8, '\0'));
  EXPECT_EQ(screen.substr(0x1FF8, 8), std::string(8, '\0'));
}

TEST(Packagers, PictureRowCountsFromTheName) {
  struct Case {
    const char* name;
    int rows;
  } cases[] = {
      {"TITLE", 0},       {"TITLE.BIN", 0},  {"TITLE.bin", 0},   {"TITLE.BOT", 192},
      {"TITLE.PIC", 160}, {"TITLE.IB", 192}, {"A.B.PIC", 160},   {"A.BI.B", 192},
      {"TITLE.", 160},    {"TITLE.BIN\x01.PIC", 0},
      // Only the file's own name counts, not the dots of the directories leading to it.
      {"SUB.D/PIC", 0},   {"../TITLE", 0},   {"..\\TITLE", 0},  {"../TITLE.BOT", 192},
      {"SUB.D/T.PIC", 160},
      // Once an I has undone the B, only a new '.' starts the row forms again.
      {"TITLE.BIB", 0},   {"TITLE.XB", 192}, {"TITLE.BIX.B", 192},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureRowCount(c.name), c.rows) << c.name;
}

TEST(Packagers, ShortPicturesAndShortImages) {
  std::string picture = rawPicture();
  struct Case {
    const char* what;
    size_t imageSize;
    std::string pictureFile;
    std::string expectedOverlay;  // what the image holds from 0x1800 on
  } cases[] = {
      // An image that ends before 0x1800 is written unchanged.
      {"short image", 0x1000, picture, ""},
      {"image ending at 0x1800", 0x1800, picture, ""},
      // An image ending inside the picture gets only its first part.
      {"image ending in the picture", 0x2000, picture, picture.substr(0, 0x800)},
      // A short picture file leaves the rest of the screen zero.
      {"short picture", 0x3800, picture.substr(0, 100), picture.substr(0, 100) + std::string(8092, '\0')},
      {"empty picture", 0x3800, "", std::string(8192, '\0')},
  };
  for (const Case& c : cases) {
    std::string image = programImage(c.imageSize);
    CliOptions options;
    options.files["HELLO"] = linked(image);
    options.files["TITLE.BIN"] = c.pictureFile;
    CliResult r = runProgram("mkdos33p", {"HELLO", "TITLE.BIN"}, options);
    std::string expected = image.substr(0, std::min<size_t>(image.size(), 0x1800)) + c.expectedOverlay;
    EXPECT_TRUE(r.files["HELLO.PRG"] == expected) << c.what;
  }
}

TEST(Packagers, MissingPictureIsPassedOverSilently) {
  std::string image = programImage(0x3800);
  for (const char* picture : {"NOPE.BIN", "DIR.BIN", ""}) {
    CliOptions options;
    options.files["HELLO"] = linked(image);
    options.files["DIR.BIN/"] = "";
    CliResult r = runProgram("mkdos33p", {"HELLO", picture}, options);
    EXPECT_EQ(r.out, "") << picture;
    EXPECT_EQ(r.err, "") << picture;
    EXPECT_TRUE(r.files["HELLO.PRG"] == image) << picture;
  }
}

TEST(Packagers, BadInputAndUnwritableOutput) {
  const std::string noFile = std::strerror(ENOENT);
  const std::string isDir = std::strerror(EISDIR);
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    std::string err;
  } cases[] = {
      {"mkdos33", {"HELLO"}, {}, "Sorry..: " + noFile + "\n"},
      {"mkdos33p", {"HELLO"}, {}, "HELLO: " + noFile + "\n"},
      {"mkdos33p", {"HELLO", "PIC.BIN"}, {{"PIC.BIN", rawPicture()}}, "HELLO: " + noFile + "\n"},
      {"mkdos33", {"HELLO"}, {{"HELLO/", ""}}, "Sorry..: " + isDir + "\n"},
      {"mkdos33p", {"nodir/HELLO"}, {}, "nodir/HELLO: " + noFile + "\n"},
      // The output's place is taken by a directory, or lies under a missing one.
      {"mkdos33", {"HELLO"}, {{"HELLO", linked("AB")}, {"HELLO.PRG/", ""}}, "HELLO.PRG: " + isDir + "\n"},
      {"mkdos33p", {"HELLO"}, {{"HELLO", linked("AB")}, {"HELLO.PRG/", ""}}, "HELLO.PRG: " + isDir + "\n"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files = c.files;
    CliResult r = runProgram(c.program, c.args, options);
    EXPECT_EQ(r.status, 1) << c.program << " " << c.args[0];
    EXPECT_EQ(r.out, "") << c.program << " " << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.program << " " << c.args[0];
    for (const auto& [name, bytes] : r.files)
      EXPECT_TRUE(c.files.count(name)) << c.program << " left " << name;
  }
}

TEST(Packagers, NamesPastTheirBuffersAreRefused) {
  std::string longest(59, 'P');
  std::string tooLong(60, 'P');
  std::string longPicture(64, 'T');
  std::string image = programImage(0x20);
  for (const char* program : {"mkdos33", "mkdos33p"}) {
    CliOptions options;
    options.files[longest] = linked(image);
    options.files[tooLong] = linked(image);
    CliResult r = runProgram(program, {longest}, options);
    EXPECT_TRUE(r.files[longest + ".PRG"] == image) << program;
    r = runProgram(program, {tooLong}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, tooLong + ": name longer than 59 characters\n") << program;
    EXPECT_FALSE(r.files.count(tooLong + ".PRG")) << program;
  }
  CliOptions options;
  options.files["HELLO"] = linked(image);
  CliResult r = runProgram("mkdos33p", {"HELLO", longPicture}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, longPicture + ": name longer than 63 characters\n");
  EXPECT_FALSE(r.files.count("HELLO.PRG"));
  // A name of thousands of characters does not reach the file system.
  r = runProgram("mkdos33", {std::string(5000, 'N')}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.files.empty());
}

TEST(Packagers, AssembledLinkedAndPackagedWithATitle) {
  for (const char* tool : {"sixasm", "sixlink"})
    if (!std::ifstream(std::string(SIXKIT_BIN_DIR) + "/" + tool))
      GTEST_SKIP() << tool << " is not built";
  // Code at 0x803 behind the linker's jump; the data placed at 0x4000, above hi-res page 1, so
  // the image covers the whole page.
  CliOptions options;
  options.files["T.a"] =
      "* data above hi-res page 1\n"
      "\tcseg\n"
      "start\tlda\tmsg\n"
      "\trts\n"
      "\tdseg\n"
      "msg\tfcb\t$41,$42,$43\n"
      "\tcseg\n"
      "\tpublic\tstart\n"
      "\tentry\tstart\n"
      "\tend\n";
  CliResult assembled = runProgram("sixasm", {"T"}, options);
  ASSERT_TRUE(assembled.files.count("T.r")) << assembled.out << assembled.err;
  options.files["T.r"] = assembled.files["T.r"];
  CliResult linked = runProgram("sixlink", {"-d", "4000", "T.r"}, options);
  ASSERT_TRUE(linked.files.count("T")) << linked.out << linked.err;
  options.files["T"] = linked.files["T"];
  std::string picture = rawPicture();
  options.files["TITLE.BIN"] = picture;
  CliResult r = runProgram("mkdos33p", {"T", "TITLE.BIN"}, options);
  // jmp $0803; lda $4000; rts; zeros up to 0x2000; the picture; "ABC" and the byte that makes
  // the data even.
  std::string expected = std::string("\x4C\x03\x08\xAD\x00\x40\x60", 7);
  expected += std::string(0x1800 - expected.size(), '\0') + picture + std::string("ABC\0", 4);
  EXPECT_TRUE(r.files["T.PRG"] == expected);
  EXPECT_EQ(r.files["T.PRG"].size(), 0x3804u);
}

TEST(Packagers, HeaderMustMatchTheLength) {
  struct Case {
    const char* what;
    std::string input;
    std::string err;  // after "HELLO: "
  } cases[] = {
      {"a link cut short", linked(programImage(0x100)).substr(0, 0x84),
       "its header says 256 bytes of image but 128 follow it: not a complete link\n"},
      {"bytes past the image", linked("AB") + "CDE",
       "its header says 2 bytes of image but 5 follow it: not a complete link\n"},
      {"a header and nothing", linked(programImage(16)).substr(0, 4),
       "its header says 16 bytes of image but 0 follow it: not a complete link\n"},
      {"three bytes", std::string("\x00\x08\x00", 3), "3 bytes, too short for the linker's 4-byte header\n"},
      {"empty", "", "0 bytes, too short for the linker's 4-byte header\n"},
  };
  for (const char* program : {"mkdos33", "mkdos33p"}) {
    for (const Case& c : cases) {
      CliOptions options;
      options.files["HELLO"] = c.input;
      options.files["HELLO.PRG"] = "earlier";
      options.files["PIC.BIN"] = rawPicture();
      std::vector<std::string> args = {"HELLO"};
      if (program == std::string("mkdos33p")) args.push_back("PIC.BIN");
      CliResult r = runProgram(program, args, options);
      EXPECT_EQ(r.status, 1) << program << " " << c.what;
      EXPECT_EQ(r.out, "") << program << " " << c.what;
      EXPECT_EQ(r.err, "HELLO: " + c.err) << program << " " << c.what;
      EXPECT_EQ(r.files["HELLO.PRG"], "earlier") << program << " " << c.what;
      EXPECT_EQ(r.files.size(), 3u) << program << " " << c.what;
    }
  }
}

TEST(Packagers, NamesWithBlanksAreOneName) {
  std::string image = programImage(0x3800);
  std::string picture = rawPicture();
  CliOptions options;
  options.files["my prog"] = linked(image);
  options.files["my title.BIN"] = picture;
  CliResult r = runProgram("mkdos33", {"my prog"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.files["my prog.PRG"] == image);
  r = runProgram("mkdos33p", {"my prog", "my title.BIN"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.files["my prog.PRG"].substr(0x1800) == picture);
  EXPECT_EQ(r.files.size(), 3u);
}

TEST(Packagers, AnInputIsNeverTheOutput) {
  // The earlier HELLO.PRG named as the picture: packaging would replace the picture it reads.
  std::string image = programImage(0x3800);
  CliOptions options;
  options.files["HELLO"] = linked(image);
  options.files["HELLO.PRG"] = rawPicture();
  CliResult r = runProgram("mkdos33p", {"HELLO", "HELLO.PRG"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "HELLO.PRG: would be overwritten by the output HELLO.PRG\n");
  EXPECT_TRUE(r.files["HELLO.PRG"] == rawPicture());
  // A link to the input under the output's name.
  options.files.erase("HELLO.PRG");
  options.files["mk.sh"] = "ln -s HELLO HELLO.PRG && exec \"$1\" HELLO";
  r = runTool("sh", {"mk.sh", std::string(SIXKIT_BIN_DIR) + "/mkdos33"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "HELLO: would be overwritten by the output HELLO.PRG\n");
  EXPECT_TRUE(r.files["HELLO"] == linked(image));
}

TEST(Packagers, HelpAndVersion) {
  for (const char* program : {"mkdos33", "mkdos33p"}) {
    CliOptions options;
    options.files["--help"] = linked("AB");
    CliResult r = runProgram(program, {"--help"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(std::string(program) + " - a linked program", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(std::string("usage: ") + program + " NAME"), std::string::npos);
    EXPECT_EQ(r.files.size(), 1u);  // nothing packaged
    r = runProgram(program, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(std::string(program) + " (sixkit) ", 0), 0u);
    // After "--" a file may be called --help.
    r = runProgram(program, {"--", "--help"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.files["--help.PRG"], "AB");
  }
}

TEST(Packagers, FullDiskLeavesTheCompleteFileOrTheEarlierOne) {
  std::string image = programImage(0x5000);
  std::string picture = rawPicture();
  std::string titled = image.substr(0, 0x1800) + picture + image.substr(0x3800);
  FullDiskCase plain{"mkdos33", {"HELLO"}, {{"HELLO", linked(image)}, {"HELLO.PRG", "earlier"}}, {{"HELLO.PRG", image}}};
  FullDiskCase withTitle{"mkdos33p", {"HELLO", "T.BIN"},
                         {{"HELLO", linked(image)}, {"T.BIN", picture}, {"HELLO.PRG", "earlier"}},
                         {{"HELLO.PRG", titled}}};
  // Without an earlier file: the complete file or none.
  FullDiskCase fresh{"mkdos33", {"HELLO"}, {{"HELLO", linked(image)}}, {{"HELLO.PRG", image}}};
  for (const FullDiskCase* c : {&plain, &withTitle, &fresh}) {
    std::vector<long> limits = limitsUpTo(static_cast<long>(image.size()));
    int complete = runUnderSizeLimits(*c, limits);
    // Only the limits that let the whole file through succeed.
    EXPECT_EQ(complete, 2) << c->program;
  }
}
