/*
 * Puts library members in an order the linker can follow in one walk of the dictionary where
 * possible, and reports where it is not. orderMembers turns needs into edges between members,
 * groups members that need each other with Components, then sorts the groups topologically. For
 * each group of two or more it simulates the linker with walksNeeded on the finished order, so the
 * order must be complete before cycles are measured.
 */
#include <algorithm>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>

#include "sixlib/librarian.h"

namespace sixlib {

namespace {

// Strongly connected components (Tarjan): component number of each member.
struct Components {
  // Held by reference, so the edge lists must outlive this object.
  const std::vector<std::vector<size_t>>& next;
  std::vector<int> index, low, component;
  std::vector<bool> onStack;
  std::vector<size_t> stack;
  int counter = 0, count = 0;

  explicit Components(const std::vector<std::vector<size_t>>& edges)
      : next(edges),
        index(edges.size(), -1),
        low(edges.size(), 0),
        component(edges.size(), -1),
        onStack(edges.size(), false) {
    for (size_t v = 0; v < edges.size(); ++v)
      if (index[v] < 0) visit(v);
  }

  void visit(size_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    onStack[v] = true;
    for (size_t w : next[v]) {
      if (index[w] < 0) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack[w]) {
        // Only members still on the stack count: one already given a component cannot lead back to
        // v, and its index would wrongly merge the two.
        low[v] = std::min(low[v], index[w]);
      }
    }
    // When low equals index, v is the first visited member of its component, and the rest lie
    // above it on the stack.
    if (low[v] != index[v]) return;
    for (;;) {
      const size_t w = stack.back();
      stack.pop_back();
      onStack[w] = false;
      component[w] = count;
      if (w == v) break;
    }
    ++count;
  }
};

}  // namespace

std::vector<size_t> orderMembers(const std::vector<Member>& members,
                                 std::vector<MemberCycle>& cycles,
                                 std::vector<DuplicateName>& duplicates) {
  cycles.clear();
  duplicates.clear();
  const size_t n = members.size();
  // The linker loads the member whose entry it meets first: the first definer counts.
  std::unordered_map<std::string, size_t> definer;
  for (size_t i = 0; i < n; ++i) {
    for (const std::string& name : members[i].defines) {
      const auto [it, added] = definer.emplace(name, i);
      // A name repeated within one member is no duplicate; a third definer is paired with the
      // first, not the second.
      if (!added && it->second != i) duplicates.push_back({it->second, i, name});
    }
  }
  std::vector<std::vector<size_t>> next(n);
  for (size_t i = 0; i < n; ++i) {
    for (const std::string& name : members[i].needs) {
      const auto it = definer.find(name);
      if (it != definer.end() && it->second != i) next[i].push_back(it->second);
    }
  }
  const Components c(next);
  // Components in an order that puts a needing one before the ones it needs; among those that
  // are free to go, the one holding the earliest member goes first.
  const size_t count = static_cast<size_t>(c.count);
  std::vector<std::vector<size_t>> inComponent(count);
  // Filled in ascending order, so front() is the earliest member of the component.
  for (size_t i = 0; i < n; ++i) inComponent[static_cast<size_t>(c.component[i])].push_back(i);
  std::vector<std::set<size_t>> after(count);
  std::vector<size_t> waiting(count, 0);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j : next[i]) {
      const size_t a = static_cast<size_t>(c.component[i]), b = static_cast<size_t>(c.component[j]);
      // Each pair of components counts once however many needs join them, matching the single
      // decrement when a is placed.
      if (a != b && after[a].insert(b).second) ++waiting[b];
    }
  }
  using Ready = std::pair<size_t, size_t>;  // {earliest member, component}
  std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready;
  for (size_t k = 0; k < count; ++k)
    if (waiting[k] == 0) ready.push({inComponent[k].front(), k});
  std::vector<size_t> order;
  std::vector<size_t> position(n);
  while (!ready.empty()) {
    const size_t k = ready.top().second;
    ready.pop();
    for (size_t i : inComponent[k]) {
      position[i] = order.size();
      order.push_back(i);
    }
    // With members 0, 1, 2 where 1 needs 0, member 1 goes first and frees 0, which then precedes
    // 2: the order is 1, 0, 2.
    for (size_t b : after[k])
      if (--waiting[b] == 0) ready.push({inComponent[b].front(), b});
  }
  std::vector<Member> ordered;
  ordered.reserve(n);
  for (size_t i : order) ordered.push_back(members[i]);
  for (size_t k = 0; k < count; ++k) {
    if (inComponent[k].size() < 2) continue;
    MemberCycle cycle;
    cycle.listings = 0;
    for (size_t i : inComponent[k]) {
      cycle.members.push_back(position[i]);
      // The count depends on where loading starts, so the worst start in the cycle decides.
      cycle.listings = std::max(cycle.listings, walksNeeded(ordered, position[i]));
    }
    std::sort(cycle.members.begin(), cycle.members.end());
    cycles.push_back(cycle);
  }
  std::sort(cycles.begin(), cycles.end(), [](const MemberCycle& a, const MemberCycle& b) {
    return a.members.front() < b.members.front();
  });
  return order;
}

// The linker's rule: a walk loads a member when one of its entries names a symbol still
// wanted; what the member needs is wanted from then on, also by the rest of the same walk.
int walksNeeded(const std::vector<Member>& ordered, size_t start) {
  std::set<std::string> defined, wanted;
  std::vector<bool> loaded(ordered.size(), false);
  auto load = [&](size_t m) {
    loaded[m] = true;
    for (const std::string& name : ordered[m].defines) {
      // Definitions are recorded before needs, so defined and wanted never share a name.
      defined.insert(name);
      wanted.erase(name);
    }
    for (const std::string& name : ordered[m].needs)
      if (!defined.count(name)) wanted.insert(name);
  };
  if (ordered[start].defines.empty()) return 1;
  wanted.insert(ordered[start].defines.front());
  int walks = 0;
  for (;;) {
    bool progress = false;
    for (size_t m = 0; m < ordered.size(); ++m) {
      if (loaded[m]) continue;
      for (const std::string& name : ordered[m].defines) {
        if (wanted.count(name)) {
          load(m);
          progress = true;
          break;
        }
      }
    }
    // Wanted names that no member defines stay wanted, so the end is a walk that loads nothing,
    // which is not counted. For A, B needing each other in that order, starting at A takes 1 walk,
    // at B 2.
    if (!progress) break;
    ++walks;
  }
  return walks;
}

}  // namespace sixlib
