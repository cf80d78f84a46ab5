// sixpic: placing and resampling, the picture decoders against ImageMagick and djpeg, the
// command line and its errors, and every written file read back by the toolkit's own programs
// to the pixels of the preview.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apple/lores.h"
#include "platform/bytes.h"
#include "sixpic/colour.h"
#include "sixpic/convert.h"
#include "sixpic/decode.h"
#include "sixpic/resample.h"
#include "tests/support/cli.h"

using namespace sixpic;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

RgbPicture decodeOrFail(const std::string& bytes, const char* what) {
  RgbPicture picture;
  std::string reason;
  std::vector<uint8_t> data = bytesOf(bytes);
  EXPECT_EQ(decodePicture(data.data(), data.size(), DecodeOptions{}, picture, reason),
            DecodeResult::Ok)
      << what << ": " << reason;
  return picture;
}

// A 24-bit BMP, bottom row first, written here byte by byte (headers as in the BMP layout).
std::string bmp24(int w, int h, const std::vector<uint8_t>& rgb, bool topDown = false) {
  const int stride = (3 * w + 3) & ~3;
  std::string out(54 + static_cast<size_t>(stride) * h, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  p[0] = 'B';
  p[1] = 'M';
  platform::writeDword(p + 2, static_cast<uint32_t>(out.size()));
  platform::writeDword(p + 10, 54);
  platform::writeDword(p + 14, 40);
  platform::writeDword(p + 18, static_cast<uint32_t>(w));
  platform::writeDword(p + 22, static_cast<uint32_t>(topDown ? -h : h));
  platform::writeWord(p + 26, 1);
  platform::writeWord(p + 28, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p + 54 + static_cast<size_t>(stride) * (topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        row[3 * x + c] = rgb[3 * (static_cast<size_t>(y) * w + x) + 2 - c];
  }
  return out;
}

// A baseline JPEG of the pixels, written here with libjpeg; with `orientation` an EXIF block
// (APP1: "Exif\0\0", a little-endian TIFF header, IFD0 with the one tag 0x0112) that says how
// to turn it; with `icc` that colour profile (APP2 pieces, by libjpeg).
using RowMaker = std::function<void(int y, uint8_t* rgb)>;

RowMaker rowsOf(const std::vector<uint8_t>& rgb, int w) {
  return [&rgb, w](int y, uint8_t* out) {
    std::memcpy(out, rgb.data() + 3 * static_cast<size_t>(w) * y, 3 * static_cast<size_t>(w));
  };
}

std::string jpegOf(int w, int h, const RowMaker& rows, int orientation = 0,
                   const std::string& icc = "") {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  if (orientation) {
    const uint8_t exif[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42,
                            0,    8,    0,   0,   0,  // IFD0 at 8
                            1,    0,                  // one entry
                            0x12, 0x01, 3,   0,   1, 0, 0,   0,   static_cast<uint8_t>(orientation),
                            0,    0,    0,   0,   0, 0, 0};  // no next IFD
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
  }
  if (!icc.empty())
    jpeg_write_icc_profile(&c, reinterpret_cast<const JOCTET*>(icc.data()),
                           static_cast<unsigned>(icc.size()));
  std::vector<uint8_t> row(3 * static_cast<size_t>(w));
  while (c.next_scanline < c.image_height) {
    rows(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW one[1] = {row.data()};
    jpeg_write_scanlines(&c, one, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

// A PNG chunk: length, type, data, CRC of type and data.
std::string pngChunk(const char* type, const std::string& data) {
  std::string out(4, '\0');
  const uint32_t n = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(n >> (24 - 8 * i));
  std::string body = std::string(type, 4) + data;
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  out += body;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(crc >> (24 - 8 * i));
  return out;
}

// An 8-bit RGB PNG put together here: IHDR, the chunks given (colour chunks), the rows deflated
// (with `extra` raw bytes past the picture's own), IEND.
std::string pngOf(uint32_t w, uint32_t h, const RowMaker& rows, const std::string& chunks = "",
                  size_t extra = 0) {
  std::string ihdr(13, '\0');
  for (int i = 0; i < 4; ++i)
    ihdr[i] = static_cast<char>(w >> (24 - 8 * i)),
    ihdr[4 + i] = static_cast<char>(h >> (24 - 8 * i));
  ihdr[8] = 8;
  ihdr[9] = 2;
  // Deflated a row at a time, so that a picture of 100 megapixels costs its compressed size.
  z_stream zs{};
  deflateInit(&zs, 1);
  std::string z;
  std::vector<uint8_t> row(1 + 3 * static_cast<size_t>(w)), chunk(1 << 16);
  auto deflateSome = [&](uint8_t* in, size_t n, int flush) {
    zs.next_in = in;
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = chunk.data();
      zs.avail_out = static_cast<uInt>(chunk.size());
      deflate(&zs, flush);
      z.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - zs.avail_out);
    } while (zs.avail_out == 0 || (flush == Z_FINISH && zs.avail_in > 0));
  };
  for (uint32_t y = 0; y < h; ++y) {
    rows(static_cast<int>(y), row.data() + 1);
    deflateSome(row.data(), row.size(), Z_NO_FLUSH);
  }
  std::vector<uint8_t> tail(extra, 0);
  deflateSome(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&zs);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + chunks +
         pngChunk("IDAT", z) + pngChunk("IEND", "");
}

// A picture with gradients, flat colours and sharp edges: sky, a red disc, a yellow block.
std::vector<uint8_t> testPicture(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(3) * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
      p[0] = static_cast<uint8_t>(40 + 150 * y / h);
      p[1] = static_cast<uint8_t>(90 + 120 * x / w);
      p[2] = static_cast<uint8_t>(230 - 160 * y / h);
      const int dx = x - w / 3, dy = y - h / 2;
      if (dx * dx + dy * dy < h * h / 16) p[0] = 220, p[1] = 30, p[2] = 40;
      if (x > w * 2 / 3 && x < w * 9 / 10 && y > h / 5 && y < h / 2)
        p[0] = 240, p[1] = 230, p[2] = 30;
    }
  return rgb;
}

}  // namespace

// ---- placing and resampling ----------------------------------------------------------------

TEST(SixpicPlacement, FitFillAndStretchOnTheFourThreeScreen) {
  struct Case {
    int sw, sh, gw, gh;
    FitMode fit;
    Placement want;
  } cases[] = {
      // 16:9 letterboxed on 140 x 192: 192 * (4/3) / (16/9) = 144 rows, 24 black above.
      {1920, 1080, 140, 192, FitMode::Letterbox, {0, 0, 1920, 1080, 0, 24, 140, 168}},
      // A square picture on 40 x 48 blocks: 40 * 3/4 = 30 columns, 5 black each side.
      {600, 600, 40, 48, FitMode::Letterbox, {0, 0, 600, 600, 5, 0, 35, 48}},
      // 16:9 filled: 900 * 4/3 = 1200 columns of the source, 200 cut at each side.
      {1600, 900, 80, 48, FitMode::Fill, {200, 0, 1400, 900, 0, 0, 80, 48}},
      // Portrait filled: 300 / (4/3) = 225 rows, 37.5 cut above and below.
      {300, 300, 280, 192, FitMode::Fill, {0, 37.5, 300, 262.5, 0, 0, 280, 192}},
      {1600, 900, 80, 48, FitMode::Stretch, {0, 0, 1600, 900, 0, 0, 80, 48}},
  };
  for (const Case& c : cases) {
    Placement p = placePicture(c.sw, c.sh, c.gw, c.gh, c.fit);
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " fit " +
                 std::to_string(static_cast<int>(c.fit)));
    EXPECT_DOUBLE_EQ(p.sx0, c.want.sx0);
    EXPECT_DOUBLE_EQ(p.sy0, c.want.sy0);
    EXPECT_DOUBLE_EQ(p.sx1, c.want.sx1);
    EXPECT_DOUBLE_EQ(p.sy1, c.want.sy1);
    EXPECT_EQ(p.dx0, c.want.dx0);
    EXPECT_EQ(p.dy0, c.want.dy0);
    EXPECT_EQ(p.dx1, c.want.dx1);
    EXPECT_EQ(p.dy1, c.want.dy1);
  }
}

TEST(SixpicResample, AveragesInLinearLightAndKeepsASameSizePicture) {
  // Black and white side by side, shrunk to one pixel: half the light, sRGB 188, not 128.
  RgbPicture two{2, 1, {0, 0, 0, 255, 255, 255}};
  LinearPicture one = resamplePicture(two, 1, 1, placePicture(2, 1, 1, 1, FitMode::Stretch));
  ASSERT_EQ(one.pixels.size(), 3u);
  EXPECT_NEAR(one.pixels[0], 0.5f, 1e-6);

  // Same size: every cell is its own source pixel.
  RgbPicture src{5, 3, {}};
  for (int i = 0; i < 45; ++i) src.pixels.push_back(static_cast<uint8_t>(i * 5));
  LinearPicture same = resamplePicture(src, 5, 3, placePicture(5, 3, 5, 3, FitMode::Stretch));
  for (int i = 0; i < 45; ++i) {
    double v = i * 5 / 255.0;
    double expected = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(same.pixels[i], expected, 1e-6) << i;
  }

  // Letterboxed cells stay black; a 3 x 1 picture on 3 x 3 fit keeps the middle row.
  RgbPicture row{3, 1, {255, 255, 255, 255, 255, 255, 255, 255, 255}};
  LinearPicture boxed = resamplePicture(row, 4, 4, placePicture(3, 1, 4, 4, FitMode::Letterbox));
  EXPECT_EQ(boxed.pixels[0], 0.0f);
  float lit = 0;
  for (float v : boxed.pixels) lit += v;
  EXPECT_GT(lit, 0.0f);
}

// ---- colours -------------------------------------------------------------------------------

namespace {

double linearOfByte(int v) {
  const double s = v / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// A grid of one colour, in linear light.
LinearPicture flatGrid(Mode mode, int r, int g, int b) {
  LinearPicture p{infoOf(mode).gridWidth, infoOf(mode).gridHeight, {}};
  for (int i = 0; i < p.width * p.height; ++i)
    p.pixels.insert(p.pixels.end(),
                    {static_cast<float>(linearOfByte(r)), static_cast<float>(linearOfByte(g)),
                     static_cast<float>(linearOfByte(b))});
  return p;
}

}  // namespace

TEST(SixpicColours, MonochromeDotsFollowLuminance) {
  // The share of lit dots is the colour's relative luminance Y in linear light (0.2126 R +
  // 0.7152 G + 0.0722 B): pure red 21%, not every dot as its lightness alone would give.
  const int colours[][3] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},
                            {255, 0, 255}, {128, 128, 128}, {32, 32, 32},
                            {96, 96, 96},  {160, 160, 160}, {224, 224, 224}};
  for (const auto& c : colours) {
    const AppleScreen screen =
        screenFromGrid(flatGrid(Mode::DhgrMono, c[0], c[1], c[2]), Mode::DhgrMono, Dither::Floyd);
    int lit = 0;
    uint8_t dots[apple::DHGR_DOTS];
    for (int y = 0; y < apple::DHGR_ROWS; ++y) {
      unpackDhgrRow(screen.dhgr, y, dots);
      for (uint8_t d : dots) lit += d;
    }
    const double y =
        0.2126 * linearOfByte(c[0]) + 0.7152 * linearOfByte(c[1]) + 0.0722 * linearOfByte(c[2]);
    EXPECT_NEAR(lit / double(apple::DHGR_DOTS * apple::DHGR_ROWS), y, 0.05)
        << c[0] << "," << c[1] << "," << c[2];
  }
}

TEST(SixpicColours, ColoursOutsideThePaletteKeepTheirHue) {
  uint8_t rgb[16][3];
  for (int i = 0; i < 16; ++i)
    rgb[i][0] = apple::loresPalette120[i].r, rgb[i][1] = apple::loresPalette120[i].g,
    rgb[i][2] = apple::loresPalette120[i].b;
  const MatchPalette palette = makeMatchPalette(rgb, 16);
  auto hueOf = [](const Lab& lab) { return std::atan2(lab.b, lab.a) * 180 / M_PI; };
  // Inside: unchanged. Outside (a sky, saturated colours): brought inside with the OKLab hue
  // kept within 10 degrees (mixing with grey in linear light turns it a few).
  const Linear grey = {0.2f, 0.2f, 0.2f};
  const Linear same = intoHull(palette, grey);
  EXPECT_EQ(same.r, grey.r);
  EXPECT_EQ(same.b, grey.b);
  const int outside[][3] = {
      {164, 217, 255}, {255, 0, 0}, {0, 255, 255}, {0, 0, 255}, {255, 128, 0}};
  for (const auto& c : outside) {
    const Linear in = {float(linearOfByte(c[0])), float(linearOfByte(c[1])),
                       float(linearOfByte(c[2]))};
    ASSERT_FALSE(insideHull(palette, in)) << c[0] << "," << c[1] << "," << c[2];
    const Linear mapped = intoHull(palette, in);
    EXPECT_TRUE(insideHull(palette, mapped));
    const double turn = std::remainder(hueOf(oklabOf(mapped)) - hueOf(oklabOf(in)), 360.0);
    EXPECT_LT(std::abs(turn), 10.0) << c[0] << "," << c[1] << "," << c[2];
  }
  // A flat sky on lo-res stays blue: more blue than green in the screen's mean, where clamping
  // each channel turned it grey-green (#A6D8B4).
  const AppleScreen sky =
      screenFromGrid(flatGrid(Mode::Lgr, 0xA4, 0xD9, 0xFF), Mode::Lgr, Dither::Floyd);
  double mean[3] = {0, 0, 0};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 40; ++x) {
      const apple::RgbColour& c =
          apple::loresPalette120[apple::getLoresPixel(sky.lores, 2 * x + 1, y)];
      mean[0] += linearOfByte(c.r), mean[1] += linearOfByte(c.g), mean[2] += linearOfByte(c.b);
    }
  EXPECT_GT(mean[2], 1.2 * mean[1])
      << "the mean sky: " << mean[0] / 1920 << " " << mean[1] / 1920 << " " << mean[2] / 1920;
}

// ---- the decoders against independent ones --------------------------------------------------

namespace {

// A binary PPM (P6, maxval 255) as written by ImageMagick and djpeg.
RgbPicture ppmPixels(const std::string& ppm) {
  RgbPicture p;
  int maxval = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used) != 3 ||
      maxval != 255)
    return RgbPicture{};
  const size_t size = static_cast<size_t>(3) * p.width * p.height;
  if (ppm.size() < used + 1 + size) return RgbPicture{};
  p.pixels.assign(ppm.begin() + used + 1, ppm.begin() + used + 1 + static_cast<long>(size));
  return p;
}

// ImageMagick's reading of a file, as 8-bit RGB over black.
RgbPicture magickPixels(const std::string& name, const std::string& bytes) {
  CliOptions options;
  options.files[name] = bytes;
  CliResult r =
      runTool(imageMagickConvert(),
              {name, "-background", "black", "-flatten", "-depth", "8", "PPM:out.ppm"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  return ppmPixels(r.files["out.ppm"]);
}

// Pictures ImageMagick writes in the kinds a user meets.
std::string magickWrite(const std::vector<std::string>& args, const std::string& out) {
  CliOptions options;
  options.files["in.bmp"] = bmp24(64, 48, testPicture(64, 48));
  std::vector<std::string> all = {"in.bmp"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(out);
  CliResult r = runTool(imageMagickConvert(), all, options);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string name = out.substr(out.find(':') + 1);
  return r.files[name];
}

void expectSamePixels(const RgbPicture& ours, const RgbPicture& theirs, int tolerance,
                      const std::string& what) {
  ASSERT_EQ(ours.width, theirs.width) << what;
  ASSERT_EQ(ours.height, theirs.height) << what;
  ASSERT_EQ(ours.pixels.size(), theirs.pixels.size()) << what;
  int worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) {
    int d = std::abs(ours.pixels[i] - theirs.pixels[i]);
    if (d > worst) worst = d, at = i;
  }
  EXPECT_LE(worst, tolerance) << what << ": byte " << at << " of pixel data differs by " << worst;
}

}  // namespace

TEST(SixpicDecode, BmpKindsReadAsImageMagickReadsThem) {
  if (imageMagickConvert().empty()) GTEST_SKIP() << "no ImageMagick";
  // clang-format off
  const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"BMP3:24.bmp", {}},
      {"BMP3:1bit.bmp", {"-type", "bilevel"}},
      {"BMP3:4bit.bmp", {"-colors", "16", "-type", "palette"}},
      {"BMP3:8bit.bmp", {"-colors", "200", "-type", "palette"}},
      {"BMP3:rle8.bmp", {"-colors", "100", "-type", "palette", "-compress", "RLE"}},
      {"BMP:v5-32.bmp", {"-alpha", "on", "-channel", "A", "-evaluate", "set", "100%", "+channel", "-define", "bmp:format=bmp4"}},
      {"BMP:565.bmp", {"-define", "bmp:subtype=RGB565"}},
      {"BMP:555.bmp", {"-define", "bmp:subtype=RGB555"}},
      {"BMP2:os2.bmp", {"-colors", "64", "-type", "palette"}},
  };
  // clang-format on
  for (const auto& [out, args] : kinds) {
    std::string file = magickWrite(args, out);
    ASSERT_FALSE(file.empty()) << out;
    std::string name = out.substr(out.find(':') + 1);
    // 5- and 6-bit fields are widened to 8 bits by rounding here, by repeating bits there.
    const int tolerance = name == "565.bmp" || name == "555.bmp" ? 1 : 0;
    expectSamePixels(decodeOrFail(file, name.c_str()), magickPixels(name, file), tolerance, name);
  }
  // Top-down rows (negative height), written here.
  std::vector<uint8_t> rgb = testPicture(7, 5);
  RgbPicture top = decodeOrFail(bmp24(7, 5, rgb, true), "top-down");
  EXPECT_EQ(top.pixels, rgb);
  EXPECT_EQ(decodeOrFail(bmp24(7, 5, rgb, false), "bottom-up").pixels, rgb);
}

TEST(SixpicDecode, PngAndJpegKindsReadAsImageMagickAndDjpegReadThem) {
  if (imageMagickConvert().empty()) GTEST_SKIP() << "no ImageMagick";
  // clang-format off
  const std::vector<std::pair<std::string, std::vector<std::string>>> pngs = {
      {"PNG24:rgb.png", {}},
      {"PNG8:palette.png", {}},
      {"PNG:grey.png", {"-colorspace", "gray"}},
      {"PNG:interlaced.png", {"-interlace", "PNG"}},
      {"PNG48:deep.png", {"-depth", "16"}},
      // Alpha: a left-to-right ramp, put over black by both readers.
      {"PNG32:alpha.png", {"(", "-size", "64x48", "gradient:", "-rotate", "90", ")", "-alpha", "off",
                           "-compose", "CopyOpacity", "-composite"}},
  };
  // clang-format on
  for (const auto& [out, args] : pngs) {
    std::string file = magickWrite(args, out);
    std::string name = out.substr(out.find(':') + 1);
    // ImageMagick rounds alpha and 16-bit samples its own way: one step either way.
    expectSamePixels(decodeOrFail(file, name.c_str()), magickPixels(name, file), 1, name);
  }
  for (const auto& [out, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"JPEG:photo.jpg", {"-quality", "85"}},
           {"JPEG:grey.jpg", {"-colorspace", "gray"}},
           {"JPEG:progressive.jpg", {"-interlace", "JPEG"}}}) {
    std::string file = magickWrite(args, out);
    std::string name = out.substr(out.find(':') + 1);
    if (!toolAvailable("djpeg")) GTEST_SKIP() << "no djpeg";
    CliOptions options;
    options.files[name] = file;
    CliResult r = runTool("djpeg", {"-rgb", "-outfile", "out.ppm", name}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSamePixels(decodeOrFail(file, name.c_str()), ppmPixels(r.files["out.ppm"]), 0, name);
  }
}

TEST(SixpicDecode, ExifOrientationTurnsTheJpegAsImageMagickDoes) {
  if (imageMagickConvert().empty()) GTEST_SKIP() << "no ImageMagick";
  const std::vector<uint8_t> stored = testPicture(40, 24);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::string jpeg = jpegOf(40, 24, rowsOf(stored, 40), orientation);
    const RgbPicture ours = decodeOrFail(jpeg, "the turned JPEG");
    CliOptions options;
    options.files["T.JPG"] = jpeg;
    CliResult r = runTool(imageMagickConvert(), {"T.JPG", "-auto-orient", "PPM:out.ppm"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbPicture theirs = ppmPixels(r.files["out.ppm"]);
    expectSamePixels(ours, theirs, 1, "orientation " + std::to_string(orientation));

    // Straight onto a grid, the rows (or, turned, the columns) sum to what the upright picture
    // resamples to.
    GridSink grid;
    grid.mode = Mode::Dlgr;
    grid.fit = FitMode::Stretch;
    PictureSource source;
    source.data = reinterpret_cast<const uint8_t*>(jpeg.data());
    source.size = jpeg.size();
    std::string reason;
    ASSERT_EQ(decodePictureRows(source, DecodeOptions{}, gridSink(grid), reason), DecodeResult::Ok)
        << reason;
    const LinearPicture streamed = finishResample(grid.resampler);
    const LinearPicture whole = scaleForMode(ours, Mode::Dlgr, FitMode::Stretch);
    ASSERT_EQ(streamed.pixels.size(), whole.pixels.size());
    for (size_t i = 0; i < whole.pixels.size(); ++i)
      ASSERT_NEAR(streamed.pixels[i], whole.pixels[i], 1e-5) << i;
  }
}

namespace {

// Colour profiles made here with Little CMS: matrix RGB profiles of the given primaries (white
// D65) with one gamma for every channel.
std::string profileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::string bytes;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.assign(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  return bytes;
}

// clang-format off
const cmsCIExyYTRIPLE SRGB_PRIMARIES = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
// A wide gamut (ITU-R BT.2020's primaries): its pure colours lie outside sRGB's.
const cmsCIExyYTRIPLE WIDE_PRIMARIES = {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}};
// clang-format on

std::string rgbProfile(const cmsCIExyYTRIPLE& primaries, double gamma) {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  std::string bytes = profileBytes(cmsCreateRGBProfile(&d65, &primaries, curves));
  cmsFreeToneCurve(curve);
  return bytes;
}

// A CMYK print profile: the inks to CIELAB through a table (9 points an ink) of a smooth made-up
// press, enough for two readers to be compared through it.
std::string cmykProfile() {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);  // its table as a lut16, which holds a table alone
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  auto press = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> int {
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const cmsCIELab lab = {100 * (1 - k) * (1 - 0.25 * c - 0.45 * m - 0.1 * y),
                           70 * m - 40 * c - 10 * y, 60 * y - 50 * c - 20 * m};
    cmsFloat2LabEncoded(out, &lab);
    return 1;
  };
  cmsStageSampleCLut16bit(table, press, nullptr, 0);
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, table);
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipelineFree(lut);
  return profileBytes(p);
}

std::string bigEndian32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (24 - 8 * i));
  return out;
}

// PNG colour chunks: gAMA (the gamma times 100000), sRGB (perceptual), iCCP (a name, compression
// method 0, the profile deflated), cHRM (white and primaries times 100000).
std::string gamaChunk(uint32_t gamma) { return pngChunk("gAMA", bigEndian32(gamma)); }
std::string srgbChunk() { return pngChunk("sRGB", std::string(1, '\0')); }
std::string iccpChunk(const std::string& profile) {
  uLongf size = compressBound(static_cast<uLong>(profile.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size,
           reinterpret_cast<const Bytef*>(profile.data()), static_cast<uLong>(profile.size()));
  z.resize(size);
  return pngChunk("iCCP", std::string("test\0\0", 6) + z);
}
std::string chrmChunk(const cmsCIExyYTRIPLE& p) {
  std::string data = bigEndian32(31270) + bigEndian32(32900);
  for (const cmsCIExyY& c : {p.Red, p.Green, p.Blue})
    data += bigEndian32(static_cast<uint32_t>(std::lround(c.x * 100000))) +
            bigEndian32(static_cast<uint32_t>(std::lround(c.y * 100000)));
  return pngChunk("cHRM", data);
}

// 256 x 40: a flat grey of 54 (8 rows), then ramps of every level in grey, red, green and
// blue, 8 rows each.
constexpr int RAMP_W = 256, RAMP_H = 40;
std::vector<uint8_t> ramps() {
  std::vector<uint8_t> rgb(static_cast<size_t>(3) * RAMP_W * RAMP_H);
  for (int y = 0; y < RAMP_H; ++y)
    for (int x = 0; x < RAMP_W; ++x) {
      uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * RAMP_W + x)];
      const int band = y / 8;
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(band == 0 ? 54 : band == 1 || band == c + 2 ? x : 0);
    }
  return rgb;
}

}  // namespace

// Pictures that say what their colours are come out in sRGB as ImageMagick's colour-managed
// reading shows them: it converts a linear (gamma 1.0) PNG to sRGB on reading, takes gamma 2.2
// and the sRGB chunk as sRGB, and converts an embedded ICC profile with -profile to sRGB's.
// The flat grey of 54 is also worked by hand: 54/255 = 0.212 of full light is 255 * (1.055 *
// 0.212^(1/2.4) - 0.055) = 126.9 in sRGB; under gamma 2.2 it is (54/255)^2.2 = 0.0329 of full
// light, 255 * (1.055 * 0.0329^(1/2.4) - 0.055) = 50.8.
TEST(SixpicDecode, ColourManagedPicturesReadAsImageMagickShowsThem) {
  const std::vector<uint8_t> rgb = ramps();
  const std::string srgbProfile = profileBytes(cmsCreate_sRGBProfile());
  const std::string wideLinear = rgbProfile(WIDE_PRIMARIES, 1.0);
  const std::string wide22 = rgbProfile(WIDE_PRIMARIES, 2.2);
  ASSERT_FALSE(srgbProfile.empty() || wideLinear.empty() || wide22.empty());
  struct Case {
    const char* name;
    std::string file;
    bool viaProfile;  // ImageMagick converts with -profile to sRGB
    int grey54;       // the flat grey as worked by hand
    int tolerance;    // against ImageMagick: one step where a transform rounds its own way
  };
  // clang-format off
  const Case cases[] = {
      {"linear.png", pngOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), gamaChunk(100000)), false, 127, 1},
      {"gamma22.png", pngOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), gamaChunk(45455)), false, 54, 0},
      {"srgb.png", pngOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), srgbChunk()), false, 54, 0},
      {"wide.png", pngOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), iccpChunk(wideLinear)), true, 127, 1},
      {"wide.jpg", jpegOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), 0, wide22), true, 51, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbPicture ours = decodeOrFail(c.file, c.name);
    ASSERT_EQ(ours.pixels.size(), rgb.size());
    for (int x = 0; x < RAMP_W; x += 51)
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(ours.pixels[3 * x + ch], c.grey54, 1) << x;
    if (imageMagickConvert().empty()) continue;  // the values worked by hand still stand
    CliOptions options;
    options.files[c.name] = c.file;
    options.files["srgb.icc"] = srgbProfile;
    std::vector<std::string> args = {c.name};
    if (c.viaProfile) args.insert(args.end(), {"-profile", "srgb.icc"});
    args.insert(args.end(), {"-depth", "8", "PPM:out.ppm"});
    CliResult r = runTool(imageMagickConvert(), args, options);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSamePixels(ours, ppmPixels(r.files["out.ppm"]), c.tolerance, c.name);
  }
  // Profiles ImageMagick puts in: 16-bit samples under the wide linear profile, 16-bit grey and
  // a grey JPEG under a linear grey one (all taken by the transform as they are stored), and
  // CMYK under a print profile (stored inverted, as Adobe's files are). Within a step, and two
  // for the print profile, whose four-ink table each reader interpolates at its own precision.
  if (imageMagickConvert().empty()) return;
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  const std::string greyLinear = profileBytes(cmsCreateGrayProfile(cmsD50_xyY(), linear));
  cmsFreeToneCurve(linear);
  // clang-format off
  const struct {
    std::string name;
    std::vector<std::string> args;
    int tolerance;
  } written[] = {
      {"deep.png", {"-size", "64x48", "gradient:red-blue", "-depth", "16", "-profile", "wide.icc", "PNG48:deep.png"}, 1},
      {"grey.png", {"-size", "64x48", "gradient:black-white", "-colorspace", "gray", "-depth", "16", "-profile", "grey.icc", "PNG:grey.png"}, 1},
      {"grey.jpg", {"-size", "64x48", "gradient:black-white", "-colorspace", "gray", "-profile", "grey.icc", "grey.jpg"}, 1},
      {"cmyk.jpg", {"-size", "64x48", "gradient:red-blue", "-colorspace", "cmyk", "-profile", "cmyk.icc", "cmyk.jpg"}, 2},
  };
  // clang-format on
  const std::string cmyk = cmykProfile();
  for (const auto& [name, args, tolerance] : written) {
    SCOPED_TRACE(name);
    CliOptions options;
    options.files["wide.icc"] = wideLinear;
    options.files["grey.icc"] = greyLinear;
    options.files["cmyk.icc"] = cmyk;
    for (const char* made : {"wide.icc", "grey.icc", "cmyk.icc"})
      ASSERT_FALSE(options.files[made].empty()) << made;
    options.files["srgb.icc"] = srgbProfile;
    CliResult w = runTool(imageMagickConvert(), args, options);
    ASSERT_EQ(w.status, 0) << w.err;
    options.files[name] = w.files[name];
    CliResult r = runTool(imageMagickConvert(),
                          {name, "-profile", "srgb.icc", "-depth", "8", "PPM:out.ppm"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSamePixels(decodeOrFail(w.files[name], name.c_str()), ppmPixels(r.files["out.ppm"]),
                     tolerance, name);
  }
}

// Which colour chunk counts when a PNG has several, in the order of the PNG rules: the sRGB
// chunk over all, then the ICC profile, then gAMA with cHRM. Worked by hand on the ramps: a
// picture taken as sRGB keeps its bytes; the wide linear profile shows grey 54 as 127 (see
// above); primaries with red and green swapped show the red ramp's full red as full green; a
// profile that cannot be read, or primaries without a gamma, leave the bytes as they are.
TEST(SixpicDecode, ThePngRulesSayWhichColourChunkCounts) {
  const std::vector<uint8_t> rgb = ramps();
  const std::string wide = iccpChunk(rgbProfile(WIDE_PRIMARIES, 1.0));
  const cmsCIExyYTRIPLE swapped = {SRGB_PRIMARIES.Green, SRGB_PRIMARIES.Red, SRGB_PRIMARIES.Blue};
  const std::string broken = iccpChunk(std::string(200, 'x'));
  auto decode = [&](const std::string& chunks) {
    return decodeOrFail(pngOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), chunks), "colour chunks");
  };
  EXPECT_EQ(decode(srgbChunk() + wide + gamaChunk(100000)).pixels, rgb);
  EXPECT_EQ(decode(wide + srgbChunk()).pixels, rgb);
  EXPECT_EQ(decode(chrmChunk(swapped)).pixels, rgb);
  EXPECT_EQ(decode(broken).pixels, rgb);
  EXPECT_EQ(decode(wide + gamaChunk(45455)).pixels, decode(wide).pixels);
  EXPECT_EQ(decode(broken + gamaChunk(100000)).pixels, decode(gamaChunk(100000)).pixels);
  EXPECT_EQ(decode(chrmChunk(SRGB_PRIMARIES) + gamaChunk(100000)).pixels,
            decode(gamaChunk(100000)).pixels);
  EXPECT_NEAR(decode(wide).pixels[0], 127, 1);
  const RgbPicture turned = decode(chrmChunk(swapped) + gamaChunk(45455));
  const uint8_t* fullRed = &turned.pixels[3 * (static_cast<size_t>(2 * 8) * RAMP_W + 255)];
  EXPECT_NEAR(fullRed[0], 0, 1);
  EXPECT_NEAR(fullRed[1], 255, 1);
  EXPECT_NEAR(fullRed[2], 0, 1);
  // A JPEG whose profile cannot be read keeps its pixels too.
  const std::string plain = jpegOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W));
  EXPECT_EQ(decodeOrFail(jpegOf(RAMP_W, RAMP_H, rowsOf(rgb, RAMP_W), 0, std::string(200, 'x')),
                         "a JPEG with a broken profile")
                .pixels,
            decodeOrFail(plain, "the plain JPEG").pixels);
}

namespace {

// A palette BMP with a 40-byte header, written here: black, red, green, blue, then the pixels.
std::string paletteBmp(int w, int h, int bits, int compression, const std::string& pixels) {
  std::string out(54 + 16, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  p[0] = 'B';
  p[1] = 'M';
  platform::writeDword(p + 10, 70);
  platform::writeDword(p + 14, 40);
  platform::writeDword(p + 18, static_cast<uint32_t>(w));
  platform::writeDword(p + 22, static_cast<uint32_t>(h));
  platform::writeWord(p + 26, 1);
  platform::writeWord(p + 28, static_cast<uint16_t>(bits));
  platform::writeDword(p + 30, static_cast<uint32_t>(compression));
  platform::writeDword(p + 46, 4);
  const uint8_t palette[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // B G R 0
  std::memcpy(p + 54, palette, 16);
  return out + pixels;
}

}  // namespace

TEST(SixpicDecode, TwoBitAndFourBitRunLengthPixelsWorkedByHand) {
  // 2 bits: indices 0 1 2 3 1 -> 00 01 10 11, 01 000000 -> 1B 40, padded to 4 bytes.
  RgbPicture two = decodeOrFail(paletteBmp(5, 1, 2, 0, std::string("\x1B\x40\0\0", 4)), "2-bit");
  EXPECT_EQ(two.pixels,
            (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0}));
  // RLE4, bottom row first: a run of 4 of 1,2 alternating; end of line; 3 absolute nibbles
  // 2 1 2 (2 bytes, even already); end of line; end of picture. The fourth top pixel is never
  // coded and stays black.
  RgbPicture rle = decodeOrFail(
      paletteBmp(4, 2, 4, 2, std::string("\x04\x12\x00\x00\x00\x03\x21\x20\x00\x00\x00\x01", 12)),
      "RLE4");
  EXPECT_EQ(rle.pixels,
            (std::vector<uint8_t>{0,   255, 0, 255, 0,   0, 0,   255, 0, 0, 0,   0,  // top
                                  255, 0,   0, 0,   255, 0, 255, 0,   0, 0, 255, 0}));
}

// A delta code (0 2 dx dy) moves dx pixels right and dy rows on from where the codes stand,
// keeping what the row already holds; what it passes over is index 0 (black). ImageMagick, when
// it is here, reads both kinds the same. (Pillow 9's reader takes two bytes too many after a
// delta, so it is no judge here.)
TEST(SixpicDecode, RunLengthDeltasSkipRightAndDown) {
  // Stored bottom row first: red at 0 and 1; delta (3, 1) to pixel 5 of the second row, green
  // there; end of line; delta (2, 1) to pixel 2 of the fourth row, blue there; end of line; end
  // of picture.
  struct Case {
    const char* what;
    int bits, compression;
    std::string codes;
  } cases[] = {
      {"RLE8", 8, 1,
       std::string(
           "\x02\x01\x00\x02\x03\x01\x01\x02\x00\x00\x00\x02\x02\x01\x01\x03\x00\x00\x00\x01", 20)},
      {"RLE4", 4, 2,
       std::string(
           "\x02\x11\x00\x02\x03\x01\x01\x20\x00\x00\x00\x02\x02\x01\x01\x30\x00\x00\x00\x01", 20)},
  };
  std::vector<uint8_t> want(6 * 4 * 3, 0);
  auto paint = [&](int x, int y, int channel) { want[3 * (6 * y + x) + channel] = 255; };
  paint(2, 0, 2);  // blue, top row
  paint(5, 2, 1);  // green
  paint(0, 3, 0);  // red, bottom row
  paint(1, 3, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bmp = paletteBmp(6, 4, c.bits, c.compression, c.codes);
    // The file's and the coded data's sizes, which ImageMagick checks.
    platform::writeDword(reinterpret_cast<uint8_t*>(bmp.data()) + 2,
                         static_cast<uint32_t>(bmp.size()));
    platform::writeDword(reinterpret_cast<uint8_t*>(bmp.data()) + 34,
                         static_cast<uint32_t>(c.codes.size()));
    EXPECT_EQ(decodeOrFail(bmp, c.what).pixels, want);
    if (imageMagickConvert().empty()) continue;  // the pixels worked by hand still stand
    expectSamePixels(decodeOrFail(bmp, c.what), magickPixels("delta.bmp", bmp), 0, c.what);
  }
}

TEST(SixpicDecode, DamagedAndForeignInputsAreRefusedWithAReason) {
  std::string bmp = bmp24(4, 4, testPicture(4, 4));
  const std::vector<uint8_t> small = testPicture(64, 48), tiny = testPicture(8, 4);
  const std::string jpeg = jpegOf(64, 48, rowsOf(small, 64));
  const std::string png = pngOf(8, 4, rowsOf(tiny, 8));
  // 100,000 x 100,000 pixels said to lie in 16 bytes of image data.
  std::string ihdr("\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0", 13);
  const std::string bomb = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
                           pngChunk("IDAT", std::string(16, 'x')) + pngChunk("IEND", "");
  struct Case {
    std::string bytes;
    DecodeResult result;
    const char* reason;
  } cases[] = {
      {"hello, world", DecodeResult::Unsupported, "not a PNG, JPEG or BMP picture"},
      {"GIF89a....", DecodeResult::Unsupported,
       "GIF pictures are not read; convert the picture to PNG first"},
      {bmp.substr(0, 20), DecodeResult::Bad, "damaged BMP: the headers are cut short"},
      {bmp.substr(0, 54), DecodeResult::Bad,
       "damaged BMP: the pixel data offset is outside the file"},
      {std::string("\x89PNG\r\n\x1a\n", 8) + "\0\0\0\rIHDR", DecodeResult::Bad,
       "damaged PNG: the file ends early"},
      {"\xFF\xD8\xFF\xE0", DecodeResult::Bad, "damaged JPEG: "},
      // A text chunk that says it holds 2 GB: refused before libpng would take the memory.
      {std::string("\x89PNG\r\n\x1a\n\x7F\xFF\xFF\xF0tEXtcomment", 24), DecodeResult::Bad,
       "damaged PNG: a chunk runs past the end of the file"},
      // Cut short: what libjpeg only warns about, rows a BMP does not hold, run-length codes
      // that stop before the last row, a PNG without its end.
      {jpeg.substr(0, jpeg.size() / 2), DecodeResult::Bad,
       "damaged JPEG: Premature end of JPEG file"},
      {bmp24(8, 8, testPicture(8, 8)).substr(0, 54 + 24 * 3 + 10), DecodeResult::Bad,
       "damaged BMP: the pixel data is cut short (3 of 8 rows)"},
      {paletteBmp(4, 2, 4, 2, std::string("\x04\x12\x00\x00", 4)), DecodeResult::Bad,
       "damaged BMP: the run-length data is cut short"},
      {png.substr(0, png.size() - 12), DecodeResult::Bad, "damaged PNG: the file ends early"},
      // More image data than the picture holds: libpng's warning is an error.
      {pngOf(8, 4, rowsOf(tiny, 8), "", 200), DecodeResult::Bad,
       "damaged PNG: IDAT: Too much image data"},
      {bomb, DecodeResult::Bad,
       "damaged PNG: 100000 x 100000 pixels cannot fit in 16 bytes of image data"},
  };
  for (const Case& c : cases) {
    RgbPicture out;
    std::string reason;
    std::vector<uint8_t> data = bytesOf(c.bytes);
    EXPECT_EQ(decodePicture(data.data(), data.size(), DecodeOptions{}, out, reason), c.result)
        << c.reason;
    EXPECT_EQ(reason.substr(0, std::strlen(c.reason)), c.reason);
    EXPECT_TRUE(out.pixels.empty());
  }
  // Too many pixels is refused before the pixels are allocated: run-length rows may say so in
  // a few bytes (here only the end-of-picture code).
  std::string huge = paletteBmp(100000, 100000, 8, 1, std::string("\x00\x01", 2));
  RgbPicture out;
  std::string reason;
  std::vector<uint8_t> data = bytesOf(huge);
  EXPECT_EQ(decodePicture(data.data(), data.size(), DecodeOptions{}, out, reason),
            DecodeResult::TooLarge);
}

// ---- the program -----------------------------------------------------------------------------

namespace {

CliOptions withPicture(const std::string& name, int w = 160, int h = 100) {
  CliOptions options;
  options.files[name] = bmp24(w, h, testPicture(w, h));
  return options;
}

RgbPicture previewOf(CliResult& r, const std::string& name) {
  EXPECT_TRUE(r.files.count(name)) << name << " was not written";
  return decodeOrFail(r.files[name], name.c_str());
}

const uint8_t* pixelAt(const RgbPicture& p, int x, int y) {
  return &p.pixels[3 * (static_cast<size_t>(y) * p.width + x)];
}

// Hi-res as the format facts describe the NTSC screen, written here apart from sixpic: the colour
// of each of the 280 dots of a row of 40 bytes.
void ntscRow(const uint8_t* row, int* colour) {
  auto on = [&](int x) { return x >= 0 && x < 280 && (row[x / 7] & (1 << (x % 7))) != 0; };
  auto set = [&](int x) { return row[x / 7] >> 7; };
  for (int x = 0; x < 280; ++x) {
    int lone = 2 + x % 2 + 2 * set(x);  // violet, green, blue, orange
    if (on(x)) {
      colour[x] = on(x - 1) || on(x + 1) ? 1 : lone;
    } else if (on(x - 1) && on(x + 1) && !on(x - 2) && !on(x + 2) && set(x - 1) == set(x + 1)) {
      colour[x] = 2 + (x - 1) % 2 + 2 * set(x - 1);
    } else {
      colour[x] = 0;
    }
  }
}

constexpr uint8_t ntscColours[6][3] = {{0, 0, 0},          {255, 255, 255},    {0xFF, 0x44, 0xFD},
                                       {0x14, 0xF5, 0x3C}, {0x14, 0xCF, 0xFD}, {0xFF, 0x6A, 0x3C}};

}  // namespace

TEST(SixpicCli, HelpVersionAndUsageErrors) {
  CliResult help = runProgram("sixpic", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("sixpic - pictures to Apple II", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("usage: sixpic INPUT -m MODE"), std::string::npos);
  CliResult version = runProgram("sixpic", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("sixpic (sixkit) ", 0), 0u);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "sixpic: no input picture\n"},
      {{"PIC.BMP"}, "sixpic: no mode: give -m lgr, dlgr, dhgr, dhgr-mono or hgr\n"},
      {{"PIC.BMP", "-m", "gr"}, "sixpic: unknown mode gr (lgr, dlgr, dhgr, dhgr-mono, hgr)\n"},
      {{"PIC.BMP", "-m", "lgr", "-d", "random"},
       "sixpic: unknown dither random (none, floyd, atkinson, bayer)\n"},
      {{"PIC.BMP", "-m"}, "sixpic: -m needs a mode\n"},
      {{"PIC.BMP", "-m", "lgr", "--sharpen"}, "sixpic: unknown option --sharpen\n"},
      {{"A.BMP", "B.BMP", "-m", "lgr"}, "sixpic: one input picture only: A.BMP and B.BMP\n"},
      {{"--view", "PIC.SLO", "-m", "dhgr"}, "sixpic: --view takes -m dhgr-mono only\n"},
      {{"PIC.BMP", "-m", "dhgr", "--palette", "pc"},
       "sixpic: unknown palette pc (ntsc, toolkit)\n"},
  };
  for (const Case& c : cases) {
    CliResult r = runProgram("sixpic", c.args, withPicture("PIC.BMP"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message + "Try 'sixpic --help' for more.\n");
    EXPECT_EQ(r.files.size(), 1u) << "nothing but the input may be left";
  }
}

TEST(SixpicCli, UnreadableInputsAndUnwritableOutputsFailWithTheirName) {
  CliOptions options = withPicture("PIC.BMP");
  options.files["NOTES.TXT"] = "not a picture";
  options.files["CUT.PNG"] = std::string("\x89PNG\r\n\x1a\n\0\0", 10);
  options.files["ANIM.GIF"] = "GIF89a";
  options.files["ro/"] = "";
  const std::vector<uint8_t> picture = testPicture(64, 48);
  const std::string jpeg = jpegOf(64, 48, rowsOf(picture, 64));
  options.files["HALF.JPG"] = jpeg.substr(0, jpeg.size() / 2);
  options.files["EMPTY.2FC"] = "";
  options.files["EMPTY.BIN"] = "";
  options.files["P.AUX"] = std::string(8192, '\x2A');
  options.files["P.BIN"] = std::string(100, '\x55');
  options.files["R.BOT"] = std::string("\x28\xC0", 2) + std::string(7000, '\0');
  options.files["R.SLO"] = std::string("\x28\x18", 2) + std::string(500, '\0');
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"MISSING.PNG", "-m", "lgr"},
       "sixpic: MISSING.PNG cannot be opened: No such file or directory\n"},
      {{"NOTES.TXT", "-m", "lgr"}, "sixpic: NOTES.TXT: not a PNG, JPEG or BMP picture\n"},
      {{"CUT.PNG", "-m", "dhgr"}, "sixpic: CUT.PNG: damaged PNG: the file ends early\n"},
      {{"ANIM.GIF", "-m", "hgr"},
       "sixpic: ANIM.GIF: GIF pictures are not read; convert the picture to PNG first\n"},
      {{"PIC.BMP", "-m", "lgr", "-o", "nodir/PIC"},
       "sixpic: nodir/PIC.SL2 and nodir/PIC.SLO cannot be written\n"},
      {{"PIC.BMP", "-m", "hgr", "-o", "nodir/PIC"}, "sixpic: nodir/PIC.BIN cannot be written\n"},
      {{"PIC.BMP", "-m", "lgr", "--preview", "PIC.BMP"},
       "sixpic: PIC.BMP is the input; give another name with -o or --preview\n"},
      {{"PIC.BMP", "-m", "lgr", "--preview", "PIC.SLO"},
       "sixpic: PIC.SLO is one of the files written (PIC.SLO, PIC.SL2); give --preview another "
       "name\n"},
      {{"PIC.BMP", "-m", "dhgr-mono", "-o", "ro/X", "--preview", "ro/../ro/X.2FC"},
       "sixpic: ro/../ro/X.2FC is one of the files written (ro/X.2FC, ro/X.AUX, ro/X.BIN); give "
       "--preview another name\n"},
      {{"--view", "MISSING.2FC"}, "sixpic: MISSING.2FC cannot be opened\n"},
      // Half a JPEG, and screen files too short for their layout: never shown with the rest
      // made up.
      {{"HALF.JPG", "-m", "dhgr"}, "sixpic: HALF.JPG: damaged JPEG: Premature end of JPEG file\n"},
      {{"--view", "EMPTY.2FC"},
       "sixpic: EMPTY.2FC is cut short: 0 bytes of 16376 (a double hi-res screen)\n"},
      {{"--view", "EMPTY.BIN"},
       "sixpic: EMPTY.BIN is cut short: 0 bytes of 8184 (a hi-res page)\n"},
      {{"--view", "P.AUX"},
       "sixpic: P.AUX needs P.BIN whole; it is cut short: 100 bytes of 8184 (a double hi-res "
       "bank)\n"},
      {{"--view", "R.BOT"},
       "sixpic: R.BOT is cut short: 7002 bytes of 7682 (the header and 192 rows of 40 bytes)\n"},
      {{"--view", "R.SLO"},
       "sixpic: R.SLO is cut short: 502 bytes of 962 (the header and the rows it gives)\n"},
      {{"--view", "NOTES.TXT"},
       "sixpic: NOTES.TXT is not a kind sixpic shows (.SLO .SL2 .DLO .DL1 .DL2 .2FC .AUX .BIN "
       ".BOT)\n"},
  };
  for (const Case& c : cases) {
    CliResult r = runProgram("sixpic", c.args, options);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.files.size(), options.files.size() - 1) << c.message << ": no file may be left";
  }
  // An input picture that the outputs would replace: a BMP named PIC.BIN for hi-res.
  CliOptions bin;
  bin.files["PIC.BIN"] = options.files["PIC.BMP"];
  CliResult r = runProgram("sixpic", {"PIC.BIN", "-m", "hgr"}, bin);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sixpic: PIC.BIN is the input; give another name with -o or --preview\n");
  EXPECT_EQ(r.files["PIC.BIN"], bin.files["PIC.BIN"]);
}

TEST(SixpicCli, PreviewNeverReplacesAnOutputOrAnInputThroughALink) {
  if (!toolAvailable("sh")) GTEST_SKIP() << "no sh";
  const std::string sixpic = std::string(SIXKIT_BIN_DIR) + "/sixpic";
  CliOptions options = withPicture("PIC.BMP");
  options.files["D.AUX"] = std::string(8192, '\x11');
  options.files["D.BIN"] = std::string(8192, '\x22');
  // A link to an output that does not exist yet, and --view of a pair whose .BIN the preview
  // names through a link.
  CliResult r = runTool(
      "sh",
      {"-c",
       "ln -s PIC.SL2 SEE.PNG && ln -s D.BIN V.PNG && \"$0\" PIC.BMP -m lgr --preview SEE.PNG; "
       "echo \"exit $?\"; \"$0\" --view D.AUX --preview V.PNG; echo \"exit $?\"",
       sixpic},
      options);
  EXPECT_EQ(r.err,
            "sixpic: SEE.PNG is one of the files written (PIC.SLO, PIC.SL2); give --preview "
            "another name\n"
            "sixpic: V.PNG is an input; give --preview another name\n");
  EXPECT_EQ(r.out, "exit 1\nexit 1\n");
  EXPECT_FALSE(r.files.count("PIC.SLO"));
  EXPECT_EQ(r.files["D.BIN"], options.files["D.BIN"]);
}

TEST(SixpicCli, ADirectoryAsOutputTakesTheInputsName) {
  CliOptions options = withPicture("in/PIC.BMP");
  options.files["sub/"] = "";
  CliResult r =
      runProgram("sixpic", {"in/PIC.BMP", "-m", "lgr", "-o", "sub/", "--preview", "sub/"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sixpic: wrote sub/PIC.SLO, sub/PIC.SL2\nsixpic: wrote sub/PIC.PNG\n");
  for (const char* name : {"sub/PIC.SLO", "sub/PIC.SL2", "sub/PIC.PNG"})
    EXPECT_TRUE(r.files.count(name)) << name;
  EXPECT_FALSE(r.files.count("sub/.SLO"));
}

// Each mode: the files as the other programs and the format facts read them show exactly the
// preview's pixels, and --view of each file gives the preview again. One test per mode, so
// that each has its own time under the sanitizers.
struct ModeFiles {
  const char* name;
  std::vector<std::string> files;
};

class SixpicModes : public ::testing::TestWithParam<ModeFiles> {};

INSTANTIATE_TEST_SUITE_P(
    EveryMode, SixpicModes,
    ::testing::Values(ModeFiles{"lgr", {"OUT.SLO", "OUT.SL2"}},
                      ModeFiles{"dlgr", {"OUT.DLO", "OUT.DL1", "OUT.DL2"}},
                      ModeFiles{"dhgr", {"OUT.2FC", "OUT.AUX", "OUT.BIN"}},
                      ModeFiles{"dhgr_mono", {"OUT.2FC", "OUT.AUX", "OUT.BIN"}},
                      ModeFiles{"hgr", {"OUT.BIN", "OUT.BOT"}}),
    [](const ::testing::TestParamInfo<ModeFiles>& info) { return std::string(info.param.name); });

TEST_P(SixpicModes, FilesReadBackToThePreview) {
  ModeFiles m = GetParam();
  const std::string modeName = std::string(m.name) == "dhgr_mono" ? "dhgr-mono" : m.name;
  m.name = modeName.c_str();
  for (const char* dither : {"floyd", "none", "atkinson", "bayer"}) {
    CliResult r = runProgram(
        "sixpic", {"PIC.BMP", "-m", m.name, "-d", dither, "-o", "OUT", "--preview", "SEE.PNG"},
        withPicture("PIC.BMP"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    RgbPicture preview = previewOf(r, "SEE.PNG");
    ASSERT_EQ(preview.width, 560);
    ASSERT_EQ(preview.height, 384);
    for (const std::string& file : m.files) ASSERT_TRUE(r.files.count(file)) << file;

    if (std::string(dither) != "floyd") continue;

    // --view of every file of the set.
    CliOptions again;
    for (const std::string& file : m.files) again.files[file] = r.files[file];
    for (const std::string& file : m.files) {
      std::vector<std::string> args = {"--view", file, "--preview", "V.PNG"};
      if (std::string(m.name) == "dhgr-mono") args.insert(args.end(), {"-m", "dhgr-mono"});
      if (std::string(m.name) == "hgr") again.files.erase("OUT.AUX");
      CliResult v = runProgram("sixpic", args, again);
      ASSERT_EQ(v.status, 0) << file << ": " << v.err;
      EXPECT_EQ(previewOf(v, "V.PNG").pixels, preview.pixels) << file;
    }

    const std::string mode = m.name;
    int mismatches = 0;
    if (mode == "lgr" || mode == "dlgr") {
      // The linear file by its layout: 2 header bytes, 24 rows of 40 (single) or 40 + 40
      // (double) bytes; the upper pixel in the low nibble, auxiliary nibbles rotated right.
      const std::string& lin = r.files[m.files[0]];
      const bool single = mode == "lgr";
      ASSERT_EQ(lin.size(), single ? 962u : 1922u);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < (single ? 40 : 80); ++x) {
          int byte;
          if (single) {
            byte = static_cast<uint8_t>(lin[2 + 40 * (y / 2) + x]);
          } else {
            byte = static_cast<uint8_t>(lin[2 + 80 * (y / 2) + (x % 2 ? 40 : 0) + x / 2]);
          }
          int nibble = (byte >> (4 * (y % 2))) & 15;
          int colour = single || x % 2 ? nibble : ((nibble << 1) | (nibble >> 3)) & 15;
          const apple::RgbColour& c = apple::loresPalette120[colour];
          const uint8_t want[3] = {c.r, c.g, c.b};
          const int bw = single ? 14 : 7;
          for (int py = 8 * y; py < 8 * y + 8; ++py)
            for (int px = bw * x; px < bw * x + bw; ++px)
              if (std::memcmp(pixelAt(preview, px, py), want, 3) != 0) ++mismatches;
        }
      // grabdlgr reads the linear file into its BMP: 80 x 48 at double scale, the colour bars
      // below; each lo-res pixel there is a 2 x 2 square.
      CliOptions files;
      files.files[m.files[0]] = lin;
      CliResult g = runProgram("grabdlgr", {m.files[0], "Q"}, files);
      ASSERT_EQ(g.status, 0) << g.out;
      RgbPicture bmp = decodeOrFail(g.files["OUT.BMP"], "grabdlgr's BMP of the lo-res file");
      ASSERT_EQ(bmp.width, 160);
      ASSERT_EQ(bmp.height, 128);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x)
          if (std::memcmp(pixelAt(preview, 7 * x + 3, 8 * y + 4), pixelAt(bmp, 2 * x, 2 * y), 3) !=
              0)
            ++mismatches;
    } else if (mode == "dhgr" || mode == "dhgr-mono") {
      // dhgr2pc draws 280 x 192 (a colour pixel two BMP pixels wide), dhgrgray 560 x 384 dots.
      const bool mono = mode == "dhgr-mono";
      const int scale = mono ? 1 : 2;
      CliOptions files;
      files.files["OUT.2FC"] = r.files["OUT.2FC"];
      CliResult d = runProgram(mono ? "dhgrgray" : "dhgr2pc", {"OUT.2FC"}, files);
      ASSERT_EQ(d.status, 0) << d.out;
      RgbPicture bmp = decodeOrFail(d.files["OUT.BMP"], "the BMP of the double hi-res files");
      ASSERT_EQ(bmp.width, 560 / scale);
      ASSERT_EQ(bmp.height, 384 / scale);
      // dhgr2pc draws the toolkit's colours; the preview shows each pixel's colour number in the
      // measured NTSC colours, those of the lo-res block of that number.
      // clang-format off
      constexpr uint8_t toolkit[16][3] = {
          {0, 0, 0},     {208, 0, 48},    {0, 0, 128},     {255, 0, 255},   {0, 128, 0},   {128, 128, 128},
          {0, 0, 255},   {96, 160, 255},  {128, 80, 0},    {255, 128, 0},   {192, 192, 192}, {255, 144, 128},
          {0, 255, 0},   {255, 255, 0},   {64, 255, 144},  {255, 255, 255}};
      auto shown = [&](const uint8_t* drawn, uint8_t* rgb) {
        std::memcpy(rgb, drawn, 3);
        if (mono) return;
        for (int k = 0; k < 16; ++k)
          if (std::memcmp(drawn, toolkit[k], 3) == 0) rgb[0] = apple::loresPalette120[k].r, rgb[1] = apple::loresPalette120[k].g, rgb[2] = apple::loresPalette120[k].b;
      };
      // clang-format on
      for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 560; ++x) {
          uint8_t want[3];
          shown(pixelAt(bmp, x / scale, y / scale), want);
          if (std::memcmp(pixelAt(preview, x, y), want, 3) != 0) ++mismatches;
        }
      if (!mono) {
        // With the toolkit's colours the preview is dhgr2pc's picture itself.
        CliResult t = runProgram(
            "sixpic",
            {"PIC.BMP", "-m", "dhgr", "--palette", "toolkit", "-o", "T", "--preview", "T.PNG"},
            withPicture("PIC.BMP"));
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(t.out,
                  "sixpic: wrote T.2FC, T.AUX, T.BIN\nsixpic: wrote T.PNG (toolkit colours)\n");
        files.files["OUT.2FC"] = t.files["T.2FC"];
        CliResult d2 = runProgram("dhgr2pc", {"OUT.2FC"}, files);
        RgbPicture again = decodeOrFail(d2.files["OUT.BMP"], "dhgr2pc's BMP of the toolkit files");
        RgbPicture seen = previewOf(t, "T.PNG");
        for (int y = 0; y < 384; ++y)
          for (int x = 0; x < 560; ++x)
            if (std::memcmp(pixelAt(seen, x, y), pixelAt(again, x / 2, y / 2), 3) != 0)
              ++mismatches;
      }
    } else {
      // mkdos33p lays each form of the picture over a program at 0x2000: the same page.
      CliOptions files;
      files.files["OUT.BIN"] = r.files["OUT.BIN"];
      files.files["OUT.BOT"] = r.files["OUT.BOT"];
      std::string program(4 + 0x3800, '\0');
      program[0] = 0x00, program[1] = 0x08, program[2] = 0x00, program[3] = 0x38;
      files.files["PROG"] = program;
      files.files["PROGB"] = program;
      CliResult raw = runProgram("mkdos33p", {"PROG", "OUT.BIN"}, files);
      CliResult rows = runProgram("mkdos33p", {"PROGB", "OUT.BOT"}, files);
      const std::string page = raw.files["PROG.PRG"].substr(0x1800, 8192);
      ASSERT_EQ(page.size(), 8192u);
      EXPECT_EQ(page, r.files["OUT.BIN"]);
      EXPECT_EQ(rows.files["PROGB.PRG"].substr(0x1800, 8192), page);
      for (int y = 0; y < 192; ++y) {
        const size_t offset = (y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40;
        const auto* row = reinterpret_cast<const uint8_t*>(page.data() + offset);
        int colour[280];
        ntscRow(row, colour);
        // Dot x covers half-dots 2x and 2x + 1, one further right with the palette bit.
        std::vector<int> half(560, 0);
        for (int x = 0; x < 280; ++x)
          for (int h = 2 * x + (row[x / 7] >> 7), i = 0; i < 2; ++i)
            if (h + i < 560) half[h + i] = colour[x];
        for (int x = 0; x < 560; ++x)
          for (int py = 2 * y; py < 2 * y + 2; ++py)
            if (std::memcmp(pixelAt(preview, x, py), ntscColours[half[x]], 3) != 0) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(SixpicCli, LetterboxAndCropShowOnTheScreen) {
  // A white 16:9 picture: --fit leaves black bars above and below, --fill and --stretch none.
  std::vector<uint8_t> white(static_cast<size_t>(3) * 320 * 180, 255);
  CliOptions options;
  options.files["WIDE.BMP"] = bmp24(320, 180, white);
  for (const char* fit : {"--fit", "--fill", "--stretch"}) {
    CliResult r =
        runProgram("sixpic", {"WIDE.BMP", "-m", "dhgr", fit, "--preview", "P.PNG"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "sixpic: wrote WIDE.2FC, WIDE.AUX, WIDE.BIN\nsixpic: wrote P.PNG (measured NTSC "
              "colours)\n");
    RgbPicture p = previewOf(r, "P.PNG");
    // 192 * (4/3) / (16/9) = 144 rows of picture, 24 black rows above (48 preview rows).
    const bool boxed = std::string(fit) == "--fit";
    EXPECT_EQ(pixelAt(p, 280, 47)[0], boxed ? 0 : 255) << fit;
    EXPECT_EQ(pixelAt(p, 280, 48)[0], 255) << fit;
    EXPECT_EQ(pixelAt(p, 280, 335)[0], 255) << fit;
    EXPECT_EQ(pixelAt(p, 280, 336)[0], boxed ? 0 : 255) << fit;
  }
}

// A picture of 100 megapixels is read a row at a time onto the grid: under a 128 MB address
// space limit (the decoded PNG alone would take 300 MB) every mode converts it, and the JPEG too.
TEST(SixpicCli, LargePicturesConvertInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory limits do not work with the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "memory limits do not work with the address sanitizer";
#endif
#endif
  if (!toolAvailable("prlimit")) GTEST_SKIP() << "no prlimit";
  auto gradient = [](int w, int h) {
    return [w, h](int y, uint8_t* rgb) {
      for (int x = 0; x < w; ++x) {
        rgb[3 * x] = static_cast<uint8_t>(255 * x / w);
        rgb[3 * x + 1] = static_cast<uint8_t>(255 * y / h);
        rgb[3 * x + 2] = static_cast<uint8_t>((x ^ y) & 255);
      }
    };
  };
  CliOptions options;
  options.files["BIG.PNG"] = pngOf(10000, 10000, gradient(10000, 10000));
  options.files["BIG.JPG"] = jpegOf(8000, 6000, gradient(8000, 6000));
  const std::string sixpic = std::string(SIXKIT_BIN_DIR) + "/sixpic";
  for (const char* input : {"BIG.PNG", "BIG.JPG"})
    for (const char* mode : {"lgr", "dlgr", "dhgr", "dhgr-mono", "hgr"}) {
      CliResult r =
          runTool("prlimit", {"--as=134217728", sixpic, input, "-m", mode, "-o", "OUT"}, options);
      EXPECT_EQ(r.status, 0) << input << " " << mode << ": " << r.err;
      EXPECT_TRUE(r.files.count(std::string(mode) == "hgr"          ? "OUT.BOT"
                                : std::string(mode).find("dh") == 0 ? "OUT.2FC"
                                : std::string(mode) == "lgr"        ? "OUT.SLO"
                                                                    : "OUT.DLO"))
          << input << " " << mode;
    }
}
