// sixlink's messages for editors and for users who got lost: --diagnostics=gnu (and
// SIXKIT_DIAGNOSTICS=gnu) puts each problem on standard error as FILE(MODULE): error: MESSAGE,
// leaving the classic layout byte for byte as it was; an unknown long option is one message; an
// image link that fails says why it was an image; -m NAME.map writes a map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

using Files = std::map<std::string, std::string>;

TestModule named(TestModule m, const char* name) {
  m.name = name;
  return m;
}

// main (MAIN) writes words of coutt (never defined) and dup; a.r (LIBA) and b.r (LIBB) both
// define dup with one rts.
Files mistakes() {
  TestModule main;
  main.name = "MAIN";
  main.code = 4;
  main.items = {0x70, 0x00, 0x71, 0x00, objfmt::ITEM_END};
  main.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "coutt"},
                {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "dup"}};
  TestModule lib;
  lib.code = 1;
  lib.items = {0x10, 0x60, objfmt::ITEM_END};
  lib.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "dup"}};
  return {{"main.r", moduleFile(main)},
          {"a.r", moduleFile(named(lib, "LIBA"))},
          {"b.r", moduleFile(named(lib, "LIBB"))}};
}

CliResult linkWith(const std::vector<std::string>& args, const Files& files,
                   const std::vector<std::pair<std::string, std::string>>& env = {}) {
  CliOptions o;
  o.files = files;
  o.env = env;
  return runProgram("sixlink", args, o);
}

const std::string SUMMARY = "Base: 0800   Code: 0006  Data: 0000  Udata: 0000  Total: 00000a\n";

TEST(LinkDiagnostics, GnuLayoutOnStandardErrorClassicUnchanged) {
  const std::vector<std::string> args = {"-b", "800", "-b", "800", "main.r", "a.r", "b.r"};
  const CliResult classic = linkWith(args, mistakes());
  EXPECT_EQ(classic.status, 1);
  EXPECT_EQ(classic.out, BANNER +
                             "Multiple -B options.\nfile: b.r(LIBB) dup multiply defined\n"
                             "Undefined symbol: coutt\n" +
                             SUMMARY);
  EXPECT_EQ(classic.err, "");
  const std::string gnu =
      "sixlink: warning: Multiple -B options.\n"
      "b.r(LIBB): warning: dup multiply defined\n"
      "main.r(MAIN): error: Undefined symbol: coutt\n";
  std::vector<std::string> flagged = args;
  flagged.push_back("--diagnostics=gnu");  // read before the other words, wherever it stands
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    bool gnu;
  } cases[] = {
      {"option", flagged, {}, true},
      {"environment", args, {{"SIXKIT_DIAGNOSTICS", "gnu"}}, true},
      {"the option wins",
       [&] {
         std::vector<std::string> a = args;
         a.insert(a.begin(), "--diagnostics=classic");
         return a;
       }(),
       {{"SIXKIT_DIAGNOSTICS", "gnu"}},
       false},
      {"an unknown value in the environment is ignored",
       args,
       {{"SIXKIT_DIAGNOSTICS", "vim"}},
       false},
  };
  for (const auto& c : cases) {
    const CliResult r = linkWith(c.args, mistakes(), c.env);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.gnu ? BANNER + SUMMARY : classic.out) << c.what;
    EXPECT_EQ(r.err, c.gnu ? gnu : "") << c.what;
  }
  const CliResult bad = linkWith({"--diagnostics=vim", "main.r"}, mistakes());
  EXPECT_EQ(bad.status, 10);
  EXPECT_EQ(bad.out, BANNER + "unknown --diagnostics value vim (gnu or classic)\n");
}

// Errors of pass two and fatal messages name the module they are in.
TEST(LinkDiagnostics, PassTwoAndFatalMessagesNameTheirModule) {
  TestModule branch;  // a short branch from 0x803 to 0x900: 252 bytes away
  branch.name = "BR";
  branch.code = 1;
  branch.items = {objfmt::ITEM_BRANCH8, 0xF3, 0x00, 0x09, objfmt::ITEM_END};
  const Files files = {{"br.r", moduleFile(branch)}, {"junk.r", "not a module"}};
  CliResult r = linkWith({"--diagnostics=gnu", "br.r"}, files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "br.r(BR): error: Branch out of range @pc=0:804\n");
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0001  Data: 0000  Udata: 0000  Total: 000004\n");
  r = linkWith({"--diagnostics=gnu", "junk.r"}, files);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.err, "junk.r: error: Not an object file!\n");
  EXPECT_EQ(r.out, BANNER);
}

TEST(LinkDiagnostics, UnknownLongOptionIsOneMessage) {
  const CliResult r = linkWith({"--verbose", "prog.r"}, {{"prog.r", moduleFile(smallProgram())}});
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, BANNER +
                       "unknown option --verbose (options are single letters after - or +; "
                       "sixlink --help lists them)\n");
  EXPECT_EQ(r.files.size(), 1u);
  // Every option letter is in the usage.
  const CliResult help = linkWith({"--help"}, {});
  for (const char* option : {"-b", "-c", "-d", "-u", "-s", "-x",    "-o",
                             "-f", "-l", "-t", "-r", "-v", "-m",    "-n",
                             "+b", "+c", "+d", "+h", "+s", "--map", "--diagnostics=gnu"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// An output named my.game (from my.game.r) or H.BIN is a bare image at base 0, where code and
// data overlap: the failure says why the format was chosen and what gives a program.
TEST(LinkDiagnostics, FailedImageLinkSaysWhy) {
  const std::string module = moduleFile(memryProgram());
  const std::string summary = "Base: 0000   Code: 0003  Data: 0002  Udata: 0004  Total: 000008\n";
  auto why = [](const std::string& name, const std::string& ext) {
    return "The output " + name +
           " is linked as a bare image (no header, base 0000) because "
           "its extension ." +
           ext +
           " names no output format; for a program with its 4-byte "
           "header, give a name without an extension with -o.";
  };
  CliResult r = linkWith({"my.game.r"}, {{"my.game.r", module}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            BANNER + "Code and data regions overlap\n" + summary + why("my.game", "game") + "\n");
  r = linkWith({"--diagnostics=gnu", "-o", "H.BIN", "p.r"}, {{"p.r", module}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sixlink: error: Code and data regions overlap\nsixlink: note: " +
                       why("H.BIN", "BIN") + "\n");
  // The same link into a program says nothing more.
  r = linkWith({"-o", "game", "my.game.r"}, {{"my.game.r", module}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("bare image"), std::string::npos);
}

// A: 3 bytes of code (start), a data word (tab), 4 bytes of udata; B: an rts (zed), 2 bytes of
// udata (buf) and an absolute ABS = 0x1234. Code from 0x803: A at 0x803, B at 0x806; data from
// (0x807 + 1) & ~1 = 0x808: A's word there, B's none at 0x80A; udata from 0x80A: A's 4 bytes,
// then B's at 0x80E.
TEST(LinkDiagnostics, MapListsModulesAndSymbolsBothWays) {
  TestModule a = memryProgram();
  a.name = "A";
  a.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "start"},
             {objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "tab"}};
  TestModule b;
  b.name = "B";
  b.code = 1;
  b.udata = 2;
  b.items = {0x10, 0x60, objfmt::ITEM_END};
  b.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "zed"},
             {objfmt::SYM_UDATA, objfmt::SYMF_GLOBAL, 0, "buf"},
             {objfmt::SYM_ABSOLUTE, objfmt::SYMF_GLOBAL, 0x1234, "ABS"},
             {objfmt::SYM_CODE, 0, 0, "local"}};
  const Files files = {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}};
  const std::string map =
      "Modules\r\n"
      "a.r(A)  code 0803 size 0003  data 0808 size 0002  udata 080A size 0004\r\n"
      "b.r(B)  code 0806 size 0001  data 080A size 0000  udata 080E size 0002\r\n"
      "\r\nSymbols by address\r\n0803 start\r\n0806 zed\r\n0808 tab\r\n080E buf\r\n1234 ABS\r\n"
      "\r\nSymbols by name\r\n1234 ABS\r\n080E buf\r\n0803 start\r\n0808 tab\r\n0806 zed\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-m", "p.map", "a.r", "b.r"},
        {"a.r", "b.r", "-M", "P.MAP"},
        {"--map=p.map", "a.r", "b.r"},
        {"a.r", "--map", "p.map", "b.r"}}) {
    const CliResult r = linkWith(args, files);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string name = args[2] == "-M" ? "P.MAP" : "p.map";
    EXPECT_EQ(fileOf(r, name), map) << args[0];
    EXPECT_EQ(r.files.count("a"), 1u);
  }
  // -m before another word keeps its meaning: no warning for a common block declared twice.
  TestModule common = withItems({objfmt::ITEM_END});
  common.named = {{objfmt::SYM_COMMON, objfmt::SYMF_GLOBAL, 10, "blk"}};
  const CliResult quiet = linkWith({"-m", "c1.r", "c2.r"},
                                   {{"c1.r", moduleFile(common)}, {"c2.r", moduleFile(common)}});
  EXPECT_EQ(quiet.out.find("multiply defined"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.files.count("c1.map"), 0u);
}

}  // namespace
