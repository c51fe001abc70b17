#include "Selects.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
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

// A member type as the walks meet it: a select, by its index, an enumeration, by its number, or
// another type, which adds nothing.
struct Item {
  enum class Kind : std::uint8_t { kSelect, kEnumeration, kOther };
  Kind kind = Kind::kOther;
  std::size_t index = 0;
};

using Answer = std::vector<std::size_t>;  // Numbers of enumerations, in the order reached.

// What walks have reached: marks that a new walk clears all at once, by taking the next stamp.
class Marks {
 public:
  explicit Marks(std::size_t count) : stampOf_(count, 0) {}
  void Clear() { ++stamp_; }
  // Whether `index` was not marked yet; marks it.
  bool Mark(std::size_t index) {
    if (stampOf_[index] == stamp_) return false;
    stampOf_[index] = stamp_;
    return true;
  }
  bool Has(std::size_t index) const { return stampOf_[index] == stamp_; }

 private:
  std::vector<std::size_t> stampOf_;
  std::size_t stamp_ = 1;
};

// What a walk has reached: enumerations, by number, and selects, by index. Each walk has its own,
// so that one may be under way while another is walked.
struct Reached {
  Reached(std::size_t enumerationCount, std::size_t selectCount)
      : enumerations(enumerationCount), selects(selectCount) {}
  void Clear() {
    enumerations.Clear();
    selects.Clear();
  }
  Marks enumerations;
  Marks selects;
};

// Enumerations in the order in which they were last met, the last first.
class Recency {
 public:
  explicit Recency(std::size_t count)
      : head_(count), before_(count + 1, kNone), after_(count + 1, kNone) {
    before_[head_] = after_[head_] = head_;
  }

  void Meet(std::size_t number) {
    if (after_[number] != kNone) Unlink(number);
    before_[number] = head_;
    after_[number] = after_[head_];
    before_[after_[head_]] = number;
    after_[head_] = number;
  }

  template <typename Each>
  void ForEach(Each each) const {
    for (std::size_t number = after_[head_]; number != head_; number = after_[number]) {
      each(number);
    }
  }

  void Forget() {
    while (after_[head_] != head_) Unlink(after_[head_]);
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  void Unlink(std::size_t number) {
    after_[before_[number]] = after_[number];
    before_[after_[number]] = before_[number];
    before_[number] = after_[number] = kNone;
  }

  std::size_t head_;
  std::vector<std::size_t> before_;
  std::vector<std::size_t> after_;
};

}  // namespace

// For each select, the enumerations that a walk reaches which takes each type once, depth first,
// from its member types in their order. The select itself is not taken at first, so where it lies
// on a cycle of selects, its walk enters it again where the cycle comes back to it.
//
// The selects are answered by their cycles (strongly connected components), in the order in which
// Tarjan's algorithm closes them, each after all that it reaches. A walk that comes to a select of
// another cycle, which cannot reach back, takes what that select answers when it is taken at
// first, less what the walk has reached already: whatever the walk has reached of what that select
// reaches, it has reached all that this reaches in turn, so the rest comes in the same order.
//
// Every select of a cycle reaches the same enumerations, so a cycle that reaches at most one has
// its answer at once, and a walk stops once it has all of them. Where the first member types on
// the cycle of its selects lead round all of it, every walk is known without walking, as
// answerRound says. Otherwise a select passes its walk on to its first member type on the cycle,
// after the types before it, and the walk from there reaches the whole cycle: so the select answers
// those types' enumerations and then what that member type answers when it is taken at first. A
// walk that takes a select at first is walked once, for all the selects that pass to it, and is
// passed on in turn where that select holds nothing else that adds anything. So all costs about
// what it answers but a cycle of the last kind whose selects pass to many others: each of those
// walks may go far before it has all, in time that may grow as the square of the cycle's length.
std::vector<std::vector<std::string>> EnumerationsOfSelects(
    const std::vector<ListDeclaration>& selects,
    const std::set<std::string, std::less<>>& enumerations) {
  const std::size_t count = selects.size();
  std::unordered_map<std::string_view, std::size_t> indexOf;
  for (std::size_t i = 0; i < count; ++i) indexOf[selects[i].name.text] = i;
  std::unordered_map<std::string_view, std::size_t> numberOf;  // Of the enumerations named.
  std::vector<std::string_view> enumerationNamed;              // By number.
  std::vector<std::vector<Item>> items(count);
  std::vector<std::vector<std::size_t>> nested(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const Word& type : selects[i].items) {
      Item& item = items[i].emplace_back();
      if (const auto found = indexOf.find(type.text); found != indexOf.end()) {
        item = {Item::Kind::kSelect, found->second};
        nested[i].push_back(found->second);
      } else if (const auto enumeration = enumerations.find(type.text);
                 enumeration != enumerations.end()) {
        const auto [number, isNew] = numberOf.emplace(*enumeration, enumerationNamed.size());
        if (isNew) enumerationNamed.emplace_back(*enumeration);
        item = {Item::Kind::kEnumeration, number->second};
      }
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

  std::vector<Answer> fromOutside(count);  // The select taken at first.
  std::vector<Answer> answers(count);
  // Adds to `answer` what `item`, not of the cycle being walked, adds to what a walk has `reached`;
  // false if it is a select of that cycle.
  const auto addLeaf = [&](const Item& item, std::size_t cycle, Reached& reached, Answer& answer) {
    if (item.kind == Item::Kind::kEnumeration) {
      if (reached.enumerations.Mark(item.index)) answer.push_back(item.index);
    } else if (item.kind == Item::Kind::kSelect) {
      if (cycleOf[item.index] == cycle) return false;
      if (!reached.selects.Mark(item.index)) return true;
      for (const std::size_t number : fromOutside[item.index]) {
        if (reached.enumerations.Mark(number)) answer.push_back(number);
      }
    }
    return true;
  };
  // The walk from `root` of its cycle, taken at first, which stops once it has `all`.
  Reached walked(enumerationNamed.size(), count);
  const auto walk = [&](std::size_t root, std::size_t all) {
    Answer answer;
    walked.Clear();
    walked.selects.Mark(root);
    const std::size_t cycle = cycleOf[root];
    std::vector<std::pair<std::size_t, std::size_t>> path = {{root, 0}};  // Select, next item.
    while (!path.empty() && answer.size() != all) {
      const std::vector<Item>& of = items[path.back().first];
      if (path.back().second == of.size()) {
        path.pop_back();
        continue;
      }
      const Item& item = of[path.back().second++];
      if (!addLeaf(item, cycle, walked, answer) && walked.selects.Mark(item.index)) {
        path.emplace_back(item.index, 0);
      }
    }
    return answer;
  };

  // Where the first member types on the cycle of its selects lead once round the whole cycle, a
  // walk from any of them goes round it along those types, meeting the types before each, and then
  // comes back the way it went, with the whole cycle reached, meeting the types after each. So the
  // walk from the select at a place takes what the types before the first on the cycle add, from
  // that place forwards round the cycle, and then what the types after it add, from the place
  // before it (or, for the select's own walk, which comes back to it, from that place) backwards.
  // Going round twice in each direction, a list of the enumerations in the order in which they were
  // last met gives each place's order at once.
  Recency recent(enumerationNamed.size());
  Marks isBefore(enumerationNamed.size());
  const auto answerRound = [&](std::size_t first, std::size_t length, const auto& isOnCycle) {
    std::vector<std::size_t> round;  // Each select after the one before, along first types.
    std::size_t select = first;
    do {
      round.push_back(select);
      select = std::find_if(items[select].begin(), items[select].end(), isOnCycle)->index;
    } while (select != first && round.size() < length);
    if (select != first || round.size() != length) return false;
    // What the types before the first on the cycle add, and what those after it add; the walks
    // meet the first before any of the second, which count only where they are not among them.
    std::vector<Answer> before;
    std::vector<Answer> after;
    before.reserve(length);
    after.reserve(length);
    isBefore.Clear();
    for (const std::size_t member : round) {
      Answer* adds = &before.emplace_back();
      after.emplace_back();
      for (const Item& item : items[member]) {
        if (isOnCycle(item)) {
          adds = &after.back();
        } else if (item.kind == Item::Kind::kEnumeration) {
          adds->push_back(item.index);
        } else if (item.kind == Item::Kind::kSelect) {
          adds->insert(adds->end(), fromOutside[item.index].begin(), fromOutside[item.index].end());
        }
      }
      for (const std::size_t number : before.back()) isBefore.Mark(number);
    }
    const auto meet = [&](const Answer& adds) {
      for (std::size_t i = adds.size(); i-- > 0;) recent.Meet(adds[i]);  // The first met last.
    };
    for (std::size_t step = 2 * length; step-- > 0;) {
      meet(before[step % length]);
      if (step >= length) continue;
      Answer& answer = answers[round[step]];
      recent.ForEach([&](std::size_t number) { answer.push_back(number); });
      if (isReachedFromOutside[round[step]]) fromOutside[round[step]] = answer;
    }
    recent.Forget();
    for (std::size_t step = 0; step < 2 * length; ++step) {
      meet(after[step % length]);
      if (step < length) continue;
      const std::size_t next = round[(step + 1) % length];
      recent.ForEach([&](std::size_t number) {
        if (isBefore.Has(number)) return;
        answers[round[step % length]].push_back(number);
        if (isReachedFromOutside[next]) fromOutside[next].push_back(number);
      });
    }
    recent.Forget();
    return true;
  };

  // What the answer of a cycle, or of one of its selects, has reached.
  Reached reached(enumerationNamed.size(), count);
  for (std::size_t begin = 0; begin < count;) {
    const std::size_t cycle = cycleOf[closingOrder[begin]];
    const std::size_t end = begin + cycleSize[cycle];  // Tarjan's algorithm closes one at a time.
    if (cycleSize[cycle] == 1) {
      // Alone on its cycle, a select that the walk comes back to is taken then, and changes no
      // order.
      const std::size_t select = closingOrder[begin];
      fromOutside[select] = walk(select, std::numeric_limits<std::size_t>::max());
      answers[select] = fromOutside[select];
      begin = end;
      continue;
    }
    // What the whole cycle reaches.
    Answer all;
    reached.Clear();
    for (std::size_t i = begin; i < end; ++i) {
      for (const Item& item : items[closingOrder[i]]) addLeaf(item, cycle, reached, all);
    }
    if (all.size() <= 1) {
      for (std::size_t i = begin; i < end; ++i) {
        answers[closingOrder[i]] = all;
        if (isReachedFromOutside[closingOrder[i]]) fromOutside[closingOrder[i]] = all;
      }
      begin = end;
      continue;
    }
    const auto isOnCycle = [&](const Item& item) {
      return item.kind == Item::Kind::kSelect && cycleOf[item.index] == cycle;
    };
    if (answerRound(closingOrder[begin], end - begin, isOnCycle)) {
      begin = end;
      continue;
    }
    // A select whose one member type on the cycle is all that adds anything passes a walk that
    // takes it at first on to that type: the walk from there comes to it only to find nothing.
    // Selects that all pass it on in a ring would reach nothing, so each such chain ends.
    std::unordered_map<std::size_t, std::size_t> passesTo;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t select = closingOrder[i];
      std::size_t to = select;
      std::size_t onCycle = 0;
      bool adds = false;
      for (const Item& item : items[select]) {
        if (isOnCycle(item)) {
          ++onCycle;
          to = item.index;
        } else {
          adds = adds || item.kind == Item::Kind::kEnumeration ||
                 (item.kind == Item::Kind::kSelect && !fromOutside[item.index].empty());
        }
      }
      passesTo[select] = onCycle == 1 && !adds ? to : select;
    }
    std::unordered_map<std::size_t, Answer> taken;  // By the select where the walk stops passing.
    const auto takenAtFirst = [&](std::size_t select) -> const Answer& {
      std::vector<std::size_t> passed;
      for (; passesTo[select] != select; select = passesTo[select]) passed.push_back(select);
      for (const std::size_t each : passed) passesTo[each] = select;
      auto found = taken.find(select);
      if (found == taken.end()) found = taken.emplace(select, walk(select, all.size())).first;
      return found->second;
    };
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t select = closingOrder[i];
      const auto onCycle = std::find_if(items[select].begin(), items[select].end(), isOnCycle);
      Answer answer;
      reached.Clear();
      for (auto item = items[select].begin(); item != onCycle; ++item) {
        addLeaf(*item, cycle, reached, answer);
      }
      for (const std::size_t number : takenAtFirst(onCycle->index)) {
        if (reached.enumerations.Mark(number)) answer.push_back(number);
      }
      answers[select] = std::move(answer);
      if (isReachedFromOutside[select]) fromOutside[select] = takenAtFirst(select);
    }
    begin = end;
  }

  std::vector<std::vector<std::string>> names(count);
  for (std::size_t i = 0; i < count; ++i) {
    names[i].reserve(answers[i].size());
    for (const std::size_t number : answers[i]) names[i].emplace_back(enumerationNamed[number]);
  }
  return names;
}

}  // namespace qelgen
