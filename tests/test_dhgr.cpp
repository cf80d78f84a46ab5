// The double hi-res screen model, its files and the capture reader, against screens built
// independently from the dot rule in dhgr_fixtures.h.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "apple/dhgr.h"
#include "pcimage/capture.h"
#include "tests/dhgr_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using namespace dhgrfix;

namespace {

std::string bytesOf(const apple::DhgrImage& image) {
  return std::string(reinterpret_cast<const char*>(image.bytes), sizeof image.bytes);
}

// A failed assertion here returns from this helper but not from the test that called it. The size
// check keeps the copy from running past either buffer.
void load(apple::DhgrImage& image, const std::string& bytes) {
  ASSERT_EQ(bytes.size(), sizeof image.bytes);
  std::memcpy(image.bytes, bytes.data(), bytes.size());
}

// An open stream holding the bytes, positioned at the start.
FILE* streamOf(const std::string& bytes) {
  // The temporary file has no name to clean up and disappears when the caller closes the stream.
  FILE* f = std::tmpfile();
  if (!f) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Besides moving to the start, this is the positioning call that C requires between writing to a
  // stream and reading from it.
  std::rewind(f);
  return f;
}

using DhgrFiles = InScratchDir;

}  // namespace

// The offset is 1024 * (y % 8) + 128 * (y / 8 % 8) + 40 * (y / 64). For row 191 that is 7168 + 896
// + 80 = 8144.
TEST(DhgrModel, RowOffsetsFollowPageOneInterleave) {
  struct Case {
    int y;
    int offset;
  } cases[] = {{0, 0}, {1, 1024}, {7, 7168}, {8, 128}, {63, 8064}, {64, 40}, {191, 8144}};
  for (const auto& c : cases) EXPECT_EQ(apple::dhgrRowOffset(c.y), c.offset) << "row " << c.y;
  const int pageAddresses[] = {0x2000, 0x2400, 0x2800, 0x2C00, 0x3000,
                               0x3400, 0x3800, 0x3C00, 0x2080, 0x2480};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(0x2000 + apple::dhgrRowOffset(y), pageAddresses[y]);
}

// Every colour at every position of a group sets exactly the four dots the dot rule gives it
// and reads back as itself.
TEST(DhgrModel, EachColourAtEachPositionSetsItsOwnDots) {
  for (int colour = 0; colour < 16; ++colour)
    for (int p = 0; p < 7; ++p) {
      // Seven pixels of four dots fill 28 dots, which is four bytes of seven dots, so the bit
      // layout repeats with each group. Trying the seven positions of one group therefore covers
      // each way a pixel can lie across the bytes.
      const int x = 7 * 13 + p, y = 77;
      apple::DhgrImage image;
      apple::clearDhgrImage(image);
      apple::plotDhgrPixel(image, x, y, colour);
      // The pixels around the plotted one are colour 0 in the expected screen, so a dot set
      // outside the pixel's own four fails the comparison too.
      std::string expected = screenFromDots(
          dotsFromColours([&](int px, int py) { return (px == x && py == y) ? colour : 0; }));
      EXPECT_TRUE(sameBytes(bytesOf(image), expected)) << "colour " << colour << " position " << p;
      EXPECT_EQ(apple::readDhgrPixel(image, x, y), colour)
          << "colour " << colour << " position " << p;
    }
}

TEST(DhgrModel, WholePictureMatchesDotRuleAndReadsBack) {
  // Pixels next to each other get different colours, so a plot that disturbs its neighbour shows
  // up.
  auto colourAt = [](int x, int y) { return (3 * x + y) % 16; };
  apple::DhgrImage image;
  apple::clearDhgrImage(image);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 140; ++x) apple::plotDhgrPixel(image, x, y, colourAt(x, y));
  // The bytes are compared with the independent screen before anything is read back. Reading back
  // alone would miss a mistake that plotting and reading share.
  EXPECT_TRUE(sameBytes(bytesOf(image), screenFromDots(dotsFromColours(colourAt))));
  int wrong = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 140; ++x) wrong += apple::readDhgrPixel(image, x, y) != colourAt(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST(DhgrModel, AllWhiteFillsRowsAndLeavesBlockEndsZero) {
  apple::DhgrImage image;
  apple::clearDhgrImage(image);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 140; ++x) apple::plotDhgrPixel(image, x, y, 15);
  // Gathers the offsets that rows occupy within a bank. The size check on 192 * 40 = 7680 also
  // shows that no two rows overlap; the remaining 512 bytes are the ends of the 128-byte blocks.
  std::set<size_t> used;
  for (int y = 0; y < 192; ++y)
    for (size_t c = 0; c < 40; ++c) used.insert(rowStart(y) + c);
  ASSERT_EQ(used.size(), 7680u);
  for (size_t bank = 0; bank < 2; ++bank)
    for (size_t i = 0; i < 8192; ++i) {
      // A full byte is 0x7F and not 0xFF, since seven dots are stored in bits 0 to 6 and bit 7
      // stays clear.
      uint8_t expected = used.count(i) ? 0x7F : 0x00;
      ASSERT_EQ(image.bytes[bank * 8192 + i], expected) << "bank " << bank << " offset " << i;
    }
}

// Colour 5 has bits 0 and 2 set, which are the second and fourth dots of a pixel, so the group is
// 28 dots alternating from off. The first seven, lowest bit first, give 0x2A; the next seven start
// with a dot that is on and give 0x55.
TEST(DhgrModel, GreyGroupIs2A552A55AndReadsBackGrey) {
  apple::DhgrImage image;
  apple::clearDhgrImage(image);
  const int g = 4, y = 10;
  for (int p = 0; p < 7; ++p) apple::plotDhgrPixel(image, 7 * g + p, y, 5);
  // A group takes two bytes at the same offsets in each bank, so group 4 starts 8 bytes into the
  // row. The dots run through the first bank's byte, then the one 8192 further on, then the next
  // pair.
  size_t at = rowStart(y) + 2 * g;
  EXPECT_EQ(image.bytes[at], 0x2A);
  EXPECT_EQ(image.bytes[8192 + at], 0x55);
  EXPECT_EQ(image.bytes[at + 1], 0x2A);
  EXPECT_EQ(image.bytes[8192 + at + 1], 0x55);
  for (int p = 0; p < 7; ++p) EXPECT_EQ(apple::readDhgrPixel(image, 7 * g + p, y), 5);
}

// Any stored bits (a monochrome picture, say) read as the colour whose dot bits they are.
TEST(DhgrModel, ArbitraryDotsReadAsTheColourOfTheirBits) {
  Dots dots = randomDots(7);
  apple::DhgrImage image;
  load(image, screenFromDots(dots));
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 140; ++x) {
      // The dots are the colour's bits rotated by one: dots 0, 1, 2 and 3 stand for bits 1, 2, 3
      // and 0. A pixel with just its last dot on is therefore colour 1.
      int expected = 0;
      for (int i = 0; i < 4; ++i)
        if (dots[y][4 * x + i]) expected |= 1 << ((i + 1) % 4);
      ASSERT_EQ(apple::readDhgrPixel(image, x, y), expected) << x << "," << y;
    }
}

TEST(DhgrModel, PackAndUnpackRowsMatchScreenLayout) {
  Dots dots = randomDots(11);
  apple::DhgrImage image;
  // Starting from set bits means that packing must clear the dots that are off as well as set
  // those that are on.
  std::memset(image.bytes, 0xFF, sizeof image.bytes);
  for (int y = 0; y < 192; ++y) apple::packDhgrRow(image, dots[y].data(), y);
  std::string expected = screenFromDots(dots);
  // Only the row bytes are written; the block ends keep what they held.
  for (size_t i = 0; i < expected.size(); ++i) {
    // Three rows of 40 bytes fill the first 120 bytes of each 128-byte block. The same test serves
    // both banks because 8192 is a multiple of 128.
    if ((i % 128) >= 120) continue;
    ASSERT_EQ(image.bytes[i], static_cast<uint8_t>(expected[i])) << "byte " << i;
  }
  for (size_t i = 0; i < sizeof image.bytes; ++i) image.bytes[i] |= 0x80;  // bit 7 is not shown
  for (int y = 0; y < 192; ++y) {
    uint8_t row[560];
    apple::unpackDhgrRow(image, y, row);
    ASSERT_EQ(std::vector<uint8_t>(row, row + 560), dots[y]) << "row " << y;
  }
}

TEST_F(DhgrFiles, WrittenFilesHoldTheBanksAndReadBack) {
  apple::DhgrImage image;
  load(image, screenFromDots(randomDots(3)));
  ASSERT_EQ(apple::writeDhgrFiles(image, "PIC"), 0);
  std::string whole = readFileBytes("PIC.2FC");
  EXPECT_TRUE(sameBytes(whole, bytesOf(image)));
  // The .2FC file is the .AUX bank followed by the .BIN bank, so the three files must agree byte
  // for byte.
  EXPECT_TRUE(sameBytes(whole, readFileBytes("PIC.AUX") + readFileBytes("PIC.BIN")));

  apple::DhgrImage back;
  apple::clearDhgrImage(back);
  // The lowercase base name must find the files that were written in capitals.
  ASSERT_EQ(apple::readDhgr2fc(back, "pic"), 0);
  EXPECT_TRUE(sameBytes(bytesOf(back), whole));
  apple::clearDhgrImage(back);
  ASSERT_EQ(apple::readDhgrPair(back, "pic"), 0);
  EXPECT_TRUE(sameBytes(bytesOf(back), whole));
}

// The three files are one set: a failure on any of them replaces none, and an earlier set of
// the same names stays as it was.
TEST_F(DhgrFiles, CreateFailureStopsNamesTheFileAndLeavesNoneOfTheSet) {
  apple::DhgrImage image;
  apple::clearDhgrImage(image);
  std::string failed;
  EXPECT_EQ(apple::writeDhgrFiles(image, "nodir/P", &failed), -1);
  EXPECT_EQ(failed, "nodir/P.2FC");
  // A directory in the way makes the second file of the set fail after the first could be written,
  // which tests that the first is withdrawn.
  fs::create_directory("P.AUX");
  EXPECT_EQ(apple::writeDhgrFiles(image, "P", &failed), -1);
  EXPECT_EQ(failed, "P.AUX");
  EXPECT_FALSE(fs::exists("P.2FC")) << "the file written before the failure is not kept";
  EXPECT_FALSE(fs::exists("P.BIN"));
  writeFileBytes("Q.2FC", "old screen");
  writeFileBytes("Q.AUX", "old aux");
  // Here the last file of the set fails, the latest point at which the two older files could
  // already have been replaced.
  fs::create_directory("Q.BIN");
  EXPECT_EQ(apple::writeDhgrFiles(image, "Q", &failed), -1);
  EXPECT_EQ(failed, "Q.BIN");
  EXPECT_EQ(readFileBytes("Q.2FC"), "old screen");
  EXPECT_EQ(readFileBytes("Q.AUX"), "old aux");
  // Goes through the scratch directory for names that start with a dot, so the sets that failed
  // must leave none of these behind.
  for (const auto& entry : fs::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file remains";
}

// The .AUX file is read first, into the first 8192 bytes, and the .BIN file after it. A failure on
// the second therefore returns -1 with the first bank already changed, and callers cannot count on
// the old image after an error.
TEST_F(DhgrFiles, PairNeedsBothFiles) {
  apple::DhgrImage image;
  std::memset(image.bytes, 0xEE, sizeof image.bytes);
  EXPECT_EQ(apple::readDhgrPair(image, "PIC"), -1);
  EXPECT_EQ(image.bytes[0], 0xEE);
  writeFileBytes("PIC.AUX", std::string(8192, '\x11'));
  EXPECT_EQ(apple::readDhgrPair(image, "PIC"), -1);
  EXPECT_EQ(image.bytes[8191], 0x11) << "the auxiliary bank stays loaded";
  EXPECT_EQ(image.bytes[8192], 0xEE);
  writeFileBytes("ONLY.BIN", std::string(8192, '\x22'));
  EXPECT_EQ(apple::readDhgrPair(image, "ONLY"), -1);
  EXPECT_EQ(image.bytes[8192], 0xEE) << ".BIN is not read when .AUX is missing";
}

// A short file is not an error: the bytes it lacks keep their earlier values. Image contents carry
// over from one step to the next here, so the order of the steps matters.
TEST_F(DhgrFiles, ShortFilesFillWhatTheyHoldAndLongOnesAreCut) {
  apple::DhgrImage image;
  std::memset(image.bytes, 0xEE, sizeof image.bytes);
  writeFileBytes("S.2FC", std::string(100, '\x01'));
  ASSERT_EQ(apple::readDhgr2fc(image, "S"), 0);
  EXPECT_EQ(image.bytes[99], 0x01);
  EXPECT_EQ(image.bytes[100], 0xEE);

  writeFileBytes("L.AUX", std::string(8192, '\x02') + std::string(500, '\x03'));
  writeFileBytes("L.BIN", std::string(10, '\x04'));
  ASSERT_EQ(apple::readDhgrPair(image, "L"), 0);
  EXPECT_EQ(image.bytes[8191], 0x02);
  EXPECT_EQ(image.bytes[8192], 0x04) << "the .AUX file's excess does not spill into main";
  // The .BIN file held 10 bytes, so 8192 + 10 = 8202 is the first main byte that must still have
  // its old value.
  EXPECT_EQ(image.bytes[8202], 0xEE);

  writeFileBytes("L.2FC", std::string(16384, '\x05') + "extra");
  ASSERT_EQ(apple::readDhgr2fc(image, "L"), 0);
  EXPECT_TRUE(sameBytes(bytesOf(image), std::string(16384, '\x05')));

  // An empty file counts as read and changes nothing, so the 0x05 left by the previous load is
  // still there.
  writeFileBytes("E.2FC", "");
  ASSERT_EQ(apple::readDhgr2fc(image, "E"), 0);
  EXPECT_EQ(image.bytes[0], 0x05);
}

// On Linux a directory can be opened for reading with fopen and just the read fails, so a
// successful open is no proof of a picture.
TEST_F(DhgrFiles, DirectoriesAreNotPictures) {
  apple::DhgrImage image;
  fs::create_directory("D.2FC");
  fs::create_directory("D.AUX");
  EXPECT_EQ(apple::readDhgr2fc(image, "D"), -1);
  EXPECT_EQ(apple::readDhgrPair(image, "D"), -1);
}

TEST_F(DhgrFiles, UnreadableFilesFail) {
  apple::DhgrImage image;
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reading";
  writeFileBytes("U.2FC", std::string(16384, 'u'));
  // Taking the permissions away after writing does not hinder the clean-up, since removing a file
  // depends on the directory's permissions.
  chmod("U.2FC", 0);
  EXPECT_EQ(apple::readDhgr2fc(image, "U"), -1);
}

// Each screen row appears as two rows in the capture. The two sets of dots differ, so taking the
// wrong row of a pair gives another screen.
TEST(DhgrCapture, KeepsTheSecondRowOfEachPair) {
  Dots dots = randomDots(21), odd = randomDots(22);
  // The same dots are stored with three different pixel values and must give the same screen, so
  // the reader cannot depend on 17 alone.
  for (uint8_t on : {uint8_t{17}, uint8_t{1}, uint8_t{255}}) {
    FILE* f = streamOf(capture(dots, odd, on));
    ASSERT_NE(f, nullptr);
    apple::DhgrImage image;
    std::memset(image.bytes, 0xEE, sizeof image.bytes);  // cleared before filling
    ASSERT_TRUE(pcimage::readAppleWinCapture(f, image));
    std::fclose(f);
    EXPECT_TRUE(sameBytes(bytesOf(image), screenFromDots(dots)) << "dot value " << int(on));
  }
  // The pixels follow the palette whatever the pixel offset of the file header says.
  std::string moved = capture(dots, odd);
  // The usual start of the pixels is 14 + 40 + 256 * 4 = 1078. The field at byte 10 is moved on by
  // one row of 560, and a reader that obeyed it would be a row off.
  putDwordAt(moved, 10, 1078 + 560);
  FILE* f = streamOf(moved);
  ASSERT_NE(f, nullptr);
  apple::DhgrImage image;
  ASSERT_TRUE(pcimage::readAppleWinCapture(f, image));
  std::fclose(f);
  EXPECT_TRUE(sameBytes(bytesOf(image), screenFromDots(dots)));
}

TEST(DhgrCapture, RefusesOtherBmps) {
  Dots dots = randomDots(1);
  // Each case spoils one field of a good capture. The width of 560 + 2^16 matches in its low 16
  // bits and so needs the full field to be compared. Palette entry 17 starts at 54 + 4 * 17 = 122
  // and is stored blue, green, red.
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"compression 1", 30, std::string("\x01\0\0\0", 4)},
      {"signature BA", 0, "BA"},
      {"2 planes", 26, std::string("\x02\0", 2)},
      {"24 bits per pixel", 28, std::string("\x18\0", 2)},
      {"width 561", 18, std::string("\x31\x02\0\0", 4)},
      {"width 560 + 2^16", 18, std::string("\x30\x02\x01\0", 4)},
      {"height 385", 22, std::string("\x81\x01\0\0", 4)},
      {"height -384 (top down)", 22, std::string("\x80\xFE\xFF\xFF", 4)},
      {"entry 17 pure white", 54 + 68, std::string("\xFF\xFF\xFF", 3)},
      {"entry 17 red FE", 54 + 68, std::string("\xFF\xFF\xFE", 3)},
      {"entry 17 green FE", 54 + 68, std::string("\xFE\xFE\xFF", 3)},
  };
  for (const auto& c : cases) {
    std::string bytes = capture(dots, dots);
    // The replacement has the length of what it replaces, so the fields after it stay at their
    // offsets.
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    FILE* f = streamOf(bytes);
    ASSERT_NE(f, nullptr);
    apple::DhgrImage image;
    std::memset(image.bytes, 0xEE, sizeof image.bytes);
    EXPECT_FALSE(pcimage::readAppleWinCapture(f, image)) << c.what;
    EXPECT_EQ(image.bytes[0], 0xEE) << c.what << ": image untouched";
    std::fclose(f);
  }
}

// A capture cut short: the headers and palette must be whole; pixel rows that are missing
// read as dots off.
TEST(DhgrCapture, TruncatedFiles) {
  Dots dots = randomDots(5);
  std::string full = capture(dots, dots);
  // These are an empty file, one byte less than the 14-byte file header, both headers with no
  // palette, and one byte less than the whole palette.
  for (size_t length : {size_t{0}, size_t{13}, size_t{54}, size_t{1077}}) {
    FILE* f = streamOf(full.substr(0, length));
    apple::DhgrImage image;
    EXPECT_FALSE(pcimage::readAppleWinCapture(f, image)) << length;
    std::fclose(f);
  }
  // Rows are stored from the bottom up, so the first two in the file are the pair for screen row
  // 191. Both rows of a pair hold the same dots in this capture.
  Dots bottomOnly(192, std::vector<uint8_t>(560, 0));
  bottomOnly[191] = dots[191];
  // The second length ends 100 bytes into the third stored row, and the expected screen is the
  // same: that incomplete row adds no dots.
  for (size_t length : {size_t{1078 + 2 * 560}, size_t{1078 + 2 * 560 + 100}}) {
    FILE* f = streamOf(full.substr(0, length));
    apple::DhgrImage image;
    EXPECT_TRUE(pcimage::readAppleWinCapture(f, image)) << length;
    EXPECT_TRUE(sameBytes(bytesOf(image), screenFromDots(bottomOnly))) << length;
    std::fclose(f);
  }
}
