// This program replaces the allocation functions, to count blocks and to make a chosen one fail.
#include <QelKOVIX/entities/geometry/TRIMMED_CURVE.h>
#include <QelKOVIX/types/TRIMMING_SELECT.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <tuple>

#include "HostSupport.h"
#include "ManyClasses.h"

namespace {

long liveBlocks = 0;
long untilFailure = -1;

void* Allocate(std::size_t size) noexcept {
  if (untilFailure >= 0 && untilFailure-- == 0) return nullptr;
  ++liveBlocks;
  return std::malloc(size + 1);
}

[[gnu::noinline]] void Release(void* block) noexcept {
  if (block != nullptr) --liveBlocks;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;

const std::string kLongText(40, 'x');

// Runs `act` on a new subject with the first allocation failing, then the second, and so on until
// it succeeds. After each failure `check` sees the subject, and when that is gone nothing may be
// left. Gives how many blocks the success leaves once its subject is gone.
template <class Subject, class Prepare, class Act, class Check>
long FailEachAllocation(Prepare prepare, Act act, Check check) {
  // The first admin of the process makes the store of admin numbers, which stays: make it here.
  { const QelObjectAdmin first; }
  for (long failing = 0;; ++failing) {
    const long before = liveBlocks;
    bool failed = false;
    {
      Subject subject;
      prepare(subject);
      untilFailure = failing;
      try {
        act(subject);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      untilFailure = -1;
      if (failed) check(subject);
    }
    if (!failed) {
      EXPECT_GT(failing, 0);
      return liveBlocks - before;
    }
    EXPECT_EQ(liveBlocks, before) << "with allocation " << failing << " failing";
  }
}

void AddCurve(QelObjectAdmin& admin) {
  auto& curve = Create<TRIMMED_CURVE>(admin, "TRIMMED_CURVE", 1);
  curve.name.SetQelString(kLongText);
  for (QelAggregation* trim : {&curve.trim_1, &curve.trim_2}) {
    auto* select = new TRIMMING_SELECT;
    trim->AddValue(select);
    select->AddQelSelectTypeName(kLongText);
    select->AddValue(new QelString(kLongText));
    trim->AddValue(new QelLink(2));
  }
}

TEST(AllocationFailure, CreatingLeavesTheAdminAsItWas) {
  for (const int number : {2, 200, INT_MAX}) {
    const long left = FailEachAllocation<QelObjectAdmin>(
        AddCurve, [&](QelObjectAdmin& admin) { Create(admin, "CARTESIAN_POINT", number); },
        [&](QelObjectAdmin& admin) {
          EXPECT_EQ(admin.GetEntities().size(), 1U);
          EXPECT_EQ(admin.GetEntityByNumber(number), nullptr);
          EXPECT_EQ(RecordOf("CARTESIAN_POINT")->GetInstanceList(admin.GetAdminId()), nullptr);
          QelEntity* retried = &Create(admin, "CARTESIAN_POINT", number);
          EXPECT_EQ(admin.GetEntityByNumber(number), retried);
        });
    EXPECT_EQ(left, 0);
  }
}

TEST(AllocationFailure, CopyingAndAssigningAnEntityLeakNothing) {
  const auto curveOf = [](QelObjectAdmin& admin) -> TRIMMED_CURVE& {
    return dynamic_cast<TRIMMED_CURVE&>(*admin.GetEntityByNumber(1));
  };
  const long left = FailEachAllocation<QelObjectAdmin>(
      AddCurve,
      [&](QelObjectAdmin& admin) {
        const QelEntityPtr copy(new TRIMMED_CURVE(curveOf(admin)));
        curveOf(admin) = dynamic_cast<TRIMMED_CURVE&>(*copy);
      },
      [&](QelObjectAdmin& admin) {
        EXPECT_EQ(curveOf(admin).trim_2.GetQelElements()->size(), 2U);
      });
  EXPECT_EQ(left, 0);
}

TEST(AllocationFailure, AFailedAdditionKeepsTheWithdrawnElements) {
  const long left = FailEachAllocation<QelAggregation>(
      [](QelAggregation& list) {
        list.AddValue(new QelLink(1));
        list.AddValue(new QelLink(2));
        list.SetNotProvided(true);
      },
      [](QelAggregation& list) { list.AddValue(new QelLink(3)); },
      [](QelAggregation& list) {
        EXPECT_EQ(list.ToString(), "$");
        list.SetNotProvided(false);
        EXPECT_EQ(list.ToString(), "(#1,#2)");
      });
  EXPECT_EQ(left, 0);
}

TEST(AllocationFailure, DestroyingNestedValuesAllocatesNothing) {
  const long before = liveBlocks;
  auto* outermost = new QelAggregation;
  QelAttribute* open = outermost;
  for (int level = 0; level < 1000; ++level) {
    QelAttribute* inner =
        level % 2 == 0 ? static_cast<QelAttribute*>(new QelSelect) : new QelAggregation;
    open->AddValue(inner);
    open->AddValue(new QelReal(level));
    open = inner;
  }
  untilFailure = 0;
  delete outermost;  // Were an allocation tried, its failure would end the program here.
  untilFailure = -1;
  EXPECT_EQ(liveBlocks, before);
}

TEST(AllocationFailure, AnElementThatCannotBeAddedIsDeleted) {
  EXPECT_EQ(
      FailEachAllocation<QelSelect>([](QelSelect& select) { select.SetQelReal(1); },
                                    [](QelSelect& select) { select.AddValue(new QelLink(1)); },
                                    [](QelSelect& select) { EXPECT_EQ(select.ToString(), "1."); }),
      0);

  const long before = liveBlocks;
  EXPECT_THROW(QelString().AddValue(new QelLink(1)), std::invalid_argument);
  EXPECT_EQ(liveBlocks, before);
}

struct Strained : virtual QelEntity {
  static QelEntity* New() { return new Strained; }
};

// A host's record of `Strained`, which counts its destructions.
struct StrainedRecord : QelEntityRuntimeType {
  StrainedRecord()
      : QelEntityRuntimeType("STRAINED", "HOST", &Strained::New, 0, 0, 0, false, nullptr, nullptr,
                             nullptr, 0) {}
  StrainedRecord(const StrainedRecord&) = delete;
  StrainedRecord& operator=(const StrainedRecord&) = delete;
  ~StrainedRecord() override { ++destroyed; }
  static inline int destroyed = 0;
};

// A registration of a record of `Strained`, which the registry owns from the call on.
struct StrainedRegistration {
  QelEntityRuntimeType* record = new StrainedRecord;
};

// Memory runs out at each point of a registration in turn, also where the list of records and both
// tables grow: 2,048 records, each of its own class, come first. Each failure frees the record and
// leaves the registry as it was; the registration that succeeds is found by names and by class.
TEST(AllocationFailure, ARegistrationThatFailsFreesItsRecord) {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  const std::size_t first = registry.GetEntityRuntimeTypes().size();  // Of a class each.
  ASSERT_LE(2048 - first, host::kManyFactories.size());
  for (std::size_t filler = first; filler < 2048; ++filler) {
    Register("FILLER_" + std::to_string(filler), host::kManyFactories.at(filler - first));
  }
  int failures = 0;
  std::ignore = FailEachAllocation<StrainedRegistration>(
      [](StrainedRegistration& /*registration*/) {},
      [&](StrainedRegistration& registration) {
        registry.RegisterEntityRuntimeType(registration.record, "");
      },
      [&](StrainedRegistration& /*registration*/) {
        EXPECT_EQ(StrainedRecord::destroyed, ++failures);
        EXPECT_EQ(registry.GetEntityRuntimeType("STRAINED", "HOST"), nullptr);
        EXPECT_EQ(registry.GetEntityRuntimeTypes().size(), 2048U);
        EXPECT_THROW(Strained().GetQelClassName(), std::logic_error);
      });
  EXPECT_EQ(StrainedRecord::destroyed, failures);
  EXPECT_NE(registry.GetEntityRuntimeType("STRAINED", "HOST"), nullptr);
  EXPECT_EQ(Strained().GetQelClassName(), "STRAINED");
  EXPECT_EQ(registry.GetEntityRuntimeType("FILLER_" + std::to_string(first), "HOST")
                ->CreateInstance()
                ->GetQelClassName(),
            "FILLER_" + std::to_string(first));
}

}  // namespace
}  // namespace STEP_KOVIX
