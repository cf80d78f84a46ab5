// The command line, command files, the symbol files and overlays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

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
  const std::string summary0800 =
      "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n";
  CliResult r = link({"-x", "0", "-x", "5", "-", "+", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER + summary0800);
  r = link({"-x", "5", "-x", "6", "-x", "0", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER + "Multiple -X options.\nMultiple -X options.\n" + summary0800);
  r = link({"-b", "1000", "+s", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER +
                       "Multiple -B options.\n"
                       "Base: 2000   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n");
  EXPECT_EQ(r.files.at("prog").substr(0, 2), bytes({0x00, 0x20}));
  r = link({"-c", "900", "-C", "800", "-qz", "+bq", "prog.r"}, files);
  EXPECT_EQ(r.out, BANNER +
                       "Multiple -C options.\nunknown - option 'q'\nunknown - option 'z'\n"
                       "unknown + option 'q'\n"
                       "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000004\n");
  // Option messages carry no file prefix, even after a file was read.
  r = link({"prog.r", "-y"}, files);
  EXPECT_EQ(r.out, BANNER + "unknown - option 'y'\n" + summary0800);
}

TEST(LinkOptions, FatalMessages) {
  const std::map<std::string, std::string> files = {
      {"prog.r", moduleFile(smallProgram())}, {"cmd", "prog.r -o"}, {"nest", "-f cmd"}};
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
  second.items = {0x10, 0xEA, objfmt::ITEM_END};
  // Words split at spaces, tabs and line ends; CR and NUL dropped, high bits cleared, and
  // Ctrl-Z ends the file. Words after -f name on the command line come after the whole file.
  const std::string cmd = std::string("-c\t800\r\n  -o \xEF") + "ut\n" + "pr" +
                          std::string(1, '\0') + "og.r\n\x1A" + "junk.r";
  const CliResult r =
      link({"-f", "cmd", "b.r"},
           {{"prog.r", moduleFile(smallProgram())}, {"b.r", moduleFile(second)}, {"cmd", cmd}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.at("out"), bytes({0x00, 0x08, 0x04, 0x00, 0xA9, 0x01, 0x60, 0xEA}));
}

TEST(LinkSymbolFiles, SymFileLines) {
  TestModule m = smallProgram();
  m.named.push_back({objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "STKTOP"});
  m.named.push_back({objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 2, "Loop_x"});
  m.named.push_back({objfmt::SYM_CODE, 0, 1, "local"});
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
  const std::string head = bytes(
      {0x56, 0xCF, 0,    0,    0,    0,   0,   0,   0,   0,   0x06, 0x08,  // end of code 0x806
       0x00, 0x00,  // udata start - data start
       0x00, 0x00,  // udata size
       30,   0,    1,    0,    41,   0,   0,   0,   41,  0,   0x00, 0x01, 0,
       0,    0x07, 0x08, 0x00, 0x00, '.', 'o', 'v', 'b', 'g', 'n',  0});
  expected.replace(0, head.size(), head);
  EXPECT_EQ(r.files.at("prog.rsm"), expected);

  // With data, udata, a common and globals of every list; locals and sentinels are left out.
  m = memryProgram();
  m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 1, "putc"},
             {objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "MEMRY"},
             {objfmt::SYM_UDATA, objfmt::SYMF_GLOBAL, 2, "buf"},
             {objfmt::SYM_ABSOLUTE, objfmt::SYMF_GLOBAL, 0x1234, "K"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 5, "com"},
             {objfmt::SYM_CODE, 0, 0, "hidden"}};
  r = link({"-r", "-o", "root", "prog.r"}, {{"prog.r", moduleFile(m)}});
  // code 0x803-0x805, data 0x806-0x807, udata 0x808-0x80B, com at 0x80C (5 bytes)
  std::string rsm =
      bytes({0x56, 0xCF, 0,    0,    0,    0,    0,    0,    0,    0,   0x06, 0x08, 0x02, 0x00,
             0x09, 0x00, 30,   0,    6,    0,    0x52, 0,    0,    0,   0x52, 0,    0x00, 0x01,
             0,    0,    0x07, 0x08, 0x00, 0x00, '.',  'o',  'v',  'b', 'g',  'n',  0,    0x01,
             0x28, 0x34, 0x12, 'K',  0,    0x02, 0x28, 0x04, 0x08, 'p', 'u',  't',  'c',  0,
             0x03, 0x28, 0x06, 0x08, 'M',  'E',  'M',  'R',  'Y',  0,   0x09, 0x28, 0x0A, 0x08,
             'b',  'u',  'f',  0,    0x09, 0x28, 0x0C, 0x08, 'c',  'o', 'm',  0});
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
  root.items = {0x10, 0x60, objfmt::ITEM_DATA, 0x11, 0x34, 0x12, objfmt::ITEM_END};
  root.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "putc"},
                {objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "rootv"}};
  CliResult r = link({"-r", "root.r"}, {{"root.r", moduleFile(root)}});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string rsm = r.files.at("root.rsm");
  // Overlay: jsr putc (the format's call opcode) / lda rootv / rts, its own data word ovv, and
  // .ovbgn at its start; its entry is the lda, code base + 3.
  TestModule ovl;
  ovl.code = 7;
  ovl.data = 2;
  ovl.udata = 6;
  ovl.items = {objfmt::ITEM_CALLOP,
               0x71,
               0x00,
               0x10,
               0xAD,
               0x72,
               0x00,
               0x10,
               0x60,
               objfmt::ITEM_DATA,
               0x73,
               0x00,
               objfmt::ITEM_ENTRY,
               0xA3,
               0x00,
               objfmt::ITEM_END};
  ovl.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, ".ovbgn"},
               {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "putc"},
               {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "rootv"},
               {objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "ovv"}};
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
  ovl.items = {0x10, 0x60, objfmt::ITEM_SEGMENT + 1, 0x00, 0x10, 0x00, objfmt::ITEM_END};
  r = link({"ovl.r", "root.rsm"}, {{"ovl.r", moduleFile(ovl)}, {"root.rsm", rsm}});
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("\nfile: ovl.r Attempt to initialize data in root.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.files.count("ovl.ovr"), 0u);  // no half-written overlay is left
}

}  // namespace
