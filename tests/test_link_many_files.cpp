// Links of many files, which the linker reads ahead on other threads: the program, its symbols
// and its messages must come out as if each file were read when its word is met, whatever
// words a command file or an option's value put between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

// Module i: "lda #i / rts" (three bytes) with the global code label m<i>.
TestModule numbered(int i) {
  TestModule m;
  m.code = 3;
  m.items = {0x12, 0xA9, static_cast<uint8_t>(i), 0x60, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "m" + std::to_string(i)}};
  return m;
}

constexpr int MODULES = 40;

// Every module in its own file; m20 and m21 named by a command file, option values among the
// names.
std::map<std::string, std::string> moduleFiles() {
  std::map<std::string, std::string> files;
  for (int i = 0; i < MODULES; ++i) files["m" + std::to_string(i) + ".r"] = moduleFile(numbered(i));
  files["more.cmd"] = "m20.r\r\nm21.r\r\n";
  return files;
}

std::vector<std::string> linkWords() {
  std::vector<std::string> words = {"-o", "prog", "-t"};
  for (int i = 0; i < MODULES; ++i) {
    if (i == 10) words.insert(words.end(), {"-b", "800"});
    if (i == 20) {
      words.insert(words.end(), {"-f", "more.cmd"});
      i = 21;
      continue;
    }
    if (i == 30) words.insert(words.end(), {"+c", "5"});
    words.push_back("m" + std::to_string(i) + ".r");
  }
  return words;
}

TEST(LinkManyFiles, ReadAheadKeepsTheOrderOfTheWords) {
  const CliResult r = link(linkWords(), moduleFiles());
  ASSERT_EQ(r.status, 0) << r.out;
  // Header: base 0800, size 3 + 120 code bytes rounded up to even; jmp 0803; the modules in
  // the order of the words, m20 and m21 from the command file in their place.
  std::string expected = bytes({0x00, 0x08, 124, 0x00, 0x4C, 0x03, 0x08});
  for (int i = 0; i < MODULES; ++i) expected += bytes({0xA9, i, 0x60});
  expected += bytes({0x00});
  EXPECT_EQ(fileOf(r, "prog"), expected);
  const std::string sym = fileOf(r, "prog.sym");
  EXPECT_EQ(symLine(sym, "m0"), "0803");
  EXPECT_EQ(symLine(sym, "m20"), "083F");
  EXPECT_EQ(symLine(sym, "m39"), "0878");
}

TEST(LinkManyFiles, AFileMissingStopsTheLinkThereAsBefore) {
  std::map<std::string, std::string> files = moduleFiles();
  files.erase("m25.r");
  const CliResult r = link(linkWords(), files);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, BANNER + "file: m25.r Can't open.\n");
  EXPECT_EQ(fileOf(r, "prog"), "");
}

}  // namespace
