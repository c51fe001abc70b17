/*
 * Sends entities through Accept and checks which Visit method gets them. A Visit method that is
 * not overridden reports its argument to the sink of QelLog, and the fixture's sink collects these
 * in `reported` for the tests to compare. The sink is shared by the whole program, so the fixture
 * sets it before each test and removes it after.
 */
#include <QelKOVIX/visitor/EXPRESS_CLASSES_KOVIX_Visitor.h>

#include <stdexcept>
#include <vector>

#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;
using testing::ElementsAre;

class Visitor : public testing::Test {
 protected:
  void SetUp() override {
    QelLog::SetSink([this](QelEntity* entity, const std::string& text, QelLogLevel level) {
      EXPECT_EQ(text, "not implemented so far");
      EXPECT_EQ(static_cast<int>(level), 1);
      reported.push_back(entity);
    });
  }
  // The sink holds a pointer to this fixture and must not outlive it.
  void TearDown() override { QelLog::SetSink(nullptr); }

  QelObjectAdmin admin;
  std::vector<QelEntity*> reported;
};

TEST_F(Visitor, AnOverrideGetsItsOwnTypeButNoSubtype) {
  struct Actions : EXPRESS_CLASSES_KOVIX_Visitor {
    void VisitACTION(ACTION* /*action*/) override { ++count; }
    int count = 0;
  } visitor;
  Create(admin, "ACTION", 1).Accept(&visitor);
  // A subtype goes to the Visit method of its own class, which is not overridden here, so it is
  // reported and the count stays at 1.
  QelEntity& subtype = Create(admin, "EXECUTED_ACTION", 2);
  subtype.Accept(&visitor);
  EXPECT_EQ(visitor.count, 1);
  EXPECT_THAT(reported, ElementsAre(&subtype));
}

TEST_F(Visitor, TheDefaultReportsTheOneEntityPartOrNull) {
  EXPRESS_CLASSES_KOVIX_Visitor visitor(&admin);
  EXPECT_EQ(EXPRESS_CLASSES_KOVIX_Visitor(visitor).GetAdmin(), &admin);

  QelEntity& diamond = Create(admin, "COAXIAL_ASSEMBLY_CONSTRAINT", 1);
  QelExternalMappingEntity external;
  diamond.Accept(&visitor);
  external.Accept(&visitor);
  visitor.VisitACTION(nullptr);
  visitor.VisitQelExternalMappingEntity(nullptr);
  // One report for each call, in order: an instance with several supertypes is not reported once
  // per part, and a null argument is reported as null.
  EXPECT_THAT(reported, ElementsAre(&diamond, &external, nullptr, nullptr));
}

TEST_F(Visitor, ANullOrForeignVisitorIsIgnored) {
  QelEntityVisitor foreign;
  Create(admin, "ACTION", 1).Accept(&foreign);
  Create(admin, "ACTION", 2).Accept(nullptr);
  EXPECT_THAT(reported, testing::IsEmpty());
}

TEST_F(Visitor, AnErrorInTheSinkReachesTheCaller) {
  // Takes the place of the fixture's sink, so nothing is collected here.
  QelLog::SetSink([](auto&&...) { throw std::runtime_error("disk full"); });
  EXPRESS_CLASSES_KOVIX_Visitor visitor;
  EXPECT_THAT([&] { Create(admin, "ACTION", 1).Accept(&visitor); }, FailsWith("disk full"));
}

TEST_F(Visitor, WithoutASinkReportsGoToStandardError) {
  QelLog::SetSink(nullptr);
  EXPRESS_CLASSES_KOVIX_Visitor visitor;
  testing::internal::CaptureStderr();
  Create(admin, "PLANE", 12).Accept(&visitor);
  QelExternalMappingEntity().Accept(&visitor);
  visitor.VisitPLANE(nullptr);
  // The three forms of a report: type and number, number 0 for an instance made without an admin,
  // and no entity at all for null.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[level 1] 'PLANE' #12: not implemented so far\n"
            "[level 1] 'QelExternalMappingEntity' #0: not implemented so far\n"
            "[level 1] not implemented so far\n");
}

}  // namespace
}  // namespace STEP_KOVIX
