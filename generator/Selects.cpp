#include "Selects.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qelgen {
namespace {

// Tarjan's algorithm, without recursion: numbers the cycles of the graph `next`, a node that is
// on none making one of its own, and lists the nodes as their cycles are closed, each after the
// nodes that it reaches on other cycles.
void FindCycles(const std::vector<std::vector<std::size_t>>& next,
                std::vector<std::size_t>& cycleOf, std::vector<std::size_t>& closingOrder) {
  const std::size_t count = next.size();
  constexpr std::size_t kUnseen = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> seenAs(count, kUnseen);
  std::vector<std::size_t> low(count, 0);
  std::vector<bool> isOpen(count, false);
  std::vector<std::size_t> open;
  std::size_t seen = 0;
  std::size_t cycles = 0;
  std::vector<std::pair<std::size_t, std::size_t>> path;  // Node, next edge.
  const auto enter = [&](std::size_t node) {
    seenAs[node] = low[node] = seen++;
    open.push_back(node);
    isOpen[node] = true;
    path.emplace_back(node, 0);
  };
  for (std::size_t start = 0; start < count; ++start) {
    if (seenAs[start] != kUnseen) continue;
    enter(start);
    while (!path.empty()) {
      const std::size_t node = path.back().first;
      if (path.back().second < next[node].size()) {
        const std::size_t to = next[node][path.back().second++];
        if (seenAs[to] == kUnseen) {
          enter(to);
        } else if (isOpen[to]) {
          low[node] = std::min(low[node], seenAs[to]);
        }
        continue;
      }
      if (low[node] == seenAs[node]) {
        std::size_t member = 0;
        do {
          member = open.back();
          open.pop_back();
          isOpen[member] = false;
          cycleOf[member] = cycles;
          closingOrder.push_back(member);
        } while (member != node);
        ++cycles;
      }
      path.pop_back();
      if (!path.empty()) low[path.back().first] = std::min(low[path.back().first], low[node]);
    }
  }
}

}  // namespace

// For each select, the enumerations that a walk reaches which takes each type once, depth first,
// from its member types in their order. The select itself is not taken at first, so where it
// lies on a cycle of selects its walk enters it again where the cycle comes back to it. Where a
// walk comes to a select that does not reach back to it, it takes what a walk from that select
// reaches, that select taken at first, as that is what it would reach itself, in the same order.
// So each walk goes through the selects of its own cycle only, and the selects are answered in
// the order in which Tarjan's algorithm closes their cycles, each after all that it reaches.
//
// On a cycle, every walk reaches the same enumerations, so one stops once it has them all. A
// select on a cycle whose only member type that adds anything is the next select of the cycle
// passes the walk on: its walk is that of the next, taken at first, and so is the walk that takes
// it at first. So a cycle of such selects costs what its walks answer, not its length each time.
std::vector<std::vector<std::string>> EnumerationsOfSelects(
    const std::vector<ListDeclaration>& selects,
    const std::set<std::string, std::less<>>& enumerations) {
  const std::size_t count = selects.size();
  std::unordered_map<std::string, std::size_t> indexOf;
  for (std::size_t i = 0; i < count; ++i) indexOf[selects[i].name.text] = i;
  std::vector<std::vector<std::size_t>> nested(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const Word& type : selects[i].items) {
      const auto found = indexOf.find(type.text);
      if (found != indexOf.end()) nested[i].push_back(found->second);
    }
  }
  std::vector<std::size_t> cycleOf(count, 0);
  std::vector<std::size_t> closingOrder;
  FindCycles(nested, cycleOf, closingOrder);
  std::vector<std::size_t> cycleSize(count, 0);
  for (const std::size_t cycle : cycleOf) ++cycleSize[cycle];
  std::vector<bool> isReachedFromOutside(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::size_t next : nested[i]) {
      if (cycleOf[next] != cycleOf[i]) isReachedFromOutside[next] = true;
    }
  }

  constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> reachedCount(count, kUnknown);    // By cycle, once a walk has finished.
  std::vector<std::vector<std::string>> fromOutside(count);  // The select taken at first.
  const auto walk = [&](std::size_t root, bool isRootTaken) {
    std::vector<std::string> answer;
    std::unordered_set<std::string> reached;
    if (isRootTaken) reached.insert(selects[root].name.text);
    const std::size_t all = reachedCount[cycleOf[root]];
    std::vector<std::pair<std::size_t, std::size_t>> path = {{root, 0}};  // Select, next item.
    while (!path.empty() && answer.size() != all) {
      const std::vector<Word>& items = selects[path.back().first].items;
      if (path.back().second == items.size()) {
        path.pop_back();
        continue;
      }
      const Word& type = items[path.back().second++];
      if (!reached.insert(type.text).second) continue;
      if (enumerations.contains(type.text)) answer.push_back(type.text);
      const auto found = indexOf.find(type.text);
      if (found == indexOf.end()) continue;
      if (cycleOf[found->second] == cycleOf[root]) {
        path.emplace_back(found->second, 0);
        continue;
      }
      for (const std::string& enumeration : fromOutside[found->second]) {
        if (reached.insert(enumeration).second) answer.push_back(enumeration);
      }
    }
    reachedCount[cycleOf[root]] = answer.size();
    return answer;
  };
  // The next select of its cycle to which `select` passes the walk on, or `select` itself.
  const auto passesTo = [&](std::size_t select) {
    std::size_t to = select;
    for (const Word& type : selects[select].items) {
      const auto found = indexOf.find(type.text);
      const bool isOnCycle = found != indexOf.end() && cycleOf[found->second] == cycleOf[select];
      const bool addsNothing =
          !enumerations.contains(type.text) &&
          (found == indexOf.end() || (!isOnCycle && fromOutside[found->second].empty()));
      if (addsNothing) continue;
      if (!isOnCycle || to != select) return select;
      to = found->second;
    }
    return to;
  };

  std::vector<std::vector<std::string>> answers(count);
  for (std::size_t begin = 0; begin < count;) {
    const std::size_t cycle = cycleOf[closingOrder[begin]];
    const std::size_t end = begin + cycleSize[cycle];  // Tarjan's algorithm closes one at a time.
    if (cycleSize[cycle] == 1) {
      // Alone on its cycle, a select that the walk comes back to is taken then, and changes no
      // order.
      fromOutside[closingOrder[begin]] = walk(closingOrder[begin], true);
      answers[closingOrder[begin]] = fromOutside[closingOrder[begin]];
      begin = end;
      continue;
    }
    // Where the walk goes on from each select of the cycle; where it stops being passed on, once
    // known; and the walk that takes at first a select where it stops.
    std::unordered_map<std::size_t, std::size_t> next;
    for (std::size_t i = begin; i < end; ++i) next[closingOrder[i]] = passesTo(closingOrder[i]);
    std::unordered_map<std::size_t, std::size_t> stopOf;
    std::unordered_map<std::size_t, std::vector<std::string>> taken;
    const auto takenAtFirst = [&](std::size_t select) -> const std::vector<std::string>& {
      // A cycle of selects that each pass it on adds nothing: its walk comes back to where it was.
      std::vector<std::size_t> passed;
      std::unordered_set<std::size_t> isPassed;
      std::size_t stop = select;
      while (!stopOf.contains(stop) && next[stop] != stop && isPassed.insert(stop).second) {
        passed.push_back(stop);
        stop = next[stop];
      }
      if (stopOf.contains(stop)) {
        stop = stopOf[stop];
      } else if (isPassed.contains(stop)) {
        stop = kUnknown;
      }
      for (const std::size_t each : passed) stopOf[each] = stop;
      auto found = taken.find(stop);
      if (found == taken.end()) {
        found =
            taken.emplace(stop, stop == kUnknown ? std::vector<std::string>{} : walk(stop, true))
                .first;
      }
      return found->second;
    };
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t select = closingOrder[i];
      answers[select] = next[select] == select ? walk(select, false) : takenAtFirst(next[select]);
      if (isReachedFromOutside[select]) fromOutside[select] = takenAtFirst(select);
    }
    begin = end;
  }
  return answers;
}

}  // namespace qelgen
