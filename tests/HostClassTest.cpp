// A host's own records, utility and classes with the log, on the base runtime. Each test registers
// the records that it needs, and finds them again where the process has run it before.
#include <QelKOVIX/QelKOVIX.h>

#include <array>
#include <barrier>
#include <memory>
#include <string>
#include <thread>

#include "HostSelects.h"
#include "HostSupport.h"
#include "JoinedThread.h"

// Named, so that the line of the log has a name to show.
namespace host {

// Reports from its constructor, which asks the registry for the class being constructed.
struct Reporting : virtual QEL_BASE::QelEntity {
  Reporting() { QEL_BASE::QelLog::Report(this, "made", QEL_BASE::QelLogLevel::Info); }
  Reporting(const Reporting& other) = default;
  static QelEntity* New() { return new Reporting; }
};

// Subclasses of a schema's class that have no record: the first two name themselves, the next
// throws what is not an exception, and the last leaves it to its record.
struct Named : STEP_KOVIX::CARTESIAN_POINT {
  const std::string& GetQelClassName() const override {
    static const std::string kName = "MY_POINT";
    return kName;
  }
};
struct Multiline : STEP_KOVIX::CARTESIAN_POINT {
  const std::string& GetQelClassName() const override {
    static const std::string kName = "MY\nPOINT\n[level 0] forged";
    return kName;
  }
};
struct Throwing : STEP_KOVIX::CARTESIAN_POINT {
  const std::string& GetQelClassName() const override { throw 7; }
};
struct Plain : STEP_KOVIX::CARTESIAN_POINT {};

// Its record counts one explicit attribute more than the class answers.
struct Overcounted : STEP_KOVIX::CARTESIAN_POINT {
  static QelEntity* New() { return new Overcounted; }
};

// Counts the instances that its factory makes.
struct Made : virtual QEL_BASE::QelEntity {
  static QelEntity* New() {
    ++made;
    return new Made;
  }
  static inline int made = 0;
};

struct Utility : QEL_BASE::QelUtility {
  Utility() { RegisterImplementation(this); }
  void ResolveInverseRelations(QEL_BASE::QelAbstractObjectAdmin* /*admin*/) override {}
};

}  // namespace host

namespace QEL_BASE {
namespace {

void ReportFromAConstructorWithoutASink() {
  Register("REPORTING", &host::Reporting::New);
  QelObjectAdmin admin;
  testing::internal::CaptureStderr();
  QelEntity& made = *admin.CreateEntity("REPORTING", "HOST", 1);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_THAT(lines, testing::EndsWith("[level 2] 'REPORTING' #0: made\n"));
  EXPECT_EQ(made.GetQelClassName(), "REPORTING");
  EXPECT_EQ(CopyOf<host::Reporting>(made)->GetQelClassName(), "REPORTING");
}

void WithdrawADestroyedUtility() {
  auto first = std::make_unique<host::Utility>();
  auto second = std::make_unique<host::Utility>();
  first.reset();  // Displaced already: leaves the registration alone.
  EXPECT_EQ(QelUtility::GetInstance(false), second.get());
  second.reset();
  EXPECT_EQ(QelUtility::GetInstance(false), nullptr);
}

// The schema's utility is destroyed on one thread while a host's registers on another. Whichever
// comes first, the host's stays registered.
void LeaveAUtilityThatRegistersMeanwhile() {
  constexpr int kRounds = 20000;
  std::barrier step(2);
  std::unique_ptr<STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility> ours;
  int lost = 0;
  JoinedThread destroying([&] {
    for (int round = 0; round < kRounds; ++round) {
      step.arrive_and_wait();  // Ours is registered.
      ours.reset();
      step.arrive_and_wait();
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    ours = std::make_unique<STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility>();
    step.arrive_and_wait();
    host::Utility theirs;
    step.arrive_and_wait();
    if (QelUtility::GetInstance(false) != &theirs) ++lost;
  }
  EXPECT_EQ(lost, 0);
}

void NameTheClassInTheDefaultLine() {
  QelLog::SetSink(nullptr);
  host::Named named;
  host::Multiline multiline;
  host::Throwing throwing;
  host::Plain plain;
  testing::internal::CaptureStderr();
  for (QelEntity* entity :
       std::initializer_list<QelEntity*>{&named, &multiline, &throwing, &plain}) {
    QelLog::Report(entity, "not implemented so far", QelLogLevel::Warning);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[level 1] 'MY_POINT' #0: not implemented so far\n"
            "[level 1] 'MY\\X\\0APOINT\\X\\0A[level 0] forged' #0: not implemented so far\n"
            "[level 1] host::Throwing #0: not implemented so far\n"
            "[level 1] host::Plain #0: not implemented so far\n");
}

void RefuseToWriteAMemberThatTheClassLacks() {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  if (registry.GetEntityRuntimeType("OVERCOUNTED", "HOST") == nullptr) {
    registry.RegisterEntityRuntimeType(
        new QelEntityRuntimeType("OVERCOUNTED", "HOST", &host::Overcounted::New, 3, 0, 2, false,
                                 nullptr, nullptr, nullptr, 0),
        "");
  }
  QelObjectAdmin admin;
  EXPECT_THAT([&] { admin.CreateEntity("OVERCOUNTED", "HOST", 1)->ToString(); },
              FailsWith("the class host::Overcounted has no member at the position 2"));
}

// A call that its arguments refuse runs no code of the host's.
void RefuseBadArgumentsBeforeTheFactoryRuns() {
  Register("MADE", &host::Made::New);
  QelObjectAdmin admin;
  admin.CreateEntity("MADE", "HOST", 1);
  const int made = host::Made::made;
  for (const int number : {0, -1, 1}) {
    EXPECT_THROW(admin.CreateEntity("MADE", "HOST", number), std::invalid_argument) << number;
  }
  EXPECT_EQ(host::Made::made, made);
}

// Copies a holder of a host's class again and again, once all threads have started, and counts
// the copies of copies that are not of the class whose copier it names.
template <class Holder, class Copied = Holder>
int CopyOnceStarted(std::barrier<>& start, const Holder& source) {
  start.arrive_and_wait();
  int wrong = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::unique_ptr<QelAttribute> again = CloneOf(Holder(source));
    const QelAttribute& copied = *again;
    if (typeid(copied) != typeid(Copied)) ++wrong;
  }
  return wrong;
}

// Threads that copy the holders of host's classes at once, each class numbered on the way, find
// every copy of its class.
void CopyHostsHoldersOnThreadsAtOnce() {
  NamingItsCopier<QelSelect> select;
  NamingItsCopier<NamingItsCopier<QelSelect>> innerSelect;
  NamingItsCopier<QelEnumeration> enumeration;
  NamingNoCopier<NamingItsCopier<QelEnumeration>> derivedEnumeration;
  select.Fill();
  innerSelect.Fill();
  enumeration.Fill();
  derivedEnumeration.Fill();
  std::barrier start(4);
  std::array<int, 4> wrong = {};
  {
    JoinedThread first([&] { wrong[0] = CopyOnceStarted(start, select); });
    JoinedThread second([&] { wrong[1] = CopyOnceStarted(start, innerSelect); });
    JoinedThread third([&] { wrong[2] = CopyOnceStarted(start, enumeration); });
    JoinedThread fourth([&] {
      wrong[3] = CopyOnceStarted<decltype(derivedEnumeration), NamingItsCopier<QelEnumeration>>(
          start, derivedEnumeration);
    });
  }
  EXPECT_EQ(wrong, (std::array<int, 4>{}));
}

class HostClass : public testing::TestWithParam<HostCase> {};

TEST_P(HostClass, IsBorne) { RunWithin(GetParam().run); }

INSTANTIATE_TEST_SUITE_P(
    Items, HostClass,
    testing::Values(
        HostCase{"ReportFromAConstructorWithoutASink", ReportFromAConstructorWithoutASink},
        HostCase{"WithdrawADestroyedUtility", WithdrawADestroyedUtility},
        HostCase{"LeaveAUtilityThatRegistersMeanwhile", LeaveAUtilityThatRegistersMeanwhile},
        HostCase{"NameTheClassInTheDefaultLine", NameTheClassInTheDefaultLine},
        HostCase{"RefuseToWriteAMemberThatTheClassLacks", RefuseToWriteAMemberThatTheClassLacks},
        HostCase{"RefuseBadArgumentsBeforeTheFactoryRuns", RefuseBadArgumentsBeforeTheFactoryRuns},
        HostCase{"CopyHostsHoldersOnThreadsAtOnce", CopyHostsHoldersOnThreadsAtOnce}),
    NameOfCase);

}  // namespace
}  // namespace QEL_BASE
