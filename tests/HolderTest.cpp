/*
 * Tests the attribute holders of QEL_BASE through the text that they print, the values that they
 * return and the errors that they throw. One table of setters is run against the holders of single
 * kinds, so that a holder accepts its own kind and refuses the rest. Later tests cover number and
 * string formatting, then how aggregates and selects nest, copy and assign. In the printed text
 * "$" stands for not provided and "*" for omitted.
 */
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "Support.h"

namespace QEL_BASE {
namespace {

// One way to set an attribute through the base class, with the text that FailsWith looks for when
// a holder of another kind refuses it.
struct Setter {
  std::function<void(QelAttribute&)> set;
  std::string inMessage;
};

const Setter kReal{[](QelAttribute& a) { a.SetQelReal(2.5); }, "2.5"};
const Setter kInteger{[](QelAttribute& a) { a.SetQelInteger(-7); }, "-7"};
const Setter kString{[](QelAttribute& a) { a.SetQelString("bolt"); }, "bolt"};
const Setter kLink{[](QelAttribute& a) { a.SetQelLink(12); }, "#12"};
const Setter kElement{[](QelAttribute& a) { a.AddValue(new QelInteger(41)); }, "41"};
const Setter kLiteral{[](QelAttribute& a) { a.SetQelEnumeration("T"); }, "the literal 'T'"};
const Setter kTypeName{[](QelAttribute& a) { a.AddQelSelectTypeName("LABEL"); }, "LABEL"};

// Pass one of the constants above itself as `own`, not a copy: the loop and the link check
// recognise it by address.
template <class Holder>
void ExpectTakesOnly(const Setter& own, const std::string& text) {
  SCOPED_TRACE(text);
  Holder holder;
  EXPECT_TRUE(holder.IsNotProvided());
  EXPECT_FALSE(holder.IsOmitted());
  EXPECT_EQ(holder.ToString(), "$");
  // Marked omitted first, so that the next step shows a value clearing the mark.
  holder.SetOmitted(true);
  EXPECT_EQ(holder.ToString(), "*");

  own.set(holder);
  EXPECT_FALSE(holder.IsNotProvided() || holder.IsOmitted());
  for (const Setter* other :
       {&kReal, &kInteger, &kString, &kLink, &kElement, &kLiteral, &kTypeName}) {
    if (other == &own) continue;
    EXPECT_THAT([&] { other->set(holder); }, FailsWith(other->inMessage));
  }
  // Checked after the six refusals, so a refused setter must leave the earlier value untouched.
  EXPECT_EQ(holder.ToString(), text);
  EXPECT_EQ(holder.GetQelLink(), &own == &kLink ? 12 : 0);
}

TEST(Holder, TakesItsOwnKindAndRefusesTheOthers) {
  ExpectTakesOnly<QelReal>(kReal, "2.5");
  ExpectTakesOnly<QelInteger>(kInteger, "-7");
  ExpectTakesOnly<QelString>(kString, "'bolt'");
  ExpectTakesOnly<QelLink>(kLink, "#12");
  ExpectTakesOnly<QelAggregation>(kElement, "(41)");
  ExpectTakesOnly<QelBoolean>(kLiteral, ".T.");
  ExpectTakesOnly<QelLogical>(kLiteral, ".T.");
}

TEST(Holder, GivesNoValueThatItDoesNotHave) {
  EXPECT_THAT([] { QelReal().GetQelReal(); }, FailsWith("$ is no real"));
  EXPECT_THAT([] { QelString().GetQelString(); }, FailsWith("$ is no string"));
  EXPECT_THAT([] { QelReal(2.5).GetQelInteger(); }, FailsWith("2.5 is no integer"));

  // The elements that a mark hides are kept, and come back with the mark cleared.
  QelAggregation list;
  EXPECT_THAT([&] { list.GetQelElements(); }, FailsWith("$ is no aggregate"));
  list.AddValue(new QelReal(1));
  list.SetOmitted(true);
  EXPECT_THAT([&] { list.GetQelElements(); }, FailsWith("* is no aggregate"));
  list.SetOmitted(false);
  EXPECT_EQ(list.GetQelElements()->size(), 1U);

  QelLink link(3);
  // A refused number leaves the link at 3. Unlike the getters above, GetQelLink answers 0 instead
  // of throwing when there is no value.
  EXPECT_THAT([&] { link.SetQelLink(0); }, FailsWith("0 is below 1"));
  EXPECT_EQ(link.GetQelLink(), 3);
  link.SetNotProvided(true);
  EXPECT_EQ(link.GetQelLink(), 0);
}

TEST(Holder, OnlyALogicalCanBeUnknown) {
  QelLogical logical;
  logical.SetQelEnumeration("F");
  EXPECT_EQ(logical.GetQelLogical(), QelLogical::Value::False);
  logical.SetQelEnumeration("U");
  // The refused literal must not disturb the "U" set before it.
  EXPECT_THAT([&] { logical.SetQelEnumeration("TRUE"); }, FailsWith("TRUE"));
  EXPECT_EQ(logical.GetQelLogical(), QelLogical::Value::Unknown);

  QelBoolean boolean;
  boolean.SetQelEnumeration("F");
  EXPECT_THAT([&] { boolean.SetQelEnumeration("U"); }, FailsWith("U"));
  EXPECT_FALSE(boolean.GetQelBoolean());
}

TEST(Holder, RealsKeepEveryDigitAndAlwaysHaveAPoint) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1, "1."},
      {-0.0, "-0."},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1.E+20"},
      {std::numeric_limits<double>::lowest(), "-1.7976931348623157E+308"},
      {std::numeric_limits<double>::denorm_min(), "5.E-324"},
      {-std::numeric_limits<double>::infinity(), "-INF"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(QelReal(value).ToString(), text);
    // The text must read back as the same double: 0.1 + 0.2 needs all 17 digits to differ from
    // 0.3. Since -0.0 equals 0.0 here, its sign is checked by the text alone.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
  }
}

TEST(Holder, StringsAreEscaped) {
  EXPECT_EQ(QelString("it's").ToString(), "'it''s'");
  // The backslash is doubled, the newline becomes \X\0A, and the accented letter passes through
  // unchanged.
  EXPECT_EQ(QelString("a\\b\n\u00e9").ToString(), "'a\\\\b\\X\\0A\u00e9'");
}

TEST(Aggregation, RefusesNullAndItselfAndCanBeEmpty) {
  QelAggregation list;
  EXPECT_THAT([&] { list.AddValue(nullptr); }, FailsWith("null"));
  EXPECT_THAT([&] { list.AddValue(&list); }, FailsWith("itself"));
  EXPECT_EQ(list.ToString(), "$");
  // Clearing the mark without adding anything turns "$" into "()", so an empty list differs from
  // one not provided.
  list.SetNotProvided(false);
  EXPECT_EQ(list.ToString(), "()");
}

TEST(Aggregation, WithdrawnElementsDoNotComeBack) {
  QelAggregation list;
  list.AddValue(new QelReal(1));
  // Not provided discards the elements, where omitted merely hides them: the result is (2.), not
  // (1.,2.).
  list.SetNotProvided(true);
  list.AddValue(new QelReal(2));
  EXPECT_EQ(list.ToString(), "(2.)");
}

TEST(Aggregation, CopiesAreDeepAndAssignmentReplaces) {
  auto source = std::make_unique<QelAggregation>();
  auto* inner = new QelAggregation;
  // Added while still empty and filled afterwards through the same pointer, so the list must hold
  // this very object.
  source->AddValue(inner);
  inner->AddValue(new QelReal(1));
  inner->AddValue(new QelString("x"));
  source->AddValue(new QelLink(4));
  source->AddValue(new QelBoolean);

  QelAggregation copy(*source);
  QelAggregation assigned;
  assigned.AddValue(new QelInteger(9));
  assigned = *source;
  // Assigned twice: appending instead of replacing would keep the 9 or repeat the elements.
  assigned = *source;
  // Destroyed before the comparison, so copies that shared its elements would be left with
  // dangling pointers.
  source.reset();
  EXPECT_EQ(copy.ToString(), "((1.,'x'),#4,$)");
  EXPECT_EQ(assigned.ToString(), "((1.,'x'),#4,$)");

  copy = std::as_const(copy);
  // The right-hand side is an element of the target itself, so it must be copied before the old
  // elements are released.
  copy = dynamic_cast<QelAggregation&>(*copy.GetQelElements()->front());
  EXPECT_EQ(copy.ToString(), "(1.,'x')");
}

TEST(Aggregation, PrintsAndCopiesWhatItHoldsAtAnyDepth) {
  QelAggregation list;
  auto* named = new QelSelect;  // A((1.,$,#5))
  list.AddValue(named);
  named->AddQelSelectTypeName("A");
  named->AddValue(new QelReal(1));
  named->AddValue(new QelReal);
  named->AddValue(new QelLink(5));
  auto* omitted = new QelInteger;  // *
  omitted->SetOmitted(true);
  list.AddValue(omitted);
  auto* literal = new QelSelect;  // B(.X.)
  literal->AddQelSelectTypeName("B");
  literal->SetQelEnumeration("X");
  list.AddValue(literal);
  auto* link = new QelSelect;  // #7
  link->SetQelLink(7);
  list.AddValue(link);
  auto* rows = new QelAggregation;  // ((),$)
  auto* empty = new QelAggregation;
  empty->SetNotProvided(false);
  rows->AddValue(empty);
  rows->AddValue(new QelAggregation);
  list.AddValue(rows);
  auto* twice = new QelSelect;  // D(E((F(3.),#8)))
  twice->AddQelSelectTypeName("D");
  // Type names nest in the order added, the first outermost: D(E(...)).
  twice->AddQelSelectTypeName("E");
  auto* inner = new QelSelect;
  inner->AddQelSelectTypeName("F");
  inner->SetQelReal(3);
  twice->AddValue(inner);
  twice->AddValue(new QelLink(8));
  list.AddValue(twice);
  // Pushed straight into the vector, past the null check of AddValue. Printing and copying must
  // both cope with it.
  list.GetQelElements()->push_back(nullptr);  // $

  const std::string text = "(A((1.,$,#5)),*,B(.X.),#7,((),$),D(E((F(3.),#8))),$)";
  EXPECT_EQ(list.ToString(), text);
  QelAggregation copy(list);
  EXPECT_EQ(copy.ToString(), text);
  QelSelect select;
  // Adds a heap copy because `list` is a local. The select has no type name, so its single element
  // gains just one pair of parentheses.
  select.AddValue(new QelAggregation(list));
  EXPECT_EQ(QelSelect(select).ToString(), '(' + text + ')');
}

}  // namespace
}  // namespace QEL_BASE
