// Damaged inputs, full disks, huge files and arithmetic edges: clean stops, no output left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

struct BadInput {
  const char* what;
  std::string file;     // linked as x.r, or as x.lib when it starts with the library magic
  std::string message;  // the last line printed ("" when the link must succeed)
  int status;
};

std::string garbageLibrary() {
  std::string lib = bytes({0x62, 0xEC, 0, 0});
  while (lib.size() < 2048) lib += bytes({0x10, 0x00, 'a', 'b', 'c', 0});  // never terminated
  return lib;
}

TEST(LinkRobustness, BadInputStopsCleanly) {
  TestModule longName = withItems({objfmt::ITEM_END});
  longName.named[0].name = std::string(257, 'n');
  TestModule name256 = withItems({objfmt::ITEM_END});
  name256.named[0].name = std::string(256, 'n');
  TestModule kind0 = withItems({objfmt::ITEM_END}), kind10 = withItems({objfmt::ITEM_END});
  kind0.named[0].type = 0;
  kind10.named[0].type = 10;
  TestModule local10 = withItems({objfmt::ITEM_END});
  local10.named[0] = {10, 0, 0, "loc"};
  std::string truncated = moduleFile(smallProgram()).substr(0, 40);  // cut inside the tables
  TestModule tablesFirst = smallProgram();
  tablesFirst.tablesFirst = true;
  const std::string itemsCut = moduleFile(tablesFirst).substr(0, 42);  // inside the first run
  Bytes deep(5000, 0x2C);
  deep.insert(deep.begin(), 0x2C);
  deep.push_back(0x31);
  deep.push_back(objfmt::ITEM_END);
  TestModule badMember = withItems({objfmt::ITEM_END});
  Bytes member = buildModule(badMember);
  member[0] = 0x12;
  TestModule moduleSizeZero = withItems({0x10, 0x60, objfmt::ITEM_END}, 1);
  Bytes first = buildModule(moduleSizeZero);
  first[26] = first[27] = 0;
  TestModule para = withItems({objfmt::ITEM_END});
  para.magic = objfmt::OBJ_MAGIC_PARA;
  para.named[0].name = "Y";

  // clang-format off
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
      {"item 0xE3", moduleFile(withItems({0xE3, objfmt::ITEM_END})), "file: x.r Unknown loader item (e3).",
       10},
      {"item 0xFC", moduleFile(withItems({0xFC, objfmt::ITEM_END})), "file: x.r Unknown loader item (fc).",
       10},
      {"value code 0x85", moduleFile(withItems({0x21, 0x31, 0x85, 0x00, objfmt::ITEM_END})),
       "file: x.r Unknown loader item (85).", 10},
      {"operator 0", moduleFile(withItems({0xF1, 0x20, 0x31, 0x31, objfmt::ITEM_END})),
       "file: x.r Unknown loader item (20).", 10},
      {"value code 0xFF", moduleFile(withItems({objfmt::ITEM_BYTE, 0xFF, objfmt::ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"named index past the table", moduleFile(withItems({0x75, 0x00, objfmt::ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"unnamed index past the table", moduleFile(withItems({0x60, 0x01, objfmt::ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"segment of a missing entry", moduleFile(withItems({0x93, 0x00, objfmt::ITEM_END})),
       "file: x.r Object file is bad!", 10},
      {"deep expression", moduleFile(withItems(deep)), "file: x.r Object file is bad!", 10},
      {"items cut short", itemsCut, "", 0},
      {"dictionary without end", garbageLibrary(), "file: x.lib library format is invalid!", 10},
      {"library of four bytes", bytes({0x62, 0xEC, 0, 0}), "file: x.lib Not an object file!", 10},
      {"member with a bad magic", asString(objfmt::buildLibrary({{member, {"X"}}})),
       "file: x.lib library format is invalid!", 10},
      {"mixed code models", moduleFile(withItems({objfmt::ITEM_END})) + moduleFile(para),
       "file: x.r Mixed code models", 10},
      {"module size 0", asString(first) + moduleFile(withItems({0x10, 0x60, objfmt::ITEM_END}, 1)), "", 0},
  };
  // clang-format on
  for (const BadInput& c : cases) {
    const bool library = c.file.size() >= 2 && c.file[0] == '\x62' && c.file[1] == '\xEC';
    std::vector<std::string> args = {"-o", "out"};
    std::map<std::string, std::string> files = {{library ? "x.lib" : "x.r", c.file}};
    if (library) {
      // A module that asks for X, then the library.
      TestModule need;
      need.items = {objfmt::ITEM_END};
      need.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "X"}};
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
  m.items.push_back(objfmt::ITEM_END);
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
  if (!memoryLimitsWork()) GTEST_SKIP() << "memory limits do not work with the address sanitizer";
  if (!toolAvailable("truncate")) GTEST_SKIP() << "truncate is not installed";
  const CliResult r = runTool(
      "sh", {"-c",
             "printf '\\146\\124' > huge.r && truncate -s 2G huge.r && ulimit -v 1000000 && "
             "\"$0\" huge.r; rc=$?; rm -f huge.r; exit $rc",
             std::string(SIXKIT_BIN_DIR) + "/sixlink"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0000  Data: 0000  Udata: 0000  Total: 000004\n");
  EXPECT_EQ(fileOf(r, "huge"), bytes({0x00, 0x08, 0x04, 0x00, 0x4C, 0x03, 0x08, 0x00}));
}

TEST(LinkRobustness, ArithmeticEdges) {
  // words: 7 / 0, 7 % 0, 1 << 16, 0x8000 >> 16 (sign-filled), 1 << -1, -32768 / -1
  TestModule m = withItems({0x24, 0x37, 0x30, 0x25, 0x37,
                            0x30, 0x2A, 0x31, 0x50, 0x81,
                            0x29, 0xF3, 0x00, 0x80, 0x50,
                            0x81, 0x2A, 0x31, 0x40, 0x24,
                            0xF3, 0x00, 0x80, 0x40, objfmt::ITEM_END},
                           12);
  const CliResult r = link({"-c", "800", "a.r"}, {{"a.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(fileOf(r, "a"),
            bytes({0x00, 0x08, 0x0C, 0x00, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0x00, 0x80}));
}

}  // namespace
