// sixrun end to end: how each run ends (exit code and its one line on standard error), bad
// input refused with exit 1 or 2, the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// sixlink's default output: load address, length, then the image.
std::string linked(unsigned load, const std::string& image) {
  return bytes({static_cast<int>(load & 0xFF), static_cast<int>(load >> 8),
                static_cast<int>(image.size() & 0xFF), static_cast<int>(image.size() >> 8)}) +
         image;
}

CliResult sixrun(const std::vector<std::string>& args, const std::map<std::string, std::string>& files) {
  CliOptions options;
  options.files = files;
  return runProgram("sixrun", args, options);
}

}  // namespace

TEST(Sixrun, EachEndingOnBareRam) {
  const struct {
    const char* what;
    std::string image;
    std::vector<std::string> extra;
    int status;
    const char* err;
  } cases[] = {
      {"rts", bytes({0xA2, 0x03, 0xCA, 0xD0, 0xFD, 0x60}), {}, 0, ""},
      {"brk", bytes({0xA9, 0x41, 0xA2, 0x07, 0x00}), {},
       3, "sixrun: BRK at $0304 (next+$2): A=41 X=07 Y=00 S=FD P=nv-bdIzc\n"},
      {"self", bytes({0xEA, 0x4C, 0x01, 0x03}), {},
       4, "sixrun: stopped at $0301 (start+$1): the instruction jumps to itself\n"},
      {"branch-self", bytes({0x18, 0x90, 0xFE}), {},
       4, "sixrun: stopped at $0301 (start+$1): the instruction jumps to itself\n"},
      {"undocumented", bytes({0xEA, 0x02}), {},
       6, "sixrun: undocumented opcode $02 at $0301 (start+$1)\n"},
      {"cycles", bytes({0xEA, 0xEA, 0x4C, 0x00, 0x03}), {"--cycles", "10"},
       5, "sixrun: the limit of 10 cycles was reached at $0302 (next)\n"},
      {"stp", bytes({0xDB}), {"-c"}, 4, "sixrun: the processor stopped (STP) at $0300 (start)\n"},
      {"jsr-rts", bytes({0x20, 0x04, 0x03, 0x60, 0x60}), {}, 0, ""},  // a nested RTS goes on
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"P", "-a", "0x300", "--machine", "bare", "--sym", "P.sym"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliResult r = sixrun(args, {{"P", c.image}, {"P.sym", "0300 start\r\n0302 next\r\n"}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST(Sixrun, LinkedProgramStartsAtItsLoadAddressOrAtG) {
  // At 0x800: BRK; at 0x801: RTS. -g 0x801 skips the BRK.
  const std::string program = linked(0x800, bytes({0x00, 0x60}));
  CliResult r = sixrun({"P", "--machine", "bare"}, {{"P", program}});
  EXPECT_EQ(r.status, 3) << r.err;
  r = sixrun({"P", "--machine", "bare", "-g", "$801"}, {{"P", program}});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Sixrun, BadInputIsRefused) {
  const std::string program = linked(0x800, bytes({0x60}));
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    int status;
    const char* err;  // the first line
  } cases[] = {
      {{"P"}, {{"P", bytes({0x00, 0x08, 0x05, 0x00, 0x60})}}, 1,
       "sixrun: P is not a linked program (its 4-byte header's length + 4 is not the file's size; "
       "give a bare image's load address with -a)"},
      {{"MISSING"}, {}, 1, "sixrun: MISSING cannot be read"},
      {{"P", "-a", "0x10000"}, {{"P", program}}, 2, "sixrun: -a 0x10000: the address is past 0xFFFF"},
      {{"P", "-g", "70000"}, {{"P", program}}, 2, "sixrun: -g 70000: the address is past 0xFFFF"},
      {{"P", "-a", "0xC000"}, {{"P", program}}, 1,
       "sixrun: P loaded at $C000-$C004 would lie over the I/O area $C000-$CFFF"},
      {{"P", "-a", "0xFFFF"}, {{"P", program}}, 1, "sixrun: P loaded at $FFFF runs past $FFFF (5 bytes)"},
      {{"P", "--frobnicate"}, {{"P", program}}, 2, "sixrun: unknown option --frobnicate"},
      {{}, {}, 2, "sixrun: no program to run"},
      {{"P", "--keys", "\\q"}, {{"P", program}}, 2,
       "sixrun: --keys: \"\\q\" at offset 0 is not one of \\r \\e \\t \\\\ \\xNN \\s"},
      {{"P", "--sym", "P.sym"}, {{"P", program}, {"P.sym", "0800 start\r\nrubbish\r\n"}}, 1,
       "sixrun: P.sym line 2 is not a symbol line (HHHH name)"},
      {{"P", "--cycles", "0"}, {{"P", program}}, 2, "sixrun: --cycles needs a count above 0"},
  };
  for (const auto& c : cases) {
    const CliResult r = sixrun(c.args, c.files);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Sixrun, TraceLinesShowEachInstructionBeforeItRuns) {
  const CliResult r = sixrun({"P", "-a", "0x300", "--machine", "bare", "--sym", "P.sym", "--trace=T"},
                             {{"P", bytes({0xA2, 0x01, 0xCA, 0xD0, 0xFD, 0x60})}, {"P.sym", "0300 start\r\n"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files.at("T"),
            "         0  0300 start          A2 01     ldx #$01           A=00 X=00 Y=00 S=FD P=nv-bdIzc\n"
            "         2  0302 start+$2       CA        dex                A=00 X=01 Y=00 S=FD P=nv-bdIzc\n"
            "         4  0303 start+$3       D0 FD     bne $0302          A=00 X=00 Y=00 S=FD P=nv-bdIZc\n"
            "         6  0305 start+$5       60        rts                A=00 X=00 Y=00 S=FD P=nv-bdIZc\n");
}
