// Every class, once. The totals are stated here so that a line lost from schema/ does not go
// unseen.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include "Support.h"
#include "Sweep.h"

namespace QEL_BASE {
namespace {

// A total of the schema, which changes with the schema: a failure says which, and what it is now,
// in one short line.
void ExpectTotal(const std::string& what, std::size_t total, std::size_t expected) {
  // Compared by hand, as EXPECT_EQ would print both expressions and values on several lines.
  if (total != expected) {
    ADD_FAILURE() << "the schema's " << what << " are now " << total << ", not " << expected;
  }
}

std::vector<QelEntityRuntimeType*> AllTypes() {
  return QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes();
}

// The first four checks compare addresses, not contents: an instance must hand out the very lists
// of its type's record, not equal copies of them.
void ExpectAnswersFrom(const QelEntityRuntimeType& type, QelEntity& entity) {
  EXPECT_EQ(&entity.GetQelClassName(), &type.GetQelClassName());
  EXPECT_EQ(&entity.GetQelSuperClasses(), &type.GetQelSuperClasses());
  EXPECT_EQ(&entity.GetQelSubClasses(), &type.GetQelSubClasses());
  EXPECT_EQ(&entity.GetMemberNames(), &type.GetMemberNames());
  EXPECT_EQ(entity.GetNofExplicitMembers(), type.GetNofExplicitMembers());
  EXPECT_EQ(entity.GetNofInverseMembers(), type.GetNofInverseMembers());
  EXPECT_EQ(entity.GetExternalMappingStartIndex(), type.GetExternalMappingStartIndex());
  EXPECT_EQ(entity.GetTypeNumberOfEntity(), type.GetTypeNumberOfEntity());
  EXPECT_FALSE(entity.InsertInObjTree());
}

// Each position has a holder of its own, which is the instance's last member of that name; or,
// where two attributes share the name, one of them.
void ExpectNamesMatchTable(QelEntity& entity, const std::vector<sweep::Member>& members) {
  // Explicit and inverse members share one table of names, so positions run from 0 to the sum of
  // both counts less one.
  const std::vector<std::string>& names = entity.GetMemberNames();
  const int count = entity.GetNofExplicitMembers() + entity.GetNofInverseMembers();
  ASSERT_EQ(std::ssize(names), count);
  // A set, so that a holder returned for two positions is counted once and the size falls short of
  // `count`.
  std::set<QelAttribute*> holders;
  for (int position = 0; position < count; ++position) {
    std::vector<QelAttribute*> namesakes;
    for (const auto& [attribute, holder] : members) {
      if (attribute == names[position]) namesakes.push_back(holder);
    }
    ASSERT_FALSE(namesakes.empty()) << names[position];
    // Members come in ancestor order, so for a name that stands once in the table the last
    // namesake is the one required. For a name that stands twice, either holder passes here, and
    // the set makes sure that the two positions do not share one.
    if (std::count(names.begin(), names.end(), names[position]) == 1)
      namesakes = {namesakes.back()};
    EXPECT_THAT(namesakes, testing::Contains(entity.GetMember(position))) << names[position];
    holders.insert(entity.GetMember(position));
  }
  EXPECT_EQ(std::ssize(holders), count);
  // An index just outside the table, on either side, gives null.
  EXPECT_EQ(entity.GetMember(-1), nullptr);
  EXPECT_EQ(entity.GetMember(count), nullptr);
}

// `entity` is a sound instance of `type`, and all of its members are omitted.
void ExpectSoundAndOmitted(const QelEntityRuntimeType& type, QelEntity& entity) {
  const sweep::Arrival arrival = sweep::Dispatch(entity);
  ASSERT_EQ(arrival.method, type.GetQelClassName());
  // The cast gives the address of the complete object, so equality shows that the visitor got the
  // whole instance and not one of its parts.
  EXPECT_EQ(arrival.argument, dynamic_cast<void*>(&entity));
  ExpectAnswersFrom(type, entity);
  ExpectNamesMatchTable(entity, arrival.members);
  for (const auto& [attribute, holder] : arrival.members)
    EXPECT_TRUE(holder->IsOmitted()) << attribute;
}

// The source is dispatched to reach its members, then again to be copied, and a third time as the
// source of an assignment. All three instances must pass the same checks.
TEST(Sweep, EveryEntityTypeCreatedCopiedAndAssigned) {
  int number = 11;
  for (const QelEntityRuntimeType* type : AllTypes()) {
    SCOPED_TRACE(type->GetQelClassName());
    // Type numbers start at 11 and go up by one in the order of the registry's list, with no gap.
    EXPECT_EQ(type->GetTypeNumberOfEntity(), number++);
    EXPECT_EQ(RecordOf(type->GetQelClassName()), type);

    // The one state that a holder of any kind can be given, and that a new one does not have.
    QelEntityPtr source = type->CreateInstance();
    for (const sweep::Member& member : sweep::Dispatch(*source).members)
      member.holder->SetOmitted(true);
    ExpectSoundAndOmitted(*type, *source);

    // Dispatch makes a copy at each call; this one is taken after the members were omitted, so it
    // must show that state.
    const QelEntityPtr copy = sweep::Dispatch(*source).copy;
    const QelEntityPtr assigned = type->CreateInstance();
    sweep::Dispatch(*assigned, source.get());
    // Destroyed before the checks, so that the copy and the assigned instance have to stand
    // without it.
    source.reset();
    ExpectSoundAndOmitted(*type, *copy);
    ExpectSoundAndOmitted(*type, *assigned);
  }
  // After 1584 types `number` is 1595, and 1595 - 11 gives the total.
  ExpectTotal("entity types", static_cast<std::size_t>(number - 11), 1584);
}

TEST(Sweep, TheTotalsOfTheRecords) {
  std::array<std::size_t, 4> addCalls{};
  std::size_t positions = 0;
  std::size_t roots = 0;
  std::size_t lists = 0;
  std::vector<std::string> entries;
  for (const QelEntityRuntimeType* type : AllTypes()) {
    const auto& subtypes = type->GetQelSubClasses();
    positions += type->GetMemberNames().size();
    // The list of supertypes of a root is not empty: it has one entry, and a longer one means that
    // there is a supertype.
    roots += type->GetQelSuperClasses().size() == 1 ? 1 : 0;
    lists += subtypes.empty() ? 0 : 1;
    entries.insert(entries.end(), subtypes.begin(), subtypes.end());

    // Counts the starts that the number has reached: 410 gives chunk 0, 411 gives 1 and 1594 gives
    // 3. These bounds and the expected calls below belong together, as a moved bound shifts types
    // from one total to the next.
    const std::array chunkStarts = {411, 812, 1213};
    const auto chunk = std::count_if(chunkStarts.begin(), chunkStarts.end(), [&](int start) {
      return type->GetTypeNumberOfEntity() >= start;
    });
    // Added once for each type: one with a single supertype entry, no subtypes and three names
    // counts 1 + 0 + 3 + 2 = 6.
    const std::size_t droppedStartTexts = 2;
    addCalls.at(chunk) += type->GetQelSuperClasses().size() + subtypes.size() +
                          type->GetMemberNames().size() + droppedStartTexts;
  }
  ExpectTotal("positions", positions, 5179);
  ExpectTotal("entity types without a supertype", roots, 404);
  ExpectTotal("subtype lists", lists, 410);
  ExpectTotal("entries of subtype lists", entries.size(), 5212);
  const auto ofOtherSchemas = std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
    return !entry.starts_with("STEP_KOVIX::");
  });
  ExpectTotal("entries of other schemas", static_cast<std::size_t>(ofOtherSchemas), 2064);
  const std::array<std::size_t, 4> expectedCalls = {4841, 4983, 5099, 3362};
  for (std::size_t chunk = 0; chunk < addCalls.size(); ++chunk) {
    ExpectTotal("texts added by Init" + std::to_string(chunk), addCalls[chunk],
                expectedCalls[chunk]);
  }
}

TEST(Sweep, EveryLiteralByTextAndByValue) {
  const std::vector<sweep::Enumeration> enumerations = sweep::Enumerations();
  std::size_t total = 0;
  for (const auto& [name, holder, setByValue, literals] : enumerations) {
    SCOPED_TRACE(name);
    int position = 0;
    for (const auto& [text, enumerator] : literals) {
      // The enumerators must be 0, 1, 2 and so on, in the order of the literals.
      EXPECT_EQ(enumerator, position++);
      // Reset before each literal, so that a setter without effect cannot pass on what the last
      // one left.
      holder->SetNotProvided(true);
      setByValue(*holder, enumerator);
      EXPECT_EQ(holder->GetQelEnumerationString(), text);
    }
    // The way back, from text to value, over the same holder.
    for (const auto& [text, enumerator] : literals) {
      holder->SetNotProvided(true);
      holder->SetQelEnumeration(text);
      EXPECT_EQ(holder->GetQelEnumeration(), enumerator);
    }
    total += literals.size();
  }
  ExpectTotal("enumerations", enumerations.size(), 82);
  ExpectTotal("literals", total, 434);
}

TEST(Sweep, EveryMembershipTestAnswersBothWays) {
  const std::vector<sweep::MembershipTest> tests = sweep::MembershipTests();
  std::set<std::string> selects;
  for (const auto& [select, type, takesAdmin, apply] : tests) {
    SCOPED_TRACE(std::string(select) + "::Is" + type);
    selects.insert(select);
    // A new admin for each test, so that the numbers 1 and 2 are free again.
    QelObjectAdmin admin;
    Create(admin, "FILE_NAME", 1);
    QelSelect value;
    value.SetQelLink(1);
    // The answer for a link to a FILE_NAME must be no, so no select tested here may come to accept
    // that type.
    EXPECT_FALSE(apply(value, &admin));
    // A test that takes an admin is given a link to an instance of the type, #2. The others are
    // given the type's name, added to the value that was just refused.
    if (takesAdmin) {
      value.SetQelLink(Create(admin, type, 2).GetEntityNumber());
    } else {
      value.AddQelSelectTypeName(type);
    }
    EXPECT_TRUE(apply(value, &admin));
  }
  ExpectTotal("selects", selects.size(), 164);
  ExpectTotal("membership tests of selects", tests.size(), 583);
}

}  // namespace
}  // namespace QEL_BASE
