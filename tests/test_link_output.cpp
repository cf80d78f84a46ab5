// The program image and pass two: formats, headers, branches, MEMRY, pages, the items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

TEST(LinkImage, OneModuleNoOptions) {
  const CliResult r = link({"prog.r"}, {{"prog.r", moduleFile(smallProgram())}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n");
  // header: base 0x800, size 6; 0x800: jmp 0x803; 0x803: lda #1 / rts; one byte of padding
  EXPECT_EQ(r.files.at("prog"),
            bytes({0x00, 0x08, 0x06, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60}));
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
  // A failed image link says why it was one.
  EXPECT_EQ(r.out, BANNER + "-C or -D value less than base address\n" +
                       "The output prog.bin is linked as a bare image (no header, base 1000) "
                       "because its extension .bin names no output format; for a program with "
                       "its 4-byte header, give a name without an extension with -o.\n");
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
  m.items = {0x12,
             0xA9,
             0x01,
             0x60,
             objfmt::ITEM_ENTRY,
             0xA1,
             0x00,
             objfmt::ITEM_ENTRY,
             0xA2,
             0x00,
             objfmt::ITEM_END};
  const CliResult r = link({"prog.r"}, {{"prog.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("prog"),
            bytes({0x00, 0x08, 0x06, 0x00, 0x4C, 0x05, 0x08, 0xA9, 0x01, 0x60}));
}

TEST(LinkImage, ShortBranchRange) {
  // bne at 0x803, displacement byte at 0x804, next instruction at 0x805. The target is the
  // code base 0x803 plus or minus a constant: 0x884 is 127 ahead, 0x785 is 128 back.
  const struct {
    std::vector<uint8_t> target;  // value expression
    bool inRange;
    uint8_t written;
  } cases[] = {
      {{0xA1, 0x08}, true, 0x7F},                     // 0x803 + 0x81
      {{0xA2, 0x08}, false, 0x80},                    // 0x803 + 0x82
      {{0x22, 0xA0, 0x00, 0x5E, 0x87}, true, 0x80},   // 0x803 - 126
      {{0x22, 0xA0, 0x00, 0x5F, 0x87}, false, 0x7F},  // 0x803 - 127
  };
  for (const auto& c : cases) {
    TestModule m;
    m.name = "br";
    m.code = 2;
    m.items = {0x10, 0xD0, objfmt::ITEM_BRANCH8};
    m.items.insert(m.items.end(), c.target.begin(), c.target.end());
    m.items.push_back(objfmt::ITEM_END);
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
  m.items = {0x10, 0xD0, objfmt::ITEM_BRANCH8, 0xD0, 0x00, 0x00, 0x00, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_ABSOLUTE, objfmt::SYMF_GLOBAL, 0x806, "there"}};
  const CliResult r = link({"x.r"}, {{"x.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("file: x.r Illegal cross segment jump. @pc=0:805\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(static_cast<uint8_t>(r.files.at("x")[8]), 0x01);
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
  m.items = {0x10,
             0xEA,
             objfmt::ITEM_SKIP,
             0x01,
             0x10,
             0x60,
             objfmt::ITEM_SKIP,
             0x00,  // skip 17, skip 1
             0x1F,
             1,
             2,
             3,
             4,
             5,
             6,
             7,
             8,
             9,
             10,
             11,
             12,
             13,
             14,
             15,
             16,
             objfmt::ITEM_END};
  const CliResult r = link({"-c", "800", "s.r"}, {{"s.r", moduleFile(m)}});
  std::string expected = bytes({0x00, 0x08, 0x24, 0x00, 0xEA});
  expected += std::string(17, '\0');
  expected += bytes({0x60, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(fileOf(r, "s"), expected);
}

TEST(LinkImage, FileOfWholePages) {
  TestModule m;
  m.code = 2048;
  m.items = {0x8E, 0x7F, 0x10, 0x55, objfmt::ITEM_END};  // skip 2047, then one byte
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
      m.items.insert(m.items.end(),
                     {objfmt::ITEM_DATA, 0x13, 0xDE, 0xAD, 0xBE, 0xEF, objfmt::ITEM_CODE});
    }
    m.items.insert(m.items.end(), {0x8D, 0x3F});  // skip 1022 to the next page
  }
  m.items.push_back(objfmt::ITEM_END);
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

TEST(LinkPassTwo, DisagreementsWithPassOne) {
  // A code symbol defined twice keeps the first definition, even with -m; pass two then sees
  // the second module's X elsewhere.
  TestModule a = withItems({objfmt::ITEM_END}, 16), b = withItems({objfmt::ITEM_END}, 16);
  const CliResult r = link({"-m", "a.r", "b.r"}, {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER +
                       "file: b.r X multiply defined\n"
                       "Base: 0800   Code: 0020  Data: 0000  Udata: 0000  Total: 000024\n"
                       "file: b.r pass1(803) and pass2(813) values differ: X\n");
  TestModule c = withItems({objfmt::ITEM_END}, 16);
  c.named[0].type = objfmt::SYM_DATA;
  const CliResult t = link({"-n", "a.r", "c.r"}, {{"a.r", moduleFile(a)}, {"c.r", moduleFile(c)}});
  EXPECT_NE(t.out.find("file: c.r symbol type differ on pass two: X\n"), std::string::npos)
      << t.out;
}

// The loader items that write words and bytes of their own, in one module linked at 0x800 with
// no jump: code 0x800-0x816, data from 0x818 (even), udata from 0x81A.
TEST(LinkPassTwo, ItemsOfEachKind) {
  TestModule m;
  m.code = 0x17;
  m.data = 2;
  m.udata = 4;
  m.items = {objfmt::ITEM_CALLOP,  // 0x800: 20, the default format's call opcode
             objfmt::ITEM_BRANCH16,
             0xA0,
             0x01,  // 0x801: code base + 16 = 0x810, minus 0x803: 0x000D
             objfmt::ITEM_CODEREL16,
             0x05,
             0x00,  // 0x803: 0x805
             objfmt::ITEM_DATAREL16,
             0x01,
             0x00,  // 0x805: 0x819
             objfmt::ITEM_UDATAREL16,
             0x02,
             0x00,  // 0x807: 0x81C
             objfmt::ITEM_WORD,
             0x34,
             0x12,              // 0x809: 0x1234 as it stands
             objfmt::ITEM_NOP,  // nothing
             objfmt::ITEM_FAR,
             0xA0,
             0x00,  // 0x80B: 0x800 in code segment 0
             objfmt::ITEM_FAR,
             0xD0,
             0x00,
             0x01,
             0x00,  // 0x80F: abs + 1 = 0x1235 in the absolute segment
             objfmt::ITEM_SEGDATA,
             objfmt::ITEM_SEGCODE,  // 0x813, 0x815: segments 0 and 0
             objfmt::ITEM_DATA,
             0x11,
             0xAA,
             0xBB,  // 0x818
             objfmt::ITEM_END};
  m.named = {{objfmt::SYM_ABSOLUTE, objfmt::SYMF_GLOBAL, 0x1234, "abs"}};
  CliResult r = link({"-c", "800", "i.r"}, {{"i.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fileOf(r, "i"), bytes({0x00, 0x08, 0x1A, 0x00,                    // header
                                   0x20, 0x0D, 0x00, 0x05, 0x08, 0x19, 0x08,  // 0x800
                                   0x1C, 0x08, 0x34, 0x12,                    // 0x807
                                   0x00, 0x08, 0x00, 0x00,                    // 0x80B
                                   0x35, 0x12, 0xFF, 0xFF,                    // 0x80F
                                   0x00, 0x00, 0x00, 0x00, 0x00,              // 0x813
                                   0xAA, 0xBB}));                             // 0x818
  // The image format has no call opcode: 0x00.
  TestModule c;
  c.code = 1;
  c.items = {objfmt::ITEM_CALLOP, objfmt::ITEM_END};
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
  a.magic = b.magic = objfmt::OBJ_MAGIC_PARA;
  a.code = 0x13;
  a.items = {objfmt::ITEM_FAR, 0x71, 0x00, 0x8E, 0x00, objfmt::ITEM_END};
  a.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "a"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "b"}};
  b.code = 2;
  b.items = {objfmt::ITEM_SEGCODE, objfmt::ITEM_END};
  b.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 1, "b"}};
  const CliResult r =
      link({"-t", "-o", "p.bin", "a.r", "b.r"}, {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string image =
      bytes({0x04, 0x00, 0x01, 0x00}) + std::string(15, '\0') + bytes({0x01, 0x00, 0x00});
  EXPECT_EQ(fileOf(r, "p.bin"), image);
  EXPECT_EQ(fileOf(r, "p.sym"),
            "0000:0000 _Corg_\r\n0000:0000 a\r\n0001:0004 b\r\n0001:0005 _Cend_\r\n"
            "0000:0000 _Dorg_\r\n0000:0000 _Dend_\r\n0000:0000 _Uorg_\r\n0000:0000 _Uend_\r\n");
}

}  // namespace
