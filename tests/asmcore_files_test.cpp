// asmcore's files depend on each other one way: a part's header and source (x.h, x.cpp) are one
// node, each include of another part's header an edge, and no path leads back to where it
// started. Every call between parts goes through the callee's header, so no circle of calls
// can hide from the includes either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// A path of nodes that returns to its first one, or an empty list.
std::vector<std::string> findCircle(const Graph& graph) {
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> circle;
  auto visit = [&](auto&& self, const std::string& node) -> bool {
    state[node] = 1;
    path.push_back(node);
    auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (state[next] == 1) {
          auto from = std::find(path.begin(), path.end(), next);
          circle.assign(from, path.end());
          circle.push_back(next);
          return true;
        }
        if (state[next] == 0 && self(self, next)) return true;
      }
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph)
    if (state[node] == 0 && visit(visit, node)) return circle;
  return {};
}

// Each file's includes of "FOLDER/NAME.h", as edges between the files' stems.
Graph includeGraph(const std::filesystem::path& folder) {
  Graph graph;
  const std::string prefix = "#include \"" + folder.filename().string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string from = entry.path().stem().string();
    graph[from];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) != 0) continue;
      std::string to = line.substr(prefix.size());
      to = to.substr(0, to.find(".h\""));
      if (to != from) graph[from].insert(to);
    }
  }
  return graph;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " -> ") + n;
  return out;
}

TEST(AsmCoreFiles, NoCircleOfIncludesBetweenParts) {
  // The search finds a circle where there is one, however far round it goes.
  EXPECT_EQ(joined(findCircle({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}})), "a -> b -> c -> a");
  EXPECT_TRUE(findCircle({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}).empty());

  const Graph graph = includeGraph(std::filesystem::path(SIXKIT_SOURCE_DIR) / "asmcore");
  ASSERT_GT(graph.size(), 5u);
  EXPECT_TRUE(graph.at("driver").count("statement"));  // the includes were read
  EXPECT_EQ(joined(findCircle(graph)), "");
}

}  // namespace
