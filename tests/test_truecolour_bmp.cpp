// The 24-bit BMP reader: the six accepted sizes and what it must refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "pcimage/truecolour.h"
#include "tests/lores_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using lofix::BmpFields;
using lofix::Colour;
using lofix::kEmulator;
using lofix::makeBmp;
using lofix::pattern;

using pcimage::PictureStatus;
constexpr pcimage::PictureStatus kTaken = pcimage::PictureStatus::taken;

namespace {

class TrueColourBmp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so nothing is written to "/PIC.BMP" when there is
    // no scratch directory.
    ASSERT_FALSE(dir_.empty());
    std::memset(image_.pixels, 7, sizeof image_.pixels);
  }

  // Writes the bytes as PIC.BMP and reads base name PIC.
  pcimage::PictureStatus read(const std::string& bytes, const std::string& fileName = "PIC.BMP") {
    EXPECT_TRUE(writeFileBytes(dir_ + "/" + fileName, bytes));
    return pcimage::readTrueColourBmp(dir_ + "/PIC", image_).status;
  }

  // A failed ASSERT leaves only this helper; the calling test goes on.
  void expectPattern() {
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 80; ++x)
        ASSERT_EQ(image_.pixels[x + 80 * y], pattern(x, y)) << "x " << x << " y " << y;
  }
  void expectUntouched() {
    for (uint8_t p : image_.pixels) ASSERT_EQ(p, 7);
  }

  ScratchDir scratch_;
  const std::string& dir_ = scratch_.path();
  apple::LoresImage image_;
};

// Output pixel (x, y) comes from picture pixel (x0 + x * sx, y0 + y * sy). At 176 x 104 the last
// one, (79, 47), comes from (166, 98).
struct SizeCase {
  int width, height, x0, y0, sx, sy;
};

// Every pixel that feeds the output holds the pattern; every other pixel (skipped columns and
// rows, borders, the ignored bottom rows) is white, a colour the pattern never uses.
TEST_F(TrueColourBmp, AllSixSizesTakeTheirPixelsAndIgnoreTheRest) {
  const SizeCase sizes[] = {
      {160, 96, 0, 0, 2, 2}, {160, 128, 0, 0, 2, 2}, {80, 48, 0, 0, 1, 1},
      {80, 64, 0, 0, 1, 1},  {88, 52, 4, 2, 1, 1},   {176, 104, 8, 4, 2, 2},
  };
  for (const SizeCase& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    BmpFields fields;
    fields.width = s.width;
    fields.height = s.height;
    std::string bmp = makeBmp(fields, [&](int ix, int iy) {
      int dx = ix - s.x0, dy = iy - s.y0;
      if (dx < 0 || dy < 0 || dx % s.sx || dy % s.sy || dx / s.sx >= 80 || dy / s.sy >= 48)
        return kEmulator[15];
      return kEmulator[pattern(dx / s.sx, dy / s.sy)];
    });
    std::memset(image_.pixels, 7, sizeof image_.pixels);
    ASSERT_EQ(read(bmp), kTaken);
    expectPattern();
  }
}

TEST_F(TrueColourBmp, PaletteColoursConvertPixelForPixel) {
  static const Colour lores[16] = {
      {0x00, 0x00, 0x00}, {0xE3, 0x1E, 0x60}, {0x60, 0x4E, 0xBD}, {0xFF, 0x44, 0xFD},
      {0x00, 0xA3, 0x60}, {0x9C, 0x9C, 0x9C}, {0x14, 0xCF, 0xFD}, {0xD0, 0xC3, 0xFF},
      {0x60, 0x72, 0x03}, {0xFF, 0x6A, 0x3C}, {0x9C, 0x9C, 0x9C}, {0xFF, 0xA0, 0xD0},
      {0x14, 0xF5, 0x3C}, {0xD0, 0xDD, 0x8D}, {0x72, 0xFF, 0xD0}, {0xFF, 0xFF, 0xFF},
  };
  ASSERT_EQ(read(makeBmp({}, [](int x, int y) { return lores[(x + y) % 16]; })), kTaken);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 80; ++x) {
      int c = (x + y) % 16;
      ASSERT_EQ(image_.pixels[x + 80 * y], c == 10 ? 5 : c) << x << "," << y;  // 9C 9C 9C is 5
    }
  // A colour no table knows becomes black.
  ASSERT_EQ(read(makeBmp({}, [](int, int) { return Colour{0xAA, 0x55, 0x00}; })), kTaken);
  for (uint8_t p : image_.pixels) ASSERT_EQ(p, 0);
}

TEST_F(TrueColourBmp, OnlyTheLowSixteenBitsOfTheSizeAndNotThePixelOffsetCount) {
  BmpFields fields;
  fields.width = 0x10000 + 80;
  fields.height = 0x30000 + 48;
  fields.pixelOffset = 4000;  // rows are read from byte 54 whatever the header says
  ASSERT_EQ(read(makeBmp(fields, [](int x, int y) { return kEmulator[pattern(x, y)]; })), kTaken);
  expectPattern();
}

TEST_F(TrueColourBmp, TheTopRowsThatAreNeverUsedMayBeMissing) {
  // 88 x 52: the two top border rows are the last two rows of the file.
  BmpFields fields;
  fields.width = 88;
  fields.height = 52;
  std::string bmp = makeBmp(fields, [](int ix, int iy) {
    bool inside = ix >= 4 && ix < 84 && iy >= 2 && iy < 50;
    return inside ? kEmulator[pattern(ix - 4, iy - 2)] : kEmulator[15];
  });
  ASSERT_EQ(read(bmp.substr(0, bmp.size() - 2 * 88 * 3)), kTaken);
  expectPattern();
}

TEST_F(TrueColourBmp, RefusedFilesLeaveTheImageAlone) {
  auto plain = [](const BmpFields& fields) {
    return makeBmp(fields, [](int x, int y) { return kEmulator[pattern(x, y)]; });
  };
  const std::string good = plain({});
  auto with = [&](auto change) {
    BmpFields fields;
    change(fields);
    return plain(fields);
  };
  const pcimage::PictureStatus notTaken = pcimage::PictureStatus::notTaken;
  struct Case {
    const char* what;
    std::string bytes;
    pcimage::PictureStatus expected;
  } cases[] = {
      {"empty", "", notTaken},
      {"ends inside the header", good.substr(0, 40), notTaken},
      {"ends inside the rows", good.substr(0, good.size() - 1), pcimage::PictureStatus::damaged},
      {"81 x 48", with([](BmpFields& s) { s.width = 81; }), notTaken},
      {"compression 3", with([](BmpFields& s) { s.compression = 3; }), notTaken},
      {"8 bits per pixel", with([](BmpFields& s) { s.bits = 8; }), notTaken},
      {"two planes", with([](BmpFields& s) { s.planes = 2; }), notTaken},
      {"signature BA", with([](BmpFields& s) { s.sig1 = 'A'; }), notTaken},
      {"80 x 96", with([](BmpFields& s) { s.height = 96; }), notTaken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.bytes), c.expected);
    expectUntouched();
  }
  fs::remove(dir_ + "/PIC.BMP");
  EXPECT_EQ(pcimage::readTrueColourBmp(dir_ + "/PIC", image_).status, notTaken);  // missing
  fs::create_directory(dir_ + "/PIC.BMP");
  EXPECT_EQ(pcimage::readTrueColourBmp(dir_ + "/PIC", image_).status, notTaken);  // a directory
  expectUntouched();
}

TEST_F(TrueColourBmp, FoundWhateverTheCaseOfTheName) {
  ASSERT_EQ(read(lofix::patternBmp(), "pic.bmp"), kTaken);
  expectPattern();
}

TEST_F(TrueColourBmp, NamesUpToThePathLimitAreRead) {
  // "<base>.BMP" may take the 4096 bytes of a path with its terminating zero: a path made that
  // long with "./" steps names the same file, one byte longer it is no name.
  ASSERT_TRUE(writeFileBytes(dir_ + "/PIC.BMP", lofix::patternBmp()));
  auto padded = [&](size_t length) {  // the base name of a "<base>.BMP" of `length` bytes
    std::string path = dir_ + "/";
    while (path.size() + 2 + 3 + 4 <= length) path += "./";
    while (path.size() + 3 + 4 < length) path += "/";
    return path + "PIC";
  };
  ASSERT_EQ(padded(4095).size() + 4, 4095u);
  EXPECT_EQ(pcimage::readTrueColourBmp(padded(4095), image_).status, kTaken);
  std::memset(image_.pixels, 7, sizeof image_.pixels);
  EXPECT_EQ(pcimage::readTrueColourBmp(padded(4096), image_).status,
            pcimage::PictureStatus::notTaken);
  expectUntouched();
}

}  // namespace
