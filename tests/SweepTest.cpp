// Every class, once. The totals are stated here so that a line lost from schema/ does not go
// unseen.
#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "Support.h"
#include "Sweep.h"

namespace QEL_BASE {
namespace {

std::vector<QelEntityRuntimeType*> AllTypes() {
  return QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes();
}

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
  const std::vector<std::string>& names = entity.GetMemberNames();
  const int count = entity.GetNofExplicitMembers() + entity.GetNofInverseMembers();
  ASSERT_EQ(std::ssize(names), count);
  std::set<QelAttribute*> holders;
  for (int position = 0; position < count; ++position) {
    std::vector<QelAttribute*> namesakes;
    for (const auto& [attribute, holder] : members) {
      if (attribute == names[position]) namesakes.push_back(holder);
    }
    ASSERT_FALSE(namesakes.empty()) << names[position];
    if (std::count(names.begin(), names.end(), names[position]) == 1)
      namesakes = {namesakes.back()};
    EXPECT_THAT(namesakes, testing::Contains(entity.GetMember(position))) << names[position];
    holders.insert(entity.GetMember(position));
  }
  EXPECT_EQ(std::ssize(holders), count);
  EXPECT_EQ(entity.GetMember(-1), nullptr);
  EXPECT_EQ(entity.GetMember(count), nullptr);
}

// `entity` is a sound instance of `type`, and all of its members are omitted.
void ExpectSoundAndOmitted(const QelEntityRuntimeType& type, QelEntity& entity) {
  const sweep::Arrival arrival = sweep::Dispatch(entity);
  ASSERT_EQ(arrival.method, type.GetQelClassName());
  EXPECT_EQ(arrival.argument, dynamic_cast<void*>(&entity));
  ExpectAnswersFrom(type, entity);
  ExpectNamesMatchTable(entity, arrival.members);
  for (const auto& [attribute, holder] : arrival.members)
    EXPECT_TRUE(holder->IsOmitted()) << attribute;
}

TEST(Sweep, EveryEntityTypeCreatedCopiedAndAssigned) {
  int number = 11;
  for (const QelEntityRuntimeType* type : AllTypes()) {
    SCOPED_TRACE(type->GetQelClassName());
    EXPECT_EQ(type->GetTypeNumberOfEntity(), number++);
    EXPECT_EQ(RecordOf(type->GetQelClassName()), type);

    // The one state that a holder of any kind can be given, and that a new one does not have.
    QelEntityPtr source = type->CreateInstance();
    for (const sweep::Member& member : sweep::Dispatch(*source).members)
      member.holder->SetOmitted(true);
    ExpectSoundAndOmitted(*type, *source);

    const QelEntityPtr copy = sweep::Dispatch(*source).copy;
    const QelEntityPtr assigned = type->CreateInstance();
    sweep::Dispatch(*assigned, source.get());
    source.reset();
    ExpectSoundAndOmitted(*type, *copy);
    ExpectSoundAndOmitted(*type, *assigned);
  }
  EXPECT_EQ(number, 1595);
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
    roots += type->GetQelSuperClasses().size() == 1 ? 1 : 0;
    lists += subtypes.empty() ? 0 : 1;
    entries.insert(entries.end(), subtypes.begin(), subtypes.end());

    const std::array chunkStarts = {411, 812, 1213};
    const auto chunk = std::count_if(chunkStarts.begin(), chunkStarts.end(), [&](int start) {
      return type->GetTypeNumberOfEntity() >= start;
    });
    const std::size_t droppedStartTexts = 2;
    addCalls.at(chunk) += type->GetQelSuperClasses().size() + subtypes.size() +
                          type->GetMemberNames().size() + droppedStartTexts;
  }
  EXPECT_EQ(positions, 5179U);
  EXPECT_EQ(roots, 404U);
  EXPECT_EQ(lists, 410U);
  EXPECT_EQ(entries.size(), 5212U);
  EXPECT_THAT(entries, testing::Contains(testing::StartsWith("STEP_KOVIX::")).Times(5212 - 2064));
  EXPECT_THAT(addCalls, testing::ElementsAre(4841, 4983, 5099, 3362));
}

TEST(Sweep, EveryLiteralByTextAndByValue) {
  const std::vector<sweep::Enumeration> enumerations = sweep::Enumerations();
  std::size_t total = 0;
  for (const auto& [name, holder, setByValue, literals] : enumerations) {
    SCOPED_TRACE(name);
    int position = 0;
    for (const auto& [text, enumerator] : literals) {
      EXPECT_EQ(enumerator, position++);
      holder->SetNotProvided(true);
      setByValue(*holder, enumerator);
      EXPECT_EQ(holder->GetQelEnumerationString(), text);
    }
    for (const auto& [text, enumerator] : literals) {
      holder->SetNotProvided(true);
      holder->SetQelEnumeration(text);
      EXPECT_EQ(holder->GetQelEnumeration(), enumerator);
    }
    total += literals.size();
  }
  EXPECT_EQ(enumerations.size(), 82U);
  EXPECT_EQ(total, 434U);
}

TEST(Sweep, EveryMembershipTestAnswersBothWays) {
  const std::vector<sweep::MembershipTest> tests = sweep::MembershipTests();
  std::set<std::string> selects;
  for (const auto& [select, type, takesAdmin, apply] : tests) {
    SCOPED_TRACE(std::string(select) + "::Is" + type);
    selects.insert(select);
    QelObjectAdmin admin;
    Create(admin, "FILE_NAME", 1);
    QelSelect value;
    value.SetQelLink(1);
    EXPECT_FALSE(apply(value, &admin));
    if (takesAdmin) {
      value.SetQelLink(Create(admin, type, 2).GetEntityNumber());
    } else {
      value.AddQelSelectTypeName(type);
    }
    EXPECT_TRUE(apply(value, &admin));
  }
  EXPECT_EQ(selects.size(), 164U);
  EXPECT_EQ(tests.size(), 583U);
}

}  // namespace
}  // namespace QEL_BASE
