// Double hi-res test inputs built from first principles, without the code under test: screens
// from dots or colour pixels, emulator captures and monochrome BMPs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/cli.h"

namespace dhgrfix {

using Dots = std::vector<std::vector<uint8_t>>;  // 192 rows of 560 flags

// Row y of hi-res page 1 starts at 0x2000 + 0x400 * (y & 7) + 0x80 * ((y >> 3) & 7)
// + 0x28 * (y >> 6); the banks hold the page minus 0x2000.
inline size_t rowStart(int y) {
  return 0x400u * (y & 7) + 0x80u * ((y >> 3) & 7) + 0x28u * (y >> 6);
}

// The 16384 bytes of a .2FC (aux bank, then main bank) showing the dots: screen byte k of a
// row holds dots 7k..7k+6 from bit 0; even k are aux byte k/2, odd k main byte k/2.
inline std::string screenFromDots(const Dots& dots) {
  std::string s(16384, '\0');
  for (int y = 0; y < 192; ++y)
    for (int d = 0; d < 560; ++d)
      if (dots[y][d]) {
        int k = d / 7;
        size_t at = (k % 2 ? 8192 : 0) + rowStart(y) + k / 2;
        s[at] = static_cast<char>(s[at] | (1 << (d % 7)));
      }
  return s;
}

// The dots of a colour picture: within colour pixel x, dot 4x + i shows colour bit (i + 1) % 4.
inline Dots dotsFromColours(const std::function<int(int x, int y)>& colour) {
  Dots dots(192, std::vector<uint8_t>(560, 0));
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 140; ++x)
      for (int i = 0; i < 4; ++i) dots[y][4 * x + i] = (colour(x, y) >> ((i + 1) % 4)) & 1;
  return dots;
}

inline Dots randomDots(uint32_t seed) {
  Dots dots(192, std::vector<uint8_t>(560, 0));
  uint32_t state = seed;
  for (auto& row : dots)
    for (auto& d : row) {
      state = state * 1103515245u + 12345u;
      d = (state >> 16) & 1;
    }
  return dots;
}

// An 8-bit 560 x 384 BMP as the emulator saves a monochrome screen. Picture row 2y (from the
// top) carries screen row y as palette index `on` / 0; row 2y + 1 carries `oddRows` (a
// different pattern, so a reader that keeps the wrong row of a pair is caught).
inline std::string capture(const Dots& dots, const Dots& oddRows, uint8_t on = 17,
                           uint32_t entry17 = 0x00FFFFFE /* B FE, G FF, R FF */) {
  std::string s(1078 + 384 * 560, '\0');
  s[0] = 'B';
  s[1] = 'M';
  putDwordAt(s, 2, static_cast<uint32_t>(s.size()));
  putDwordAt(s, 10, 1078);
  putDwordAt(s, 14, 40);
  putDwordAt(s, 18, 560);
  putDwordAt(s, 22, 384);
  putWordAt(s, 26, 1);
  putWordAt(s, 28, 8);
  putDwordAt(s, 34, 384 * 560);
  putDwordAt(s, 46, 256);
  for (int i = 0; i < 256; ++i) putDwordAt(s, 54 + 4 * i, i == 17 ? entry17 : (i * 0x010101u));
  for (int t = 0; t < 384; ++t) {  // t counts from the top; rows are stored bottom first
    size_t at = 1078 + static_cast<size_t>(383 - t) * 560;
    const auto& row = (t % 2 == 0) ? dots[t / 2] : oddRows[t / 2];
    for (int d = 0; d < 560; ++d) s[at + d] = static_cast<char>(row[d] ? on : 0);
  }
  return s;
}

// The monochrome BMP: 62-byte header, then rows of 70 dot bytes (first dot in bit 7, on = 1)
// and 2 bytes FF, bottom row first, each row twice when tall.
inline std::string monoHeader(bool tall) {
  uint32_t rows = tall ? 384 : 192;
  std::string s(62, '\0');
  s[0] = 'B';
  s[1] = 'M';
  putDwordAt(s, 2, 62 + 72 * rows);
  putDwordAt(s, 10, 62);
  putDwordAt(s, 14, 40);
  putDwordAt(s, 18, 560);
  putDwordAt(s, 22, rows);
  putWordAt(s, 26, 1);
  putWordAt(s, 28, 1);
  putDwordAt(s, 34, 72 * rows);
  putDwordAt(s, 58, 0x00FFFFFF);
  return s;
}

inline std::string monoBmp(const Dots& dots, bool tall) {
  std::string s = monoHeader(tall);
  for (int y = 191; y >= 0; --y) {
    std::string row(72, '\0');
    for (int d = 0; d < 560; ++d)
      if (dots[y][d]) row[d / 8] = static_cast<char>(row[d / 8] | (0x80 >> (d % 8)));
    row[70] = row[71] = '\xFF';
    s += row;
    if (tall) s += row;
  }
  return s;
}

// The 16 colours as R, G, B: black, magenta, dark blue, purple, dark green, grey, medium
// blue, light blue, brown, orange, light grey, pink, green, yellow, aqua, white.
inline const uint8_t RGB[16][3] = {{0, 0, 0},    {208, 0, 48},    {0, 0, 128},     {255, 0, 255},
                                   {0, 128, 0},  {128, 128, 128}, {0, 0, 255},     {96, 160, 255},
                                   {128, 80, 0}, {255, 128, 0},   {192, 192, 192}, {255, 144, 128},
                                   {0, 255, 0},  {255, 255, 0},   {64, 255, 144},  {255, 255, 255}};

// The colour of colour pixel x of a row of dots: dot 4x + i gives colour bit (i + 1) % 4.
inline int colourOfDots(const std::vector<uint8_t>& row, int x) {
  int c = 0;
  for (int i = 0; i < 4; ++i)
    if (row[4 * x + i]) c |= 1 << ((i + 1) % 4);
  return c;
}

// The 280 x 192 24-bit BMP of the dots: header written out byte by byte, then rows bottom
// first, each colour pixel as two pixels of blue, green, red.
inline std::string colourBmp(const Dots& dots) {
  // clang-format off
  static const char header[54] = {
      'B', 'M', 0x36, 0x76, 0x02, 0, 0, 0, 0, 0, 54, 0, 0, 0,             // file header
      40, 0, 0, 0, 0x18, 0x01, 0, 0, static_cast<char>(0xC0), 0, 0, 0,  // size, 280, 192
      1, 0, 24, 0, 0, 0, 0, 0, 0x00, 0x76, 0x02, 0,                      // planes .. 161280
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string s(header, sizeof header);
  for (int y = 191; y >= 0; --y)
    for (int x = 0; x < 140; ++x) {
      const uint8_t* rgb = RGB[colourOfDots(dots[y], x)];
      for (int twice = 0; twice < 2; ++twice) {
        s.push_back(static_cast<char>(rgb[2]));
        s.push_back(static_cast<char>(rgb[1]));
        s.push_back(static_cast<char>(rgb[0]));
      }
    }
  return s;
}

// Byte strings compared without dumping them: a failure names the sizes and the first
// differing offset.
inline ::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto byteAt = [](const std::string& s, size_t i) {
    return i < s.size() ? std::to_string(static_cast<uint8_t>(s[i])) : std::string("end");
  };
  // clang-format on
  return ::testing::AssertionFailure()
         << "sizes " << got.size() << " and " << want.size() << ", first difference at offset "
         << at << " (" << byteAt(got, at) << " instead of " << byteAt(want, at) << ")";
}

// Options for a run: files made first, standard input, and the subdirectory to run in.
inline CliOptions opts(std::map<std::string, std::string> files, std::string stdinData = "",
                       std::string cwd = "") {
  CliOptions options;
  options.files = std::move(files);
  options.stdinData = std::move(stdinData);
  options.cwd = std::move(cwd);
  return options;
}

inline const char* const FAREWELL = "\x01\x02Have a Nice Dos!\x02\x01\n";

// Calls a program's run in this process as its main would, with `args` after the program's name;
// what it printed in `out`, its exit code returned.
inline int runInProcess(int (*run)(int, char**), const std::string& program,
                        std::vector<std::string> args, std::string& out) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  int status = run(static_cast<int>(args.size()), argv.data());
  out = ::testing::internal::GetCapturedStdout();
  return status;
}

}  // namespace dhgrfix
