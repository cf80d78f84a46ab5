// The sixasm driver: command line and file names, the listing, error reports and the summary,
// and sources that must never crash or hang it.
#include <gtest/gtest.h>

#include "tests/asm_test_util.h"

namespace {

// These tests expect this line first on standard output, even from a run that ends in a fatal
// error. Errors in the source follow it there, while fatal errors go to the error stream.
const std::string BANNER = "Orvek 6502 Assembler v3.2a 6-30-86\n";

TEST(AsmListing, LinesFieldsAndContinuations) {
  CliOptions o;
  o.files["inc.a"] = "\tnop\n";
  CliResult r = assemble(
      "\tlda #5\nlab\tfcc \"ABCDEFGH\"\n\tjsr putc#\n\tinstxt \"inc.a\"\n\trts\n\tentry lab\n"
      "\tentry $1234\n",
      {"-L"}, o);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string blank6(18, ' ');
  std::string expected = "     1 0000:  a9 05 " + std::string(4 * 3 + 2, ' ') +
                         "\tlda #5\r\n"
                         "     2 0002:  41 42 43 44 45 46   lab\tfcc \"ABCDEFGH\"\r\n"
                         "       0008:  47 48 \r\n"
                         "     3 000a:  20 xx xx            \tjsr putc#\r\n"
                         "     4 000d:  " +
                         blank6 +
                         "  \tinstxt \"inc.a\"\r\n"
                         "     5 000e:  60 " +
                         std::string(5 * 3 + 2, ' ') +
                         "\trts\r\n"
                         "     6 000f:  xx xx " +
                         std::string(4 * 3 + 2, ' ') +
                         "\tentry lab\r\n"
                         "     7 000f:  34 12 " +
                         std::string(4 * 3 + 2, ' ') +
                         "\tentry $1234\r\n"
                         "     8 000f:  " +
                         blank6 + "  \tEND\r\n";
  EXPECT_EQ(r.files["P.lst"], expected);
  EXPECT_EQ(r.out, BANNER);
}

TEST(AsmErrors, ReportsWithCaretLinesAndSummary) {
  CliResult r = assemble("\tlda #1\n\tfoo 1\n\tlda\t($1234),y\n\tbra $1234\n");
  EXPECT_EQ(r.out, BANNER +
                       "\tfoo 1\n\t   ^\n2: ***ERROR - Need opcode or pseudop.\n"
                       "\tlda\t($1234),y\n\t   \t         ^\n3: ***ERROR - SYNTAX ERROR\n"
                       "\tbra $1234\n\t         ^\n4: ***ERROR - Branch out of range\n"
                       "3 errors, maxpc=0005\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files.count("P.r"), 0u);

  // Two errors on one line: only the first is shown and counted.
  r = assemble("\tbra $1234\n", {"-C"});
  EXPECT_EQ(r.out, BANNER +
                       "\tbra $1234\n\t   ^\n1: ***ERROR - 65C02 opcode or addressing mode\n"
                       "1 errors, maxpc=0001\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files.count("P.r"), 0u);
}

TEST(AsmErrors, MessagesOfEachKind) {
  struct Case {
    std::string source, out;
  } cases[] = {
      {"\tlda nothere\n", "undefined symbol - nothere\n1 errors, maxpc=0003\n"},
      {"count\tequ 5\ncount\tequ 6\n",
       "count\tequ 6\n     ^\n2: ***ERROR - Multiply defined symbol.\n1 errors, maxpc=0000\n"},
      {"\tbss 5\n", "\tbss 5\n\t     ^\n1: ***ERROR - Need symbol name.\n1 errors, maxpc=0000\n"},
      {"\tglobal g,1,2\n",
       "\tglobal g,1,2\n\t           ^\n1: ***ERROR - Too many arguments.\n1 errors, maxpc=0000\n"},
      {"\tstx $1234,y\n",
       "\tstx $1234,y\n\t           ^\n1: ***ERROR - BAD OPCODE\n1 errors, maxpc=0002\n"},
      {"\tlda\ta\n", "\tlda\ta\n\t   \t ^\n1: ***ERROR - BAD OPCODE\n1 errors, maxpc=0000\n"},
      {"\tjmp\n", "\tjmp\n\t   ^\n1: ***ERROR - BAD OPCODE\n1 errors, maxpc=0000\n"},
      {"\tinc\n", "\tinc\n\t   ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0000\n"},
      {"\tlda #\x01\n",
       "\tlda #\x01\n\t     ^\n1: ***ERROR - Bad character in line.\n"
       "1 errors, maxpc=0001\n"},
      {"\tlda x\n", "\tlda x\n\t     ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0000\n"},
      {"\tlda ($1234),y\n",
       "\tlda ($1234),y\n\t             ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0001\n"},
      // (zp),y and (zp,x) take a zero-page address: 0x100 is one past it.
      {"\tlda ($100),y\n",
       "\tlda ($100),y\n\t            ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0001\n"},
      {"\tlda ($100,x)\n",
       "\tlda ($100,x)\n\t            ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0001\n"},
      {"\tequ 5\n", "\tequ 5\n\t   ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0000\n"},
      // Sizes must be known on the spot.
      {"\tbss b,lab\nlab\tnop\n",
       "\tbss b,lab\n\t         ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0001\n"},
      {"\tglobal g,lab\nlab\tnop\n",
       "\tglobal g,lab\n\t            ^\n1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0001\n"},
  };
  for (const Case& c : cases) {
    CliResult r = assemble(c.source);
    EXPECT_EQ(r.out, BANNER + c.out) << c.source;
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_EQ(r.files.count("P.r"), 0u) << c.source;
  }
}

TEST(AsmErrors, InsertedFileLinesAreNumberedInThatFile) {
  CliOptions o;
  o.files["i.a"] = "\tnop\n\tbad 1\n";
  CliResult r = assemble("\tnop\n\tinstxt <i.a>\n\tnop\n", {}, o);
  EXPECT_EQ(r.out, BANNER +
                       "\tbad 1\n\t   ^\n2: ***ERROR - Need opcode or pseudop.\n"
                       "1 errors, maxpc=0003\n");
  EXPECT_EQ(r.status, 1);
}

TEST(AsmCommandLine, NamesAndOptions) {
  CliOptions o;
  o.files["prog.a"] = "\tnop\n";
  // The listing follows the source, not the -O name.
  CliResult r = runProgram("sixasm", {"-lo", "out.r", "prog"}, o);
  // Options can be bundled: in -lo, l asks for the listing and o takes the next argument, out.r,
  // as the module name. The source name prog has no extension and is found as prog.a.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.files.count("out.r"), 1u);
  EXPECT_EQ(r.files.count("prog.lst"), 1u);
  EXPECT_EQ(r.files.count("prog.r"), 0u);

  r = runProgram("sixasm", {"prog"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.count("prog.r"), 1u);
  EXPECT_EQ(r.files.count("prog.a"), 1u);

  // -ZAP deletes the source after success only.
  r = runProgram("sixasm", {"-ZAP", "prog.a"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.count("prog.a"), 0u);
  EXPECT_EQ(r.files.count("prog.r"), 1u);
  // q is never defined, so this run fails, and prog.a must survive it.
  CliOptions bad;
  bad.files["prog.a"] = "\tnop 1\n\tlda q\n";
  r = runProgram("sixasm", {"-ZAP", "prog.a"}, bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files.count("prog.a"), 1u);
  EXPECT_EQ(r.files.count("prog.r"), 0u);

  // Standard input: sixasm.r and sixasm.lst.
  CliOptions in;
  in.stdinData = "\tnop\n";
  r = runProgram("sixasm", {"-L"}, in);
  EXPECT_EQ(r.status, 0);
  // In the items, 10 announces one literal byte, EA is the nop and 00 ends the list.
  EXPECT_EQ(hex(moduleItems(r.files["sixasm.r"])), hex(bytes({0x10, 0xEA, 0x00})));
  EXPECT_EQ(r.files.count("sixasm.lst"), 1u);
}

TEST(AsmCommandLine, FatalErrors) {
  CliOptions o;
  o.files["prog.a"] = "\tnop\n";
  o.files["two.a"] = "\tnop\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string err;
    std::map<std::string, std::string> files = {};  // besides prog.a and two.a
  } cases[] = {
      {{"-zap", "prog"}, {}, "FATAL ERROR: Bad option: z.\n"},
      {{"prog", "two"}, {}, "FATAL ERROR: More than one input file, using first.\n"},
      {{"-o", "x.r", "-O", "y.r", "prog"}, {}, "FATAL ERROR: More than one output file.\n"},
      {{"nope"}, {}, "FATAL ERROR: Can't open input file nope. 2\n"},
      {{"-o", "no/such/dir/x.r", "prog"},
       {},
       "FATAL ERROR: Can't open output file no/such/dir/x.r.\n"},
      {{"prog"},
       {{"INCL65", "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q"}},
       "FATAL ERROR: Too many -I options\n"},
      {{"-Ia", "-Ib", "prog"},
       {{"INCL65", "c;d;e;f;g;h;i;j;k;l;m;n;o;p;q"}},
       "FATAL ERROR: Too many -I options\n"},
      {{"prog", "-o"}, {}, "FATAL ERROR: No output file name after -O.\n"},
      // A directory in the way: access denied, DOS error 5.
      {{"prog"}, {}, "FATAL ERROR: Unable to create output file, prog.r. 5\n", {{"prog.r/", ""}}},
      {{"-l", "prog"},
       {},
       "FATAL ERROR: Unable to create listing file, prog.lst.\n",
       {{"prog.lst/", ""}}},
  };
  for (const Case& c : cases) {
    CliOptions run = o;
    run.env = c.env;
    for (const auto& [name, content] : c.files) run.files[name] = content;
    CliResult r = runProgram("sixasm", c.args, run);
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out, BANNER) << c.args[0];
    EXPECT_EQ(r.status, 1) << c.args[0];
  }
  // Sixteen directories in all are accepted.
  CliOptions sixteen = o;
  sixteen.env = {{"INCL65", "c;d;e;f;g;h;i;j;k;l;m;n;o;p"}};
  EXPECT_EQ(runProgram("sixasm", {"-Ia", "-Ib", "prog"}, sixteen).status, 0);
}

TEST(AsmRobustness, TextReaderFiltering) {
  struct Case {
    std::string source;
    int codeSize;
  } cases[] = {
      {"\t\xEE\xEF\xF0\n", 1},    // high bits cleared: "nop"
      {"\tnop\r\n\tnop\r\n", 2},  // CR dropped
      {"\tnop\n\x1A\tnop\n", 1},  // Ctrl-Z ends the file
      // Comment and empty lines, stepped over unread where they are plain, follow the same
      // rules.
      {"; a\x1A comment\n\tnop\n", 0},                  // Ctrl-Z in a comment ends the file
      {"* comment\r\n\n\xBB comment\n\tnop\n;\n", 1},   // CR, a ';' with its high bit set
      {"; " + std::string(200, 'x') + "\n\tnop\n", 1},  // a comment past 118 characters
      {"\tnop\n; a last comment without its newline", 1},
      {"\tfcc \"abc\n", 3},  // an unterminated string ends at the line end
      {"\tfcc\n", 0},
      {"\tlda #1" +
           std::string(48, '+').replace(0, 48,
                                        [] {
                                          std::string s;
                                          for (int i = 0; i < 24; ++i) s += "+1";
                                          return s;
                                        }()) +
           "\n",
       2},  // 24 operators: 49 nodes fit
      {"\tlda #5/0\n", 2},
      {std::string(2'000'000, 'A') + "\n\tnop\n", 1},  // an endless first line
  };
  for (const Case& c : cases) {
    CliResult r = assemble(c.source);
    ASSERT_EQ(r.status, 0) << c.source.substr(0, 40) << r.out.substr(0, 400);
    EXPECT_EQ(word16(r.files["P.r"], 10), c.codeSize) << c.source.substr(0, 40);
  }
}

TEST(AsmRobustness, BadSourcesEndCleanly) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(seed >> 24));
  }
  std::string ops = "\tlda #1";
  for (int i = 0; i < 30; ++i) ops += "+1";
  std::string longName(70, 'q');
  struct Case {
    const char* what;
    std::string source;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"binary garbage", garbage, {}},
      {"30 operators overflow the node pool", ops + "\n", {}},
      {"64+ character names collide after 63",
       longName + "\tnop\n" + longName.substr(0, 63) + "\tnop\n",
       {}},
      {"a file that inserts itself", "\tinstxt \"P.a\"\n\tnop\n", {}},
      {"a missing include file", "\tinstxt \"nofile.a\"\n", {}},
      {"a quote at the end of the line", "\tlda '\n", {}},
  };
  for (const Case& c : cases) {
    CliOptions o;
    o.files = c.files;
    o.timeoutSeconds = 20;
    CliResult r = assemble(c.source, {}, o);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out.substr(0, 300) << r.err;
    EXPECT_EQ(r.files.count("P.r"), 0u) << c.what;
  }
  // Five inserted files deep, the sixth instxt fails on line 1 of the fifth.
  CliResult r = assemble("\tinstxt \"P.a\"\n\tnop\n");
  EXPECT_NE(r.out.find("1: ***ERROR - SYNTAX ERROR\n1 errors, maxpc=0006\n"), std::string::npos)
      << r.out;

  // Symbol numbers are 12 bits: the 4097th referenced symbol cannot be encoded.
  std::string many;
  for (int i = 0; i < 4097; ++i) many += "\tjsr e" + std::to_string(i) + "#\n";
  r = assemble(many);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("4097: ***ERROR - Too many symbols in one module.\n1 errors,"),
            std::string::npos)
      << r.out.substr(0, 300);
  EXPECT_EQ(r.files.count("P.r"), 0u);
  EXPECT_EQ(assemble(many.substr(0, many.rfind("\tjsr"))).status, 0);

  // Header offsets are 16 bits: a module whose items outgrow them is refused.
  std::string big;
  for (int i = 0; i < 700; ++i) big += "\tfcc /" + std::string(100, 'x') + "/\n";
  r = assemble(big);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Object module too large.\n1 errors, maxpc="), std::string::npos);
  EXPECT_EQ(r.files.count("P.r"), 0u);

  // Symbol storage runs out (over a million labels): the run ends with its message and leaves
  // no half-written object module behind.
  std::string labels;
  for (int i = 0; i < 1'200'000; ++i) labels += "l" + std::to_string(i) + "\n";
  r = assemble(labels);
  EXPECT_EQ(r.out, BANNER + "Not enough memory for symbol table.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files.count("P.r"), 0u);
  // It runs out at the same symbol as ever: 48 MiB of 64 KiB blocks, each holding 1170 symbols
  // of 8-character names at 56 bytes (40, the name and its zero, in 8-byte steps), so 898,560
  // of them fit and one more does not.
  std::string fits;
  for (int i = 0; i < 768 * 1170; ++i) fits += "l" + std::to_string(1'000'000 + i) + "\n";
  EXPECT_EQ(assemble(fits).status, 0);
  r = assemble(fits + "l2000000\n");
  EXPECT_EQ(r.out, BANNER + "Not enough memory for symbol table.\n");
  EXPECT_EQ(r.status, 1);

  // A 70-character reference finds the label cut to 63 characters.
  r = assemble("\tjmp " + longName + "\n" + longName.substr(0, 63) + "\tnop\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(moduleTables(r.files["P.r"]),
            bytes({2, 0x40, 3, 0}) + longName.substr(0, 63) + bytes({0}));
}

}  // namespace
