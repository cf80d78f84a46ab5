// The fragment format and the raster conversion: buildRasterRow, encodeRax, the .MAP lines, the
// C source text and the .PUT reader. Expected bytes are worked out by hand from the dot rules
// and the file layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fragments/put.h"
#include "fragments/raster.h"
#include "fragments/rasterfiles.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

using namespace fragments;

namespace {

std::vector<uint8_t> row(const RasterColours& colours, std::vector<uint8_t> pixels) {
  std::vector<uint8_t> out(pixels.size() / 7);
  buildRasterRow(pixels, colours, colours.paletteBit, out);
  return out;
}

std::vector<uint8_t> repeat(uint8_t v, size_t n) { return std::vector<uint8_t>(n, v); }

}  // namespace

TEST(Raster, WidthRoundsUpToFourteen) {
  const int cases[][2] = {{0, 0}, {1, 14}, {13, 14}, {14, 14}, {15, 28}, {20, 28}, {280, 280}};
  for (const auto& c : cases) EXPECT_EQ(rasterWidth(c[0]), c[1]) << c[0];
}

TEST(Raster, RowsFollowTheColourRules) {
  RasterColours standard, violet, flipped;
  violet.paletteBit = 0;
  flipped.even = 2;
  flipped.odd = 1;
  struct Case {
    const char* what;
    RasterColours colours;
    std::vector<uint8_t> pixels, bytes;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"white", standard, repeat(3, 14), {0xFF, 0xFF}},
      {"white, violet and green", violet, repeat(3, 14), {0x7F, 0x7F}},
      {"black", standard, repeat(0, 14), {0x80, 0x80}},
      // Dots 0, 2, 4, ..., 12: bits 0, 2, 4, 6 of the first byte, 1, 3, 5 of the second.
      {"even colour", standard, repeat(1, 14), {0xD5, 0xAA}},
      {"even colour flipped", flipped, repeat(1, 14), {0xAA, 0xD5}},
      {"odd colour", standard, repeat(2, 14), {0xAA, 0xD5}},
      // A lone pixel of either colour lights nothing; a pair from an odd column lights the even
      // dot of the pair after it: pixels 3, 4 of colour 1 light dot 4 only.
      {"lone pixels", standard, {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x80}},
      {"pair from an odd column", standard, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x90, 0x80}},
      // Pixels 1, 2 of colour 2 (odd start): dot 2 cleared, dot 3 lit; white at 13 lights 13.
      {"odd pair and white", standard, {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {0x88, 0xC0}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(row(c.colours, c.pixels), c.bytes) << c.what;
}

TEST(Raster, RunLengthEncoding) {
  struct Case {
    std::vector<uint8_t> in, out;
  };
  std::vector<uint8_t> run130 = repeat(0, 130), run64 = repeat(7, 64);
  // clang-format off
  const std::vector<Case> cases = {
      {{0x05, 0x05, 0x05, 0xC3, 0x07}, {0xC3, 0x05, 0xC1, 0xC3, 0x07}},
      {run130, {0xFF, 0x00, 0xFF, 0x00, 0xC4, 0x00}},
      {run64, {0xFF, 0x07, 0x07}},
      {{0xBF, 0xC0, 0xFF}, {0xBF, 0xC1, 0xC0, 0xC1, 0xFF}},
      {{}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<uint8_t> out = {0xAA};  // appended after what is there
    encodeRax(c.in, out);
    out.erase(out.begin());
    EXPECT_EQ(out, c.out);
  }
}

TEST(RowPaletteMap, LinesSetRangesOfRows) {
  struct Case {
    const char* line;
    uint8_t global;
    int first, last;  // rows that change; first > last for none
    uint8_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"y=10 h=5 v=g", 0x80, 10, 14, 0},
      {"Y=190 H=50", 0x80, 190, 191, 0x80},
      {"H=5 V=G", 0x80, 1, 0, 0},
      {"Y=5 V=O", 0, 5, 5, 0x80},
      {"Y=5 H=2 V=7", 0, 5, 6, 0x80},
      {"Y=5 H=2 V=0", 0x80, 5, 6, 0},
      {"Y=5 H=0 V=G", 0x80, 1, 0, 0},
      {"Y=-3 H=4 V=G", 0x80, 1, 0, 0},
      {"Y=192 V=G", 0x80, 1, 0, 0},
      {"Y=3 Y=200 V=G", 0x80, 1, 0, 0},  // a later Y off the raster leaves none
      {"h=  +3 y= 4 v=g v=o", 0, 4, 6, 0x80},
      {"Y=0 H=999 V=G", 0x80, 0, 190, 0},  // H past 191 is 191
      {"Y =5 V=G", 0x80, 1, 0, 0},           // the "=" must follow the letter
      {"XY=7 V=G\r\n", 0x80, 7, 7, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    uint8_t rows[192];
    for (uint8_t& r : rows) r = 0x55;
    applyMapLine(c.line, rows, c.global);
    for (int k = 0; k < 192; ++k) {
      uint8_t want = k >= c.first && k <= c.last ? c.value : 0x55;
      ASSERT_EQ(rows[k], want) << c.line << " row " << k;
    }
  }
}

TEST(RowPaletteMap, FileLinesAndAMissingFile) {
  ScratchDir dir;
  ASSERT_TRUE(writeFileBytes(dir / "PIC.MAP",
                             "Y=1 V=G\r\nY=3 H=2 V=G\n" + std::string(200, 'x') + "Y=9 V=G\n"));
  uint8_t rows[192];
  for (uint8_t& r : rows) r = 0x80;
  ASSERT_EQ(readRowPaletteMap(dir / "pic.map", rows, 0x80), 0);
  const std::vector<int> violet = {1, 3, 4, 9};
  for (int k = 0; k < 12; ++k) {
    bool isViolet = std::find(violet.begin(), violet.end(), k) != violet.end();
    EXPECT_EQ(rows[k], isViolet ? 0 : 0x80) << k;
  }
  EXPECT_EQ(readRowPaletteMap(dir / "NONE.MAP", rows, 0x80), -1);
}

TEST(RasterFiles, CSourceLaysOutBothArrays) {
  // 2 bytes a row, 3 rows: all 8 values of the raw array on one line.
  std::vector<uint8_t> raster = {0x80, 0x80, 0xFF, 0xFF, 0x80, 0x81};
  std::vector<uint8_t> rag = ragBytes(2, 3, raster), rax = raxBytes(2, 3, raster);
  EXPECT_EQ(rag, (std::vector<uint8_t>{2, 3, 0x80, 0x80, 0xFF, 0xFF, 0x80, 0x81}));
  EXPECT_EQ(rax, (std::vector<uint8_t>{2, 3, 0xC2, 0x80, 0xC2, 0xFF, 0x80, 0x81}));
  std::string text = ratText("PIC", rag, rax);
  const std::string head = "/* PIC.rat Embedded Graphics Image Created by\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string rest =
      "\n/* suitable for embedding in Orvek C Apple II Programs */\n"
      "/* width in bytes, height in rasters, data... */\n\n"
      "#define RAW 1\n\n#ifdef RAW\n"
      "/* raw array of Apple II RAG image */\n"
      "unsigned char PIC[8] = {\n"
      "  2,  3,128,128,255,255,128,129};\n"
      "#else\n"
      "/* encoded array of Apple II RAG image */\n"
      "unsigned char PIC[8] = {\n"
      "  2,  3,194,128,194,255,128,129};\n"
      "#endif\n";
  ASSERT_GE(text.size(), rest.size());
  EXPECT_EQ(text.substr(text.size() - rest.size()), rest);
  // The second comment line closes the comment.
  size_t second = text.find('\n') + 1;
  std::string line2 = text.substr(second, text.find('\n', second) - second);
  EXPECT_EQ(line2.substr(line2.size() - 2), "*/");

  // 4 bytes a row, 5 rows: 9 raster bytes on the first line, 11 on the next; the last line
  // holds none but the closing value.
  std::vector<uint8_t> big(20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> bigRag = ragBytes(4, 5, big);
  std::string bigText = ratText("B", bigRag, bigRag);
  const std::string raw =
      "unsigned char B[22] = {\n"
      "  4,  5,  0,  1,  2,  3,  4,  5,  6,  7,  8,\n"
      "  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};\n"
      "\n#else\n";
  EXPECT_NE(bigText.find(raw), std::string::npos) << bigText;
  const std::string encoded =
      "unsigned char B[22] = {\n"
      "  4,  5,  0,  1,  2,  3,  4,  5,  6,  7,  8,\n"
      "  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};\n"
      "#endif\n";
  EXPECT_NE(bigText.find(encoded), std::string::npos) << bigText;
}

TEST(RasterFiles, DosLineEnds) {
  ScratchDir dir;
  ASSERT_EQ(writeDosText(dir / "T.RAT", "a\nb\n"), 0);
  EXPECT_EQ(readFileBytes(dir / "T.RAT"), "a\r\nb\r\n");
  EXPECT_EQ(writeDosText(dir / "no/T.RAT", "a\n"), -1);
}

TEST(PutFile, ReaderChecksMarkerLengthAndSize) {
  // 5 pixels (10 bits) by 2 rows: 2 bytes a row; one byte more after the rows is ignored.
  const std::string good("\xFD\x00\x00\x00\x00\x09\x00\x0A\x00\x02\x00\x6C\x00\xC0\x00\x00", 16);
  auto bytesOf = [](const std::string& text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  PutFragment f;
  ASSERT_EQ(parsePutFragment(bytesOf(good), f), PutResult::Ok);
  EXPECT_EQ(f.width, 5);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.array, (std::vector<uint8_t>{0x0A, 0x00, 0x02, 0x00, 0x6C, 0x00, 0xC0, 0x00}));
  EXPECT_EQ(f.length, 9);
  struct Case {
    std::string bytes;
    PutResult result;
  };
  // clang-format off
  const Case cases[] = {
      {"\xFC" + good.substr(1), PutResult::NotFragment},
      {good.substr(0, 10), PutResult::NotFragment},
      {good.substr(0, 14), PutResult::Short},
      {std::string("\xFD\0\0\0\0\0\0\x82\x02\x01\x00", 11), PutResult::TooLarge},  // 321 pixels
      {std::string("\xFD\0\0\0\0\0\0\x0A\x00\xC9\x00", 11), PutResult::TooLarge},  // 201 rows
  };
  // clang-format on
  for (const Case& c : cases) {
    PutFragment g;
    EXPECT_EQ(parsePutFragment(bytesOf(c.bytes), g), c.result);
  }
  ScratchDir dir;
  ASSERT_TRUE(writeFileBytes(dir / "F.PUT", good));
  ASSERT_EQ(readPutFragment(dir / "f.put", f), PutResult::Ok);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(readPutFragment(dir / "NONE.PUT", f), PutResult::CannotOpen);
  EXPECT_EQ(readPutFragment(dir.path(), f), PutResult::CannotOpen);

  // The writer: header with the array's length + 1, the array, one byte more.
  ASSERT_EQ(writePutFragment(dir / "W.PUT", f.array, 0x1234, 0x0010), 0);
  EXPECT_EQ(readFileBytes(dir / "W.PUT"),
            std::string("\xFD\x34\x12\x10\x00\x09\x00\x0A\x00\x02\x00\x6C\x00\xC0\x00\x00", 16));
  EXPECT_EQ(writePutFragment(dir / "no/W.PUT", f.array, 0, 0), -1);
}
