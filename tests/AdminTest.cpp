/*
 * Tests the admin as the holder of numbered instances: their order, lookup by number, refused
 * input and the reuse of admin ids. The runtime type records are shared by the admins of the
 * process and give an instance list for each admin id, so several tests check that list as well as
 * the admin. The last test runs admins on eight threads with one utility between them.
 */
#include <QelKOVIX/entities/geometry/DIRECTION.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "JoinedThread.h"
#include "Support.h"

namespace QEL_BASE {
namespace {

using testing::ElementsAre;
using testing::Pointee;

TEST(Admin, ListsInstancesInCreationOrderAndByExactType) {
  unsigned int id = 0;
  {
    QelObjectAdmin admin;
    QelObjectAdmin other;
    id = admin.GetAdminId();
    QelEntity* first = &Create(admin, "POINT", 9);
    QelEntity* subtype = &Create(admin, "CARTESIAN_POINT", 5);
    QelEntity* last = &Create(admin, "POINT", 2);
    Create(other, "POINT", 9);

    EXPECT_THAT(admin.GetEntities(), ElementsAre(testing::Pointer(first), testing::Pointer(subtype),
                                                 testing::Pointer(last)));
    // The CARTESIAN_POINT is not listed under its supertype, nor is the other admin's POINT,
    // though it too has number 9.
    EXPECT_THAT(RecordOf("POINT")->GetInstanceList(id), Pointee(ElementsAre(first, last)));
    // A type without instances in this admin gives null, not an empty list.
    EXPECT_EQ(RecordOf("CURVE")->GetInstanceList(id), nullptr);
  }
  // The list must go with its admin: the id is given out again, and the next holder would
  // otherwise find dead instances.
  EXPECT_EQ(RecordOf("POINT")->GetInstanceList(id), nullptr);
}

TEST(Admin, TheNumberOfAnAdminThatIsGoneIsGivenAgain) {
  unsigned int id = 0;
  {
    QelObjectAdmin gone;
    id = gone.GetAdminId();
  }
  // Made before `other`, because the first admin to ask gets the freed id.
  QelObjectAdmin next;
  QelObjectAdmin other;
  EXPECT_EQ(next.GetAdminId(), id);
  EXPECT_NE(other.GetAdminId(), id);
}

TEST(Admin, RefusesBadInputAndStaysAsItWas) {
  QelObjectAdmin admin;
  QelEntity& point = Create(admin, "POINT", 7);
  EXPECT_THAT([&] { Create(admin, "PIONT", 8); }, FailsWith("PIONT"));
  EXPECT_THAT([&] { admin.CreateEntity("POINT", "AP242", 8); }, FailsWith("AP242"));
  // The process registers the schema's types alone.
  EXPECT_THAT([&] { admin.CreateEntity("POINT", "STEP_KOVIS", 8); },
              testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(
                  "unknown entity type 'POINT' of schema 'STEP_KOVIS': no type of that schema is "
                  "registered, only of 'STEP_KOVIX': the name may be misspelt, or its library not "
                  "linked or loaded, as --as-needed leaves it out of a host that includes none of "
                  "its headers")));
  EXPECT_THAT([&] { Create(admin, "CURVE", 7); }, FailsWith("7 is taken"));
  EXPECT_THAT([&] { Create(admin, "CURVE", 0); }, FailsWith("0 is below 1"));
  EXPECT_THAT([&] { Create(admin, "CURVE", -3); }, FailsWith("-3 is below 1"));
  // Number 8 is free, yet an instance that the admin already holds under 7 may not change its
  // number.
  EXPECT_THAT([&] { point.SetEntityNumber(8); }, FailsWith("#8"));

  EXPECT_EQ(admin.GetEntities().size(), 1U);
  EXPECT_EQ(point.GetEntityNumber(), 7);
  EXPECT_EQ(admin.GetEntityByNumber(8), nullptr);
  // A refused creation must not leave even an empty list in the record.
  EXPECT_EQ(RecordOf("CURVE")->GetInstanceList(admin.GetAdminId()), nullptr);
}

TEST(Admin, FindsDenseAndSparseNumbersGivenInAnyOrder) {
  std::vector<int> numbers(5000);
  std::iota(numbers.begin(), numbers.end(), 1);
  // Adds 8,192 to 1,073,741,824 by doubling, 18 numbers beyond the dense run, so that none occurs
  // twice.
  for (int shift = 13; shift < 31; ++shift) numbers.push_back(1 << shift);
  numbers.push_back(INT_MAX);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(1));

  QelObjectAdmin admin;
  for (const int number : numbers) Create(admin, "POINT", number);
  for (const int number : numbers) {
    ASSERT_NE(admin.GetEntityByNumber(number), nullptr) << number;
    EXPECT_EQ(admin.GetEntityByNumber(number)->GetEntityNumber(), number);
  }
  // Tries the lowest int, the values next to the valid range, the first number after the dense run
  // and the one just below the highest.
  for (const int absent : {INT_MIN, -1, 0, 5001, INT_MAX - 1}) {
    EXPECT_EQ(admin.GetEntityByNumber(absent), nullptr);
  }
  EXPECT_THAT([&] { Create(admin, "POINT", INT_MAX); }, FailsWith("taken"));
}

// Goes through all that admins share: the registry, the records' lists and the utility.
void FillResolveAndCopy(QelUtility& utility, int shapes) {
  QelObjectAdmin admin;
  QelEntity& context = Create(admin, "REPRESENTATION_CONTEXT", 1);
  auto& direction = Create<STEP_KOVIX::DIRECTION>(admin, "DIRECTION", 2);
  // The shapes take the numbers from 3 on, as 1 and 2 are in use, and each refers to the context,
  // #1.
  for (int i = 0; i < shapes; ++i)
    Create(admin, "REPRESENTATION", 3 + i).GetMember(2)->SetQelLink(1);
  utility.ResolveInverseRelations(&admin);

  // One link for each shape: with 3 shapes, #3 to #5 refer to the context and its inverse
  // aggregate holds 3. A second resolution would double that.
  EXPECT_THAT(dynamic_cast<QelAggregation&>(*context.GetMember(2)).GetQelElements(),
              Pointee(testing::SizeIs(shapes)));
  EXPECT_EQ(QelEntityPtr(new STEP_KOVIX::DIRECTION(direction))->GetQelClassName(), "DIRECTION");
}

TEST(Admin, SeparateAdminsWorkOnSeparateThreads) {
  // Declared before the threads, so that it is destroyed after them.
  STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility utility;
  std::vector<JoinedThread> threads;
  for (int thread = 1; thread <= 8; ++thread) {
    threads.emplace_back([&utility, thread] {
      // Each thread makes as many shapes as its own number, 1 to 8, so links that strayed between
      // admins would show as a wrong count.
      for (int round = 0; round < 200; ++round) FillResolveAndCopy(utility, thread);
    });
  }
}

}  // namespace
}  // namespace QEL_BASE
