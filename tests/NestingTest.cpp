// Values nested as deep as a file may nest them: no walk over them may take stack per level. A
// host's own holders among them keep their own code.
#include <QelKOVIX/entities/geometry/RECTANGULAR_COMPOSITE_SURFACE.h>
#include <QelKOVIX/entities/geometry/SURFACE_PATCH.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>
#include <QelKOVIX/types/MEASURE_VALUE.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "HostSelects.h"
#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;

// The sanitizers' frames are larger, and their allocations slower: there a fifth of the depth
// overflows a walk that recurses.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_SANITIZED
#endif
#endif
#ifdef QEL_SANITIZED
constexpr int kLevels = 200'000;
#else
constexpr int kLevels = 1'000'000;
#endif

enum class Through { Aggregates, Selects, GeneratedSelects, HostSelects, SelectsThatTheBaseCopies };

using CopiedByTheBase = NamingItsCopier<NamingItsCopier<QelSelect>>;

// A host's select class whose copy assigns a list of its own, in which a select holds an aggregate:
// a walk of its own within the walk that copies the outer value.
class Labelled : public QelSelect {
 public:
  Labelled() : QelSelect(&kClass) {
    auto* label = new QelSelect;
    labels.AddValue(label);
    label->AddValue(new QelLink(2));
  }
  Labelled(const Labelled& other) : Labelled() { *this = other; }
  Labelled& operator=(const Labelled& other) = default;
  ~Labelled() override = default;

  QelAggregation labels;

 private:
  static constexpr QelSelectClass kClass{&CopyAs<Labelled>, {}};
};

// Fills `outermost` from the outside in, as a reader fills what it has opened, down to a link to
// #1. Through selects, each level is a select that holds an aggregate.
void Nest(QelAttribute& outermost, Through through, int levels) {
  QelAttribute* open = &outermost;
  for (int level = 0; level < levels; ++level) {
    QelAttribute* inner = nullptr;
    switch (through) {
      case Through::Aggregates:
        inner = new QelAggregation;
        break;
      case Through::Selects:
        inner = new QelSelect;
        break;
      case Through::GeneratedSelects:
        inner = new MEASURE_VALUE;
        break;
      case Through::HostSelects:
        inner = new Labelled;
        break;
      case Through::SelectsThatTheBaseCopies:
        inner = new CopiedByTheBase;
        break;
    }
    open->AddValue(inner);
    open = inner;
  }
  open->AddValue(new QelLink(1));
}

// Each level adds one pair of parentheses: the aggregate, or the one that the select holds.
std::string TextOf(int levels) {
  return std::string(levels + 1, '(') + "#1" + std::string(levels + 1, ')');
}

TEST(Nesting, DeepValuesAreCopiedAssignedPrintedAndDestroyed) {
  struct Case {
    Through through;
    int levels;  // A host's own functions run at each of its levels, and take stack.
    const char* name;
  };
  for (const auto& [through, levels, name] :
       {Case{Through::Aggregates, kLevels, "aggregates"},
        Case{Through::Selects, kLevels, "selects"},
        Case{Through::GeneratedSelects, kLevels, "generated selects"},
        Case{Through::HostSelects, 1'000, "a host's selects"},
        Case{Through::SelectsThatTheBaseCopies, 1'000, "a host's selects that the base copies"}}) {
    SCOPED_TRACE(name);
    const std::string text = TextOf(levels);
    auto nested = std::make_unique<QelAggregation>();
    Nest(*nested, through, levels);
    EXPECT_TRUE(nested->ToString() == text);

    QelAggregation copy(*nested);
    QelAggregation assigned;
    assigned.AddValue(new QelReal(1));
    assigned = *nested;
    QelSelect select;
    select.AddValue(nested.release());
    QelSelect selectCopy(select);
    select = QelSelect();

    EXPECT_TRUE(copy.ToString() == text);
    EXPECT_TRUE(assigned.ToString() == text);
    EXPECT_TRUE(selectCopy.ToString() == '(' + text + ')');
  }
}

std::string journal;  // What the host classes below have seen.

// A host's select class with code of its own: its destructor and its copy constructor read its
// value, its copier drops the last element of the copy, and it writes itself as it likes.
template <Claim kClaim>
class Watched : public QelSelect {
 public:
  Watched() : QelSelect(&kClass) {}
  Watched(const Watched& other) : Watched() {
    *this = other;
    journal += "copied " + QelSelect::ToString() + ' ';
  }
  Watched& operator=(const Watched& other) = default;
  ~Watched() override {
    if (IsQelAggregation()) journal += "destroyed " + std::to_string(GetQelAggregation()->size());
  }
  std::string ToString() override { return "named" + QelSelect::ToString(); }

 private:
  static std::unique_ptr<QelAttribute> Copy(const QelAttribute& source) {
    auto copy = std::make_unique<Watched>(static_cast<const Watched&>(source));
    if (copy->IsQelAggregation()) {
      delete copy->GetQelAggregation()->back();
      copy->GetQelAggregation()->pop_back();
    }
    return copy;
  }

  static const QelSelectClass kClass;
};

template <Claim kClaim>
const QelSelectClass Watched<kClaim>::kClass{
    &Copy, {}, kClaim == Claim::Ours ? &typeid(Watched) : nullptr};

// A host's class derived from one of our selects, which it leaves to build it.
template <class Select>
class Reading : public Select {
 public:
  ~Reading() override {
    if (this->IsQelAggregation()) {
      journal += "destroyed " + std::to_string(this->GetQelAggregation()->size());
    }
  }
  std::string ToString() override { return "read" + Select::ToString(); }
};

// A host's aggregate class whose destructor reads its elements, and which writes itself in
// brackets.
class Bracketed : public QelAggregation {
 public:
  ~Bracketed() override { journal += "destroyed " + QelAggregation::ToString(); }
  std::string ToString() override { return '[' + QelAggregation::ToString() + ']'; }
};

// Probes its copy before it copies, and counts its calls.
template <Claim kClaim>
using Probing = HostSelect<Copier::AfterAProbe, kClaim>;

// A holder with links to these instances; 0 stands for a link that is not provided.
template <class Holder>
Holder* Holding(std::initializer_list<int> links) {
  auto* holder = new Holder;
  for (const int link : links) holder->AddValue(link != 0 ? new QelLink(link) : new QelLink);
  return holder;
}

// The text of a list that holds `element`, and then what was seen while it was destroyed.
std::string DestroyedInAList(QelAttribute* element) {
  {
    QelAggregation list;
    list.AddValue(element);
    journal += list.ToString() + ' ';
  }
  return journal;
}

// A list copy and a list assignment of a list that holds a watched select.
template <Claim kClaim>
std::string WatchedCopiedInAList() {
  QelAggregation list;
  list.AddValue(Holding<Watched<kClaim>>({3, 4}));
  QelAggregation copy(list);
  return journal + copy.ToString();
}

template <Claim kClaim>
std::string WatchedAssignedInAList() {
  QelAggregation list;
  list.AddValue(Holding<Watched<kClaim>>({3, 4}));
  QelAggregation assigned;
  assigned.AddValue(new QelLink(9));
  assigned = list;
  return journal + assigned.ToString();
}

TEST(Nesting, AHostsHoldersInAListBehaveAsAlone) {
  struct Case {
    const char* name;
    std::string (*run)();
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a host's select reads its value when it is destroyed",
       [] {
         return DestroyedInAList(Holding<Watched<Claim::Own>>({1, 2}));
       },
       "(named(#1,#2)) destroyed 2"},
      {"a host's select whose record names it ours reads its value when it is destroyed",
       [] {
         return DestroyedInAList(Holding<Watched<Claim::Ours>>({1, 2}));
       },
       "(named(#1,#2)) destroyed 2"},
      {"a host's aggregate reads its elements when it is destroyed",
       [] {
         return DestroyedInAList(Holding<Bracketed>({1, 0}));
       },
       "([(#1,$)]) destroyed (#1,$)"},
      {"a host's class derived from a generated select is a host's",
       [] {
         return DestroyedInAList(Holding<Reading<MEASURE_VALUE>>({1, 2}));
       },
       "(read(#1,#2)) destroyed 2"},
      {"a host's class derived from the plain select is a host's",
       [] {
         return DestroyedInAList(Holding<Reading<QelSelect>>({1, 2}));
       },
       "(read(#1,#2)) destroyed 2"},
      {"a list copy keeps what a host's copier sees and its edit", WatchedCopiedInAList<Claim::Own>,
       "copied (#3,#4) (named(#3))"},
      {"a list assignment keeps what a host's copier sees and its edit",
       WatchedAssignedInAList<Claim::Own>, "copied (#3,#4) (named(#3))"},
      {"a list copy keeps what a claimed copier sees and its edit",
       WatchedCopiedInAList<Claim::Ours>, "copied (#3,#4) (named(#3))"},
      {"a list assignment keeps what a claimed copier sees and its edit",
       WatchedAssignedInAList<Claim::Ours>, "copied (#3,#4) (named(#3))"},
      {"a host's select whose record names it ours is copied safely",
       [] {
         QelAggregation list;
         list.AddValue(Holding<Probing<Claim::Ours>>({1, 2}));
         QelAggregation copy(list);
         return copy.ToString();
       },
       "((#1,#2))"},
      {"host elements write themselves, also within our select",
       [] {
         QelAggregation list;
         list.AddValue(Holding<Watched<Claim::Own>>({1, 2}));
         list.AddValue(Holding<Bracketed>({3}));
         auto* select = new QelSelect;
         list.AddValue(select);
         select->AddValue(Holding<Bracketed>({4}));
         return list.ToString();
       },
       "(named(#1,#2),[(#3)],([(#4)]))"},
  };
  for (const auto& [name, run, expected] : cases) {
    SCOPED_TRACE(name);
    journal.clear();
    EXPECT_EQ(run(), expected);
  }
}

// A chain of probing selects, each of which holds a list with the next. However often its copier
// runs for one copy of the chain, it runs as often for the copy of a list that holds the chain.
TEST(Nesting, AChainOfAHostsSelectsCallsItsCopierInAListAsOftenAsAlone) {
  using Link = Probing<Claim::Own>;
  for (const int levels : {1, 4, 10}) {
    SCOPED_TRACE(std::to_string(levels) + " levels");
    auto chain = std::make_unique<Link>();
    QelAttribute* open = chain.get();
    for (int level = 1; level < levels; ++level) {
      auto* next = new Link;
      open->AddValue(next);
      open = next;
    }
    open->AddValue(new QelLink(1));

    Link::calls = 0;
    const std::unique_ptr<QelAttribute> alone = chain->Clone();
    const long callsAlone = Link::calls;
    QelAggregation list;
    list.AddValue(chain.release());
    Link::calls = 0;
    QelAggregation copy(list);
    EXPECT_EQ(Link::calls, callsAlone);
    EXPECT_EQ(copy.ToString(), '(' + alone->ToString() + ')');
  }
}

// A chain of a host's selects that leave their copies to the base, each of which holds a list with
// the next: at every level, a copy of the chain and a copy of that copy are of the class, each made
// once by its copier.
TEST(Nesting, AChainOfAHostsSelectsThatTheBaseCopiesKeepsItsClassAtEveryLevel) {
  constexpr int kChain = 1'000;
  QelAggregation list;
  Nest(list, Through::SelectsThatTheBaseCopies, kChain);
  const long before = CopiedByTheBase::copies.load();
  QelAggregation copy(list);
  QelAggregation copyOfCopy(copy);
  EXPECT_EQ(CopiedByTheBase::copies.load() - before, 2 * kChain);

  QelAttribute* level = copyOfCopy.GetQelElements()->front();
  for (int depth = 0; depth < kChain; ++depth) {
    const QelAttribute& holder = *level;
    ASSERT_EQ(typeid(holder), typeid(CopiedByTheBase)) << "at the depth " << depth;
    level = static_cast<QelSelect*>(level)->GetQelAggregation()->front();
  }
  EXPECT_EQ(level->GetQelLink(), 1);
}

TEST(Nesting, DeepRowsAreResolved) {
  QelObjectAdmin admin;
  auto& patch = Create<SURFACE_PATCH>(admin, "SURFACE_PATCH", 1);
  Nest(Create<RECTANGULAR_COMPOSITE_SURFACE>(admin, "RECTANGULAR_COMPOSITE_SURFACE", 2).segments,
       Through::Aggregates, kLevels);
  // A select is no row: what it holds is not followed.
  Nest(Create<RECTANGULAR_COMPOSITE_SURFACE>(admin, "RECTANGULAR_COMPOSITE_SURFACE", 3).segments,
       Through::Selects, kLevels);

  EXPRESS_CLASSES_KOVIX_Utility().ResolveInverseRelations(&admin);
  EXPECT_EQ(patch.using_surfaces.ToString(), "(#2)");
}

}  // namespace
}  // namespace STEP_KOVIX
