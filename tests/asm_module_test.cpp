// Object modules written by sixasm, byte for byte: item streams, symbol tables, header and
// padding, for the worked cases of the module format and the directives.
#include <gtest/gtest.h>

#include "tests/asm_test_util.h"

namespace {

// The item streams and tables of the directives and operand forms are cases in tests/asm/ok;
// these two sources cannot be written as case files.
TEST(AsmModule, LongAndUnfinishedLines) {
  // 112 letters after "\tfcc /": seven runs of 16.
  std::string letters112;
  for (int i = 0; i < 7; ++i) letters112 += bytes({0x1F}) + std::string(16, 'A');
  CliResult r = assemble("\tfcc /" + std::string(194, 'A') + "/\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(letters112 + bytes({0x00})));
  EXPECT_EQ(word16(r.files["P.r"], 10), 112);
  // A last line without a newline is ignored.
  r = assemble("\tnop\n\tnop");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(bytes({0x10, 0xEA, 0x00})));
}

TEST(AsmModule, HeaderAndPadding) {
  // 30 + 5 item bytes, no symbols: tables at 35, module padded to 256.
  CliResult r = assemble("\tlda #1\n\trts\n");
  ASSERT_EQ(r.status, 0);
  std::string expected =
      bytes({0x66, 0x54, 0,  0, 0, 0, 0,  0, 0, 0, 3, 0, 0,    0,    0,    0,    35,  0,
             0,    0,    35, 0, 0, 0, 35, 0, 0, 1, 0, 0, 0x12, 0xA9, 0x01, 0x60, 0x00});
  expected.append(256 - expected.size(), '\0');
  EXPECT_EQ(hex(r.files["P.r"]), hex(expected));

  // 253 literal bytes: 15 runs of 16 (255 bytes), a run of 13 (14) and the end item put the
  // end of the tables at 300; the module is padded to 512.
  std::string src;
  for (int line = 0; line < 23; ++line) {
    src += "\tfcb 1";
    for (int i = 1; i < 11; ++i) src += ",1";
    src += "\n";
  }
  r = assemble(src);
  ASSERT_EQ(r.status, 0);
  const std::string& m = r.files["P.r"];
  EXPECT_EQ(m.size(), 512u);
  EXPECT_EQ(word16(m, 10), 253);
  EXPECT_EQ(word16(m, 16), 300);
  EXPECT_EQ(word16(m, 24), 300);
  EXPECT_EQ(word16(m, 26), 512);
  EXPECT_EQ(m.substr(300), std::string(212, '\0'));

  // Sizes of the three counters.
  r = assemble("\tnop\n\tdseg\n\tfdb 1\n\tbss b,7\n\tcseg\n\tnop\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(word16(r.files["P.r"], 10), 2);
  EXPECT_EQ(word16(r.files["P.r"], 12), 2);
  EXPECT_EQ(word16(r.files["P.r"], 14), 7);
}

// Relative branches reach 127 bytes ahead and 128 back from the next instruction; a j-form
// beyond that becomes the opposite branch over a jmp. Code starts at 0x300, so the plain
// branch's next instruction is at 0x302.
TEST(AsmModule, BranchRangeEdges) {
  struct Edge {
    const char* line;
    std::string items;  // after the skip to 0x300; "" when out of range
  } edges[] = {
      {"\tbne $381", bytes({0x11, 0xD0, 0x7F, 0x00})},
      {"\tbne $282", bytes({0x11, 0xD0, 0x80, 0x00})},
      {"\tbne $382", ""},
      {"\tbne $281", ""},
      {"\tjne $381", bytes({0x11, 0xD0, 0x7F, 0x00})},
      {"\tjne $382", bytes({0x14, 0xF0, 0x03, 0x4C, 0x82, 0x03, 0x00})},
      {"\tjne $282", bytes({0x11, 0xD0, 0x80, 0x00})},
      {"\tjne $281", bytes({0x14, 0xF0, 0x03, 0x4C, 0x81, 0x02, 0x00})},
      {"\tjcs $281", bytes({0x14, 0x90, 0x03, 0x4C, 0x81, 0x02, 0x00})},
  };
  for (const Edge& e : edges) {
    CliResult r = assemble("\trmb $300\n" + std::string(e.line) + "\n");
    if (e.items.empty()) {
      EXPECT_EQ(r.status, 1) << e.line;
      EXPECT_NE(r.out.find("\n2: ***ERROR - Branch out of range\n1 errors, maxpc=0302\n"),
                std::string::npos)
          << e.line << "\n"
          << r.out;
      EXPECT_EQ(r.files.count("P.r"), 0u) << e.line;
    } else {
      ASSERT_EQ(r.status, 0) << e.line << "\n" << r.out;
      EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(bytes({0x8F, 0x2F}) + e.items)) << e.line;
    }
  }
}

// Signed branches choose the short form while the target lies in reach; lengths from the
// sequences: jge and jlt 8 or 11 bytes, jgt and jle 10 or 13.
TEST(AsmModule, SignedBranchFormsAtTheirEdges) {
  struct Edge {
    const char* mnemonic;
    int a, b, shortLength, longLength;
  } edges[] = {
      {"jge", 4, 6, 8, 11}, {"jgt", 6, 8, 10, 13}, {"jle", 0, 8, 10, 13}, {"jlt", 2, 6, 8, 11}};
  for (const Edge& e : edges) {
    const int at = 0x300;
    struct Try {
      int target, length;
    } tries[] = {{at + 2 + e.a + 127, e.shortLength},
                 {at + 2 + e.a + 128, e.longLength},
                 {at + 2 + e.b - 128, e.shortLength},
                 {at + 2 + e.b - 129, e.longLength}};
    for (const Try& t : tries) {
      std::string src =
          "\trmb $300\n\t" + std::string(e.mnemonic) + " " + std::to_string(t.target) + "\n";
      CliResult r = assemble(src);
      ASSERT_EQ(r.status, 0) << src << r.out;
      EXPECT_EQ(word16(r.files["P.r"], 10), at + t.length) << src;
    }
  }
  // jle short backwards: each tt is the target minus the address after it.
  CliResult r = assemble("\trmb $300\n\tjle $2f0\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(hex(moduleItems(r.files["P.r"]).substr(2)),
            hex(bytes({0x19, 0xF0, 0xEE, 0x70, 0x04, 0x30, 0xEA, 0x10, 0x02, 0x10, 0xE6, 0x00})));
}

TEST(AsmModule, InsertedFilesSearchOrderAndEnd) {
  CliOptions o;
  o.files["lib/"] = "";
  o.files["lib2/"] = "";
  o.files["dup.a"] = "\tfcb 1\n";
  o.files["lib/dup.a"] = "\tfcb 2\n";
  o.files["lib/only.a"] = "\tfcb 3\n\tinstxt 'nest.a'\n";
  o.files["lib2/nest.a"] = "\tfcb 4\n";
  o.env.push_back({"INCL65", "lib2;;lib"});
  CliResult r =
      assemble("\tinstxt \"dup.a\"\n\tinstxt <dup.a>\n\tinstxt /only.a/\n\tfcb 5\n", {"-Ilib"}, o);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(bytes({0x14, 1, 2, 3, 4, 5, 0})));

  // Names with a drive or from the root are tried as they stand, never under the directories.
  CliOptions rooted;
  rooted.files["lib/"] = "";
  rooted.files["lib/c:x.a"] = "\tfcb 6\n";
  rooted.files["lib/sixkit-no-such-file.a"] = "\tfcb 7\n";
  r = assemble("\tinstxt <c:x.a>\n\tinstxt </sixkit-no-such-file.a>\n\tinstxt \"c:x.a\"\n",
               {"-Ilib"}, rooted);
  EXPECT_EQ(r.status, 1);
  for (const char* line : {"1", "2", "3"})
    EXPECT_NE(r.out.find(std::string("\n") + line + ": ***ERROR - SYNTAX ERROR\n"),
              std::string::npos)
        << line << "\n"
        << r.out;

  // end in an inserted file ends the whole assembly.
  CliOptions e;
  e.files["e.a"] = "\tfcb 1\n\tend\n\tfcb 2\n";
  r = assemble("\tinstxt \"e.a\"\n\tfcb 3\n", {}, e);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(bytes({0x10, 1, 0})));
}

}  // namespace
