// The editor-ready layout of the assemblers' reports: every line error, warning and undefined
// symbol as FILE:LINE:COLUMN: error|warning: MESSAGE on the error stream, read back by the
// pattern of vim's default errorformat ("%f:%l:%c: %m") and, where vim is installed, by vim's
// quickfix list itself.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/asm_test_util.h"

namespace {

struct Entry {
  std::string file;
  int line, column;
  std::string message;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Entry& e) {
  return o << e.file << ":" << e.line << ":" << e.column << ": " << e.message;
}

// Lines that vim's "%f:%l:%c: %m" takes as entries; the source and caret lines are not.
std::vector<Entry> entries(const std::string& err) {
  std::vector<Entry> out;
  std::regex pattern(R"(^([^:\s][^:]*):(\d+):(\d+): (.*)$)");
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, pattern))
      out.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), m[4]});
  }
  return out;
}

// The valid entries of vim's quickfix list after :cfile, as FILE:LINE:COLUMN lines.
std::string vimQuickfix(const std::string& err) {
  CliOptions o;
  o.files["err.txt"] = err;
  CliResult r = runTool("vim",
                        {"-es", "-u", "NONE", "-c", "set errorformat&", "-c", "cfile err.txt", "-c",
                         "call writefile(map(filter(getqflist(), 'v:val.valid'), "
                         "'bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" . v:val.col'), "
                         "'qf.txt')",
                         "-c", "qa!"},
                        o);
  return r.files.count("qf.txt") ? r.files["qf.txt"] : "<no list: " + r.out + r.err + ">";
}

const char* MAIN_SOURCE =
    "\tlda\t#1\n"
    "\tinstxt\t\"inc.a\"\n"
    "\tlda\t#$1234\n"
    "\tfoo\n"
    "x\tnop\n";
const char* INSERTED = "\tnop\n\tldq\t#1\n";

TEST(AsmDiagnostics, GnuLayoutNamesFileLineAndColumnAlsoInAnInsertedFile) {
  CliOptions o;
  o.files["inc.a"] = INSERTED;
  CliResult r = assemble(MAIN_SOURCE, {"--diagnostics=gnu"}, o);
  EXPECT_EQ(r.status, 1);
  std::vector<Entry> expected = {
      {"inc.a", 2, 5, "error: Need opcode or pseudop."},
      {"P.a", 3, 12, "warning: immediate value $1234 does not fit in a byte; $34 is used"},
      {"P.a", 4, 5, "error: Need opcode or pseudop."},
      {"P.a", 5, 1, "warning: x is a register name and cannot be a symbol"},
  };
  EXPECT_EQ(entries(r.err), expected) << r.err;
  // Each entry is followed by its line and a caret under the column.
  EXPECT_NE(r.err.find("inc.a:2:5: error: Need opcode or pseudop.\n\tldq\t#1\n\t   ^\n"),
            std::string::npos)
      << r.err;
  // Nothing of the classic layout is left on standard output but the banner and the summary.
  EXPECT_EQ(r.out, "Orvek 6502 Assembler v3.2a 6-30-86\n2 errors, maxpc=0006\n");
  if (toolAvailable("vim")) {
    EXPECT_EQ(vimQuickfix(r.err), "inc.a:2:5\nP.a:3:12\nP.a:4:5\nP.a:5:1\n");
  }

  // The environment asks for the same; --diagnostics=classic keeps the classic layout.
  CliOptions env = o;
  env.env.push_back({"SIXKIT_DIAGNOSTICS", "gnu"});
  CliResult e = assemble(MAIN_SOURCE, {}, env);
  EXPECT_EQ(e.err, r.err);
  CliResult classic = assemble(MAIN_SOURCE, {"--diagnostics=classic"}, env);
  CliResult plain = assemble(MAIN_SOURCE, {}, o);
  EXPECT_EQ(classic.out, plain.out);
  EXPECT_NE(plain.out.find("4: ***ERROR - Need opcode or pseudop.\n"), std::string::npos);
  EXPECT_EQ(entries(plain.err), std::vector<Entry>{});
}

TEST(AsmDiagnostics, UndefinedSymbolsAndLateBranchErrorsAtTheirLines) {
  CliResult r =
      assemble("\tnop\n\tjsr\tcoutt\n\tjmp\tcoutt\n\tlda\tnone,x\n", {"--diagnostics=gnu"});
  EXPECT_EQ(r.status, 1);
  std::vector<Entry> expected = {{"P.a", 2, 6, "error: undefined symbol - coutt"},
                                 {"P.a", 4, 6, "error: undefined symbol - none"}};
  EXPECT_EQ(entries(r.err), expected) << r.err;

  CliResult b = assemble("\tbne\tfar\n\trmb\t200\nfar\trts\n", {"--diagnostics=gnu"});
  EXPECT_EQ(entries(b.err), (std::vector<Entry>{{"P.a", 1, 9, "error: Branch out of range"}}))
      << b.err;
}

TEST(AsmDiagnostics, SixpcaAndFatalMessages) {
  CliResult r = assemblePca("\tbadop\nlab:\tdw\tnowhere\n", {"--diagnostics=gnu"});
  EXPECT_EQ(entries(r.err), (std::vector<Entry>{{"P.asm", 1, 7, "error: Need opcode or pseudop."}}))
      << r.err;
  CliResult u = assemblePca("\tdw\tnowhere\n", {"--diagnostics=gnu"});
  EXPECT_EQ(entries(u.err),
            (std::vector<Entry>{{"P.asm", 1, 5, "error: undefined symbol - nowhere"}}))
      << u.err;
  CliResult f = runProgram("sixasm", {"--diagnostics=gnu", "missing.a"});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "sixasm: fatal error: Can't open input file missing.a. 2\n");
  CliResult bad = runProgram("sixasm", {"--diagnostics=vs"});
  EXPECT_EQ(bad.err, "FATAL ERROR: Unknown diagnostics layout vs (gnu or classic).\n");
}

// Every line message of both assemblers, each on the second line of a small source, in the gnu
// layout: vim's pattern (and vim, where installed) must find it at that file and line.
struct MessageCase {
  const char* program;
  const char* option;  // "" for none
  const char* line;    // the second line of the source
  const char* message;
};

TEST(AsmDiagnostics, EveryLineMessageAtItsLineInTheGnuLayout) {
  // clang-format off
  const MessageCase cases[] = {
      {"sixasm", "", "\tlda\t#1,\n", "SYNTAX ERROR"},
      {"sixasm", "", "\tfoo\n", "Need opcode or pseudop."},
      {"sixasm", "", "\tlda\t\x01\n", "Bad character in line."},
      {"sixasm", "", "top\tnop\n", "Multiply defined symbol."},
      {"sixasm", "", "\tbss\t1\n", "Need symbol name."},
      {"sixasm", "", "\tbss\tb,1,2\n", "Too many arguments."},
      {"sixasm", "", "\tbne\t$1000\n", "Branch out of range"},
      {"sixasm", "", "\tstx\t$1234,y\n", "BAD OPCODE"},
      {"sixasm", "-C", "\tbra\ttop\n", "65C02 opcode or addressing mode"},
      {"sixasm", "", "\tjmp\tnowhere\n", "undefined symbol - nowhere"},
      {"sixasm", "", "e\tequ\tnowhere#\n", "equ needs an absolute value or a label plus a constant"},
      {"sixasm", "", "w\tweak\ttop\n", "weak needs an absolute value"},
      {"sixasm", "", "\tif\ttop\n\tendif\n", "if needs an absolute value"},
      {"sixasm", "", "\telse\n", "else without if"},
      {"sixasm", "", "\tendif\n", "endif without if"},
      {"sixasm", "", "\tendm\n", "endm without macro"},
      {"sixasm", "", "\tmacro\n", "macro needs a name"},
      {"sixasm", "", "\tincbin\t\"none\"\n", "cannot open incbin file \"none\""},
      {"sixasm", "", "\tif\t1\n", "if without endif"},
      {"sixasm", "", "\tmacro\tm\n", "macro m has no endm"},
      {"sixpca", "", "\tstfld\t1\n", "Need second value."},
      {"sixpca", "", "\tstfld\ttop,1\n", "Bit field args must be absolute."},
      {"sixpca", "", "\tinclude\t\"x\n", "Illegal name."},
      {"sixpca", "", "\tinclude\t\"none\"\n", "Error opening inserted file."},
      {"sixpca", "", "\tds\t1,2\n", "Too many arguments."},
  };
  // clang-format on
  std::string all;
  std::string expectedVim;
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.message);
    bool pca = std::string(c.program) == "sixpca";
    std::string source = std::string(pca ? "top:\trtn\n" : "top\tnop\n") + c.line;
    std::vector<std::string> args = {"--diagnostics=gnu"};
    if (*c.option) args.push_back(c.option);
    CliResult r = pca ? assemblePca(source, args) : assemble(source, args);
    EXPECT_EQ(r.status, 1);
    std::vector<Entry> found;  // the errors (a missing file also has its warning)
    for (const Entry& e : entries(r.err))
      if (e.message.rfind("error: ", 0) == 0) found.push_back(e);
    ASSERT_EQ(found.size(), 1u) << r.err;
    EXPECT_EQ(found[0].file, pca ? "P.asm" : "P.a");
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].message, std::string("error: ") + c.message);
    all += r.err;
    for (const Entry& e : entries(r.err))
      expectedVim += e.file + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + "\n";
  }
  if (toolAvailable("vim")) {
    EXPECT_EQ(vimQuickfix(all), expectedVim);
  }
}

}  // namespace
