// Object modules written by sixasm, byte for byte: item streams, symbol tables, header and
// padding, for the worked cases of the module format and the directives.
#include <gtest/gtest.h>

#include "tests/asm_test_util.h"

namespace {

struct ItemCase {
  const char* what;
  std::string source;
  std::string items;   // expected loader items, ending with the end item
  std::string tables;  // expected symbol tables
};

TEST(AsmModule, ItemStreamsAndTables) {
  std::string fcb17 = "\tfcb 1";
  for (int i = 2; i <= 17; ++i) fcb17 += "," + std::to_string(i);
  std::string run16 = bytes({0x1F});
  for (int i = 1; i <= 16; ++i) run16.push_back(static_cast<char>(i));
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += bytes({0x8F, 0xFF});
  std::string letters112;
  for (int i = 0; i < 7; ++i) letters112 += bytes({0x1F}) + std::string(16, 'A');

  const ItemCase cases[] = {
      {"one run of three bytes", "\tlda #1\n\trts\n", bytes({0x12, 0xA9, 0x01, 0x60, 0x00}), ""},
      {"17 bytes: a run of 16 and a run of 1", fcb17 + "\n", run16 + bytes({0x10, 17, 0x00}), ""},
      {"jsr putc#", "\tjsr putc#\n", bytes({0x10, 0x20, 0x70, 0x00, 0x00}),
       bytes({7, 8, 0, 0}) + "putc" + bytes({0})},
      {"lda label+1, label third in the named list",
       "\text e0,e1\n\tlda label+1\nlabel\trts\n",
       bytes({0x10, 0xAD, 0x21, 0x72, 0x00, 0x31, 0x10, 0x60, 0x00}),
       bytes({7, 8, 0, 0}) + "e0" + bytes({0, 7, 8, 0, 0}) + "e1" + bytes({0, 2, 0x40, 3, 0}) +
           "label" + bytes({0})},
      {"lda #>label", "\tlda #>lab\nlab\trts\n",
       bytes({0x10, 0xA9, 0xF1, 0x29, 0x70, 0x00, 0x38, 0x10, 0x60, 0x00}),
       bytes({2, 0x40, 2, 0}) + "lab" + bytes({0})},
      {"lda label stays absolute even below 0x100", "lab\tnop\n\tlda lab\n\tlda lab,x\n",
       bytes({0x11, 0xEA, 0xAD, 0x70, 0x00, 0x10, 0xBD, 0x70, 0x00, 0x00}),
       bytes({2, 0x40, 0, 0}) + "lab" + bytes({0})},
      {"lda (label),y gives a relocatable byte", "lab\tlda (lab),y\n",
       bytes({0x10, 0xB1, 0xF1, 0x70, 0x00, 0x00}), bytes({2, 0x40, 0, 0}) + "lab" + bytes({0})},
      {"rmb 4096, 4097, 40000", "\trmb 4096\n\trmb 4097\n\trmb 40000\n",
       bytes({0x8F, 0xFF, 0x8F, 0xFF, 0x80, 0x00}) + nine + bytes({0x8F, 0xC3, 0x00}), ""},
      {"jne short at the edge and long", "\trmb $300\n\tjne $381\n\tjne $404\n",
       bytes({0x8F, 0x2F, 0x16, 0xD0, 0x7F, 0xF0, 0x03, 0x4C, 0x04, 0x04, 0x00}), ""},
      {"jne label is always long", "lab\tjne lab\n",
       bytes({0x12, 0xF0, 0x03, 0x4C, 0x70, 0x00, 0x00}), bytes({2, 0x40, 0, 0}) + "lab" + bytes({0})},
      {"jge label is always long", "\tjge lab\nlab\trts\n",
       bytes({0x18, 0x70, 0x04, 0x30, 0x07, 0x10, 0x02, 0x10, 0x03, 0x4C, 0x70, 0x00, 0x10, 0x60,
              0x00}),
       bytes({2, 0x40, 11, 0}) + "lab" + bytes({0})},
      {"bne to a label is a branch item", "lab\tbne lab\n",
       bytes({0x10, 0xD0, 0xF2, 0x70, 0x00, 0x00}), bytes({2, 0x40, 0, 0}) + "lab" + bytes({0})},
      {"bss offsets and symbols", "\tbss buf,10\n\tbss more,4\n\tlda buf\n\tlda more\n",
       bytes({0x10, 0xAD, 0x70, 0x00, 0x10, 0xAD, 0x71, 0x00, 0x00}),
       bytes({9, 0, 0, 0}) + "buf" + bytes({0, 9, 0, 10, 0}) + "more" + bytes({0})},
      {"two globals make one common block of the larger size", "\tglobal x1,4\n\tglobal x1,8\n",
       bytes({0x00}), bytes({7, 8, 8, 0}) + "x1" + bytes({0})},
      {"a smaller global later keeps the larger size", "\tglobal x1,8\n\tglobal x1,4\n",
       bytes({0x00}), bytes({7, 8, 8, 0}) + "x1" + bytes({0})},
      {"global on a label makes it public and keeps its value", "\tnop\nlab\tnop\n\tglobal lab,4\n",
       bytes({0x11, 0xEA, 0xEA, 0x00}), bytes({2, 0x48, 1, 0}) + "lab" + bytes({0})},
      {"public before and after the label",
       "\tpublic a1,b1\na1\tnop\nb1\tnop\nc1\tpublic\n",
       bytes({0x11, 0xEA, 0xEA, 0x00}),
       bytes({2, 0x48, 0, 0}) + "a1" + bytes({0, 2, 0x48, 1, 0}) + "b1" + bytes({0, 2, 8, 2, 0}) +
           "c1" + bytes({0})},
      {"public with no name marks the symbol named last, on any line", "\tjmp e0\n\tpublic\n",
       bytes({0x10, 0x4C, 0x70, 0x00, 0x00}), bytes({7, 8, 0, 0}) + "e0" + bytes({0})},
      {"public before any symbol marks nothing", "\tpublic\n\tnop\n", bytes({0x10, 0xEA, 0x00}), ""},
      {"weak", "w1\tweak $1234\n", bytes({0x00}), bytes({8, 8, 0x34, 0x12}) + "w1" + bytes({0})},
      {"fcc with three delimiters, fcb, fdb",
       "\tfcc \"AB\"\n\tfcc /AB/\n\tfcc <AB>\n\tfcb 1,>$1234,<$1234\n\tfdb $1234,lab\nlab\trts\n",
       bytes({0x1A, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x01, 0x12, 0x34, 0x34, 0x12, 0x70, 0x00,
              0x10, 0x60, 0x00}),
       bytes({2, 0x40, 13, 0}) + "lab" + bytes({0})},
      {"entry takes no room", "start\tnop\n\tentry start\n\tnop\n",
       bytes({0x10, 0xEA, 0xF6, 0x70, 0x00, 0x10, 0xEA, 0x00}),
       bytes({2, 0x40, 0, 0}) + "start" + bytes({0})},
      {"entry at a constant address", "\tentry $1234\n",
       bytes({0xF6, 0xF3, 0x34, 0x12, 0x00}), ""},
      {"segments keep their own counters",
       "\tnop\n\tnop\n\tnop\n\tdseg\nd1\tnop\n\tnop\n\tcseg\nc1\tnop\n\tpublic d1,c1\n",
       bytes({0x12, 0xEA, 0xEA, 0xEA, 0xF5, 0x11, 0xEA, 0xEA, 0xF4, 0x10, 0xEA, 0x00}),
       bytes({3, 8, 0, 0}) + "d1" + bytes({0, 2, 8, 3, 0}) + "c1" + bytes({0})},
      {"local symbols go to the unnamed table", "\tjmp .1\n.1\tjmp ext1#\n",
       bytes({0x10, 0x4C, 0x60, 0x00, 0x10, 0x4C, 0x70, 0x00, 0x00}),
       bytes({7, 8, 0, 0}) + "ext1" + bytes({0}) + bytes({2, 0x40, 3, 0})},
      {"expression encodings",
       "\tfdb e1#+2047\n\tfdb e1+-2048\n\tfdb e1-4096+16\n\tfdb -e1*15/-16\n\tfdb e1+0\n"
       "\tfdb e1+-17\n",
       bytes({0x21, 0x70, 0x00, 0x5F, 0xFF, 0x21, 0x70, 0x00, 0x50, 0x00, 0x21, 0x22, 0x70, 0x00,
              0xF3, 0x00, 0x10, 0x50, 0x81, 0x24, 0x23, 0x2C, 0x70, 0x00, 0x3F, 0x4F, 0x21, 0x70,
              0x00, 0x30, 0x21, 0x70, 0x00, 0x5F, 0x7E, 0x00}),
       bytes({7, 8, 0, 0}) + "e1" + bytes({0})},
      {"equ and = fold into constants", "five\tequ 5\nsix = five+1\n\tlda #six*2\n\tlda five\n",
       bytes({0x13, 0xA9, 0x0C, 0xA5, 0x05, 0x00}), ""},
      // 112 letters after "\tfcc /": seven runs of 16.
      {"a 200-character line keeps 118 characters", "\tfcc /" + std::string(194, 'A') + "/\n",
       letters112 + bytes({0x00}), ""},
      {"a last line without a newline is ignored", "\tnop\n\tnop", bytes({0x10, 0xEA, 0x00}), ""},
      // Radix suffixes in either case (consumed), the four prefixes, a prefix with no digits,
      // character constants with and without the closing quote, 16-bit wrap, and a blank that
      // ends the operand.
      {"numbers and character constants",
       "\tfcb 0ffh,0FFH,101b,17q,17o,123,$1f,&99,@17,%101,'a,'a',$\n\tfdb 65537\n\tlda #1 + 2\n",
       bytes({0x1F, 0xFF, 0xFF, 0x05, 0x0F, 0x0F, 0x7B, 0x1F, 0x63, 0x0F, 0x05, 0x61, 0x61, 0x00,
              0x01, 0x00, 0xA9, 0x10, 0x01, 0x00}),
       ""},
      {"registers in either case", "\tlda $44,X\n\tlda ($44),Y\n\tasl A\n\tldx $44,Y\n",
       bytes({0x16, 0xB5, 0x44, 0xB1, 0x44, 0x0A, 0xB6, 0x44, 0x00}), ""},
      {"a label followed by # is public", "lab#\tnop\n", bytes({0x10, 0xEA, 0x00}),
       bytes({2, 0x48, 0, 0}) + "lab" + bytes({0})},
      {"comment lines and comment fields",
       "* note\n; note\n\t* note\n\t; note\n\tnop\tcomment\n\tlda #1 ; comment\n",
       bytes({0x12, 0xEA, 0xA9, 0x01, 0x00}), ""},
      {"symbols are case-sensitive", "Loop\tnop\nloop\tjmp Loop\n\tjmp loop\n",
       bytes({0x11, 0xEA, 0x4C, 0x70, 0x00, 0x10, 0x4C, 0x71, 0x00, 0x00}),
       bytes({2, 0x40, 0, 0}) + "Loop" + bytes({0, 2, 0x40, 1, 0}) + "loop" + bytes({0})},
  };
  for (const ItemCase& c : cases) {
    CliResult r = assemble(c.source);
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out;
    const std::string& module = r.files["P.r"];
    EXPECT_EQ(hex(moduleItems(module)), hex(c.items)) << c.what;
    EXPECT_EQ(hex(moduleTables(module)), hex(c.tables)) << c.what;
    if (std::string(c.what).rfind("a 200", 0) == 0) {
      EXPECT_EQ(word16(module, 10), 112) << c.what;
    }
  }
}

TEST(AsmModule, HeaderAndPadding) {
  // 30 + 5 item bytes, no symbols: tables at 35, module padded to 256.
  CliResult r = assemble("\tlda #1\n\trts\n");
  ASSERT_EQ(r.status, 0);
  std::string expected = bytes({0x66, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 35, 0, 0, 0,
                                35, 0, 0, 0, 35, 0, 0, 1, 0, 0, 0x12, 0xA9, 0x01, 0x60, 0x00});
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
          << e.line << "\n" << r.out;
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
  } edges[] = {{"jge", 4, 6, 8, 11}, {"jgt", 6, 8, 10, 13}, {"jle", 0, 8, 10, 13},
               {"jlt", 2, 6, 8, 11}};
  for (const Edge& e : edges) {
    const int at = 0x300;
    struct Try {
      int target, length;
    } tries[] = {{at + 2 + e.a + 127, e.shortLength}, {at + 2 + e.a + 128, e.longLength},
                 {at + 2 + e.b - 128, e.shortLength}, {at + 2 + e.b - 129, e.longLength}};
    for (const Try& t : tries) {
      std::string src = "\trmb $300\n\t" + std::string(e.mnemonic) + " " + std::to_string(t.target) + "\n";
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
  CliResult r = assemble("\tinstxt \"dup.a\"\n\tinstxt <dup.a>\n\tinstxt /only.a/\n\tfcb 5\n",
                         {"-Ilib"}, o);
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
    EXPECT_NE(r.out.find(std::string("\n") + line + ": ***ERROR - SYNTAX ERROR\n"), std::string::npos)
        << line << "\n" << r.out;

  // end in an inserted file ends the whole assembly.
  CliOptions e;
  e.files["e.a"] = "\tfcb 1\n\tend\n\tfcb 2\n";
  r = assemble("\tinstxt \"e.a\"\n\tfcb 3\n", {}, e);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(bytes({0x10, 1, 0})));
}

}  // namespace
