// The canvas readers: CGA PCX, BSAVE screens and the 16-colour BMPs of both converters, and the
// 24-bit reader and colour identification of pc2dhgr. Expected pixels are worked out by hand from
// the file layouts (CGA pixel values 0..3 show as 0, 2, 1, 15).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apple/lores.h"
#include "pc2dhgr/readers.h"
#include "pcimage/bsave.h"
#include "pcimage/canvas.h"
#include "pcimage/canvas_readers.h"
#include "pcimage/palettebmp.h"
#include "pcimage/pcx.h"
#include "tests/interactive_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

using namespace fixtures;
using pcimage::PictureStatus;
constexpr pcimage::PictureStatus kTaken = pcimage::PictureStatus::taken,
                                 kNotTaken = pcimage::PictureStatus::notTaken,
                                 kDamaged = pcimage::PictureStatus::damaged;

namespace {

// A canvas with a marked tail: bytes 64000..64999 hold 0x77, which no reader may touch.
struct GuardedCanvas {
  std::unique_ptr<pcimage::Canvas> owned = pcimage::makeCanvas();
  pcimage::Canvas& canvas = *owned;
  uint8_t* bytes = canvas.bytes.data();
  GuardedCanvas() {
    for (int i = pcimage::CANVAS_PIXELS; i < pcimage::CANVAS_SIZE; ++i) bytes[i] = 0x77;
  }
  uint8_t at(int x, int y) const { return bytes[y * 320 + x]; }
  bool tailIntact() const {
    for (int i = pcimage::CANVAS_PIXELS; i < pcimage::CANVAS_SIZE; ++i)
      if (bytes[i] != 0x77) return false;
    return true;
  }
  int countNonZero() const {
    int n = 0;
    for (int i = 0; i < pcimage::CANVAS_PIXELS; ++i) n += bytes[i] != 0;
    return n;
  }
};

class CanvasReaders : public ::testing::Test {
 protected:
  ScratchDir scratch;
  const std::string& dir = scratch.path();
  void SetUp() override { ASSERT_FALSE(dir.empty()); }
  // The runs' working colour maps, fresh for each test.
  apple::PcColourMap workingLores = apple::defaultPcToLores;
  apple::PcColourMap workingApple = pc2dhgr::defaultPcToApple;
  std::string put(const std::string& name, const std::string& bytes) {
    writeFileBytes(dir + "/" + name, bytes);
    return dir + "/" + name.substr(0, name.find('.'));
  }

  struct HeaderFault {
    const char* what;
    size_t at;
    std::string bytes;
  };
  // Each fault patched into an otherwise good BMP is refused and stores nothing: the reader's
  // own faults, and the signature and planes checks every BMP reader makes.
  void expectHeaderFaultsRefused(pcimage::CanvasReader reader, const std::string& good,
                                 std::vector<HeaderFault> faults) {
    faults.push_back({"signature BA", 0, "BA"});
    faults.push_back({"signature MM", 0, "MM"});
    faults.push_back({"two planes", 26, std::string("\x02", 1)});
    for (const HeaderFault& k : faults) {
      std::string bytes = good;
      bytes.replace(k.at, k.bytes.size(), k.bytes);
      GuardedCanvas e;
      EXPECT_EQ(reader(put("NO.BMP", bytes), e.canvas, workingApple).status, kNotTaken) << k.what;
      EXPECT_EQ(e.countNonZero(), 0) << k.what;
    }
  }
};

}  // namespace

// PCX data that decodes to `decoded` bytes, then zero bytes up to the 16000 of the picture.
static std::string wholePcx(const std::string& data, int decoded) {
  return pcxHeader() + data + std::string(16000 - decoded, '\0');
}

TEST_F(CanvasReaders, PcxRunsRepeatDataBytesAndCountZeroStoresNothing) {
  // C3 E4: three times 11 10 01 00; C0 55: nothing; 1B: 00 01 10 11.
  std::string base = put("PIC.PCX", wholePcx("\xC3\xE4\xC0\x55\x1B", 4));
  GuardedCanvas c;
  ASSERT_EQ(pcimage::readCgaPcx(base, c.canvas).status, kTaken);
  std::vector<uint8_t> expected = {15, 1, 2, 0, 15, 1, 2, 0, 15, 1, 2, 0, 0, 2, 1, 15};
  EXPECT_EQ(std::vector<uint8_t>(c.bytes, c.bytes + 16), expected);
  EXPECT_EQ(c.countNonZero(), 12);
}

TEST_F(CanvasReaders, PcxRunsCrossScanLines) {
  // 79 zero bytes, then a run of 2 x 0xFF: the last four pixels of row 0 and the first four of
  // row 1.
  std::string data(79, '\0');
  data += "\xC2\xFF";
  std::string base = put("PIC.PCX", wholePcx(data, 81));
  GuardedCanvas c;
  ASSERT_EQ(pcimage::readCgaPcx(base, c.canvas).status, kTaken);
  for (int x = 316; x < 320; ++x) EXPECT_EQ(c.at(x, 0), 15);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(c.at(x, 1), 15);
  EXPECT_EQ(c.countNonZero(), 8);
}

TEST_F(CanvasReaders, PcxHeadersRefused) {
  struct Case {
    const char* what;
    int offset, value;
  } cases[] = {
      {"bits per pixel 1", 3, 1}, {"planes 4", 65, 4},           {"manufacturer 9", 0, 9},
      {"encoding 0", 2, 0},       {"40 bytes per line", 66, 40},
  };
  for (const Case& k : cases) {
    std::string h = pcxHeader();
    h[k.offset] = static_cast<char>(k.value);
    std::string base = put("BAD.PCX", h + "\x55");
    GuardedCanvas c;
    EXPECT_FALSE(pcimage::checkCgaPcxHeader(base + ".PCX")) << k.what;
    EXPECT_EQ(pcimage::readCgaPcx(base, c.canvas).status, kNotTaken) << k.what;
    EXPECT_EQ(c.countNonZero(), 0) << k.what;
  }
  for (auto [xmax, ymax] : {std::pair{639, 199}, {320, 199}, {319, 399}, {319, 198}}) {
    std::string other = put("OTHER.PCX", pcxHeader(0, 0, xmax, ymax));
    EXPECT_FALSE(pcimage::checkCgaPcxHeader(other + ".PCX")) << xmax + 1 << " x " << ymax + 1;
  }
  EXPECT_FALSE(pcimage::checkCgaPcxHeader(put("SHORT.PCX", pcxHeader().substr(0, 100)) + ".PCX"));
  EXPECT_FALSE(pcimage::checkCgaPcxHeader(dir + "/MISSING.PCX"));
  // Only the differences count: a window from (10, 20) to (329, 219) is 320 x 200.
  EXPECT_TRUE(pcimage::checkCgaPcxHeader(put("MOVED.PCX", pcxHeader(10, 20, 329, 219)) + ".PCX"));
}

TEST_F(CanvasReaders, PcxPastTheCanvasAndShortFilesStoreNothingOutside) {
  // 300 runs of 63 x 0xFF = 75600 pixels, more than the 64000 of the canvas.
  std::string data;
  for (int i = 0; i < 300; ++i) data += "\xFF\xFF";
  GuardedCanvas c;
  ASSERT_EQ(pcimage::readCgaPcx(put("BIG.PCX", pcxHeader() + data), c.canvas).status, kTaken);
  EXPECT_EQ(c.countNonZero(), 64000);
  EXPECT_TRUE(c.tailIntact());
  // A count byte with no data byte after it at the end of the file: nothing stored, damaged.
  GuardedCanvas d;
  EXPECT_EQ(pcimage::readCgaPcx(put("CUT.PCX", pcxHeader() + "\xC5"), d.canvas).status, kDamaged);
  EXPECT_EQ(d.countNonZero(), 0);
  EXPECT_TRUE(d.tailIntact());
}

// A file of the reader's kind that ends before its picture does is damaged, and says what is
// missing: pixels decoded for a PCX, bytes for the others.
TEST_F(CanvasReaders, FilesCutShortAreDamagedAndSayWhatIsMissing) {
  std::string halfPcx;
  for (int i = 0; i < 8000; ++i) halfPcx += '\x55';  // 32000 pixels, one data byte each 4
  const std::string bas = bsaveScreen([](int, int) -> uint8_t { return 0xFF; });
  const std::string sixteen = paletteBmp(320, 200, windowsPalette, [](int, int) { return 1; });
  const std::string screen16 = paletteBmp(280, 192, windowsPalette, [](int, int) { return 1; });
  const std::string bgr24 = trueColourBmp(320, 200, [](int, int) { return Colour{255, 0, 0}; });
  const std::string tall24 = trueColourBmp(280, 384, [](int, int) { return Colour{255, 0, 0}; });
  struct Case {
    const char* file;
    pcimage::CanvasReader reader;
    std::string bytes;
    const char* missing;
  } cases[] = {
      {"H.PCX", pcimage::readCgaPcxCanvas, pcxHeader() + halfPcx, "32000 of the 64000 pixels"},
      {"H.BAS", pcimage::readBsaveCanvas, bas.substr(0, 8199), "8199 of the 16199 bytes"},
      // The last odd row ends 80 bytes before the 16384 of screen memory: those may be missing.
      {"H.BAS", pcimage::readBsaveCanvas, bas.substr(0, 16198), "16198 of the 16199 bytes"},
      {"H.BMP", pcimage::readPaletteBmp, sixteen.substr(0, 200), "200 of the 32118 bytes"},
      {"H.BMP", pc2dhgr::readScreenPaletteBmp, screen16.substr(0, 13000),
       "13000 of the 26998 bytes"},
      {"H.BMP", pc2dhgr::readScreenTrueColourBmp, bgr24.substr(0, 100000),
       "100000 of the 192054 bytes"},
      // Of 384 rows bottom first only the upper 192, the last in the file, are read.
      {"H.BMP", pc2dhgr::readScreenTrueColourBmp, tall24.substr(0, 300000),
       "300000 of the 322614 bytes"},
  };
  for (const Case& k : cases) {
    GuardedCanvas c;
    apple::PcColourMap map = pc2dhgr::defaultPcToApple;
    pcimage::PictureRead read = k.reader(put(k.file, k.bytes), c.canvas, map);
    EXPECT_EQ(read.status, kDamaged) << k.file << " " << k.missing;
    EXPECT_EQ(read.reason, dir + "/" + k.file + " ends after " + k.missing + " its picture needs");
    EXPECT_TRUE(c.tailIntact());
  }
  // Whole files of the same kinds are taken; the BSAVE screen without its last 192 bytes too.
  GuardedCanvas whole;
  apple::PcColourMap map = pc2dhgr::defaultPcToApple;
  EXPECT_EQ(pcimage::readBsaveCanvas(put("W.BAS", bas.substr(0, 16199)), whole.canvas, map).status,
            kTaken);
  EXPECT_EQ(pc2dhgr::readScreenTrueColourBmp(put("W.BMP", tall24), whole.canvas, map).status,
            kTaken);
}

TEST_F(CanvasReaders, BsaveScreenInterleavesEvenAndOddRows) {
  // Even rows 0x55 (pixels 2), odd rows 0xAA (pixels 1); row 0 starts 1B, row 199 ends E4.
  std::string bytes = bsaveScreen([](int y, int i) -> uint8_t {
    if (y == 0 && i == 0) return 0x1B;
    if (y == 199 && i == 79) return 0xE4;
    return y % 2 == 0 ? 0x55 : 0xAA;
  });
  GuardedCanvas c;
  ASSERT_EQ(pcimage::readBsaveScreen(put("PIC.BAS", bytes), c.canvas).status, kTaken);
  EXPECT_EQ(std::vector<uint8_t>(c.bytes, c.bytes + 6), (std::vector<uint8_t>{0, 2, 1, 15, 2, 2}));
  EXPECT_EQ(c.at(319, 0), 2);
  EXPECT_EQ(c.at(0, 1), 1);
  EXPECT_EQ(c.at(100, 198), 2);
  EXPECT_EQ(c.at(315, 199), 1);
  EXPECT_EQ(std::vector<uint8_t>(c.bytes + 199 * 320 + 316, c.bytes + 64000),
            (std::vector<uint8_t>{15, 1, 2, 0}));
  EXPECT_TRUE(c.tailIntact());
}

TEST_F(CanvasReaders, BsaveOtherSegmentRefusedAndShortFileDamaged) {
  GuardedCanvas c;
  for (uint16_t segment : {0xA000, 0xB801}) {
    std::string other = bsaveScreen([](int, int) -> uint8_t { return 0xFF; }, segment);
    EXPECT_EQ(pcimage::readBsaveScreen(put("OTHER.BAS", other), c.canvas).status, kNotTaken)
        << segment;
  }
  std::string notBsave = bsaveScreen([](int, int) -> uint8_t { return 0xFF; });
  notBsave[0] = '\xFE';
  EXPECT_EQ(pcimage::readBsaveScreen(put("NOT.BAS", notBsave), c.canvas).status, kNotTaken);
  EXPECT_EQ(c.countNonZero(), 0);
  EXPECT_EQ(pcimage::readBsaveScreen(dir + "/MISSING", c.canvas).status, kNotTaken);
  // Header and 100 bytes: damaged, and nothing of it stored.
  std::string shortFile = std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7) + std::string(100, '\xFF');
  EXPECT_EQ(pcimage::readBsaveScreen(put("CUT.BAS", shortFile), c.canvas).status, kDamaged);
  EXPECT_EQ(c.countNonZero(), 0);
  EXPECT_TRUE(c.tailIntact());
}

TEST_F(CanvasReaders, SixteenColourBmpSitsTopLeftThroughThePaletteMap) {
  // The palette is PC palette 2 in PC colour order, so index i maps as PC colour i:
  // 0 2 4 6 1 3 8 5 15 7 12 14 9 11 13 15.
  const uint8_t pcMap[16] = {0, 2, 4, 6, 1, 3, 8, 5, 15, 7, 12, 14, 9, 11, 13, 15};
  // clang-format off
  const std::vector<Colour> pc = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
      {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80},
      {0xC0, 0xC0, 0xC0}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
      {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
  };
  // clang-format on
  struct Size {
    int width, height, rowBytes;
  } sizes[] = {
      {7, 3, 4},  // 4 bytes of pixels, no padding
      {5, 3, 4},  // 3 bytes of pixels and 1 of padding
      {9, 2, 8},  // 5 bytes of pixels and 3 of padding
  };
  for (const Size& z : sizes) {
    SCOPED_TRACE(testing::Message() << z.width << " x " << z.height);
    std::string bytes = paletteBmp(
        z.width, z.height, pc, [](int x, int y) { return x + 5 * y; }, z.rowBytes);
    ASSERT_EQ(bytes.size(), 118u + static_cast<size_t>(z.rowBytes * z.height));
    // Padding bytes that read as pixels would show as colour 15.
    for (int r = 0; r < z.height; ++r)
      for (int i = (z.width + 1) / 2; i < z.rowBytes; ++i) bytes[118 + r * z.rowBytes + i] = '\xFF';
    GuardedCanvas c;
    ASSERT_EQ(pcimage::readPaletteBmp(put("PIC.BMP", bytes), c.canvas, workingLores).status,
              kTaken);
    for (int y = 0; y < z.height; ++y)
      for (int x = 0; x < z.width; ++x)
        EXPECT_EQ(c.at(x, y), pcMap[(x + 5 * y) % 16]) << x << "," << y;
    int nonZero = 0;
    for (int y = 0; y < z.height; ++y)
      for (int x = 0; x < z.width; ++x) nonZero += c.at(x, y) != 0;
    EXPECT_EQ(c.countNonZero(), nonZero);
  }
}

TEST_F(CanvasReaders, SixteenColourBmpPaletteMaps) {
  // The Windows palette in its own order: each entry maps as the PC colour it is.
  const uint8_t windowsMap[16] = {0, 1, 4, 8, 2, 3, 6, 15, 5, 9, 12, 13, 7, 11, 14, 15};
  auto everyIndex = [](int x, int) { return x; };
  GuardedCanvas c;
  std::string win = paletteBmp(16, 1, windowsPalette, everyIndex);
  ASSERT_EQ(pcimage::readPaletteBmp(put("WIN.BMP", win), c.canvas, workingLores).status, kTaken);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(c.at(x, 0), windowsMap[x]) << x;
  // One entry (5) that is no PC colour even quantised: the default map for all 16 entries,
  // those before entry 5 included.
  const uint8_t defaultMap[16] = {0, 2, 4, 6, 1, 3, 8, 5, 15, 7, 12, 14, 9, 11, 13, 15};
  std::vector<Colour> odd = windowsPalette;
  odd[5] = {0x12, 0x34, 0x56};
  GuardedCanvas d;
  std::string oddBmp = paletteBmp(16, 1, odd, everyIndex);
  ASSERT_EQ(pcimage::readPaletteBmp(put("ODD.BMP", oddBmp), d.canvas, workingLores).status, kTaken);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(d.at(x, 0), defaultMap[x]) << x;
}

TEST_F(CanvasReaders, SixteenColourBmpLimits) {
  auto zero = [](int, int) { return 1; };
  auto changed = [&](size_t at, const std::string& bytes) {
    return paletteBmp(320, 200, windowsPalette, zero).replace(at, bytes.size(), bytes);
  };
  struct Case {
    const char* what;
    std::string bytes;
    pcimage::PictureStatus expected;
    int pixels;  // stored
  } cases[] = {
      {"320 x 200", paletteBmp(320, 200, windowsPalette, zero), kTaken, 64000},
      {"321 x 200", paletteBmp(321, 200, windowsPalette, zero), kNotTaken, 0},
      {"320 x 201", paletteBmp(320, 201, windowsPalette, zero), kNotTaken, 0},
      {"8 bits", bmpHeaders(8, 1, 8), kNotTaken, 0},
      {"RLE", bmpHeaders(8, 1, 4, 2), kNotTaken, 0},
      {"two planes", changed(26, std::string("\x02\0", 2)), kNotTaken, 0},
      {"signature BA", changed(0, "BA"), kNotTaken, 0},
      {"signature MM", changed(0, "MM"), kNotTaken, 0},
      // The rows follow the 16 palette entries whatever the header's pixel offset says.
      {"pixel offset 2000", changed(10, std::string("\xD0\x07\0\0", 4)), kTaken, 64000},
      {"pixel offset 54", changed(10, std::string("\x36\0\0\0", 4)), kTaken, 64000},
      // Headers and palette only, or the last row without its padding.
      {"no rows", paletteBmp(320, 200, windowsPalette, zero).substr(0, 118), kDamaged, 0},
      {"no padding at the end", paletteBmp(318, 200, windowsPalette, zero).substr(0, 32117), kTaken,
       318 * 200},
  };
  for (const Case& k : cases) {
    GuardedCanvas c;
    EXPECT_EQ(pcimage::readPaletteBmp(put("T.BMP", k.bytes), c.canvas, workingLores).status,
              k.expected)
        << k.what;
    EXPECT_EQ(c.countNonZero(), k.pixels) << k.what;
    EXPECT_TRUE(c.tailIntact());
  }
}

TEST(ReferenceColours, MatchesAndQuantises) {
  struct Case {
    uint8_t r, g, b;
    int pc;     // PC colour number, -1 for none
    int apple;  // through defaultPcToApple
  } cases[] = {
      {250, 10, 10, 12, 9},    // quantises to FF 00 00: PC 12 of the first PC palette, orange
      {200, 200, 200, 8, 10},  // quantises to AA AA AA: the fourth PC palette's light grey
      {208, 0, 48, 4, 1},      // exactly the magenta of the double hi-res colours
      {96, 160, 255, 9, 7},    // exactly light blue
      {192, 192, 192, 8, 10},  // light grey stays light grey
      {0xAA, 0x55, 0x00, -1, -1},
      // The level edges: 43 and 128 on every channel, 224 for red and 213 for green.
      {0xAA, 0x2A, 0x00, 4, 1},    // AA 00 00 of the fourth PC palette
      {0xAA, 0x2B, 0x00, -1, -1},  // AA 55 00
      {0x2A, 0x00, 0xAA, 1, 2},    // 00 00 AA
      {0x2B, 0x00, 0xAA, -1, -1},  // 55 00 AA
      {0x7F, 0x00, 0x00, -1, -1},  // 55 00 00
      {0x80, 0x00, 0x01, 4, 1},    // AA 00 00
      {0x00, 0x7F, 0x00, -1, -1},  // 00 55 00
      {0x01, 0x80, 0x00, 2, 4},    // 00 AA 00
      {0xE0, 0x00, 0x00, 12, 9},   // FF 00 00
      {0xDF, 0x00, 0x00, 4, 1},    // AA 00 00
      {0x00, 0xD5, 0x00, 10, 12},  // 00 FF 00, the double hi-res green
      {0x00, 0xD4, 0x00, 2, 4},    // 00 AA 00
  };
  for (const Case& k : cases) {
    int pc = pc2dhgr::matchReferenceColour(k.r, k.g, k.b);
    EXPECT_EQ(pc, k.pc) << int(k.r) << " " << int(k.g) << " " << int(k.b);
    if (pc >= 0) {
      EXPECT_EQ(pc2dhgr::defaultPcToApple[pc], k.apple);
    }
  }
}

// The matcher answers from a table; the answers must be those of the rule, scanning the five
// palettes for the colour, then for it rounded to 00 55 AA FF. Whether a colour hits a palette
// exactly depends on its components being among the palettes' values, and the rounding on which
// side of 43, 128 and 213 (red 224) each lies, so every class of colour is covered by all
// combinations of those values, their neighbours and the rounding edges.
TEST(ReferenceColours, TheTableGivesTheAnswersOfTheRule) {
  auto scan = [](uint8_t r, uint8_t g, uint8_t b) {
    for (const auto& table : pc2dhgr::referencePalettes)
      for (int i = 0; i < 16; ++i)
        if (table[i].r == r && table[i].g == g && table[i].b == b) return i;
    return -1;
  };
  auto round = [](uint8_t v, int top) -> uint8_t {
    return v < 43 ? 0x00 : v < 128 ? 0x55 : v < top ? 0xAA : 0xFF;
  };
  std::vector<int> values = {0, 42, 43, 127, 128, 212, 213, 223, 224, 255};
  for (const auto& table : pc2dhgr::referencePalettes)
    for (const apple::Rgb& c : table)
      for (int v : {c.r, c.g, c.b})
        for (int n : {v - 1, v, v + 1})
          if (n >= 0 && n <= 255) values.push_back(n);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  int exact = 0;
  for (int r : values)
    for (int g : values)
      for (int b : values) {
        int want = scan(r, g, b);
        exact += want >= 0;
        if (want < 0) want = scan(round(r, 224), round(g, 213), round(b, 213));
        ASSERT_EQ(pc2dhgr::matchReferenceColour(r, g, b), want) << r << " " << g << " " << b;
      }
  EXPECT_GE(exact, 40) << "the palettes' own colours are among those tried";
}

TEST_F(CanvasReaders, ScreenTrueColourBmpSizes) {
  auto red = [](int, int) { return Colour{250, 10, 10}; };
  // 320 x 400: the upper 200 rows (orange after matching) are kept, the lower ones dropped.
  GuardedCanvas c;
  std::string tall = trueColourBmp(320, 400, [](int, int y) {
    return y < 200 ? Colour{250, 10, 10} : Colour{0, 0, 255};
  });
  ASSERT_EQ(pc2dhgr::readScreenTrueColourBmp(put("TALL.BMP", tall), c.canvas, workingApple).status,
            kTaken);
  EXPECT_EQ(c.at(0, 0), 9);
  EXPECT_EQ(c.at(319, 199), 9);
  EXPECT_EQ(c.countNonZero(), 64000);
  // 280 x 192 at (20, 4) of a cleared canvas; an unknown colour is black.
  GuardedCanvas d;
  for (int i = 0; i < 64000; ++i) d.bytes[i] = 3;
  std::string small = trueColourBmp(280, 192, [](int x, int y) {
    if (x == 0 && y == 0) return Colour{170, 85, 0};
    return Colour{208, 0, 48};
  });
  ASSERT_EQ(
      pc2dhgr::readScreenTrueColourBmp(put("SMALL.BMP", small), d.canvas, workingApple).status,
      kTaken);
  EXPECT_EQ(d.at(20, 4), 0);
  EXPECT_EQ(d.at(21, 4), 1);
  EXPECT_EQ(d.at(299, 195), 1);
  EXPECT_EQ(d.at(19, 100), 0);
  EXPECT_EQ(d.at(300, 100), 0);
  EXPECT_EQ(d.at(100, 3), 0);
  EXPECT_EQ(d.at(100, 196), 0);
  EXPECT_EQ(d.countNonZero(), 280 * 192 - 1);
  // 280 x 384: the upper 192 rows (magenta) are kept, the lower ones (medium blue) dropped.
  GuardedCanvas t;
  std::string tallSmall = trueColourBmp(280, 384, [](int, int y) {
    return y < 192 ? Colour{208, 0, 48} : Colour{0, 0, 255};
  });
  ASSERT_EQ(
      pc2dhgr::readScreenTrueColourBmp(put("TALLER.BMP", tallSmall), t.canvas, workingApple).status,
      kTaken);
  EXPECT_EQ(t.at(20, 4), 1);
  EXPECT_EQ(t.at(299, 195), 1);
  EXPECT_EQ(t.at(19, 4), 0);
  EXPECT_EQ(t.countNonZero(), 280 * 192);
  const std::pair<int, int> refused[] = {{320, 201}, {280, 200}, {160, 96}};
  for (auto [w, h] : refused) {
    GuardedCanvas e;
    std::string no = trueColourBmp(w, h, red);
    EXPECT_EQ(pc2dhgr::readScreenTrueColourBmp(put("NO.BMP", no), e.canvas, workingApple).status,
              kNotTaken)
        << w << " x " << h;
  }
  expectHeaderFaultsRefused(pc2dhgr::readScreenTrueColourBmp, trueColourBmp(320, 200, red),
                            {{"compression 1", 30, std::string("\x01", 1)},
                             {"32 bits per pixel", 28, std::string("\x20", 1)}});
  // Width compared as a whole 32-bit value: 320 + 65536 is not 320.
  std::string wide = trueColourBmp(320, 200, red);
  wide[20] = 1;
  EXPECT_EQ(pc2dhgr::readScreenTrueColourBmp(put("WIDE.BMP", wide), c.canvas, workingApple).status,
            kNotTaken);
}

TEST_F(CanvasReaders, ScreenPaletteBmpSizesAndMap) {
  // The double hi-res colours in PC colour order: entry i is PC colour i, so index i gives
  // 0 2 4 6 1 3 8 5 10 7 12 14 9 11 13 15.
  const uint8_t appleMap[16] = {0, 2, 4, 6, 1, 3, 8, 5, 10, 7, 12, 14, 9, 11, 13, 15};
  std::vector<Colour> table1 = {
      {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 0, 255},
      {208, 0, 48},    {255, 0, 255},   {128, 80, 0},  {128, 128, 128},
      {192, 192, 192}, {96, 160, 255},  {0, 255, 0},   {64, 255, 144},
      {255, 128, 0},   {255, 144, 128}, {255, 255, 0}, {255, 255, 255},
  };
  // Rows are not padded: 140 bytes for 280 pixels.
  std::string bytes = paletteBmp(
      280, 192, table1, [](int x, int) { return x % 16; }, 140);
  ASSERT_EQ(bytes.size(), 118u + 140u * 192u);
  GuardedCanvas c;
  for (int i = 0; i < 64000; ++i) c.bytes[i] = 3;
  ASSERT_EQ(pc2dhgr::readScreenPaletteBmp(put("PIC.BMP", bytes), c.canvas, workingApple).status,
            kTaken);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(c.at(20 + x, 4), appleMap[x]) << x;
  EXPECT_EQ(c.at(20 + 279, 195), appleMap[279 % 16]);
  EXPECT_EQ(c.at(19, 4), 0);
  EXPECT_EQ(c.at(20, 3), 0);
  // An entry that is no reference colour: the default map for every entry.
  table1[0] = {0x12, 0x34, 0x56};
  table1[1] = {255, 0, 0};  // would be PC 12 (orange) if the palette were taken
  GuardedCanvas d;
  std::string odd = paletteBmp(
      320, 200, table1, [](int x, int) { return x % 16; }, 160);
  ASSERT_EQ(pc2dhgr::readScreenPaletteBmp(put("ODD.BMP", odd), d.canvas, workingApple).status,
            kTaken);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(d.at(x, 199), appleMap[x]) << x;
  const std::pair<int, int> refused[] = {{320, 199}, {7, 3}, {280, 200}};
  for (auto [w, h] : refused) {
    GuardedCanvas e;
    EXPECT_EQ(pc2dhgr::readScreenPaletteBmp(
                  put("NO.BMP", paletteBmp(w, h, table1, [](int, int) { return 1; })), e.canvas,
                  workingApple)
                  .status,
              kNotTaken)
        << w << " x " << h;
  }
  expectHeaderFaultsRefused(pc2dhgr::readScreenPaletteBmp,
                            paletteBmp(
                                320, 200, table1, [](int, int) { return 1; }, 160),
                            {{"compression 2", 30, std::string("\x02", 1)},
                             {"8 bits per pixel", 28, std::string("\x08", 1)}});
}
