// The files of the picture folders depend on each other one way: taking a file's header and
// source together as one unit, no unit includes (and so calls) one that includes it back,
// directly or round a longer loop. A circle here is how the canvas once called into the PCX and
// BSAVE readers while they called back into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli.h"

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// Unit (file name without extension) -> the units of the same folder it includes.
Graph includeGraph(const std::string& folder) {
  Graph graph;
  const std::string prefix = "#include \"" + folder + "/";
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(SIXKIT_SOURCE_DIR) + "/" + folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string unit = entry.path().stem().string();
    std::set<std::string>& uses = graph[unit];
    std::istringstream text(readFileBytes(entry.path().string()));
    for (std::string line; std::getline(text, line);) {
      if (line.rfind(prefix, 0) != 0) continue;
      const size_t end = line.find(".h\"", prefix.size());
      if (end == std::string::npos) continue;
      const std::string used = line.substr(prefix.size(), end - prefix.size());
      if (used != unit) uses.insert(used);
    }
  }
  return graph;
}

// A loop of units ("a -> b -> a"), or "" when there is none.
std::string findCircle(const Graph& graph) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string circle;
  auto visit = [&](auto& self, const std::string& unit) -> void {
    state[unit] = 1;
    path.push_back(unit);
    auto found = graph.find(unit);
    if (found != graph.end()) {
      for (const std::string& next : found->second) {
        if (!circle.empty()) break;
        if (state[next] == 1) {
          size_t at = 0;
          while (path[at] != next) ++at;
          for (; at < path.size(); ++at) circle += path[at] + " -> ";
          circle += next;
        } else if (state[next] == 0) {
          self(self, next);
        }
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, uses] : graph)
    if (circle.empty() && state[unit] == 0) visit(visit, unit);
  return circle;
}

}  // namespace

TEST(PictureLayout, NoFolderHasACircleOfIncludes) {
  for (const char* folder :
       {"pcimage", "vga", "pc2lgr", "pc2dhgr", "dhgr2pc", "dhgrgray", "clip2pc"}) {
    const Graph graph = includeGraph(folder);
    ASSERT_GT(graph.size(), 1u) << folder;  // the folder was found and read
    EXPECT_EQ(findCircle(graph), "") << folder;
  }
}

TEST(PictureLayout, ACircleIsFound) {
  // The canvas as it was: canvas.cpp took the two CGA readers, which took the canvas.
  const Graph before = {{"canvas", {"bsave", "pcx", "picture_read"}},
                        {"bsave", {"canvas", "picture_read"}},
                        {"pcx", {"canvas", "picture_read"}},
                        {"picture_read", {}}};
  EXPECT_EQ(findCircle(before), "bsave -> canvas -> bsave");
  const Graph after = {{"canvas_readers", {"bsave", "pcx", "canvas"}},
                       {"bsave", {"canvas"}},
                       {"pcx", {"canvas"}},
                       {"canvas", {}}};
  EXPECT_EQ(findCircle(after), "");
}
