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
  for (size_t i = 0; i < size; ++i)
    picture[i] = static_cast<char>(0x80 | ((i * 13 + i / 128) & 0x7F));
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
  // 0x3900 bytes: the picture covers 0x1800-0x37FF and the image goes on past it; the program
  // leaves that area zero, as one linked with room for its title does.
  std::string image = programImage(0x3900);
  image.replace(0x1800, 0x2000, 0x2000, '\0');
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
      // An I after the B: raw, the whole file copied as it stands.
      {"TITLE.BIX", rows + raw.substr(rows.size()), rows + raw.substr(rows.size())},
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
  std::string screen =
      runProgram("mkdos33p", {"HELLO", "TITLE.BOT"}, options).files["HELLO.PRG"].substr(0x1800);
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
      {"TITLE", 0},
      {"TITLE.BIN", 0},
      {"TITLE.bin", 0},
      {"TITLE.BOT", 192},
      {"TITLE.PIC", 160},
      {"TITLE.IB", 192},
      {"A.B.PIC", 160},
      {"A.BI.B", 192},
      {"TITLE.", 160},
      {"TITLE.BIN\x01.PIC", 0},
      // Only the file's own name counts, not the dots of the directories leading to it.
      {"SUB.D/PIC", 0},
      {"../TITLE", 0},
      {"..\\TITLE", 0},
      {"../TITLE.BOT", 192},
      {"SUB.D/T.PIC", 160},
      // Once an I has undone the B, only a new '.' starts the row forms again.
      {"TITLE.BIB", 0},
      {"TITLE.XB", 192},
      {"TITLE.BIX.B", 192},
  };
  for (const Case& c : cases) EXPECT_EQ(packagers::pictureRowCount(c.name), c.rows) << c.name;
}

// A picture past the end of the image is laid as far as the image reaches, with a warning
// that names the addresses and the option that makes room; a picture file shorter than its form
// is refused and nothing is written.
TEST(Packagers, ShortPicturesAndShortImages) {
  const std::string picture = rawPicture();
  std::string rows = "\x28\xC0" + picture.substr(0, 192 * 40);              // 192 rows
  std::string cut = std::string("\x28\x64") + picture.substr(0, 100 * 40);  // 100 rows, so said
  auto rowsLaid = [&](const std::string& file, int count) {
    std::string buffer(8192, '\0');
    for (int y = 0; y < count; ++y) buffer.replace(rowOffset(y), 40, file.substr(2 + y * 40, 40));
    return buffer;
  };
  auto past = [](const char* end) {
    return "mkdos33p: warning: the picture for 2000-3FFF lies past the end of the program's image "
           "(it ends at " +
           std::string(end) +
           "): none of it is in HELLO.PRG; link with sixlink "
           "-d 4000 to make room for it\n";
  };
  auto missing = [](const std::string& name, long size, long needed) {
    return name + ": " + std::to_string(size) +
           " bytes, shorter than a hi-res screen (8184 bytes, "
           "or 8192 with its last 8 unused bytes): " +
           std::to_string(needed - size) + " bytes are missing; nothing written\n";
  };
  struct Case {
    const char* what;
    size_t imageSize;
    std::string pictureName, pictureFile;
    bool written;
    std::string expectedOverlay;  // what the image holds from 0x1800 on
    std::string err;
  } cases[] = {
      // An image that ends before 0x1800 is written unchanged.
      {"short image", 0x1000, "TITLE.BIN", picture, true, "", past("1800")},
      {"image ending at 0x1800", 0x1800, "TITLE.BIN", picture, true, "", past("2000")},
      // An image ending inside the picture gets only its first part.
      {"image ending in the picture", 0x2000, "TITLE.BIN", picture, true, picture.substr(0, 0x800),
       "mkdos33p: warning: the picture for 2000-3FFF falls partly past the end of the program's "
       "image (it ends at 2800): only 2000-27FF are in HELLO.PRG; link with sixlink -d 4000 to "
       "make room for it\n"},
      // A raw screen may leave out the 8 bytes at its end that belong to no row.
      {"screen without its last hole", 0x3800, "TITLE.BIN", picture.substr(0, 8184), true,
       picture.substr(0, 8184) + std::string(8, '\0'), ""},
      {"ten bytes", 0x3800, "S.BIN", picture.substr(0, 10), false, "", missing("S.BIN", 10, 8184)},
      {"empty picture", 0x3800, "TITLE.BIN", "", false, "", missing("TITLE.BIN", 0, 8184)},
      {"a row file read raw", 0x3800, "TITLE.BIX", rows, false, "",
       missing("TITLE.BIX", 7682, 8184)},
      {"rows cut short", 0x3800, "TITLE.BOT", rows.substr(0, 2 + 100 * 40), false, "",
       "TITLE.BOT: 4002 bytes, shorter than a picture of 192 rows of 40 bytes behind a 2-byte "
       "header (7682 bytes): 3680 bytes are missing; nothing written\n"},
      // A full-width raster of 100 rows, as its header says: the other rows stay zero.
      {"a raster of fewer rows", 0x3800, "TITLE.PIC", cut, true, rowsLaid(cut, 100), ""},
  };
  for (const Case& c : cases) {
    std::string image = programImage(c.imageSize);
    if (image.size() > 0x1800)
      image.replace(0x1800, image.size() - 0x1800, image.size() - 0x1800, '\0');
    CliOptions options;
    options.files["HELLO"] = linked(image);
    options.files[c.pictureName] = c.pictureFile;
    CliResult r = runProgram("mkdos33p", {"HELLO", c.pictureName}, options);
    EXPECT_EQ(r.status, c.written ? 0 : 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.files.count("HELLO.PRG"), c.written ? 1u : 0u) << c.what;
    if (!c.written) continue;
    std::string expected =
        image.substr(0, std::min<size_t>(image.size(), 0x1800)) + c.expectedOverlay;
    EXPECT_TRUE(r.files["HELLO.PRG"] == expected) << c.what;
  }
}

// Picture bytes laid over program bytes that are not zero: a warning that counts them, names
// the first and the last, and the options that keep the program out of the picture's way.
// A byte the picture leaves as it was (the same value) is no loss.
TEST(Packagers, PictureOverProgramBytesIsAWarning) {
  std::string image(0x3800, '\0');
  image.replace(0, 3, "\x4C\x03\x08", 3);
  const std::string picture = rawPicture();
  image[0x1800] = 0x11;
  image[0x1805] = 0x22;
  image[0x1900] = picture[0x100];
  image[0x37FF] = 0x33;
  CliOptions options;
  options.files["HELLO"] = linked(image);
  options.files["PIC"] = picture;
  CliResult r = runProgram("mkdos33p", {"HELLO", "PIC"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "mkdos33p: warning: the picture replaces 3 non-zero bytes of the program "
            "between 2000 and 3FFF; keep the program out of 2000-3FFF with sixlink -d 4000 "
            "(its data above the picture) or +h 2000,4000 (its code around it)\n");
  EXPECT_TRUE(r.files["HELLO.PRG"] == image.substr(0, 0x1800) + picture);
  // At another base the addresses follow it.
  options.files["HELLO"] = linked(image, 0x1000);
  r = runProgram("mkdos33p", {"HELLO", "PIC"}, options);
  EXPECT_EQ(r.err,
            "mkdos33p: warning: the picture replaces 3 non-zero bytes of the program "
            "between 2800 and 47FF; keep the program out of 2800-47FF with sixlink -d 4800 "
            "(its data above the picture) or +h 2800,4800 (its code around it)\n");
}

TEST(Packagers, PictureThatCannotBeReadIsAnError) {
  std::string image = programImage(0x3800);
  const struct {
    const char* picture;
    std::string err;
  } cases[] = {
      {"NOPE.BIN", "NOPE.BIN: cannot read the picture: No such file or directory\n"},
      {"DIR.BIN", "DIR.BIN: cannot read the picture: Is a directory\n"},
  };
  for (const auto& c : cases) {
    CliOptions options;
    options.files["HELLO"] = linked(image);
    options.files["DIR.BIN/"] = "";
    CliResult r = runProgram("mkdos33p", {"HELLO", c.picture}, options);
    EXPECT_EQ(r.status, 1) << c.picture;
    EXPECT_EQ(r.out, "") << c.picture;
    EXPECT_EQ(r.err, c.err) << c.picture;
    EXPECT_EQ(r.files.count("HELLO.PRG"), 0u) << c.picture;
  }
  // An empty argument names no picture.
  CliOptions options;
  options.files["HELLO"] = linked(image);
  CliResult r = runProgram("mkdos33p", {"HELLO", ""}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.files["HELLO.PRG"] == image);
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
      {"mkdos33",
       {"HELLO"},
       {{"HELLO", linked("AB")}, {"HELLO.PRG/", ""}},
       "HELLO.PRG: " + isDir + "\n"},
      {"mkdos33p",
       {"HELLO"},
       {{"HELLO", linked("AB")}, {"HELLO.PRG/", ""}},
       "HELLO.PRG: " + isDir + "\n"},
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
      {"three bytes", std::string("\x00\x08\x00", 3),
       "3 bytes, too short for the linker's 4-byte header\n"},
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

TEST(Packagers, APipeIsReadOnce) {
  // A named pipe under the program's name, and "<(...)": read once, whole; the second has no
  // name to put .PRG after, so the output is named after the packager.
  const std::string program = std::string("\x00\x08\x03\x00", 4) + "\xA9\x01\x60";
  CliOptions options;
  options.files["LINKED"] = program;
  options.files["mk.sh"] =
      "mkfifo HELLO && (cat LINKED > HELLO &) && \"$1\" HELLO && rm HELLO && "
      "exec bash -c '\"$0\" <(cat LINKED)' \"$1\"";
  if (!toolAvailable("mkfifo") || !toolAvailable("bash")) GTEST_SKIP() << "no mkfifo or bash";
  CliResult r = runTool("sh", {"mk.sh", std::string(SIXKIT_BIN_DIR) + "/mkdos33"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files["HELLO.PRG"], "\xA9\x01\x60");
  EXPECT_EQ(r.files["mkdos33.PRG"], "\xA9\x01\x60");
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
  FullDiskCase plain{"mkdos33",
                     {"HELLO"},
                     {{"HELLO", linked(image)}, {"HELLO.PRG", "earlier"}},
                     {{"HELLO.PRG", image}}};
  FullDiskCase withTitle{"mkdos33p",
                         {"HELLO", "T.BIN"},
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
