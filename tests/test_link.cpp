#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "objfmt/items.h"
#include "tests/link_modules.h"
#include "tests/support/cli.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string BANNER = "Orvek C Linker v3.2a 6-30-86\n";

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

std::string fileOf(const CliResult& r, const std::string& name) {
  const auto it = r.files.find(name);
  return it == r.files.end() ? std::string() : it->second;
}

// lda #1 / rts as one run of three bytes, with a global code label "start".
TestModule smallProgram() {
  TestModule m;
  m.code = 3;
  m.items = {0x12, 0xA9, 0x01, 0x60, ITEM_END};
  m.named = {{SYM_CODE, SYMF_GLOBAL, 0, "start"}};
  return m;
}

CliResult link(const std::vector<std::string>& args, std::map<std::string, std::string> files) {
  CliOptions o;
  o.files = std::move(files);
  return runProgram("sixlink", args, o);
}

TEST(LinkImage, OneModuleNoOptions) {
  const CliResult r = link({"prog.r"}, {{"prog.r", moduleFile(smallProgram())}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n");
  // header: base 0x800, size 6; 0x800: jmp 0x803; 0x803: lda #1 / rts; one byte of padding
  EXPECT_EQ(r.files.at("prog"), bytes({0x00, 0x08, 0x06, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60}));
}

TEST(LinkImage, CodeAtTheBaseHasNoJump) {
  const CliResult r = link({"-c", "800", "prog.r"}, {{"prog.r", moduleFile(smallProgram())}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("prog"), bytes({0x00, 0x08, 0x04, 0x00, 0xA9, 0x01, 0x60, 0x00}));
}

TEST(LinkImage, ImageFormatHasNoHeader) {
  const std::map<std::string, std::string> files = {{"prog.r", moduleFile(smallProgram())}};
  CliResult r = link({"-o", "prog.bin", "prog.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("prog.bin"), bytes({0xA9, 0x01, 0x60, 0x00}));  // base 0, code 0
  // With -b the data start must be given too.
  r = link({"-b", "1000", "-o", "prog.bin", "prog.r"}, files);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, BANNER + "-C or -D value less than base address\n");
  EXPECT_EQ(r.files.count("prog.bin"), 0u);
  r = link({"-b", "1000", "-d", "1100", "-o", "PROG.BIN", "prog.r"}, files);
  EXPECT_EQ(r.status, 0);
  std::string expected(0x100, '\0');
  expected[0] = '\xA9';
  expected[1] = '\x01';
  expected[2] = '\x60';
  EXPECT_EQ(r.files.at("PROG.BIN"), expected);
}

TEST(LinkImage, LastOfTwoEntriesCounts) {
  TestModule m = smallProgram();
  m.items = {0x12, 0xA9, 0x01, 0x60, ITEM_ENTRY, 0xA1, 0x00, ITEM_ENTRY, 0xA2, 0x00, ITEM_END};
  const CliResult r = link({"prog.r"}, {{"prog.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("prog"), bytes({0x00, 0x08, 0x06, 0x00, 0x4C, 0x05, 0x08, 0xA9, 0x01, 0x60}));
}

TEST(LinkImage, ShortBranchRange) {
  // bne at 0x803, displacement byte at 0x804, next instruction at 0x805. The target is the
  // code base 0x803 plus or minus a constant: 0x884 is 127 ahead, 0x785 is 128 back.
  const struct {
    std::vector<uint8_t> target;  // value expression
    bool inRange;
    uint8_t written;
  } cases[] = {
      {{0xA1, 0x08}, true, 0x7F},              // 0x803 + 0x81
      {{0xA2, 0x08}, false, 0x80},             // 0x803 + 0x82
      {{0x22, 0xA0, 0x00, 0x5E, 0x87}, true, 0x80},   // 0x803 - 126
      {{0x22, 0xA0, 0x00, 0x5F, 0x87}, false, 0x7F},  // 0x803 - 127
  };
  for (const auto& c : cases) {
    TestModule m;
    m.name = "br";
    m.code = 2;
    m.items = {0x10, 0xD0, ITEM_BRANCH8};
    m.items.insert(m.items.end(), c.target.begin(), c.target.end());
    m.items.push_back(ITEM_END);
    const CliResult r = link({"br.r"}, {{"br.r", moduleFile(m)}});
    const std::string image = r.files.at("br");
    ASSERT_EQ(image.size(), 10u);
    EXPECT_EQ(static_cast<uint8_t>(image[8]), c.written) << int(c.written);
    if (c.inRange) {
      EXPECT_EQ(r.status, 0) << r.out;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("\nfile: br.r(br) Branch out of range @pc=0:805\n"), std::string::npos)
          << r.out;
    }
  }
}

TEST(LinkImage, BranchIntoAnotherSegmentIsAnError) {
  // A branch to an absolute symbol (segment 0xFFFF) from code (segment 0).
  TestModule m;
  m.code = 2;
  m.items = {0x10, 0xD0, ITEM_BRANCH8, 0xD0, 0x00, 0x00, 0x00, ITEM_END};
  m.named = {{SYM_ABSOLUTE, SYMF_GLOBAL, 0x806, "there"}};
  const CliResult r = link({"x.r"}, {{"x.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("file: x.r Illegal cross segment jump. @pc=0:805\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(static_cast<uint8_t>(r.files.at("x")[8]), 0x01);
}

// lda #1 / rts; a data word MEMRY; 4 bytes of udata.
TestModule memryProgram() {
  TestModule m;
  m.code = 3;
  m.data = 2;
  m.udata = 4;
  m.items = {0x12, 0xA9, 0x01, 0x60, ITEM_DATA, 0x11, 0x00, 0x00, ITEM_END};
  m.named = {{SYM_DATA, SYMF_GLOBAL, 0, "MEMRY"}};
  return m;
}

TEST(LinkImage, MemryHoldsTheEndOfUdataPlusAddends) {
  const std::map<std::string, std::string> files = {{"m.r", moduleFile(memryProgram())}};
  // data 0x806-0x807, udata 0x808-0x80B: MEMRY = 0x80C + 0x100 + 0x10
  CliResult r = link({"+c", "10", "+d", "100", "m.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0003  Data: 0002  Udata: 0004  Total: 00000c\n");
  EXPECT_EQ(r.files.at("m"),
            bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60, 0x1C, 0x09}));
  // The image format adds only +d.
  r = link({"+c", "10", "+d", "100", "-b", "803", "-d", "806", "-o", "m.bin", "m.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("m.bin"), bytes({0xA9, 0x01, 0x60, 0x0C, 0x09, 0x00}));
}

TEST(LinkImage, SkippedSpaceReadsAsZeros) {
  TestModule m;
  m.code = 36;
  m.items = {0x10, 0xEA, ITEM_SKIP, 0x01, 0x10, 0x60, ITEM_SKIP, 0x00,  // skip 17, skip 1
             0x1F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, ITEM_END};
  const CliResult r = link({"-c", "800", "s.r"}, {{"s.r", moduleFile(m)}});
  std::string expected = bytes({0x00, 0x08, 0x24, 0x00, 0xEA});
  expected += std::string(17, '\0');
  expected += bytes({0x60, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(fileOf(r, "s"), expected);
}

TEST(LinkImage, FileOfWholePages) {
  TestModule m;
  m.code = 2048;
  m.items = {0x8E, 0x7F, 0x10, 0x55, ITEM_END};  // skip 2047, then one byte
  const CliResult r = link({"-o", "p.img", "p.r"}, {{"p.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  std::string expected(2047, '\0');
  expected += '\x55';
  EXPECT_EQ(r.files.at("p.img"), expected);
}

// Over 30 pages: page 0 is given back to the file long before the trailer writes the jump and
// the header into it again; data is written between code pages.
TEST(LinkImage, MoreThanThirtyPages) {
  TestModule m;
  m.code = 40 * 1024;
  m.data = 4;
  for (int page = 0; page < 40; ++page) {
    m.items.push_back(0x11);
    m.items.push_back(static_cast<uint8_t>(page));
    m.items.push_back(static_cast<uint8_t>(0xA0 + page));
    if (page == 20) {  // the data words, then back to code
      m.items.insert(m.items.end(), {ITEM_DATA, 0x13, 0xDE, 0xAD, 0xBE, 0xEF, ITEM_CODE});
    }
    m.items.insert(m.items.end(), {0x8D, 0x3F});  // skip 1022 to the next page
  }
  m.items.push_back(ITEM_END);
  const CliResult r = link({"-c", "800", "big.r"}, {{"big.r", moduleFile(m)}});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string expected(4 + 40 * 1024 + 4, '\0');
  expected[0] = 0x00;
  expected[1] = 0x08;
  expected[2] = 0x04;
  expected[3] = static_cast<char>(0xA0);  // size 0xA004
  for (int page = 0; page < 40; ++page) {
    expected[4 + page * 1024] = static_cast<char>(page);
    expected[5 + page * 1024] = static_cast<char>(0xA0 + page);
  }
  const char data[] = {'\xDE', '\xAD', '\xBE', '\xEF'};
  for (int i = 0; i < 4; ++i) expected[4 + 40 * 1024 + i] = data[i];
  EXPECT_EQ(r.files.at("big"), expected);
}

// The .sym line of a symbol, or "" when it has none.
std::string symLine(const std::string& sym, const std::string& name) {
  const std::string tail = " " + name + "\r\n";
  size_t start = 0;
  while (start < sym.size()) {
    const size_t end = sym.find("\r\n", start);
    if (end == std::string::npos) break;
    const std::string line = sym.substr(start, end + 2 - start);
    if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return line.substr(0, line.size() - tail.size());
    start = end + 2;
  }
  return "";
}

struct DecisionCase {
  uint8_t oldType, oldFlags;
  uint16_t oldValue;
  uint8_t newType, newFlags;
  uint16_t newValue;
  bool warns;       // without -m
  bool warnsWithM;  // with -m
  const char* value;  // the .sym value of X afterwards, "" when X stays undefined
};

// Two modules of 16 bytes of code, data and udata each; X in the first with value 1 (0 for a
// reference), in the second with value 2. Code starts at 0x803, data at 0x824, udata at 0x844;
// commons are placed at udata offset 0x20, address 0x864.
TEST(LinkPassOne, DecisionTable) {
  const uint8_t G = SYMF_GLOBAL, GF = SYMF_GLOBAL | SYMF_FIXED;
  const DecisionCase cases[] = {
      // new absolute
      {1, G, 1, 1, G, 2, true, true, "0001"},
      {4, G, 1, 1, G, 2, true, false, "0002"},
      {7, G, 0, 1, G, 2, false, false, "0002"},
      {8, G, 1, 1, G, 2, false, false, "0002"},
      // new code
      {2, G, 1, 2, G, 2, true, true, "0804"},
      {6, G, 1, 2, G, 2, false, false, "0815"},
      {7, G, 0, 2, G, 2, false, false, "0815"},
      {9, G, 1, 2, G, 2, true, true, "0845"},
      // new data
      {4, G, 1, 3, G, 2, true, false, "0836"},
      {6, G, 1, 3, G, 2, true, true, "0001"},
      {8, G, 1, 3, G, 2, false, false, "0836"},
      // new common (a common reference of size 2)
      {1, G, 1, 7, G, 2, true, false, "0001"},
      {2, G, 1, 7, G, 2, true, true, "0804"},
      {4, G, 1, 7, G, 2, true, false, "0864"},
      {7, G, 0, 7, G, 2, false, false, "0864"},
      {8, G, 1, 7, G, 2, false, false, "0864"},
      {9, G, 1, 4, G, 2, true, false, "0845"},
      // new relative
      {1, G, 1, 5, G, 2, true, true, "0001"},
      {7, G, 0, 5, G, 2, false, false, "0002"},
      // new fixed
      {1, G, 1, 1, GF, 2, false, false, "0001"},
      {3, G, 1, 1, GF, 2, true, true, "0825"},
      {4, G, 1, 1, GF, 2, false, false, "0002"},
      {7, G, 0, 1, GF, 2, false, false, "0002"},
      // new reference
      {2, G, 1, 7, G, 0, false, false, "0804"},
      {4, G, 1, 7, G, 0, false, false, "0864"},
      {7, G, 0, 7, G, 0, false, false, ""},
      // new weak
      {2, G, 1, 8, G, 2, false, false, "0804"},
      {7, G, 0, 8, G, 2, false, false, "0002"},
      {8, G, 1, 8, G, 2, false, false, "0001"},
      // new udata
      {3, G, 1, 9, G, 2, true, true, "0825"},
      {4, G, 1, 9, G, 2, true, false, "0856"},
      {7, G, 0, 9, G, 2, false, false, "0856"},
  };
  for (const DecisionCase& c : cases) {
    TestModule a, b;
    a.code = b.code = a.data = b.data = a.udata = b.udata = 16;
    a.items = b.items = {ITEM_END};
    a.named = {{c.oldType, c.oldFlags, c.oldValue, "X"}};
    b.named = {{c.newType, c.newFlags, c.newValue, "X"}};
    const std::map<std::string, std::string> files = {{"a.r", moduleFile(a)},
                                                      {"b.r", moduleFile(b)}};
    const std::string what = "old type " + std::to_string(c.oldType) + ", new type " +
                             std::to_string(c.newType) + " flags " + std::to_string(c.newFlags);
    for (bool quiet : {false, true}) {
      std::vector<std::string> args = {"-t", "a.r", "b.r", "-o", "out"};
      if (quiet) args.insert(args.begin(), "-m");
      const CliResult r = link(args, files);
      const bool warned = r.out.find("file: b.r X multiply defined\n") != std::string::npos;
      EXPECT_EQ(warned, quiet ? c.warnsWithM : c.warns) << what << (quiet ? " -m" : "");
      EXPECT_EQ(symLine(fileOf(r, "out.sym"), "X"), c.value) << what;
      if (!*c.value) {
        EXPECT_NE(r.out.find("\nUndefined symbol: X\n"), std::string::npos) << what;
      }
    }
  }
}

// Names that share their first 8 characters are told apart by the rest; the .sym file lists
// them in the order they were put on their lists.
TEST(LinkPassOne, NamesSharingTheirFirstEightCharacters) {
  TestModule a, b, c;
  a.code = 2;
  a.items = {0x71, 0x00, ITEM_END};  // .word prefix__y
  a.named = {{SYM_CODE, SYMF_GLOBAL, 0, "prefix__z"}, {SYM_UNDEFINED, SYMF_GLOBAL, 0, "prefix__y"}};
  b.code = b.data = 2;
  b.items = {0x71, 0x00, ITEM_END};  // .word prefix__z
  b.named = {{SYM_CODE, SYMF_GLOBAL, 1, "prefix__y"},
             {SYM_UNDEFINED, SYMF_GLOBAL, 0, "prefix__z"},
             {SYM_DATA, SYMF_GLOBAL, 0, "prefix__x"}};
  c.items = {ITEM_END};
  c.named = {{SYM_ABSOLUTE, SYMF_GLOBAL, 5, "prefix__z"}};
  const CliResult r = link({"-t", "-c", "800", "a.r", "b.r", "c.r"},
                           {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}, {"c.r", moduleFile(c)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + "file: c.r prefix__z multiply defined\n"
                            "Base: 0800   Code: 0004  Data: 0002  Udata: 0000  Total: 000006\n");
  EXPECT_EQ(fileOf(r, "a"), bytes({0x00, 0x08, 0x06, 0x00, 0x03, 0x08, 0x00, 0x08, 0x00, 0x00}));
  EXPECT_EQ(fileOf(r, "a.sym"),
            "0800 _Corg_\r\n0800 prefix__z\r\n0803 prefix__y\r\n0804 _Cend_\r\n"
            "0804 _Dorg_\r\n0804 prefix__x\r\n0806 _Dend_\r\n0806 _Uorg_\r\n0806 _Uend_\r\n");
}

TEST(LinkPassOne, CommonsOfTenAndTwenty) {
  TestModule a, b;
  a.items = b.items = {ITEM_END};
  a.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 10, "buf"}};
  b.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 20, "buf"}};
  const std::map<std::string, std::string> files = {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}};
  const std::string summary = "Base: 0800   Code: 0000  Data: 0000  Udata: 0014  Total: 000018\n";
  CliResult r = link({"-t", "a.r", "b.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + "file: b.r buf multiply defined\n" + summary);
  EXPECT_EQ(symLine(fileOf(r, "a.sym"), "buf"), "0804");
  EXPECT_EQ(symLine(fileOf(r, "a.sym"), "_Uend_"), "0818");
  r = link({"-m", "a.r", "b.r"}, files);
  EXPECT_EQ(r.out, BANNER + summary);
}

TEST(LinkPassOne, CommonAlignment) {
  // even 2 at 0; odd 3 right after at 2; even 2 after the odd one at 6, not 5; odd 1 at 8
  TestModule m;
  m.items = {ITEM_END};
  m.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 2, "e1"},
             {SYM_UNDEFINED, SYMF_GLOBAL, 3, "o1"},
             {SYM_UNDEFINED, SYMF_GLOBAL, 2, "e2"},
             {SYM_UNDEFINED, SYMF_GLOBAL, 1, "o2"}};
  const CliResult r = link({"-t", "-u", "1000", "c.r"}, {{"c.r", moduleFile(m)}});
  const std::string sym = fileOf(r, "c.sym");
  EXPECT_EQ(symLine(sym, "e1"), "1000");
  EXPECT_EQ(symLine(sym, "o1"), "1002");
  EXPECT_EQ(symLine(sym, "e2"), "1006");
  EXPECT_EQ(symLine(sym, "o2"), "1008");
  EXPECT_EQ(symLine(sym, "_Uend_"), "1009");
}

TEST(LinkPassOne, StackTop) {
  TestModule m;
  m.code = 2;
  m.items = {0x70, 0x00, ITEM_END};  // .word STKTOP
  m.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 0, "STKTOP"}};
  CliResult r = link({"-c", "800", "-s", "bf00", "s.r"}, {{"s.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("s"), bytes({0x00, 0x08, 0x02, 0x00, 0x00, 0xBF}));
  r = link({"-c", "800", "s.r"}, {{"s.r", moduleFile(m)}});
  EXPECT_EQ(r.files.at("s"), bytes({0x00, 0x08, 0x02, 0x00, 0x00, 0x00}));
  // Defined by a module, it keeps that definition.
  TestModule d;
  d.items = {ITEM_END};
  d.named = {{SYM_ABSOLUTE, SYMF_GLOBAL, 0x9600, "STKTOP"}};
  r = link({"-c", "800", "-s", "bf00", "s.r", "d.r"},
           {{"s.r", moduleFile(m)}, {"d.r", moduleFile(d)}});
  EXPECT_EQ(r.files.at("s"), bytes({0x00, 0x08, 0x02, 0x00, 0x00, 0x96}));
}

TEST(LinkPassOne, UndefinedSymbolsAreCountedErrors) {
  TestModule m;
  m.code = 4;
  m.items = {0x70, 0x00, 0x71, 0x00, ITEM_END};
  m.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 0, "one"}, {SYM_UNDEFINED, SYMF_GLOBAL, 0, "two"}};
  CliResult r = link({"u.r"}, {{"u.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, BANNER + "Undefined symbol: one\nUndefined symbol: two\n"
                            "Base: 0800   Code: 0004  Data: 0000  Udata: 0000  Total: 000008\n");
  EXPECT_EQ(r.files.count("u"), 0u);
  // -n writes the output anyway, the words as 0.
  r = link({"-n", "u.r"}, {{"u.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(fileOf(r, "u"), bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0, 0, 0, 0, 0}));
  // 256 errors must not end with the exit code of success.
  TestModule many;
  many.items = {ITEM_END};
  for (int i = 0; i < 256; ++i)
    many.named.push_back({SYM_UNDEFINED, SYMF_GLOBAL, 0, "u" + std::to_string(i)});
  r = link({"many.r"}, {{"many.r", moduleFile(many)}});
  EXPECT_EQ(r.status, 255);
}

// Library members: A defines a and needs b; B defines b.
std::string libraryFile(bool bAfterA) {
  TestModule a, b;
  a.code = 2;
  a.items = {0x71, 0x00, ITEM_END};  // .word b
  a.named = {{SYM_CODE, SYMF_GLOBAL, 0, "a"}, {SYM_UNDEFINED, SYMF_GLOBAL, 0, "b"}};
  b.code = 1;
  b.items = {0x10, 0x60, ITEM_END};
  b.named = {{SYM_CODE, SYMF_GLOBAL, 0, "b"}};
  LibraryMember ma{buildModule(a), {"a"}}, mb{buildModule(b), {"b"}};
  return asString(bAfterA ? buildLibrary({ma, mb}) : buildLibrary({mb, ma}));
}

TEST(LinkLibrary, MembersAreFoundInDictionaryOrder) {
  TestModule main;
  main.code = 3;
  main.items = {0x10, 0x20, 0x70, 0x00, ITEM_END};  // jsr a
  main.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 0, "a"}};
  CliResult r = link({"-c", "800", "main.r", "-lm"},
                     {{"main.r", moduleFile(main)}, {"m.lib", libraryFile(true)}});
  EXPECT_EQ(r.status, 0) << r.out;
  // main at 0x800 (3 bytes), a at 0x803 (.word b), b at 0x805 (rts)
  EXPECT_EQ(r.files.at("main"),
            bytes({0x00, 0x08, 0x06, 0x00, 0x20, 0x03, 0x08, 0x05, 0x08, 0x60}));
  r = link({"-c", "800", "main.r", "-lm"},
           {{"main.r", moduleFile(main)}, {"m.lib", libraryFile(false)}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nUndefined symbol: b\n"), std::string::npos) << r.out;
  // The library prefix comes from ORVLIB65 and is put in front as it stands.
  CliOptions o;
  o.files = {{"main.r", moduleFile(main)}, {"libs/m.lib", libraryFile(true)}};
  o.env = {{"ORVLIB65", "libs\\"}};
  r = runProgram("sixlink", {"-v", "-c", "800", "main.r", "-lm"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\npass1 library: libs\\m.lib\n"), std::string::npos) << r.out;
  r = link({"main.r", "-lm"}, {{"main.r", moduleFile(main)}});
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, BANNER + "file: m.lib Can't open.\n");
}

// A member is loaded for a reference (type 7, with or without a common size) and for a type-4
// entry of value 0; a type-4 entry with a size is a common block of its own and loads nothing.
// The member defines a as two bytes of data (which replaces a type-4 entry quietly under -m).
// Code from 0x800: main's .word a; the data, when the member is loaded, at 0x802.
TEST(LinkLibrary, WhichEntriesLoadAMember) {
  TestModule a;
  a.data = 2;
  a.items = {ITEM_DATA, 0x11, 0xAA, 0xBB, ITEM_END};
  a.named = {{SYM_DATA, SYMF_GLOBAL, 0, "a"}};
  const std::string lib = asString(buildLibrary({{buildModule(a), {"a"}}}));
  const struct {
    uint8_t type;
    uint16_t value;
    std::string image;
  } cases[] = {
      {SYM_UNDEFINED, 0, bytes({0x00, 0x08, 0x04, 0x00, 0x02, 0x08, 0xAA, 0xBB})},
      {SYM_UNDEFINED, 8, bytes({0x00, 0x08, 0x04, 0x00, 0x02, 0x08, 0xAA, 0xBB})},
      {4, 0, bytes({0x00, 0x08, 0x04, 0x00, 0x02, 0x08, 0xAA, 0xBB})},
      // not loaded: a is 8 bytes of udata at 0x802, right after the code
      {4, 8, bytes({0x00, 0x08, 0x02, 0x00, 0x02, 0x08})},
  };
  for (const auto& c : cases) {
    TestModule main;
    main.code = 2;
    main.items = {0x70, 0x00, ITEM_END};  // .word a
    main.named = {{c.type, SYMF_GLOBAL, c.value, "a"}};
    const CliResult r =
        link({"-m", "-c", "800", "main.r", "-lm"}, {{"main.r", moduleFile(main)}, {"m.lib", lib}});
    EXPECT_EQ(r.status, 0) << int(c.type) << " " << c.value << "\n" << r.out;
    EXPECT_EQ(fileOf(r, "main"), c.image) << int(c.type) << " " << c.value;
  }
}

// The dictionary names a member under "a" and "z" but the member defines only a: the entry for
// z, right after the load, does not load the same member again (which would place its code
// twice and warn about a); z stays undefined. A later block that defines z is loaded.
TEST(LinkLibrary, MemberLoadedLastIsNotLoadedAgain) {
  TestModule main;
  main.code = 4;
  main.items = {0x70, 0x00, 0x71, 0x00, ITEM_END};  // .word a, z
  main.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 0, "a"}, {SYM_UNDEFINED, SYMF_GLOBAL, 0, "z"}};
  TestModule a, z;
  a.code = 1;
  a.items = {0x10, 0xAA, ITEM_END};
  a.named = {{SYM_CODE, SYMF_GLOBAL, 0, "a"}};
  z.code = 1;
  z.items = {0x10, 0xBB, ITEM_END};
  z.named = {{SYM_CODE, SYMF_GLOBAL, 0, "z"}};
  const LibraryMember ma{buildModule(a), {"a", "z"}}, mz{buildModule(z), {"z"}};
  CliResult r = link({"-c", "800", "main.r", "-lm"},
                     {{"main.r", moduleFile(main)}, {"m.lib", asString(buildLibrary({ma}))}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "Undefined symbol: z\n"
                            "Base: 0800   Code: 0005  Data: 0000  Udata: 0000  Total: 000006\n");
  r = link({"-c", "800", "main.r", "-lm"},
           {{"main.r", moduleFile(main)}, {"m.lib", asString(buildLibrary({ma, mz}))}});
  EXPECT_EQ(r.status, 0) << r.out;
  // main at 0x800, a at 0x804, z at 0x805
  EXPECT_EQ(r.files.at("main"), bytes({0x00, 0x08, 0x06, 0x00, 0x04, 0x08, 0x05, 0x08, 0xAA, 0xBB}));
}

TEST(LinkPassOne, HoleInTheCode) {
  // Code starts at 0x803. 0x700 bytes end at 0xF03; 0x200 more would cross 0x1000, so they go to
  // 0x1100; a later module of 0x80 bytes still fits at 0xF03, and one of 0x7D ends exactly at
  // the hole, 0xF83 + 0x7D = 0x1000, so it fits too.
  auto module = [](uint16_t size, const char* label, uint8_t fill) {
    TestModule m;
    m.code = size;
    m.items = {0x10, fill, ITEM_END};
    m.named = {{SYM_CODE, SYMF_GLOBAL, 0, label}};
    return moduleFile(m);
  };
  const CliResult r = link({"-t", "+h", "1000,1100", "a.r", "b.r", "c.r", "d.r"},
                           {{"a.r", module(0x700, "a", 0xAA)},
                            {"b.r", module(0x200, "b", 0xBB)},
                            {"c.r", module(0x80, "c", 0xCC)},
                            {"d.r", module(0x7D, "d", 0xDD)}});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string sym = fileOf(r, "a.sym");
  EXPECT_EQ(symLine(sym, "a"), "0803");
  EXPECT_EQ(symLine(sym, "b"), "1100");
  EXPECT_EQ(symLine(sym, "c"), "0F03");
  EXPECT_EQ(symLine(sym, "d"), "0F83");
  EXPECT_EQ(symLine(sym, "_Cend_"), "1300");
  const std::string& image = r.files.at("a");
  ASSERT_EQ(image.size(), 4u + 0x1300 - 0x800);
  EXPECT_EQ(image.substr(0, 4), bytes({0x00, 0x08, 0x00, 0x0B}));
  auto at = [&](int address) { return static_cast<uint8_t>(image[4 + address - 0x800]); };
  EXPECT_EQ(at(0x803), 0xAA);
  EXPECT_EQ(at(0xF03), 0xCC);
  EXPECT_EQ(at(0xF83), 0xDD);
  EXPECT_EQ(at(0x1100), 0xBB);
  EXPECT_EQ(image.substr(4 + 0x1000 - 0x800, 0x100), std::string(0x100, '\0'));  // the hole

  // A hole must start strictly inside the code space: one starting at the code start is no hole.
  const CliResult atStart = link({"-t", "+h", "803,900", "a.r"}, {{"a.r", module(0x700, "a", 0xAA)}});
  EXPECT_EQ(atStart.status, 0) << atStart.out;
  EXPECT_EQ(symLine(fileOf(atStart, "a.sym"), "a"), "0803");
}

TEST(LinkPassOne, SeveralModulesInOneFile) {
  TestModule a = smallProgram(), b;
  b.code = 1;
  b.items = {0x10, 0xEA, ITEM_END};
  b.named = {{SYM_CODE, SYMF_GLOBAL, 0, "second"}};
  const CliResult r = link({"-t", "ab.r"}, {{"ab.r", moduleFile(a) + moduleFile(b)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(symLine(fileOf(r, "ab.sym"), "second"), "0806");
  EXPECT_EQ(r.files.at("ab"), bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60,
                                     0xEA, 0x00}));
}

TEST(LinkPassOne, TablesBeforeTheItems) {
  TestModule m = smallProgram();
  m.tablesFirst = true;
  m.items = {0x12, 0xA9, 0x01, 0x60, 0x70, 0x00, ITEM_END};  // .word start
  m.code = 5;
  const CliResult r = link({"t.r"}, {{"t.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.at("t"), bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60,
                                    0x03, 0x08}));
}

TEST(LinkOptions, GroupsAndValues) {
  const std::map<std::string, std::string> files = {{"prog.r", moduleFile(smallProgram())}};
  // -bo 800 prog: base, then output name; letters are not case-sensitive
  CliResult r = link({"-bO", "800", "out", "-C", "800", "prog.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("out"), bytes({0x00, 0x08, 0x04, 0x00, 0xA9, 0x01, 0x60, 0x00}));
  // -b 0x800 reads up to the x: base 0
  r = link({"-b", "0x800", "-o", "p.bin", "prog.r"}, files);
  EXPECT_EQ(r.files.at("p.bin"), bytes({0xA9, 0x01, 0x60, 0x00}));
  // -bc 1000 1003 sets the base and the code start; values keep their low 16 bits
  r = link({"-bc", "11000", "1003", "prog.r"}, files);
  EXPECT_EQ(r.files.at("prog").substr(0, 7), bytes({0x00, 0x10, 0x06, 0x00, 0x4C, 0x03, 0x10}));
  // -vt: notes and the symbol file
  r = link({"-vt", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER +
                       "pass1 module: prog.r\n"
                       "pass2 (30)\n"
                       "Format '' (0),  Cpuid: 2\n"
                       "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n"
                       "Cbase: fffff804,  Dbase: fffff804\n"
                       "pass2 reading: prog.r\n"
                       "pass2 cleanup\n");
  EXPECT_EQ(r.files.count("prog.sym"), 1u);
  r = link({"-v", "-o", "x.HEX", "prog.r"}, files);
  EXPECT_NE(r.out.find("\nFormat 'hex' not matched in table. Image used.\n"), std::string::npos);
}

TEST(LinkOptions, Warnings) {
  const std::map<std::string, std::string> files = {{"prog.r", moduleFile(smallProgram())}};
  const std::string summary0800 = "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n";
  CliResult r = link({"-x", "0", "-x", "5", "-", "+", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER + summary0800);
  r = link({"-x", "5", "-x", "6", "-x", "0", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER + "Multiple -X options.\nMultiple -X options.\n" + summary0800);
  r = link({"-b", "1000", "+s", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER + "Multiple -B options.\n"
                            "Base: 2000   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n");
  EXPECT_EQ(r.files.at("prog").substr(0, 2), bytes({0x00, 0x20}));
  r = link({"-c", "900", "-C", "800", "-qz", "+bq", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER + "Multiple -C options.\nunknown - option 'q'\nunknown - option 'z'\n"
                            "unknown + option 'q'\n"
                            "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000004\n");
  // Option messages carry no file prefix, even after a file was read.
  r = link({"prog.r", "-y"}, files);
  EXPECT_EQ(r.out, BANNER + "unknown - option 'y'\n" + summary0800);
}

TEST(LinkOptions, FatalMessages) {
  const std::map<std::string, std::string> files = {{"prog.r", moduleFile(smallProgram())},
                                                    {"cmd", "prog.r -o"},
                                                    {"nest", "-f cmd"}};
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "No input given!\n"},
      {{"-v"}, "No input given!\n"},
      {{"prog.r", "-b"}, "too few arguments in command line.\n"},
      {{"-f"}, "too few arguments in command line.\n"},
      {{"-f", "cmd"}, "too few arguments in -f file: cmd\n"},
      {{"-f", "nest"}, "Cannot have nested -f options.\n"},
      {{"-f", "none"}, "Cannot open -f file: none\n"},
      {{"+h", "1000", "prog.r"}, "Must be ',' between start and end of hole\n"},
      {{"missing.r"}, "file: missing.r Can't open.\n"},
      {{"+h", "1,2", "+h", "3,4", "+h", "5,6", "+h", "7,8", "+h", "9,a"}, "More than 4 holes.\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = link(c.args, files);
    EXPECT_EQ(r.status, 10) << c.message;
    EXPECT_EQ(r.out, BANNER + c.message);
    EXPECT_EQ(r.err, "") << c.message;  // every message goes to the standard output
  }
}

TEST(LinkOptions, CommandFiles) {
  TestModule second;
  second.code = 1;
  second.items = {0x10, 0xEA, ITEM_END};
  // Words split at spaces, tabs and line ends; CR and NUL dropped, high bits cleared, and
  // Ctrl-Z ends the file. Words after -f name on the command line come after the whole file.
  const std::string cmd = std::string("-c\t800\r\n  -o \xEF") + "ut\n" + "pr" + std::string(1, '\0') +
                          "og.r\n\x1A" + "junk.r";
  const CliResult r = link({"-f", "cmd", "b.r"}, {{"prog.r", moduleFile(smallProgram())},
                                                 {"b.r", moduleFile(second)},
                                                 {"cmd", cmd}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.at("out"), bytes({0x00, 0x08, 0x04, 0x00, 0xA9, 0x01, 0x60, 0xEA}));
}

TEST(LinkSymbolFiles, SymFileLines) {
  TestModule m = smallProgram();
  m.named.push_back({SYM_UNDEFINED, SYMF_GLOBAL, 0, "STKTOP"});
  m.named.push_back({SYM_CODE, SYMF_GLOBAL, 2, "Loop_x"});
  m.named.push_back({SYM_CODE, 0, 1, "local"});
  const CliResult r = link({"-t", "-b", "a00", "prog.r"}, {{"prog.r", moduleFile(m)}});
  EXPECT_EQ(r.files.at("prog.sym"),
            "0000 STKTOP\r\n"
            "0A03 _Corg_\r\n"
            "0A03 start\r\n"
            "0A05 Loop_x\r\n"
            "0A06 _Cend_\r\n"
            "0A06 _Dorg_\r\n"
            "0A06 _Dend_\r\n"
            "0A06 _Uorg_\r\n"
            "0A06 _Uend_\r\n");
}

TEST(LinkSymbolFiles, RootSymbolModuleBytes) {
  TestModule m = smallProgram();
  m.named.clear();
  CliResult r = link({"-r", "prog.r"}, {{"prog.r", moduleFile(m)}});
  std::string expected(256, '\0');
  const std::string head = bytes({0x56, 0xCF, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0x06, 0x08,  // end of code 0x806
                                  0x00, 0x00,  // udata start - data start
                                  0x00, 0x00,  // udata size
                                  30, 0, 1, 0, 41, 0, 0, 0, 41, 0, 0x00, 0x01, 0, 0,
                                  0x07, 0x08, 0x00, 0x00, '.', 'o', 'v', 'b', 'g', 'n', 0});
  expected.replace(0, head.size(), head);
  EXPECT_EQ(r.files.at("prog.rsm"), expected);

  // With data, udata, a common and globals of every list; locals and sentinels are left out.
  m = memryProgram();
  m.named = {{SYM_CODE, SYMF_GLOBAL, 1, "putc"},
             {SYM_DATA, SYMF_GLOBAL, 0, "MEMRY"},
             {SYM_UDATA, SYMF_GLOBAL, 2, "buf"},
             {SYM_ABSOLUTE, SYMF_GLOBAL, 0x1234, "K"},
             {SYM_UNDEFINED, SYMF_GLOBAL, 5, "com"},
             {SYM_CODE, 0, 0, "hidden"}};
  r = link({"-r", "-o", "root", "prog.r"}, {{"prog.r", moduleFile(m)}});
  // code 0x803-0x805, data 0x806-0x807, udata 0x808-0x80B, com at 0x80C (5 bytes)
  std::string rsm = bytes({0x56, 0xCF, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x08, 0x02, 0x00, 0x09, 0x00,
                           30, 0, 6, 0, 0x52, 0, 0, 0, 0x52, 0, 0x00, 0x01, 0, 0,
                           0x07, 0x08, 0x00, 0x00, '.', 'o', 'v', 'b', 'g', 'n', 0,
                           0x01, 0x28, 0x34, 0x12, 'K', 0,
                           0x02, 0x28, 0x04, 0x08, 'p', 'u', 't', 'c', 0,
                           0x03, 0x28, 0x06, 0x08, 'M', 'E', 'M', 'R', 'Y', 0,
                           0x09, 0x28, 0x0A, 0x08, 'b', 'u', 'f', 0,
                           0x09, 0x28, 0x0C, 0x08, 'c', 'o', 'm', 0});
  ASSERT_EQ(rsm.size(), 0x52u);
  rsm.resize(256, '\0');
  EXPECT_EQ(r.files.at("root.rsm"), rsm);
}

TEST(LinkOverlay, AgainstTheRootSymbolModule) {
  // Root: putc (rts) at 0x803, data word rootv at 0x804, 4 bytes of udata.
  TestModule root;
  root.code = 1;
  root.data = 2;
  root.udata = 4;
  root.items = {0x10, 0x60, ITEM_DATA, 0x11, 0x34, 0x12, ITEM_END};
  root.named = {{SYM_CODE, SYMF_GLOBAL, 0, "putc"}, {SYM_DATA, SYMF_GLOBAL, 0, "rootv"}};
  CliResult r = link({"-r", "root.r"}, {{"root.r", moduleFile(root)}});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string rsm = r.files.at("root.rsm");
  // Overlay: jsr putc (the format's call opcode) / lda rootv / rts, its own data word ovv, and
  // .ovbgn at its start; its entry is the lda, code base + 3.
  TestModule ovl;
  ovl.code = 7;
  ovl.data = 2;
  ovl.udata = 6;
  ovl.items = {ITEM_CALLOP, 0x71, 0x00, 0x10, 0xAD, 0x72, 0x00, 0x10, 0x60,
               ITEM_DATA, 0x73, 0x00, ITEM_ENTRY, 0xA3, 0x00, ITEM_END};
  ovl.named = {{SYM_CODE, SYMF_GLOBAL, 0, ".ovbgn"},
               {SYM_UNDEFINED, SYMF_GLOBAL, 0, "putc"},
               {SYM_UNDEFINED, SYMF_GLOBAL, 0, "rootv"},
               {SYM_DATA, SYMF_GLOBAL, 0, "ovv"}};
  r = link({"-t", "ovl.r", "root.rsm"}, {{"ovl.r", moduleFile(ovl)}, {"root.rsm", rsm}});
  ASSERT_EQ(r.status, 0) << r.out;
  // Base just past the root's udata: 0x804 + 2 + 4 = 0x80A; code 0x80A-0x810, data at 0x812;
  // the entry 0x80D.
  EXPECT_EQ(r.files.at("ovl.ovr"),
            bytes({0xF1, 0x00, 0x0A, 0x08, 0x0A, 0x00, 0x06, 0x00, 0x0D, 0x08,
                   0x20, 0x03, 0x08, 0xAD, 0x04, 0x08, 0x60, 0x00, 0x12, 0x08}));
  const std::string& sym = r.files.at("ovl.sym");
  EXPECT_EQ(symLine(sym, "rootv"), "0804");
  EXPECT_EQ(symLine(sym, "ovv"), "0812");
  EXPECT_LT(sym.find("rootv"), sym.find("_Dend_"));  // on the data list, not moved

  // Without .ovbgn in the overlay the reference stays undefined.
  ovl.named[0].name = "begin";
  r = link({"ovl.r", "root.rsm"}, {{"ovl.r", moduleFile(ovl)}, {"root.rsm", rsm}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nUndefined symbol: .ovbgn\n"), std::string::npos);

  // Bytes aimed below the overlay's base, into the root, stop the link.
  ovl.named[0].name = ".ovbgn";
  ovl.items = {0x10, 0x60, ITEM_SEGMENT + 1, 0x00, 0x10, 0x00, ITEM_END};
  r = link({"ovl.r", "root.rsm"}, {{"ovl.r", moduleFile(ovl)}, {"root.rsm", rsm}});
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("\nfile: ovl.r Attempt to initialize data in root.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.files.count("ovl.ovr"), 0u);  // no half-written overlay is left
}

struct BadInput {
  const char* what;
  std::string file;  // linked as x.r, or as x.lib when it starts with the library magic
  std::string message;  // the last line printed ("" when the link must succeed)
  int status;
};

TestModule withItems(Bytes items, uint16_t code = 2) {
  TestModule m;
  m.code = code;
  m.items = std::move(items);
  m.named = {{SYM_CODE, SYMF_GLOBAL, 0, "X"}};
  return m;
}

std::string garbageLibrary() {
  std::string lib = bytes({0x62, 0xEC, 0, 0});
  while (lib.size() < 2048) lib += bytes({0x10, 0x00, 'a', 'b', 'c', 0});  // never terminated
  return lib;
}

TEST(LinkRobustness, BadInputStopsCleanly) {
  TestModule longName = withItems({ITEM_END});
  longName.named[0].name = std::string(257, 'n');
  TestModule name256 = withItems({ITEM_END});
  name256.named[0].name = std::string(256, 'n');
  TestModule kind0 = withItems({ITEM_END}), kind10 = withItems({ITEM_END});
  kind0.named[0].type = 0;
  kind10.named[0].type = 10;
  TestModule local10 = withItems({ITEM_END});
  local10.named[0] = {10, 0, 0, "loc"};
  std::string truncated = moduleFile(smallProgram()).substr(0, 40);  // cut inside the tables
  TestModule tablesFirst = smallProgram();
  tablesFirst.tablesFirst = true;
  const std::string itemsCut = moduleFile(tablesFirst).substr(0, 42);  // inside the first run
  Bytes deep(5000, 0x2C);
  deep.insert(deep.begin(), 0x2C);
  deep.push_back(0x31);
  deep.push_back(ITEM_END);
  TestModule badMember = withItems({ITEM_END});
  Bytes member = buildModule(badMember);
  member[0] = 0x12;
  TestModule moduleSizeZero = withItems({0x10, 0x60, ITEM_END}, 1);
  Bytes first = buildModule(moduleSizeZero);
  first[26] = first[27] = 0;
  TestModule para = withItems({ITEM_END});
  para.magic = OBJ_MAGIC_PARA;
  para.named[0].name = "Y";

  const BadInput cases[] = {
      {"short file", "abc", "file: x.r Not an object file!", 10},
      {"empty file", "", "file: x.r Not an object file!", 10},
      {"bad magic", std::string(30, '\x12'), "file: x.r Not an object file!", 10},
      {"257-character name", moduleFile(longName), "file: x.r Symbol name too long.", 10},
      {"256-character name", moduleFile(name256), "", 0},
      {"kind 0", moduleFile(kind0), "file: x.r Unsupported symbol type for X.", 10},
      {"kind 10", moduleFile(kind10), "file: x.r Unsupported symbol type for X.", 10},
      {"local of kind 10", moduleFile(local10), "", 0},
      {"tables cut short", truncated, "file: x.r Object file is bad!", 10},
      {"item 0xE3", moduleFile(withItems({0xE3, ITEM_END})), "file: x.r Unknown loader item (e3).",
       10},
      {"item 0xFC", moduleFile(withItems({0xFC, ITEM_END})), "file: x.r Unknown loader item (fc).",
       10},
      {"value code 0x85", moduleFile(withItems({0x21, 0x31, 0x85, 0x00, ITEM_END})),
       "file: x.r Unknown loader item (85).", 10},
      {"operator 0", moduleFile(withItems({0xF1, 0x20, 0x31, 0x31, ITEM_END})),
       "file: x.r Unknown loader item (20).", 10},
      {"value code 0xFF", moduleFile(withItems({ITEM_BYTE, 0xFF, ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"named index past the table", moduleFile(withItems({0x75, 0x00, ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"unnamed index past the table", moduleFile(withItems({0x60, 0x01, ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"segment of a missing entry", moduleFile(withItems({0x93, 0x00, ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"deep expression", moduleFile(withItems(deep)), "file: x.r Object file is bad!", 10},
      {"items cut short", itemsCut, "", 0},
      {"dictionary without end", garbageLibrary(), "file: x.lib library format is invalid!", 10},
      {"library of four bytes", bytes({0x62, 0xEC, 0, 0}), "file: x.lib Not an object file!", 10},
      {"member with a bad magic", asString(buildLibrary({{member, {"X"}}})),
       "file: x.lib library format is invalid!", 10},
      {"mixed code models", moduleFile(withItems({ITEM_END})) + moduleFile(para),
       "file: x.r Mixed code models", 10},
      {"module size 0", asString(first) + moduleFile(withItems({0x10, 0x60, ITEM_END}, 1)), "", 0},
  };
  for (const BadInput& c : cases) {
    const bool library = c.file.size() >= 2 && c.file[0] == '\x62' && c.file[1] == '\xEC';
    std::vector<std::string> args = {"-o", "out"};
    std::map<std::string, std::string> files = {{library ? "x.lib" : "x.r", c.file}};
    if (library) {
      // A module that asks for X, then the library.
      TestModule need;
      need.items = {ITEM_END};
      need.named = {{SYM_UNDEFINED, SYMF_GLOBAL, 0, "X"}};
      files["need.r"] = moduleFile(need);
      args.push_back("need.r");
      args.push_back("x.lib");
    } else {
      args.push_back("x.r");
    }
    const CliResult r = link(args, files);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.what;
    if (*c.message.c_str()) {
      EXPECT_EQ(r.out.substr(r.out.size() - c.message.size() - 1), c.message + "\n") << c.what;
    }
  }
}

// A module of `pages` x 1024 bytes of code: one marked word at the start of every page.
TestModule pagedProgram(int pages) {
  TestModule m;
  m.name = "pages";
  m.code = static_cast<uint16_t>(pages * 1024);
  for (int page = 0; page < pages; ++page)
    m.items.insert(m.items.end(), {0x11, static_cast<uint8_t>(page), 0xA5, 0x8D, 0x3F});
  m.items.push_back(ITEM_END);
  return m;
}

// A full disk: the symbol files reach /dev/full through a link; the output image meets a
// file-size limit (its signal ignored, so the write itself fails), once while a page is given
// back to make room and once in the final flush. Each stops the link, and no output is left.
TEST(LinkRobustness, WriteFailuresAreFatal) {
  const std::string sixlink = std::string(SIXKIT_BIN_DIR) + "/sixlink";
  const std::map<std::string, std::string> files = {{"big.r", moduleFile(pagedProgram(40))},
                                                    {"small.r", moduleFile(pagedProgram(8))}};
  const struct {
    const char* script;
    const char* last;  // the last line printed
  } cases[] = {
      {"ln -s /dev/full small.sym && exec \"$0\" -t small.r", "Out of disk space!"},
      {"ln -s /dev/full small.rsm && exec \"$0\" -r small.r", "Out of disk space!"},
      // 2 blocks: 1 or 2 KiB, whichever block size the shell's ulimit counts in
      {"ulimit -f 2; trap '' XFSZ; exec \"$0\" big.r", "file: big.r(pages) Out of disk space!"},
      {"ulimit -f 2; trap '' XFSZ; exec \"$0\" small.r", "file: small.r(pages) Out of disk space!"},
  };
  for (const auto& c : cases) {
    if (std::string(c.script).find("/dev/full") != std::string::npos &&
        !std::filesystem::exists("/dev/full"))
      continue;
    CliOptions o;
    o.files = files;
    const CliResult r = runTool("sh", {"-c", c.script, sixlink}, o);
    EXPECT_EQ(r.status, 10) << c.script << "\n" << r.out << r.err;
    const std::string last = std::string(c.last) + "\n";
    ASSERT_GE(r.out.size(), last.size()) << c.script;
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << c.script << "\n" << r.out;
    EXPECT_EQ(r.files.count("big") + r.files.count("small"), 0u) << c.script;
  }
}

// A 2 GiB input (sparse: one module header, then nothing) under a 1 GB memory limit: the link
// reads the header it needs, not the whole file. Address-sanitized builds cannot run under
// such a limit.
TEST(LinkRobustness, HugeInputFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory limits do not work with the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "memory limits do not work with the address sanitizer";
#endif
#endif
  if (!toolAvailable("truncate")) GTEST_SKIP() << "truncate is not installed";
  const CliResult r = runTool(
      "sh",
      {"-c",
       "printf '\\146\\124' > huge.r && truncate -s 2G huge.r && ulimit -v 1000000 && "
       "\"$0\" huge.r; rc=$?; rm -f huge.r; exit $rc",
       std::string(SIXKIT_BIN_DIR) + "/sixlink"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0000  Data: 0000  Udata: 0000  Total: 000004\n");
  EXPECT_EQ(fileOf(r, "huge"), bytes({0x00, 0x08, 0x04, 0x00, 0x4C, 0x03, 0x08, 0x00}));
}

TEST(LinkRobustness, ArithmeticEdges) {
  // words: 7 / 0, 7 % 0, 1 << 16, 0x8000 >> 16 (sign-filled), 1 << -1, -32768 / -1
  TestModule m = withItems({0x24, 0x37, 0x30, 0x25, 0x37, 0x30, 0x2A, 0x31, 0x50, 0x81,
                            0x29, 0xF3, 0x00, 0x80, 0x50, 0x81, 0x2A, 0x31, 0x40,
                            0x24, 0xF3, 0x00, 0x80, 0x40, ITEM_END},
                           12);
  const CliResult r = link({"-c", "800", "a.r"}, {{"a.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(fileOf(r, "a"), bytes({0x00, 0x08, 0x0C, 0x00, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0, 0,
                                   0x00, 0x80}));
}

TEST(LinkPassTwo, DisagreementsWithPassOne) {
  // A code symbol defined twice keeps the first definition, even with -m; pass two then sees
  // the second module's X elsewhere.
  TestModule a = withItems({ITEM_END}, 16), b = withItems({ITEM_END}, 16);
  const CliResult r = link({"-m", "a.r", "b.r"}, {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER + "file: b.r X multiply defined\n"
                            "Base: 0800   Code: 0020  Data: 0000  Udata: 0000  Total: 000024\n"
                            "file: b.r pass1(803) and pass2(813) values differ: X\n");
  TestModule c = withItems({ITEM_END}, 16);
  c.named[0].type = SYM_DATA;
  const CliResult t = link({"-n", "a.r", "c.r"}, {{"a.r", moduleFile(a)}, {"c.r", moduleFile(c)}});
  EXPECT_NE(t.out.find("file: c.r symbol type differ on pass two: X\n"), std::string::npos) << t.out;
}

// The loader items that write words and bytes of their own, in one module linked at 0x800 with
// no jump: code 0x800-0x816, data from 0x818 (even), udata from 0x81A.
TEST(LinkPassTwo, ItemsOfEachKind) {
  TestModule m;
  m.code = 0x17;
  m.data = 2;
  m.udata = 4;
  m.items = {
      ITEM_CALLOP,                    // 0x800: 20, the default format's call opcode
      ITEM_BRANCH16, 0xA0, 0x01,      // 0x801: code base + 16 = 0x810, minus 0x803: 0x000D
      ITEM_CODEREL16, 0x05, 0x00,     // 0x803: 0x805
      ITEM_DATAREL16, 0x01, 0x00,     // 0x805: 0x819
      ITEM_UDATAREL16, 0x02, 0x00,    // 0x807: 0x81C
      ITEM_WORD, 0x34, 0x12,          // 0x809: 0x1234 as it stands
      ITEM_NOP,                       // nothing
      ITEM_FAR, 0xA0, 0x00,           // 0x80B: 0x800 in code segment 0
      ITEM_FAR, 0xD0, 0x00, 0x01, 0x00,  // 0x80F: abs + 1 = 0x1235 in the absolute segment
      ITEM_SEGDATA, ITEM_SEGCODE,     // 0x813, 0x815: segments 0 and 0
      ITEM_DATA, 0x11, 0xAA, 0xBB,    // 0x818
      ITEM_END};
  m.named = {{SYM_ABSOLUTE, SYMF_GLOBAL, 0x1234, "abs"}};
  CliResult r = link({"-c", "800", "i.r"}, {{"i.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fileOf(r, "i"), bytes({0x00, 0x08, 0x1A, 0x00,                     // header
                                   0x20, 0x0D, 0x00, 0x05, 0x08, 0x19, 0x08,   // 0x800
                                   0x1C, 0x08, 0x34, 0x12,                     // 0x807
                                   0x00, 0x08, 0x00, 0x00,                     // 0x80B
                                   0x35, 0x12, 0xFF, 0xFF,                     // 0x80F
                                   0x00, 0x00, 0x00, 0x00, 0x00,               // 0x813
                                   0xAA, 0xBB}));                              // 0x818
  // The image format has no call opcode: 0x00.
  TestModule c;
  c.code = 1;
  c.items = {ITEM_CALLOP, ITEM_END};
  r = link({"-o", "c.bin", "c.r"}, {{"c.r", moduleFile(c)}});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string image = fileOf(r, "c.bin");
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image[0], '\0');
}

TEST(LinkPassTwo, ParagraphModel) {
  // a: 0x13 bytes at offset 0 (a far word of b, then skipped space); b's module at offset 0x13,
  // that is segment 1, offset 3, writes its code segment number.
  TestModule a, b;
  a.magic = b.magic = OBJ_MAGIC_PARA;
  a.code = 0x13;
  a.items = {ITEM_FAR, 0x71, 0x00, 0x8E, 0x00, ITEM_END};
  a.named = {{SYM_CODE, SYMF_GLOBAL, 0, "a"}, {SYM_UNDEFINED, SYMF_GLOBAL, 0, "b"}};
  b.code = 2;
  b.items = {ITEM_SEGCODE, ITEM_END};
  b.named = {{SYM_CODE, SYMF_GLOBAL, 1, "b"}};
  const CliResult r = link({"-t", "-o", "p.bin", "a.r", "b.r"},
                           {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string image = bytes({0x04, 0x00, 0x01, 0x00}) + std::string(15, '\0') +
                      bytes({0x01, 0x00, 0x00});
  EXPECT_EQ(fileOf(r, "p.bin"), image);
  EXPECT_EQ(fileOf(r, "p.sym"),
            "0000:0000 _Corg_\r\n0000:0000 a\r\n0001:0004 b\r\n0001:0005 _Cend_\r\n"
            "0000:0000 _Dorg_\r\n0000:0000 _Dend_\r\n0000:0000 _Uorg_\r\n0000:0000 _Uend_\r\n");
}

}  // namespace
