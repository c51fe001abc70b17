// Classes, records and a utility of a host's own, on the base runtime. Each test registers the
// records that it needs, so that in a process of its own their first lookups meet as at load.
#include <QelKOVIX/QelKOVIX.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Support.h"

// Named, so that the line of the log has a name to show.
namespace host {

// Reports from its constructor, which asks the registry for the class being constructed.
struct Reporting : virtual QEL_BASE::QelEntity {
  Reporting() { QEL_BASE::QelLog::Report(this, "made", QEL_BASE::QelLogLevel::Info); }
  Reporting(const Reporting& other) = default;
  static QelEntity* New() { return new Reporting; }
};

std::string NameOf(const QEL_BASE::QelEntity& entity) {
  try {
    return entity.GetQelClassName();
  } catch (const std::logic_error&) {
    return "unknown";
  }
}

// Has its own name looked up on another thread, and waits for the answer.
struct Asking : virtual QEL_BASE::QelEntity {
  Asking() : answer(std::async(std::launch::async, [this] { return NameOf(*this); }).get()) {}
  Asking(const Asking& other) = default;
  static QelEntity* New() { return new Asking; }

  std::string answer;
};

struct Widget : virtual QEL_BASE::QelEntity {
  static QelEntity* New() { return new Widget; }
};

struct Late : virtual QEL_BASE::QelEntity {
  static QelEntity* New() { return new Late; }
};

// The first trial runs out of memory.
struct Scarce : virtual QEL_BASE::QelEntity {
  static QelEntity* New() {
    static bool failed = false;
    if (!std::exchange(failed, true)) throw std::bad_alloc();
    return new Scarce;
  }
};

// Reports from its constructor, and keeps how deep such constructors have nested on one thread.
struct Nested : virtual QEL_BASE::QelEntity {
  Nested() {
    static thread_local int depth = 0;
    deepest = std::max(deepest, ++depth);
    QEL_BASE::QelLog::Report(this, "made", QEL_BASE::QelLogLevel::Info);
    --depth;
  }
  Nested(const Nested& other) = default;
  static QelEntity* New() { return new Nested; }

  static inline int deepest = 0;
};

// Takes most of the patience of a lookup to make: two in turn outlast it.
template <int kId>
struct Slow : virtual QEL_BASE::QelEntity {
  Slow() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }
  Slow(const Slow& other) = default;
  static QelEntity* New() { return new Slow; }
};

// Slow to make, so that lookups on other threads meet its trial.
struct Gadget : STEP_KOVIX::CARTESIAN_POINT {
  Gadget() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
  Gadget(const Gadget& other) = default;
  static QelEntity* New() { return new Gadget; }
};

// Subclasses of a schema's class that have no record: one names itself, the other does not.
struct Named : STEP_KOVIX::CARTESIAN_POINT {
  const std::string& GetQelClassName() const override {
    static const std::string kName = "MY_POINT";
    return kName;
  }
};
struct Plain : STEP_KOVIX::CARTESIAN_POINT {};

struct Utility : QEL_BASE::QelUtility {
  Utility() { RegisterImplementation(this); }
  void ResolveInverseRelations(QEL_BASE::QelAbstractObjectAdmin* /*admin*/) override {}
};

}  // namespace host

namespace QEL_BASE {
namespace {

using STEP_KOVIX::CARTESIAN_POINT;

// Records stay for the life of the process, so a second run of a test finds its own.
void Register(const std::string& name, QelEntityRuntimeType::Factory factory) {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  if (registry.GetEntityRuntimeType(name, "HOST") != nullptr) return;
  registry.RegisterEntityRuntimeType(
      new QelEntityRuntimeType(name, "HOST", factory, 0, 0, 0, false, nullptr, nullptr, nullptr, 0),
      "");
}

// Fails rather than hangs. A thread that hangs is left behind, with references into the caller's
// frame: the test has failed by then, and the process ends with it.
void RunWithin(const std::function<void()>& act) {
  std::packaged_task<void()> task(act);
  std::future<void> done = task.get_future();
  std::thread(std::move(task)).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "it hangs";
  done.get();
}

template <class Entity>
QelEntityPtr CopyOf(const QelEntity& entity) {
  return QelEntityPtr(new Entity(dynamic_cast<const Entity&>(entity)));
}

void ReportFromAConstructorWithoutASink() {
  Register("REPORTING", &host::Reporting::New);
  QelObjectAdmin admin;
  testing::internal::CaptureStderr();
  QelEntity& made = *admin.CreateEntity("REPORTING", "HOST", 1);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_THAT(lines, testing::EndsWith("[level 2] REPORTING #0: made\n"));
  EXPECT_EQ(made.GetQelClassName(), "REPORTING");
  EXPECT_EQ(CopyOf<host::Reporting>(made)->GetQelClassName(), "REPORTING");
}

void LeaveOutFactoriesThatMakeNothing() {
  Register("NOTHING", [] { return static_cast<QelEntity*>(nullptr); });
  Register("REFUSING", []() -> QelEntity* { throw std::domain_error("abstract"); });
  Register("WIDGET", &host::Widget::New);
  QelObjectAdmin admin;
  EXPECT_EQ(CopyOf<CARTESIAN_POINT>(Create(admin, "CARTESIAN_POINT", 1))->GetQelClassName(),
            "CARTESIAN_POINT");
  EXPECT_EQ(host::Widget().GetQelClassName(), "WIDGET");  // Its record comes after theirs.
  EXPECT_THAT([&] { admin.CreateEntity("NOTHING", "HOST", 2); }, FailsWith("HOST::NOTHING"));
  EXPECT_THAT([&] { admin.CreateEntity("REFUSING", "HOST", 2); }, FailsWith("abstract"));
  EXPECT_EQ(admin.GetEntities().size(), 1);
}

void WithdrawADestroyedUtility() {
  auto first = std::make_unique<host::Utility>();
  auto second = std::make_unique<host::Utility>();
  first.reset();  // Displaced already: leaves the registration alone.
  EXPECT_EQ(QelUtility::GetInstance(false), second.get());
  second.reset();
  EXPECT_EQ(QelUtility::GetInstance(false), nullptr);
}

void NameTheClassInTheDefaultLine() {
  QelLog::SetSink(nullptr);
  host::Named named;
  host::Plain plain;
  testing::internal::CaptureStderr();
  QelLog::Report(&named, "not implemented so far", QelLogLevel::Warning);
  QelLog::Report(&plain, "not implemented so far", QelLogLevel::Warning);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[level 1] MY_POINT #0: not implemented so far\n"
            "[level 1] host::Plain #0: not implemented so far\n");
}

struct HostCase {
  const char* name;
  void (*run)();
};

void PrintTo(const HostCase& item, std::ostream* out) { *out << item.name; }

class HostClass : public testing::TestWithParam<HostCase> {};

TEST_P(HostClass, IsBorne) { RunWithin(GetParam().run); }

INSTANTIATE_TEST_SUITE_P(
    Items, HostClass,
    testing::Values(HostCase{"ReportFromAConstructorWithoutASink",
                             ReportFromAConstructorWithoutASink},
                    HostCase{"LeaveOutFactoriesThatMakeNothing", LeaveOutFactoriesThatMakeNothing},
                    HostCase{"WithdrawADestroyedUtility", WithdrawADestroyedUtility},
                    HostCase{"NameTheClassInTheDefaultLine", NameTheClassInTheDefaultLine}),
    [](const testing::TestParamInfo<HostCase>& item) { return std::string(item.param.name); });

// The lookup on the other thread meets the trial that waits for it, and answers after a second.
TEST(HostRegistry, AConstructorMayWaitForALookupOnAnotherThread) {
  Register("ASKING", &host::Asking::New);
  RunWithin([] {
    QelObjectAdmin admin;
    EXPECT_EQ(dynamic_cast<host::Asking&>(*admin.CreateEntity("ASKING", "HOST", 1)).answer,
              "ASKING");
  });
}

// A lookup from within a trial answers from what is known, and so starts no trial of its own.
TEST(HostRegistry, TrialsDoNotNest) {
  for (int record = 0; record < 50; ++record) {
    Register("NESTED_" + std::to_string(record), &host::Nested::New);
  }
  QelObjectAdmin admin;
  testing::internal::CaptureStderr();
  EXPECT_EQ(admin.CreateEntity("NESTED_0", "HOST", 1)->GetQelClassName(), "NESTED_0");
  std::ignore = testing::internal::GetCapturedStderr();
  EXPECT_EQ(host::Nested::deepest, 2);  // The instance, and within it one trial.
}

// Each trial that a lookup meets on another thread gets the whole patience.
TEST(HostRegistry, ALookupWaitsForEachTrialThatItMeets) {
  std::ignore = host::NameOf(host::Plain());  // Every record so far has been tried.
  Register("SLOW_A", &host::Slow<1>::New);
  Register("SLOW_B", &host::Slow<2>::New);
  const QelEntityPtr prototype =
      QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType("SLOW_B", "HOST")->CreateInstance();
  const auto lookUp = [&] { return host::NameOf(*CopyOf<host::Slow<2>>(*prototype)); };
  RunWithin([&] {
    auto first = std::async(std::launch::async, lookUp);  // Tries A, then B.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto second = std::async(std::launch::async, lookUp);  // Waits for each in turn.
    EXPECT_EQ(first.get(), "SLOW_B");
    EXPECT_EQ(second.get(), "SLOW_B");
  });
}

TEST(HostRegistry, MemoryThatRunsOutInATrialIsNoAnswer) {
  Register("SCARCE", &host::Scarce::New);
  EXPECT_THROW(host::Scarce().GetQelClassName(), std::bad_alloc);
  EXPECT_EQ(host::Scarce().GetQelClassName(), "SCARCE");  // Tried again.
}

// Every thread copies and queries the same instances at once, while another registers records.
TEST(HostRegistry, ThreadsCopyAndQueryAtOnce) {
  Register("GADGET", &host::Gadget::New);
  struct Sample {
    QelEntityPtr prototype;
    QelEntityPtr (*copy)(const QelEntity&);
    const char* name;
  };
  const auto make = [](const char* name, const char* schema) {
    return QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType(name, schema)->CreateInstance();
  };
  std::vector<Sample> samples;
  samples.push_back(
      {make("CARTESIAN_POINT", "STEP_KOVIX"), CopyOf<CARTESIAN_POINT>, "CARTESIAN_POINT"});
  samples.push_back({make("SI_UNIT", "STEP_KOVIX"), CopyOf<STEP_KOVIX::SI_UNIT>, "SI_UNIT"});
  samples.push_back({make("GADGET", "HOST"), CopyOf<host::Gadget>, "GADGET"});

  constexpr int kThreads = 16;
  constexpr int kRounds = 20;
  std::vector<std::string> expected;
  for (int round = 0; round < kRounds; ++round) {
    for (const Sample& sample : samples) expected.emplace_back(sample.name);
    expected.emplace_back("unknown");
  }
  std::vector<std::vector<std::string>> answers(kThreads);
  RunWithin([&] {
    std::latch start(kThreads + 1);
    std::vector<std::jthread> threads;
    threads.reserve(kThreads + 1);
    for (std::vector<std::string>& answer : answers) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
          for (const Sample& sample : samples) {
            answer.push_back(host::NameOf(*sample.copy(*sample.prototype)));
          }
          answer.push_back(host::NameOf(host::Plain()));
        }
      });
    }
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int late = 0; late < 100; ++late) {
        Register("LATE_" + std::to_string(late), &host::Late::New);
      }
    });
  });
  for (const std::vector<std::string>& answer : answers) EXPECT_EQ(answer, expected);
}

}  // namespace
}  // namespace QEL_BASE
