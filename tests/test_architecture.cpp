// docs/ARCHITECTURE.md is the map of the code: its tables name every folder CMake builds and
// every program, and nothing that is not there.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli.h"

namespace {

std::set<std::string> words(const char* list) {
  std::set<std::string> out;
  std::istringstream in(list);
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

// The backticked names of a table cell: "`pc2lgr`, `pc2lgr/`" -> {"pc2lgr", "pc2lgr/"}.
std::vector<std::string> backticked(const std::string& cell) {
  std::vector<std::string> out;
  for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
    const size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    out.push_back(cell.substr(at + 1, end - at - 1));
    at = end;
  }
  return out;
}

struct Map {
  std::set<std::string> folders;   // `NAME/` in the first two cells of a table row
  std::set<std::string> programs;  // `NAME` (no slash) in the first cell of a row of the
                                   // program table, whose second cell is a folder
};

Map readMap(const std::string& text) {
  Map map;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 2) continue;
    for (int c = 0; c < 2; ++c)
      for (const std::string& name : backticked(cells[c]))
        if (name.size() > 1 && name.back() == '/' && name.find(' ') == std::string::npos)
          map.folders.insert(name.substr(0, name.size() - 1));
    const std::vector<std::string> second = backticked(cells[1]);
    const bool programRow = !second.empty() && second[0].back() == '/';
    if (programRow)
      for (const std::string& name : backticked(cells[0]))
        if (name.back() != '/') map.programs.insert(name);
  }
  return map;
}

}  // namespace

TEST(Architecture, TheMapNamesEveryFolderAndProgramAndNothingElse) {
  const std::string text = readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/docs/ARCHITECTURE.md");
  ASSERT_FALSE(text.empty());
  const Map map = readMap(text);
  const std::set<std::string> folders = words(SIXKIT_FOLDER_LIST);
  const std::set<std::string> programs = words(SIXKIT_PROGRAM_LIST);
  // Folders of the tree that hold no library or program.
  const std::set<std::string> others = {"tests", "fuzz", "bench", "examples",
                                        "man",   "docs", "cmake"};
  for (const std::string& f : folders)
    EXPECT_TRUE(map.folders.count(f)) << f << "/ is not on the map";
  for (const std::string& f : map.folders)
    EXPECT_TRUE(folders.count(f) || others.count(f))
        << "the map names " << f << "/, which is not built";
  for (const std::string& p : programs)
    EXPECT_TRUE(map.programs.count(p)) << p << " is not on the map";
  for (const std::string& p : map.programs)
    EXPECT_TRUE(programs.count(p)) << "the map names the program " << p << ", which is not built";
}
