// sixlib end to end: libraries made from modules built byte by byte, listed, taken apart,
// changed, and linked by sixlink against the same modules given directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "objfmt/items.h"
#include "tests/link_modules.h"
#include "tests/support/cli.h"

namespace {

using Files = std::map<std::string, std::string>;

// A module of `code` (1 to 16) bytes of `fill` that defines `defines` at its start and then
// writes a word for each name of `needs` (fewer than 16 names in all).
TestModule routine(const std::vector<std::string>& defines, const std::vector<std::string>& needs,
                   uint8_t fill, uint16_t code = 4) {
  TestModule m;
  m.code = static_cast<uint16_t>(code + 2 * needs.size());
  m.items = {static_cast<uint8_t>(objfmt::ITEM_BYTES + code - 1)};
  m.items.insert(m.items.end(), code, fill);
  for (size_t k = 0; k < needs.size(); ++k)
    m.items.insert(m.items.end(), {static_cast<uint8_t>(0x70 + defines.size() + k), 0x00});
  m.items.push_back(objfmt::ITEM_END);
  for (const std::string& d : defines)
    m.named.push_back({objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, d});
  for (const std::string& n : needs)
    m.named.push_back({objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, n});
  return m;
}

CliResult run(const std::string& program, const std::vector<std::string>& args, Files files) {
  CliOptions o;
  o.files = std::move(files);
  return runProgram(program, args, o);
}

// sixlib's files handed on to the next run.
Files with(Files files, const CliResult& r) {
  for (const auto& [name, bytes] : r.files) files[name] = bytes;
  return files;
}

// The module bytes apart from the name field (offsets 2-9).
std::string withoutName(std::string module) {
  return module.replace(2, objfmt::MODULE_NAME_SIZE, objfmt::MODULE_NAME_SIZE, '\0');
}

// main needs a; a needs b; b needs nothing; c is never needed.
Files threeModules() {
  return {{"main.r", moduleFile(routine({"start"}, {"a"}, 0x11))},
          {"a.r", moduleFile(routine({"a"}, {"b"}, 0xAA))},
          {"b.r", moduleFile(routine({"b", "b2"}, {}, 0xBB))},
          {"c.r", moduleFile(routine({"c"}, {}, 0xCC))}};
}

TEST(Sixlib, LinksLikeTheModulesInBothOrders) {
  const Files files = threeModules();
  const CliResult direct = run("sixlink", {"-o", "prog", "main.r", "a.r", "b.r"}, files);
  ASSERT_EQ(direct.status, 0) << direct.out;
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{"a.r", "b.r", "c.r"}, {"c.r", "b.r", "a.r"}}) {
    std::vector<std::string> args = {"m.lib"};
    args.insert(args.end(), order.begin(), order.end());
    const CliResult lib = run("sixlib", args, files);
    ASSERT_EQ(lib.status, 0) << lib.err;
    EXPECT_EQ(lib.out, "m.lib: 3 members, 4 symbols, dictionary 23 of 2048 bytes\n");
    EXPECT_EQ(lib.err, "");
    const CliResult linked = run("sixlink", {"-o", "prog", "main.r", "-lm"}, with(files, lib));
    ASSERT_EQ(linked.status, 0) << linked.out;
    EXPECT_EQ(linked.files.at("prog"), direct.files.at("prog"));
  }
}

TEST(Sixlib, DictionaryAndMembersByteForByte) {
  const Files files = threeModules();
  const CliResult lib = run("sixlib", {"m.lib", "b.r", "a.r"}, files);
  ASSERT_EQ(lib.status, 0) << lib.err;
  const std::string& bytes = lib.files.at("m.lib");
  // a needs b, so a comes first: a at block 16, b at block 18 (a's module is 256 bytes).
  const std::string dictionary = std::string("\x62\xEC\0\0", 4) + std::string("\x10\0a\0", 4) +
                                 std::string("\x12\0b\0", 4) + std::string("\x12\0b2\0", 5) +
                                 std::string("\0\0", 2);
  ASSERT_EQ(bytes.size(), 2048u + 512u);
  EXPECT_EQ(bytes.substr(0, dictionary.size()), dictionary);
  EXPECT_EQ(bytes.substr(dictionary.size(), 2048 - dictionary.size()),
            std::string(2048 - dictionary.size(), '\0'));
  // Each member is its module with the file's base name in the empty name field.
  EXPECT_EQ(bytes.substr(2048 + 2, 8), std::string("a\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(withoutName(bytes.substr(2048, 256)), files.at("a.r"));
  EXPECT_EQ(bytes.substr(2048 + 256 + 2, 8), std::string("b\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(withoutName(bytes.substr(2048 + 256, 256)), files.at("b.r"));
}

TEST(Sixlib, ListExtractReplaceDelete) {
  Files files = threeModules();
  TestModule named = routine({"n"}, {"zz"}, 0x99, 9);
  named.name = "LONGNAME";  // a module that has a name keeps it
  files["dir.x/libn.obj"] = moduleFile(named);
  const CliResult made = run("sixlib", {"m.lib", "a.r", "b.r", "dir.x/libn.obj"}, files);
  ASSERT_EQ(made.status, 0) << made.err;
  files = with(files, made);
  const std::string listing =
      "a        code 0006  data 0000  udata 0000\n"
      "  defines: a\n"
      "  needs:   b\n"
      "b        code 0004  data 0000  udata 0000\n"
      "  defines: b b2\n"
      "  needs:   -\n"
      "LONGNAME code 000b  data 0000  udata 0000\n"
      "  defines: n\n"
      "  needs:   zz\n";
  CliResult r = run("sixlib", {"-t", "m.lib"}, files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, listing);
  // The same library piped in, read once as far as its dictionary reaches.
  CliOptions piped;
  piped.stdinData = files.at("m.lib") + std::string(100000, '\0');
  r = runProgram("sixlib", {"-t", "/dev/stdin"}, piped);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, listing);

  // -x writes members beside the library; all of them without names.
  files["sub/m.lib"] = files.at("m.lib");
  r = run("sixlib", {"-x", "sub/m.lib", "b"}, files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(withoutName(r.files.at("sub/b.r")), files.at("b.r"));
  EXPECT_EQ(r.files.count("sub/a.r"), 0u);
  EXPECT_EQ(r.files.at("b.r"), files.at("b.r"));
  r = run("sixlib", {"-x", "m.lib"}, files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files.at("a.r").substr(2, 8), std::string("a\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(withoutName(r.files.at("a.r")), files.at("a.r"));
  EXPECT_EQ(r.files.at("LONGNAME.r"), files.at("dir.x/libn.obj"));  // its name was its own
  r = run("sixlib", {"-x", "m.lib", "nosuch"}, files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sixlib: m.lib has no member nosuch\n");

  // -r replaces b where it stands and adds c at the end.
  files["b.r"] = moduleFile(routine({"b", "b3"}, {}, 0xB0, 5));
  r = run("sixlib", {"-r", "m.lib", "b.r", "c.r"}, files);
  ASSERT_EQ(r.status, 0) << r.err;
  const CliResult relisted = run("sixlib", {"-t", "m.lib"}, with(files, r));
  EXPECT_EQ(relisted.out,
            "a        code 0006  data 0000  udata 0000\n  defines: a\n  needs:   b\n"
            "b        code 0005  data 0000  udata 0000\n  defines: b b3\n  needs:   -\n"
            "LONGNAME code 000b  data 0000  udata 0000\n  defines: n\n  needs:   zz\n"
            "c        code 0004  data 0000  udata 0000\n  defines: c\n  needs:   -\n");

  // -d removes members; a member that is not there changes nothing.
  r = run("sixlib", {"-d", "m.lib", "LONGNAME", "a"}, files);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(run("sixlib", {"-t", "m.lib"}, with(files, r)).out,
            "b        code 0004  data 0000  udata 0000\n  defines: b b2\n  needs:   -\n");
  r = run("sixlib", {"-d", "m.lib", "a", "gone"}, files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sixlib: m.lib has no member gone\n");
  EXPECT_EQ(r.files.at("m.lib"), files.at("m.lib"));
}

TEST(Sixlib, CycleIsReportedAndTwoListingsResolveIt) {
  const Files files = {{"main.r", moduleFile(routine({"start"}, {"b"}, 0x11))},
                       {"a.r", moduleFile(routine({"a"}, {"b"}, 0xAA))},
                       {"b.r", moduleFile(routine({"b"}, {"a"}, 0xBB))}};
  const CliResult lib = run("sixlib", {"cyc.lib", "a.r", "b.r"}, files);
  EXPECT_EQ(lib.status, 0);
  EXPECT_EQ(lib.err,
            "sixlib: warning: members a and b need each other, so no order lets one walk of the "
            "dictionary find them all; listing the library twice on the sixlink command line "
            "resolves it\n");
  // main needs b, which stands after a: one walk loads b and then misses a.
  CliResult r = run("sixlink", {"main.r", "-lcyc"}, with(files, lib));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nUndefined symbol: a\n"), std::string::npos) << r.out;
  r = run("sixlink", {"main.r", "-lcyc", "-lcyc"}, with(files, lib));
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Sixlib, DuplicateGlobalIsAWarningNamingBoth) {
  const Files files = {{"one.r", moduleFile(routine({"x", "y"}, {}, 1))},
                       {"two.r", moduleFile(routine({"y"}, {}, 2))}};
  const CliResult r = run("sixlib", {"d.lib", "one.r", "two.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "sixlib: warning: y is defined in both one and two; the linker takes the one "
            "it meets first\n");
  CliOptions o;
  o.files = files;
  o.env = {{"SIXKIT_DIAGNOSTICS", "gnu"}};
  const CliResult gnu = runProgram("sixlib", {"d.lib", "one.r", "two.r"}, o);
  EXPECT_EQ(gnu.status, 0);
  EXPECT_EQ(gnu.err,
            "d.lib: warning: y is defined in both one and two; the linker takes the one "
            "it meets first\n");
}

// Names of 5 characters take 8 bytes an entry: 4 + 255 x 8 + 2 = 2046 bytes fit, 256 do not.
TEST(Sixlib, DictionaryOf2048Bytes) {
  Files files;
  std::vector<std::string> args = {"big.lib"};
  for (int i = 0; i < 256; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "s%04d", i);
    files[std::string(name) + ".r"] = moduleFile(routine({name}, {}, static_cast<uint8_t>(i), 1));
    args.push_back(std::string(name) + ".r");
  }
  CliResult r = run("sixlib", args, files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "sixlib: big.lib: the dictionary of 256 symbols needs 2054 bytes, more than "
            "its 2048: only the first 255 symbols fit; put the members into more than one "
            "library\n");
  EXPECT_EQ(r.files.count("big.lib"), 0u);
  args.pop_back();
  r = run("sixlib", args, files);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "big.lib: 255 members, 255 symbols, dictionary 2046 of 2048 bytes\n");
  // The linker finds the last entry.
  files["main.r"] = moduleFile(routine({"start"}, {"s0254"}, 0x11));
  const CliResult linked = run("sixlink", {"-t", "main.r", "-lbig"}, with(files, r));
  EXPECT_EQ(linked.status, 0) << linked.out;
  EXPECT_NE(linked.files.at("main.sym").find(" s0254\r\n"), std::string::npos);
}

TEST(Sixlib, RefusesWhatItCannotRead) {
  const Files files = {{"a.r", moduleFile(routine({"a"}, {}, 1))}, {"junk.r", "not a module"}};
  const std::string usage = run("sixlib", {}, {}).err;  // with no arguments: the usage alone
  ASSERT_EQ(usage.rfind("usage: SIXLIB", 0), 0u);
  // Each message as sixlib has always put it, and in the editor layout (--diagnostics=gnu).
  const struct {
    std::vector<std::string> args;
    std::string err, gnu;
  } cases[] = {
      {{"m.lib", "junk.r"},
       "sixlib: junk.r: not an object file\n",
       "junk.r: error: not an object file\n"},
      {{"m.lib", "none.r"}, "sixlib: cannot open none.r\n", "none.r: error: cannot open\n"},
      {{"a.r", "a.r"},
       "sixlib: a.r: the library would overwrite one of the object files\n",
       "a.r: error: the library would overwrite one of the object files\n"},
      {{"junk.r", "a.r"},
       "sixlib: junk.r: the file exists and is not a library, so it is not "
       "replaced\n",
       "junk.r: error: the file exists and is not a library, so it is not replaced\n"},
      {{"-t", "a.r"}, "sixlib: a.r: not a library\n", "a.r: error: not a library\n"},
      {{"m.lib", "a.r", "a.r"},
       "sixlib: two members named a: from a.r and from a.r\n",
       "a.r: error: two members named a: from a.r and from a.r\n"},
      // The library is locked before it is read: no empty file is left for one that was not.
      {{"-d", "none.lib", "a"}, "sixlib: cannot open none.lib\n", "none.lib: error: cannot open\n"},
      {{"-z", "m.lib"},
       "sixlib: unknown option -z\n" + usage,
       "sixlib: error: unknown option -z\n" + usage},
      {{"--verbose", "m.lib", "a.r"},
       "sixlib: unknown option --verbose\n" + usage,
       "sixlib: error: unknown option --verbose\n" + usage},
  };
  for (const auto& c : cases) {
    const CliResult r = run("sixlib", c.args, files);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, files) << c.err;
    std::vector<std::string> gnu = c.args;
    gnu.push_back("--diagnostics=gnu");
    const CliResult g = run("sixlib", gnu, files);
    EXPECT_EQ(g.status, 1) << c.gnu;
    EXPECT_EQ(g.err, c.gnu);
    EXPECT_EQ(g.files, files) << c.gnu;
  }
  const CliResult help = run("sixlib", {"--help"}, {});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("sixlib - ", 0), 0u);
  EXPECT_EQ(run("sixlib", {}, {}).status, 1);
}

// 4 GB files (sparse: a library or a module, then nothing) under a 32 MB address-space limit:
// each is read only as far as its format reaches. Address-sanitized builds cannot run under it.
TEST(Sixlib, HugeFilesAreReadOnlyAsFarAsTheirFormatReaches) {
  if (!memoryLimitsWork()) GTEST_SKIP() << "memory limits do not work with the address sanitizer";
  if (!toolAvailable("prlimit") || !toolAvailable("truncate"))
    GTEST_SKIP() << "prlimit or truncate is not installed";
  const Files files = threeModules();
  const CliResult lib = run("sixlib", {"big.lib", "a.r", "b.r"}, files);
  ASSERT_EQ(lib.status, 0) << lib.err;
  CliOptions o;
  o.files = with(files, lib);
  o.files["big.r"] = files.at("c.r");
  o.files["zero.lib"] = "";
  const std::string limited = "prlimit --as=33554432 -- \"$0\"";
  const std::string script = "truncate -s 4G big.lib big.r zero.lib || exit 99; " + limited +
                             " -t big.lib && " + limited + " -r big.lib c.r && " + limited +
                             " all.lib big.r && " + limited + " -t all.lib; " + limited +
                             " -t zero.lib; echo \"zero $?\"; rm -f big.r zero.lib";
  const CliResult r = runTool("sh", {"-c", script, std::string(SIXKIT_BIN_DIR) + "/sixlib"}, o);
  EXPECT_EQ(r.out,
            "a        code 0006  data 0000  udata 0000\n  defines: a\n  needs:   b\n"
            "b        code 0004  data 0000  udata 0000\n  defines: b b2\n  needs:   -\n"
            "big.lib: 3 members, 4 symbols, dictionary 23 of 2048 bytes\n"
            "all.lib: 1 members, 1 symbols, dictionary 10 of 2048 bytes\n"
            "big      code 0004  data 0000  udata 0000\n  defines: c\n  needs:   -\n"
            "zero 1\n");
  EXPECT_EQ(r.err, "sixlib: zero.lib: not a library\n");
  // The library made again holds the three members and none of the 4 GB of zeros.
  EXPECT_EQ(r.files.at("big.lib").size(), 2048u + 3 * 256u);
}

// A run that finds the library locked by another waits for it, and gives up after a few seconds
// with a message naming the library, changing nothing.
TEST(Sixlib, ALockHeldTooLongIsAnError) {
  if (!toolAvailable("flock")) GTEST_SKIP() << "flock (util-linux) is not installed";
  const Files files = threeModules();
  const CliResult lib = run("sixlib", {"m.lib", "a.r"}, files);
  ASSERT_EQ(lib.status, 0) << lib.err;
  CliOptions o;
  o.files = with(files, lib);
  // The first holds the lock for a second and then lets the run go on; the second for longer
  // than the run waits.
  const std::string script =
      "flock m.lib sleep 1 & sleep 0.3; \"$0\" -r m.lib b.r; echo \"first $?\"; "
      "flock m.lib sleep 6 & sleep 0.3; \"$0\" -r m.lib c.r; echo \"second $?\"; wait";
  const CliResult r = runTool("sh", {"-c", script, std::string(SIXKIT_BIN_DIR) + "/sixlib"}, o);
  EXPECT_EQ(r.out, "m.lib: 2 members, 3 symbols, dictionary 19 of 2048 bytes\nfirst 0\nsecond 1\n");
  EXPECT_EQ(r.err,
            "sixlib: m.lib: another run has held the library locked for 5 seconds; "
            "nothing was changed\n");
}

// Seeded random sets of modules whose needs form no cycle, given to sixlib in a shuffled order:
// the library link loads exactly the modules main leads to, in an order that the .sym file
// shows, and a direct link of those modules in that order gives the same bytes.
TEST(Sixlib, RandomModuleSetsLinkAsDirectly) {
  std::mt19937 random(20261220);
  for (int trial = 0; trial < 12; ++trial) {
    const int n = 4 + static_cast<int>(random() % 10);
    std::vector<std::vector<int>> needs(n);
    Files files;
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> names;
      for (int j = i + 1; j < n; ++j) {
        if (random() % 3 == 0) {
          needs[i].push_back(j);
          names.push_back("r" + std::to_string(j));
        }
      }
      files["m" + std::to_string(i) + ".r"] =
          moduleFile(routine({"r" + std::to_string(i)}, names, static_cast<uint8_t>(0x40 + i)));
    }
    const int root = static_cast<int>(random() % n);
    files["main.r"] = moduleFile(routine({"start"}, {"r" + std::to_string(root)}, 0x01));
    std::set<int> wanted = {root};
    for (int i = 0; i < n; ++i)
      if (wanted.count(i)) wanted.insert(needs[i].begin(), needs[i].end());
    std::vector<std::string> order;
    for (int i = 0; i < n; ++i) order.push_back("m" + std::to_string(i) + ".r");
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::string> args = {"r.lib"};
    args.insert(args.end(), order.begin(), order.end());
    const CliResult lib = run("sixlib", args, files);
    ASSERT_EQ(lib.status, 0) << lib.err;
    const CliResult viaLib =
        run("sixlink", {"-t", "-o", "prog", "main.r", "-lr"}, with(files, lib));
    ASSERT_EQ(viaLib.status, 0) << viaLib.out;
    // Loaded modules by code address, from the .sym lines "ADDR rK".
    std::vector<std::pair<std::string, int>> placed;
    const std::string& sym = viaLib.files.at("prog.sym");
    for (size_t at = 0; (at = sym.find(" r", at)) != std::string::npos; ++at) {
      const size_t end = sym.find('\r', at);
      placed.push_back({sym.substr(at - 4, 4), std::stoi(sym.substr(at + 2, end - at - 2))});
    }
    std::sort(placed.begin(), placed.end());
    std::set<int> loaded;
    std::vector<std::string> direct = {"-o", "prog", "main.r"};
    for (const auto& [address, k] : placed) {
      loaded.insert(k);
      direct.push_back("m" + std::to_string(k) + ".r");
    }
    EXPECT_EQ(loaded, wanted) << "trial " << trial;
    const CliResult directLink = run("sixlink", direct, files);
    ASSERT_EQ(directLink.status, 0) << directLink.out;
    EXPECT_EQ(viaLib.files.at("prog"), directLink.files.at("prog")) << "trial " << trial;
  }
}

}  // namespace
