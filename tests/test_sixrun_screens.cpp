// sixrun's screens against sixpic's previews: for every mode a picture made by sixpic, shown
// by a small program that copies sixpic's files into the IIe's memory and sets the switches,
// saved by sixrun as a PNG that must hold exactly the pixels of sixpic's own --preview.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sixpic/decode.h"
#include "tests/interactive_fixtures.h"
#include "tests/support/cli.h"

using sixpic::DecodeOptions;
using sixpic::decodePicture;
using sixpic::DecodeResult;
using sixpic::RgbPicture;

namespace {

// A program at `org` that copies `pages` pages from `src` to `dst` in auxiliary memory
// (RAMWRT on while it writes), sets 80COL if asked, reads each switch of `switches`, then jumps
// to itself.
std::string showProgram(int org, int src, int dst, int pages, bool columns80,
                        const std::vector<int>& switches) {
  std::string code;
  auto op = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) code += static_cast<char>(b);
  };
  if (pages > 0) {
    op({0x8D, 0x05, 0xC0});                               // sta $C005: writes to aux
    op({0xA9, 0x00, 0x85, 0x00, 0xA9, src, 0x85, 0x01});  // ($00) = src
    op({0xA9, 0x00, 0x85, 0x02, 0xA9, dst, 0x85, 0x03});  // ($02) = dst
    op({0xA0, 0x00});                                     // ldy #0
    op({0xB1, 0x00, 0x91, 0x02, 0xC8, 0xD0, 0xF9});       // lda ($00),y; sta ($02),y; iny; bne
    op({0xE6, 0x01, 0xE6, 0x03, 0xA5, 0x03, 0xC9, dst + pages});  // next page, until dst + pages
    op({0xD0, 0xEF});                                             // bne back to the lda
    op({0x8D, 0x04, 0xC0});                                       // sta $C004: writes to main
  }
  if (columns80) op({0x8D, 0x0D, 0xC0});                // sta $C00D: 80COL
  for (int s : switches) op({0x2C, s & 0xFF, s >> 8});  // bit $C0xx
  const int self = org + static_cast<int>(code.size());
  op({0x4C, self & 0xFF, self >> 8});  // jmp *
  return code;
}

// The image from `load`: `parts` laid at their addresses, zeros between.
std::string image(int load, const std::vector<std::pair<int, std::string>>& parts) {
  std::string bytes;
  for (const auto& [at, data] : parts) {
    if (bytes.size() < static_cast<size_t>(at - load)) bytes.resize(at - load, '\0');
    bytes.replace(at - load, data.size(), data);
  }
  return bytes;
}

RgbPicture decoded(const std::string& png, const char* what) {
  RgbPicture out;
  std::string reason;
  EXPECT_EQ(decodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), DecodeOptions{},
                          out, reason),
            DecodeResult::Ok)
      << what << ": " << reason;
  return out;
}

struct ModeCase {
  const char* name;  // the test's name
  const char* mode;  // sixpic's -m
};

class SixrunScreens : public ::testing::TestWithParam<ModeCase> {};

INSTANTIATE_TEST_SUITE_P(EveryMode, SixrunScreens,
                         ::testing::Values(ModeCase{"lgr", "lgr"}, ModeCase{"dlgr", "dlgr"},
                                           ModeCase{"hgr", "hgr"}, ModeCase{"dhgr", "dhgr"},
                                           ModeCase{"dhgr_mono", "dhgr-mono"}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

TEST_P(SixrunScreens, ShowsSixpicsPreviewPixelForPixel) {
  const std::string mode = GetParam().mode;
  CliOptions pic;
  pic.files["PIC.BMP"] = fixtures::trueColourBmp(160, 100, [](int x, int y) {
    const int dx = x - 50, dy = y - 50;
    if (dx * dx + dy * dy < 600) return fixtures::Colour{220, 30, 40};
    return fixtures::Colour{static_cast<uint8_t>(40 + y), static_cast<uint8_t>(90 + x / 2),
                            static_cast<uint8_t>(230 - y)};
  });
  CliResult made =
      runProgram("sixpic", {"PIC.BMP", "-m", mode, "-o", "OUT", "--preview", "SEE.PNG"}, pic);
  ASSERT_EQ(made.status, 0) << made.err;

  // Lo-res pages load at $400 with the code at $800; hi-res code at $800, page 1 at $2000 and
  // the auxiliary half (double hi-res) at $4000, copied over to the auxiliary $2000.
  std::string program;
  int load = 0x800;
  std::vector<std::string> extra;
  if (mode == "lgr") {
    load = 0x400;
    program = image(
        load, {{0x400, made.files["OUT.SL2"]},
               {0x800, showProgram(0x800, 0, 0, 0, false, {0xC050, 0xC052, 0xC054, 0xC056})}});
  } else if (mode == "dlgr") {
    load = 0x400;
    program = image(
        load,
        {{0x400, made.files["OUT.DL2"]},
         {0x800, showProgram(0x800, 0x10, 0x04, 4, true, {0xC05E, 0xC050, 0xC052, 0xC054, 0xC056})},
         {0x1000, made.files["OUT.DL1"]}});
  } else if (mode == "hgr") {
    program =
        image(load, {{0x800, showProgram(0x800, 0, 0, 0, false, {0xC050, 0xC052, 0xC054, 0xC057})},
                     {0x2000, made.files["OUT.BIN"]}});
  } else {
    program = image(load, {{0x800, showProgram(0x800, 0x40, 0x20, 32, true,
                                               {0xC05E, 0xC050, 0xC052, 0xC054, 0xC057})},
                           {0x2000, made.files["OUT.BIN"]},
                           {0x4000, made.files["OUT.AUX"]}});
    if (mode == "dhgr-mono") extra.push_back("--mono");
  }
  CliOptions run;
  run.files["SHOW"] = program;
  std::vector<std::string> args = {"SHOW",  "-a",       std::to_string(load), "-g",
                                   "0x800", "--screen", "SCREEN.png"};
  args.insert(args.end(), extra.begin(), extra.end());
  CliResult shown = runProgram("sixrun", args, run);
  EXPECT_EQ(shown.status, 4) << shown.err;  // it ends on its jump to itself
  ASSERT_TRUE(shown.files.count("SCREEN.png")) << shown.err;

  const RgbPicture want = decoded(made.files["SEE.PNG"], "sixpic's preview");
  const RgbPicture got = decoded(shown.files["SCREEN.png"], "sixrun's screen");
  ASSERT_EQ(got.width, 560);
  ASSERT_EQ(got.height, 384);
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  size_t differ = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i) differ += want.pixels[i] != got.pixels[i];
  EXPECT_EQ(differ, 0u) << "of " << want.pixels.size() << " colour bytes";
}

// Mixed mode on page 2, through the switches as a program sets them: page 2's hi-res is all
// lit dots (white) over the first 160 screen rows, page 2's text is blanks (black) below.
// Page 1 is all zeros, so a screen that showed page 1 would be black on top.
TEST(SixrunScreens, MixedModeOnPage2) {
  const auto b = [](std::initializer_list<int> list) {
    std::string s;
    for (int v : list) s += static_cast<char>(v);
    return s;
  };
  const std::string program = b({
      0xA9, 0x00, 0x85, 0x00, 0xA9, 0x40, 0x85, 0x01,  // ($00) = $4000
      0xA0, 0x00, 0xA9, 0x7F,                          // ldy #0; lda #$7F
      0x91, 0x00, 0xC8, 0xD0, 0xFB,                    // sta ($00),y; iny; bne
      0xE6, 0x01, 0xA6, 0x01, 0xE0, 0x60, 0xD0, 0xF3,  // next page, up to $6000
      0xA9, 0x08, 0x85, 0x01, 0xA9, 0xA0,              // ($00) = $0800; lda #' '
      0x91, 0x00, 0xC8, 0xD0, 0xFB,                    // sta ($00),y; iny; bne
      0xE6, 0x01, 0xA6, 0x01, 0xE0, 0x0C, 0xD0, 0xF3,  // next page, up to $0C00
      0x2C, 0x50, 0xC0, 0x2C, 0x53, 0xC0,              // graphics, mixed
      0x2C, 0x55, 0xC0, 0x2C, 0x57, 0xC0,              // page 2, hi-res
      0x4C, 0x38, 0x60,                                // jmp *
  });
  CliOptions run;
  run.files["SHOW"] = program;
  CliResult shown = runProgram("sixrun", {"SHOW", "-a", "0x6000", "--screen", "S.png"}, run);
  EXPECT_EQ(shown.status, 4) << shown.err;
  ASSERT_TRUE(shown.files.count("S.png")) << shown.err;
  const RgbPicture got = decoded(shown.files["S.png"], "sixrun's screen");
  ASSERT_EQ(got.pixels.size(), 3u * 560 * 384);
  size_t wrong = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i)
    wrong += got.pixels[i] != (i < 3u * 560 * 320 ? 255 : 0);
  EXPECT_EQ(wrong, 0u);
}
