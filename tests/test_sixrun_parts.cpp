// sixrun's parts on their own: key scripts, program loaders, symbol files, the disassembler and
// the WAV writer, against expectations worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "sixrun/disasm.h"
#include "sixrun/keys.h"
#include "sixrun/program.h"
#include "sixrun/sound.h"
#include "sixrun/symbols.h"
#include "tests/support/cli.h"

using namespace sixrun;

namespace {

// Flattens the events into one string, so a whole script can be checked in a single comparison. A
// screen event becomes "<S>", whatever its key field holds, and any other event becomes one
// character. A script that typed the three keys <S> would look the same, so the tests' scripts
// avoid them.
std::string keysOf(const std::vector<KeyEvent>& events) {
  std::string s;
  for (const KeyEvent& e : events)
    s += e.screen ? std::string("<S>") : std::string(1, static_cast<char>(e.key));
  return s;
}

}  // namespace

TEST(SixrunKeys, EscapesAndLineEnds) {
  std::vector<KeyEvent> events;
  // C++ halves the backslashes first, so the parser receives \r, \e, \t, \\, \x41, \x7f and \s.
  // \x41 must come out as a plain A, and \s as a screen event rather than a key.
  ASSERT_EQ(parseKeys("Y\\r\\e\\t\\\\\\x41\\x7f\\s.", false, events).status, KeyParse::Ok);
  EXPECT_EQ(keysOf(events), "Y\r\x1b\t\\A\x7f<S>.");
  // In a file LF and CR LF are one Return each; on the command line a LF stays a LF.
  ASSERT_EQ(parseKeys("A\nB\r\nC", true, events).status, KeyParse::Ok);
  // The same vector serves all three parses, so this also requires parseKeys to replace what the
  // vector held rather than append to it.
  EXPECT_EQ(keysOf(events), "A\rB\rC");
  ASSERT_EQ(parseKeys("A\nB", false, events).status, KeyParse::Ok);
  EXPECT_EQ(keysOf(events), "A\nB");
}

// The offset is that of the backslash opening the bad escape, not of the digit at fault: in x\x80
// it is 1. That case has two good hex digits but a value above 7F, which is refused as BadHex. For
// a raw byte outside ASCII the offset is the byte's own: C3 in the last case is at 2.
TEST(SixrunKeys, FaultsNameTheirOffset) {
  const struct {
    const char* text;
    KeyParse status;
    size_t at;
  } cases[] = {
      {"AB\\q", KeyParse::BadEscape, 2}, {"\\", KeyParse::BadEscape, 0},
      {"\\x8", KeyParse::BadHex, 0},     {"x\\x80", KeyParse::BadHex, 1},
      {"\\xg0", KeyParse::BadHex, 0},    {"ok\xc3\xa9", KeyParse::NotAscii, 2},
  };
  for (const auto& c : cases) {
    std::vector<KeyEvent> events;
    const KeyScriptResult r = parseKeys(c.text, false, events);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.at, c.at) << c.text;
    EXPECT_NE(describeKeyFault(c.text, r).find("offset " + std::to_string(c.at)),
              std::string::npos);
  }
}

TEST(SixrunProgram, LinkedAndBareImages) {
  Program p;
  // The header is two little-endian words, load address then length: 00 08 is $0800 and 02 00 is
  // two bytes, leaving EA 60 as the program.
  EXPECT_EQ(loadLinked({0x00, 0x08, 0x02, 0x00, 0xEA, 0x60}, p).status, LoadStatus::Ok);
  EXPECT_EQ(p.load, 0x800);
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{0xEA, 0x60}));
  // The header's length must be the rest of the file, no more, no less.
  EXPECT_EQ(loadLinked({0x00, 0x08, 0x03, 0x00, 0xEA, 0x60}, p).status, LoadStatus::BadHeader);
  EXPECT_EQ(loadLinked({0x00, 0x08, 0x01, 0x00, 0xEA, 0x60}, p).status, LoadStatus::BadHeader);
  EXPECT_EQ(loadLinked({0x00, 0x08}, p).status, LoadStatus::BadHeader);
  // The length of zero agrees with the nothing that follows, so the header is good and the fault
  // is Empty. The two-byte file above stops before its length word, hence BadHeader.
  EXPECT_EQ(loadLinked({0x00, 0x08, 0x00, 0x00}, p).status, LoadStatus::Empty);
  EXPECT_EQ(loadLinked({0xFF, 0xFF, 0x02, 0x00, 0xEA, 0x60}, p).status, LoadStatus::PastTop);
  // The last byte may sit at $FFFF itself. One byte there fits; a second would need $10000, which
  // is PastTop.
  EXPECT_EQ(loadBare({0xEA}, 0xFFFF, p).status, LoadStatus::Ok);
  EXPECT_EQ(loadBare({0xEA, 0xEA}, 0xFFFF, p).status, LoadStatus::PastTop);
  EXPECT_EQ(loadBare({}, 0x300, p).status, LoadStatus::Empty);
}

TEST(SixrunProgram, PlacementOnTheIIe) {
  const struct {
    unsigned load;
    size_t size;
    bool iie;
    LoadStatus status;
  } cases[] = {
      {0x0800, 0xB800, true, LoadStatus::Ok},      // up to $BFFF
      {0x0800, 0xB801, true, LoadStatus::OverIo},  // one byte into $C000
      {0xC800, 0x10, true, LoadStatus::OverIo},   {0xD000, 0x10, true, LoadStatus::OverRom},
      {0xBF00, 0x2000, true, LoadStatus::OverIo},  // from RAM across I/O into the ROM
      {0xD000, 0x10, false, LoadStatus::Ok},       // bare RAM takes anything
  };
  // The end is load plus size, exclusive: $0800 + $B800 = $C000 still touches no I/O. The block
  // from $BF00 runs to $DEFF and overlaps both I/O and ROM; the area it meets first, I/O, is the
  // one reported.
  for (const auto& c : cases) {
    Program p;
    p.load = static_cast<uint16_t>(c.load);
    p.bytes.assign(c.size, 0xEA);
    EXPECT_EQ(checkPlacement(p, c.iie).status, c.status) << std::hex << c.load << " " << c.size;
  }
}

// Failure comes in two kinds: a well-formed number above $FFFF sets pastTop, while malformed text
// leaves it false. The twenty-digit case exceeds even 64 bits, so a parser that let its total wrap
// could take it for a small address.
TEST(SixrunProgram, Addresses) {
  const struct {
    const char* text;
    bool ok, pastTop;
    unsigned value;
  } cases[] = {
      {"0x0800", true, false, 0x800},
      {"$08FF", true, false, 0x8FF},
      {"2048", true, false, 2048},
      {"0xFFFF", true, false, 0xFFFF},
      {"0x10000", false, true, 0},
      {"65536", false, true, 0},
      {"99999999999999999999", false, true, 0},
      {"0x", false, false, 0},
      {"08g0", false, false, 0},
      {"$-1", false, false, 0},
      {"", false, false, 0},
  };
  for (const auto& c : cases) {
    unsigned v = 0;
    bool past = false;
    EXPECT_EQ(parseAddress(c.text, v, past), c.ok) << c.text;
    EXPECT_EQ(past, c.pastTop) << c.text;
    // The value counts only on success; what a failed parse leaves in v is not tested.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(SixrunSymbols, NearestLabelBelow) {
  Symbols s;
  // The input is deliberately out of address order, with CR LF ends and an empty line, none of
  // which may matter to the lookups below.
  ASSERT_TRUE(
      readSymbols("0810 msg\r\n0800 _Corg_\r\n0800 start\r\n\r\n0800 other\r\nFDED cout\r\n", s)
          .ok);
  EXPECT_EQ(labelFor(s, 0x800),
            "start");  // the first name of a value wins, but not the linker's own
  EXPECT_EQ(labelFor(s, 0x80F), "start+$F");
  EXPECT_EQ(labelFor(s, 0x810), "msg");
  // $90F - $810 = $FF is the largest offset still given a label; at $910 the distance is $100 and
  // the result is empty.
  EXPECT_EQ(labelFor(s, 0x90F), "msg+$FF");
  EXPECT_EQ(labelFor(s, 0x910), "");  // too far from any
  EXPECT_EQ(labelFor(s, 0x7FF), "");
  EXPECT_EQ(addressWithLabel(s, 0xFDED), "$FDED (cout)");
  EXPECT_EQ(addressWithLabel(s, 0x0300), "$0300");
  const SymbolsResult bad = readSymbols("0800 start\nnot a symbol line\n", s);
  EXPECT_FALSE(bad.ok);
  // Lines are counted from 1.
  EXPECT_EQ(bad.line, 2);
}

TEST(SixrunDisasm, EveryAddressingMode) {
  const struct {
    uint8_t bytes[3];
    uint16_t pc;
    bool cmos;
    const char* text;
    int length;
  } cases[] = {
      {{0xEA, 0, 0}, 0x800, false, "nop", 1},
      {{0x0A, 0, 0}, 0x800, false, "asl a", 1},
      {{0xA9, 0x41, 0}, 0x800, false, "lda #$41", 2},
      {{0xA5, 0x12, 0}, 0x800, false, "lda $12", 2},
      {{0xB5, 0x12, 0}, 0x800, false, "lda $12,x", 2},
      {{0xB6, 0x12, 0}, 0x800, false, "ldx $12,y", 2},
      {{0xAD, 0x34, 0x12}, 0x800, false, "lda $1234", 3},
      {{0xBD, 0x34, 0x12}, 0x800, false, "lda $1234,x", 3},
      {{0xB9, 0x34, 0x12}, 0x800, false, "lda $1234,y", 3},
      {{0x6C, 0x34, 0x12}, 0x800, false, "jmp ($1234)", 3},
      {{0xA1, 0x12, 0}, 0x800, false, "lda ($12,x)", 2},
      {{0xB1, 0x12, 0}, 0x800, false, "lda ($12),y", 2},
      {{0xD0, 0xFE, 0}, 0x810, false, "bne $0810", 2},   // to itself
      {{0x10, 0x7F, 0}, 0xFFF0, false, "bpl $0071", 2},  // wraps past $FFFF
      {{0xB2, 0x12, 0}, 0x800, true, "lda ($12)", 2},
      {{0x7C, 0x34, 0x12}, 0x800, true, "jmp ($1234,x)", 3},
      {{0x0F, 0x12, 0x10}, 0x800, true, "bbr0 $12,$0813", 3},
      {{0x87, 0x12, 0}, 0x800, true, "smb0 $12", 2},
      {{0xDB, 0, 0}, 0x800, true, "stp", 1},
      {{0xB2, 0x12, 0}, 0x800, false, "fcb $B2", 1},  // 65C02 only: the NMOS chip lacks it
      {{0x02, 0, 0}, 0x800, false, "fcb $02", 1},
  };
  // Branch targets count from the next instruction: $0810 + 2 - 2 = $0810, and $FFF0 + 2 + $7F =
  // $10071, cut to 16 bits as $0071. bbr0 is three bytes long with its offset last, so $0800 + 3 +
  // $10 = $0813. An opcode the chosen processor lacks becomes a one-byte fcb, which keeps the
  // length usable for stepping on.
  for (const auto& c : cases) {
    int length = 0;
    EXPECT_EQ(disassemble(c.bytes, c.pc, c.cmos, length), c.text);
    EXPECT_EQ(length, c.length) << c.text;
  }
}

// Every opcode, disassembled for both processors, assembles back to its own bytes with sixasm
// (absolute operands above $FF, since sixasm picks zero page for smaller known values).
TEST(SixrunDisasm, SixasmAssemblesEveryLineBackToItsBytes) {
  for (bool cmos : {false, true}) {
    std::string source = "\tcseg\n";
    std::vector<std::vector<uint8_t>> want;
    // Follows the address sixasm will give each line. Branches are printed as absolute targets, so
    // a pc out of step would make them assemble to other offsets.
    uint16_t pc = 0;
    for (int op = 0; op < 256; ++op) {
      const uint8_t bytes[3] = {static_cast<uint8_t>(op), 0x34, 0x12};
      int length = 0;
      const std::string text = disassemble(bytes, pc, cmos, length);
      // The first blank parts mnemonic from operand and becomes a tab; a line without one, such as
      // nop, goes in whole.
      const size_t blank = text.find(' ');
      source +=
          "\t" +
          (blank == std::string::npos ? text
                                      : text.substr(0, blank) + "\t" + text.substr(blank + 1)) +
          "\n";
      // Only the bytes the instruction really uses are expected back, so a one-byte opcode drops
      // the 34 12 filler.
      want.emplace_back(bytes, bytes + length);
      pc = static_cast<uint16_t>(pc + length);
    }
    source += "\tend\n";
    CliOptions o;
    o.files["ALL.a"] = source;
    CliResult r = runProgram("sixasm", {"-L", "ALL.a"}, o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Listing lines: "    N AAAA:  b1 b2 b3   <tab>source"; the first and last are cseg and end.
    std::vector<std::vector<uint8_t>> got;
    std::istringstream listing(r.files["ALL.lst"]);
    std::string line;
    while (std::getline(listing, line)) {
      const size_t colon = line.find(':'), tab = line.find('\t');
      // A listing line needs a colon before its first tab. A colon found only after the tab
      // belongs to the source text, not to the address.
      if (colon == std::string::npos || tab == std::string::npos || colon > tab) continue;
      std::istringstream hex(line.substr(colon + 1, tab - colon - 1));
      std::vector<uint8_t> b;
      for (std::string h; hex >> h;) b.push_back(static_cast<uint8_t>(std::stoi(h, nullptr, 16)));
      // Lines that produced no bytes, such as cseg and end, are left out so that got and want pair
      // up by index.
      if (!b.empty()) got.push_back(b);
    }
    // Must stop the test on a mismatch, because the loop below indexes got by want's size.
    ASSERT_EQ(got.size(), want.size()) << (cmos ? "65C02" : "6502");
    for (size_t i = 0; i < want.size(); ++i) {
      int length = 0;
      EXPECT_EQ(got[i], want[i]) << disassemble(want[i].data(), 0, cmos, length)
                                 << (cmos ? " (65C02)" : "");
    }
  }
}

TEST(SixrunSound, ClicksBecomeALevelPerSample) {
  // 1020500 / 44100 = 23.14 cycles a sample. A flip at cycle 0 raises the cone at once; one
  // half way through the second sample lowers it for its second half.
  const std::vector<int16_t> s = speakerSamples({0, 23 + 12}, 4 * 23);
  ASSERT_EQ(s.size(), 4u);  // ceil(92 / 23.14)
  EXPECT_EQ(s[0], 8192);
  EXPECT_GT(s[1], -800);
  EXPECT_LT(s[1], 800);
  EXPECT_EQ(s[2], -8192);
  EXPECT_TRUE(speakerSamples({}, 0).empty());
}

TEST(SixrunSound, WavHeaderBytes) {
  FILE* f = std::tmpfile();
  ASSERT_TRUE(f);
  ASSERT_TRUE(writeWav(f, {1, -2}));
  // A stream just written must be repositioned before it is read, and the check has to begin at
  // the header.
  std::rewind(f);
  // Larger than the 48 bytes expected, so that any surplus output raises the fread count and fails
  // the test.
  uint8_t got[64] = {};
  ASSERT_EQ(std::fread(got, 1, sizeof got, f), 48u);
  std::fclose(f);
  // All numbers are little-endian. The 44-byte header and two 16-bit samples make 48 bytes; the
  // RIFF size leaves out its first 8, giving 40, and the data size is 4. The sample -2 is stored
  // as FE FF.
  const uint8_t want[48] = {
      'R', 'I', 'F', 'F', 40,  0,   0,   0,    'W',  'A', 'V', 'E',  'f',  'm',  't',  ' ', 16,
      0,   0,   0,   1,   0,   1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0,  // 44100, 88200
      2,   0,   16,  0,   'd', 'a', 't', 'a',  4,    0,   0,   0,    1,    0,    0xFE, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(got, got + 48), std::vector<uint8_t>(want, want + 48));
}
