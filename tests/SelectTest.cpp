/*
 * Checks the select holder: one value of some kind, plus the type names that wrap it when it is
 * written. The tests drive selects through their setters and AddValue, then compare the written
 * text, the type tests and the messages of refused calls. They use the plain QelSelect, select
 * classes of the schema and host classes from the support headers. The copying tests look at the
 * dynamic class of each copy, since equal text alone would not show that a class was lost.
 */
#include <QelKOVIX/types/BOOLEAN_OPERAND.h>
#include <QelKOVIX/types/CURVE_ELEMENT_VARIABLE.h>
#include <QelKOVIX/types/KNOT_TYPE.h>
#include <QelKOVIX/types/MARKER_SELECT.h>
#include <QelKOVIX/types/MEASURE_VALUE.h>
#include <QelKOVIX/types/TRIMMING_SELECT.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostSelects.h"
#include "SameNames.h"
#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;

// Brings CheckType in as a public member, so a test can ask any select class for a type name
// directly. Select must be QelSelect or derive from it.
template <class Select>
struct Open : Select {
  using QelSelect::CheckType;
};
using OpenSelect = Open<QelSelect>;

// A capital gives that type name. r, s, l and e set a real, a string, a link and add an element; $
// withdraws the value.
void Play(QelSelect& select, std::string_view script) {
  // A step outside the known letters is passed over silently, so a typing error in a script shows
  // only as an unexpected result.
  for (const char step : script) {
    if (step == 'r') select.SetQelReal(1);
    if (step == 's') select.SetQelString("x");
    if (step == 'l') select.SetQelLink(5);
    if (step == 'e') select.AddValue(new QelInteger(2));
    if (step == '$') select.SetNotProvided(true);
    if (step == 'A' || step == 'B') select.AddQelSelectTypeName({step});
  }
}

TEST(Select, NamesGoWithTheirValueWhetherGivenBeforeOrAfterIt) {
  struct Case {
    const char* script;
    std::string_view names;
    const char* text;
  };
  // The names run from the outermost inwards: "ABr" is written A(B(1.)). A name given to a value
  // that already had one before it starts afresh, so "ArB" ends as B(1.), whereas "rAB" collects
  // both. A second value of the same kind keeps the name ("Arr"), but one of another kind drops a
  // name already used ("Ars" gives 'x'). A link keeps its name without writing it ("Al" gives #5).
  // Withdrawal also empties an aggregate, so "Ae$e" holds one element.
  const std::vector<Case> cases = {{"A", "", "$"},
                                   {"Ar", "A", "A(1.)"},
                                   {"rA", "A", "A(1.)"},
                                   {"ABr", "AB", "A(B(1.))"},
                                   {"rAB", "AB", "A(B(1.))"},
                                   {"Arr", "A", "A(1.)"},
                                   {"ArB", "B", "B(1.)"},
                                   {"ArBs", "B", "B('x')"},
                                   {"rAsB", "B", "B('x')"},
                                   {"Ars", "", "'x'"},
                                   {"rAs", "", "'x'"},
                                   {"rArBl", "", "#5"},
                                   {"lAr", "A", "A(1.)"},
                                   {"Al", "A", "#5"},
                                   {"Aee", "A", "A((2,2))"},
                                   {"Are", "", "(2)"},
                                   {"Ar$", "", "$"},
                                   {"Ae$e", "", "(2)"},
                                   {"rA$Br", "B", "B(1.)"},
                                   {"ArsBr", "B", "B(1.)"}};
  for (const auto& [script, names, text] : cases) {
    SCOPED_TRACE(script);
    OpenSelect select;
    Play(select, script);
    // With "AB" both tests are true and with "" neither is: CheckType looks at every name given,
    // not just the outermost.
    EXPECT_EQ(select.CheckType("A"), names.starts_with('A'));
    EXPECT_EQ(select.CheckType("B"), names.ends_with('B'));
    EXPECT_EQ(select.ToString(), text);
  }
}

TEST(Select, GivesItsValueOnlyAsItsKindAndKeepsItAfterARefusal) {
  MEASURE_VALUE value;
  EXPECT_EQ(value.GetQelSelectValue(), nullptr);
  value.SetQelInteger(3);
  EXPECT_THAT([&] { value.SetQelLink(-1); }, FailsWith("-1"));
  // A literal is given without its dots, which are added on writing.
  EXPECT_THAT([&] { value.SetQelEnumeration(".T."); }, FailsWith(".T."));
  EXPECT_THAT([&] { value.AddValue(nullptr); }, FailsWith("null"));
  EXPECT_THAT([&] { value.GetQelReal(); }, FailsWith("3 is no real"));
  EXPECT_THAT([&] { value.GetQelAggregation(); }, FailsWith("3 is no aggregate"));
  // Asking for a link is the exception here: where there is none the answer is 0, while the other
  // getters throw.
  EXPECT_EQ(value.GetQelLink(), 0);
  EXPECT_EQ(value.GetQelInteger(), 3);

  value.SetQelString("three");
  EXPECT_TRUE(value.IsQelString() && !value.IsQelInteger());
  EXPECT_EQ(value.GetQelString(), "three");
  // Adding to a select that holds a string replaces the string with a new aggregate, whose first
  // element is this real.
  value.AddValue(new QelReal(3));
  EXPECT_EQ(value.GetQelAggregation()->at(0)->GetQelReal(), 3);
}

// The name goes into the written text unquoted, so one holding brackets, commas or apostrophes
// would change the structure of that text. A letter must come first; digits, underscores and lower
// case may follow.
TEST(Select, TakesOnlyATypeNameThatIsAnIdentifier) {
  MEASURE_VALUE value;
  value.AddQelSelectTypeName("LENGTH_MEASURE");
  value.SetQelReal(2.5);
  // Quoted as every caller's text is, an apostrophe doubled.
  for (const auto& item : std::vector<std::pair<std::string, std::string>>{
           {"length measure", "'length measure'"},
           {"LENGTH_MEASURE('x'),#5=B(2.5)", "'LENGTH_MEASURE(''x''),#5=B(2.5)'"},
           {"", "''"},
           {"2D", "'2D'"},
           {"_X", "'_X'"},
           {"\u00c9TAT", "'\u00c9TAT'"}}) {
    const std::string& bad = item.first;
    EXPECT_THAT([&] { value.AddQelSelectTypeName(bad); },
                FailsWith("the select STEP_KOVIX::MEASURE_VALUE cannot take the type name " +
                          item.second + ", as"));
  }
  // The name and value from before the loop are still in place, so each refusal left the select as
  // it was.
  EXPECT_EQ(value.ToString(), "LENGTH_MEASURE(2.5)");
  EXPECT_TRUE(value.IsLENGTH_MEASURE());

  QelSelect other;
  other.AddQelSelectTypeName("length_measure_2");
  other.SetQelReal(1);
  EXPECT_EQ(other.ToString(), "length_measure_2(1.)");
}

TEST(Select, AHostsSelectClassIsCopiedWholeWithinAList) {
  // The list takes ownership of the select, which stays usable through the pointer while the list
  // lives. The tags belong to the host's class and not to QelSelect, so they show whether more
  // than the base was copied. The reference cast throws if the copy is of another class.
  const auto expectCopied = [](auto* select) {
    select->AddValue(new QelLink(1));
    select->AddValue(new QelLink(2));
    select->tags.AddValue(new QelLink(7));
    QelAggregation list;
    list.AddValue(select);
    QelAggregation copy(list);
    auto& copied = dynamic_cast<decltype(*select)>(*copy.GetQelElements()->front());
    EXPECT_EQ(copied.ToString(), "(#1,#2)");
    EXPECT_EQ(copied.tags.ToString(), "(#7)");
  };
  expectCopied(new HostSelect<Copier::Direct>);
  expectCopied(new HostSelect<Copier::ThroughATemporary>);
  expectCopied(new HostSelect<Copier::AfterAProbe>);
  expectCopied(new HostSelect<Copier::FromItsOwnSelect>);
}

// A host's select class that leaves its copies to the base keeps its class through every copy,
// whether it derives from the plain select or from another such class. A select sliced from it is
// never copied by its copier.
TEST(Select, ACopyOfAHostsSelectIsOfItsClassHoweverItWasMade) {
  ExpectAHostsClassKeptInItsCopies<QelSelect>();
}

// Of one name with a class of SameNames.cpp.
class Tint : public NamingItsCopier<QelSelect> {};

TEST(Select, AClassOfItsNameInAnotherFileIsNoneOfItsClass) {
  // The other class has internal linkage and cannot be named here, so its objects come from a
  // function.
  ExpectAClassOfItsNameInAnotherFileCopiedAsPlain<QelSelect, Tint>(&host::OtherTintFrom);
}

// The select goes on owning what it holds, also once that is withdrawn, so it must not adopt it.
TEST(Select, RefusesTheValueThatItHoldsAndKeepsIt) {
  const std::vector<std::pair<const char*, std::function<void(QelSelect&)>>> values = {
      {"a real", [](QelSelect& s) { s.SetQelReal(2.5); }},
      {"an integer", [](QelSelect& s) { s.SetQelInteger(3); }},
      {"a string", [](QelSelect& s) { s.SetQelString("x"); }},
      {"a link", [](QelSelect& s) { s.SetQelLink(5); }},
      {"a literal", [](QelSelect& s) { s.SetQelEnumeration("MILLI"); }},
      {"an aggregate", [](QelSelect& s) { s.AddValue(new QelInteger(2)); }}};
  // Takes a factory because each pairing of kind and state needs a fresh select.
  const auto expectRefused = [&](auto makeSelect) {
    for (const auto& [kind, set] : values) {
      for (const bool withdrawn : {false, true}) {
        SCOPED_TRACE(std::string(kind) + (withdrawn ? ", withdrawn" : ""));
        auto select = makeSelect();
        select->AddQelSelectTypeName("A");
        set(*select);
        QelAttribute* held = select->GetQelSelectValue();
        // Taken before the withdrawal, as a withdrawn select is written as $.
        const std::string text = select->ToString();
        select->SetNotProvided(withdrawn);
        EXPECT_THROW(select->AddValue(held), std::invalid_argument);
        // Ending the withdrawal brings back the same object with its name, which the checks below
        // compare by address and by text.
        select->SetNotProvided(false);
        EXPECT_EQ(select->GetQelSelectValue(), held);
        EXPECT_EQ(select->ToString(), text);
        EXPECT_TRUE(select->CheckType("A"));
      }
    }
  };
  expectRefused([] { return std::make_unique<OpenSelect>(); });
  expectRefused([] { return std::make_unique<Open<MEASURE_VALUE>>(); });
  expectRefused([] { return std::make_unique<Open<HostSelect<Copier::Direct>>>(); });
}

// A position is counted within one enumeration, so the select must know which one is meant. With
// several to choose from, the literal alone is refused until a type name settles it. A plain
// select has no enumeration of its own and reads T as a logical.
TEST(Select, ALiteralHasItsPositionInTheEnumerationThatItIsOf) {
  MARKER_SELECT marker;  // Has one enumeration.
  marker.SetQelEnumeration("SQUARE");
  EXPECT_EQ(marker.GetQelEnumeration(), 3);

  CURVE_ELEMENT_VARIABLE variable;  // Has several, this one in a nested select.
  variable.SetQelEnumeration("MOISTURE");
  EXPECT_THAT([&] { variable.GetQelEnumeration(); }, FailsWith("MOISTURE"));
  variable.AddQelSelectTypeName("VOLUME_SCALAR_VARIABLE");
  EXPECT_EQ(variable.GetQelEnumeration(), 3);
  EXPECT_EQ(dynamic_cast<QelEnumeration&>(*variable.GetQelSelectValue()).GetQelEnumerationString(),
            "MOISTURE");

  QelSelect logical;
  logical.SetQelEnumeration("T");
  EXPECT_EQ(logical.GetQelEnumeration(), static_cast<int>(QelLogical::Value::True));
}

TEST(Select, AnEntityTestFollowsTheLinkToTheTypeOrASubtype) {
  QelObjectAdmin admin;
  Create(admin, "CARTESIAN_POINT", 1);
  Create(admin, "POLAR_POINT", 2);
  Create(admin, "POINT", 3);
  TRIMMING_SELECT trim;
  EXPECT_FALSE(trim.IsCARTESIAN_POINT(&admin));
  // Number 2 passes as a subtype, 3 fails as the more general type, and 4 was never created.
  // Without an admin the link cannot be followed, so the answer is false even for 1.
  for (const auto& [number, expected] : {std::pair{1, true}, {2, true}, {3, false}, {4, false}}) {
    trim.SetQelLink(number);
    EXPECT_EQ(trim.IsCARTESIAN_POINT(&admin), expected) << number;
    EXPECT_FALSE(trim.IsCARTESIAN_POINT(nullptr));
  }
}

// No admin is passed, so the link cannot be looked up and only the name can decide.
TEST(Select, ATestForANestedSelectGoesByNameAlone) {
  BOOLEAN_OPERAND operand;
  operand.SetQelLink(1);
  EXPECT_FALSE(operand.IsCSG_PRIMITIVE());
  operand.AddQelSelectTypeName("CSG_PRIMITIVE");
  EXPECT_TRUE(operand.IsCSG_PRIMITIVE());
}

TEST(Select, ADeepCopyKeepsTheClassesOfSelectsAndEnumerations) {
  auto source = std::make_unique<QelSelect>();
  auto* marker = new MARKER_SELECT;
  // The elements are filled after being handed over; the source owns them, and the raw pointers
  // stay good until it is reset.
  source->AddValue(marker);
  marker->AddQelSelectTypeName("MARKER_TYPE");
  marker->SetQelEnumeration("PLUS");
  auto* knots = new KNOT_TYPE;
  source->AddValue(knots);
  knots->SetQelEnumeration("UNSPECIFIED");
  auto* measures = new MEASURE_VALUE;  // Holds a list, and so is copied by the walk.
  source->AddValue(measures);
  measures->AddValue(new QelLink(1));

  QelSelect first(*source);
  // Destroying the source first means that a copy sharing its elements would fail in the checks
  // below.
  source.reset();
  QelSelect copy(first);  // A copy of a copy still knows the classes.
  EXPECT_EQ(copy.ToString(), "(MARKER_TYPE(.PLUS.),.UNSPECIFIED.,(#1))");
  EXPECT_EQ(dynamic_cast<KNOT_TYPE&>(*copy.GetQelAggregation()->at(1)).GetQelEnumeration(), 3);
  auto& element = dynamic_cast<MARKER_SELECT&>(*copy.GetQelAggregation()->at(0));
  EXPECT_TRUE(element.IsMARKER_TYPE());
  EXPECT_NE(dynamic_cast<MEASURE_VALUE*>(copy.GetQelAggregation()->at(2)), nullptr);

  // Self-assignment has to leave the elements intact, as the next step reads one of them.
  copy = std::as_const(copy);
  // The right side is an element owned by the left side, so its content must be taken over before
  // the old aggregate is released.
  copy = dynamic_cast<QelSelect&>(*copy.GetQelAggregation()->at(0));
  EXPECT_EQ(copy.ToString(), "MARKER_TYPE(.PLUS.)");
  // Assignment passes on the value and names but not the class: the target remains a plain
  // QelSelect, and so does its clone.
  EXPECT_EQ(dynamic_cast<MARKER_SELECT*>(copy.Clone().get()), nullptr);
}

}  // namespace
}  // namespace STEP_KOVIX
