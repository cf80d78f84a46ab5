// BMPs as today's tools write them, through pc2lgr and pc2dhgr end to end: the larger V5
// header (the rows at the header's pixel offset), top-down rows, and compressed or bit-field
// files refused with a line saying what they are. Each variant is made from a plain BMP with
// the 40-byte header, by hand or by ImageMagick, and must give exactly the files the plain one
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/interactive_fixtures.h"
#include "tests/lores_fixtures.h"
#include "tests/support/cli.h"

namespace {

void putDword(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t dwordAt(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The same picture with a 124-byte (V5) information header: 84 more header bytes, the palette
// after them, then 12 bytes that are no pixels before the rows at the new pixel offset.
std::string withV5Header(const std::string& bmp, size_t paletteBytes) {
  std::string out = bmp.substr(0, 54) + std::string(84, '\0') + bmp.substr(54, paletteBytes) +
                    std::string(12, '\x5A') + bmp.substr(54 + paletteBytes);
  putDword(out, 2, static_cast<uint32_t>(out.size()));
  putDword(out, 10, static_cast<uint32_t>(14 + 124 + paletteBytes + 12));
  putDword(out, 14, 124);
  return out;
}

// The same picture stored top row first, its height negative.
std::string topDown(const std::string& bmp, size_t pixelStart, size_t rowBytes) {
  size_t rows = (bmp.size() - pixelStart) / rowBytes;
  std::string out = bmp.substr(0, pixelStart);
  for (size_t r = rows; r-- > 0;) out += bmp.substr(pixelStart + r * rowBytes, rowBytes);
  putDword(out, 22, static_cast<uint32_t>(-static_cast<int32_t>(dwordAt(bmp, 22))));
  return out;
}

// The files a run left, its input left out.
std::map<std::string, std::string> outputs(CliResult r) {
  r.files.erase("PIC.BMP");
  return r.files;
}

CliResult run(const std::string& program, const std::string& bmp, const std::string& keys = "") {
  CliOptions o;
  o.files["PIC.BMP"] = bmp;
  o.stdinData = keys;
  o.env = {{"SIXKIT_VIDEO", "headless"}, {"SIXKIT_SCREENSHOT", ""}};
  return runProgram(program, {"PIC.BMP", "OUT"}, o);
}

struct Variant {
  const char* what;
  std::string bmp;
};

// Every variant gives the plain file's outputs, and the plain file gives some.
void expectSameOutputs(const std::string& program, const std::string& plain,
                       const std::vector<Variant>& variants, const std::string& keys) {
  CliResult base = run(program, plain, keys);
  ASSERT_EQ(base.status, 0) << base.out;
  ASSERT_GE(outputs(base).size(), 2u);
  for (const Variant& v : variants) {
    CliResult r = run(program, v.bmp, keys);
    EXPECT_EQ(r.status, 0) << v.what << "\n" << r.out;
    EXPECT_EQ(r.out, base.out) << v.what;
    EXPECT_TRUE(outputs(r) == outputs(base)) << v.what;
  }
}

// ImageMagick's own BMP of a picture: a V5 header when it writes 24 bits.
std::string magickCopy(const std::string& bmp) {
  if (imageMagickConvert().empty()) return "";
  CliOptions o;
  o.files["IN.BMP"] = bmp;
  CliResult r = runTool(imageMagickConvert(), {"IN.BMP", "-type", "TrueColor", "OUT.BMP"}, o);
  if (r.status != 0) return "";
  return r.files["OUT.BMP"];
}

}  // namespace

TEST(BmpLayouts, Pc2lgrReadsV5AndTopDownTrueColourBmps) {
  // 160 x 96: every other column and row is used, so a shift of the rows would show.
  std::string plain = lofix::makeBmp({160, 96}, [](int x, int y) {
    return lofix::kEmulator[lofix::pattern(x / 2 + y % 3, y / 2)];
  });
  std::vector<Variant> variants = {
      {"V5 header", withV5Header(plain, 0)},
      {"top-down", topDown(plain, 54, 480)},
      {"V5 header, top-down", topDown(withV5Header(plain, 0), 150, 480)},
  };
  std::string magick = magickCopy(plain);
  if (!magick.empty()) {
    EXPECT_EQ(dwordAt(magick, 14), 124u) << "ImageMagick wrote another header";
    variants.push_back({"ImageMagick's BMP", magick});
  }
  expectSameOutputs("pc2lgr", plain, variants, "");
}

TEST(BmpLayouts, Pc2lgrReadsV5AndTopDownSixteenColourBmps) {
  std::string plain = fixtures::paletteBmp(200, 120, fixtures::windowsPalette,
                                           [](int x, int y) { return (x / 3 + y) % 16; });
  std::vector<Variant> variants = {
      {"V5 header", withV5Header(plain, 64)},
      {"top-down", topDown(plain, 118, 100)},
  };
  expectSameOutputs("pc2lgr", plain, variants, " S");
}

TEST(BmpLayouts, Pc2dhgrReadsV5AndTopDownBmps) {
  std::string trueColour = fixtures::trueColourBmp(320, 200, [](int x, int y) {
    const uint8_t levels[4] = {0x00, 0x55, 0xAA, 0xFF};
    return fixtures::Colour{levels[x % 4], levels[y % 4], levels[(x / 4 + y) % 4]};
  });
  std::vector<Variant> variants = {
      {"V5 header", withV5Header(trueColour, 0)},
      {"top-down", topDown(trueColour, 54, 960)},
  };
  std::string magick = magickCopy(trueColour);
  if (!magick.empty()) variants.push_back({"ImageMagick's BMP", magick});
  expectSameOutputs("pc2dhgr", trueColour, variants, " S");

  std::string palette = fixtures::paletteBmp(320, 200, fixtures::windowsPalette,
                                             [](int x, int y) { return (x + 2 * y) % 16; });
  expectSameOutputs(
      "pc2dhgr", palette,
      {{"V5 header", withV5Header(palette, 64)}, {"top-down", topDown(palette, 118, 160)}}, " S");
}

// What the refusal says: the file, its kind of compression, and what the program reads.
TEST(BmpLayouts, CompressedAndBitFieldBmpsAreRefusedSayingWhatTheyAre) {
  std::string plain =
      fixtures::paletteBmp(320, 200, fixtures::windowsPalette, [](int x, int) { return x % 16; });
  const struct {
    uint32_t compression;
    const char* kind;
  } cases[] = {{1, "RLE8 compression"}, {2, "RLE4 compression"}, {3, "bit-field pixels"},
               {4, "JPEG data"},        {5, "PNG data"},         {9, "compression type 9"}};
  const std::string lgrBanner =
      "PC2LGR Version 3.0 - PC pictures to Apple II lo-res - (c) the sixkit developers\n";
  const std::string dhgrBanner =
      "PC2DHGR Version 3.0\nPC pictures to Apple II double hi-res - (c) the sixkit developers\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string bmp = plain;
    putDword(bmp, 30, c.compression);
    const std::string refused =
        "PIC.BMP is an Unsupported Format or cannot be opened.\n"
        "PIC.BMP is a BMP with " +
        std::string(c.kind);
    CliResult l = run("pc2lgr", bmp, " S");
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.out,
              lgrBanner + refused + "; only uncompressed 24-bit and 16-colour BMPs are read.\n");
    CliResult d = run("pc2dhgr", bmp, " S");
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              dhgrBanner + refused + "; only uncompressed 16-colour and 24-bit BMPs are read.\n");
    EXPECT_EQ(outputs(l).size() + outputs(d).size(), 0u);
  }
}
