// What is measured. Targets.cpp runs it and compares the results with our targets.
#include <QelBase/QelBase.h>
#include <QelKOVIX/entities/geometry/CARTESIAN_POINT.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>
#include <QelKOVIX/visitor/EXPRESS_CLASSES_KOVIX_Visitor.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OtherLibrary.h"

namespace {

using namespace QEL_BASE;
using STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Visitor;

const std::string kSchema = "STEP_KOVIX";

struct IdleVisitor : EXPRESS_CLASSES_KOVIX_Visitor {
  void VisitCARTESIAN_POINT(STEP_KOVIX::CARTESIAN_POINT* /*point*/) override {}
};

// Times `call` on one point. The compiler is told nothing about the point or the visitor.
template <class Call>
void TimeCall(benchmark::State& state, Call call) {
  QelObjectAdmin admin;
  IdleVisitor idle;
  QelEntity* point = admin.CreateEntity("CARTESIAN_POINT", kSchema, 1);
  QelEntityVisitor* visitor = &idle;
  benchmark::DoNotOptimize(point);
  benchmark::DoNotOptimize(visitor);
  // Many calls to a round, or the loop's own place in the code would weigh as much as a call.
  constexpr int kBatch = 16;
  while (state.KeepRunningBatch(kBatch)) {
#pragma GCC unroll 16
    for (int i = 0; i < kBatch; ++i) {
      call(point, visitor);
      benchmark::ClobberMemory();
    }
  }
}

void BareVirtualCall(benchmark::State& state) {
  TimeCall(state, [](QelEntity* point, QelEntityVisitor*) { point->GetEntityNumber(); });
}
BENCHMARK(BareVirtualCall);

void GetMemberByIndex(benchmark::State& state) {
  TimeCall(state, [](QelEntity* point, QelEntityVisitor*) { point->GetMember(1); });
}
BENCHMARK(GetMemberByIndex);

void BareCastAndCall(benchmark::State& state) {
  TimeCall(state, [](QelEntity*, QelEntityVisitor* visitor) {
    if (auto* ours = dynamic_cast<EXPRESS_CLASSES_KOVIX_Visitor*>(visitor)) {
      ours->VisitCARTESIAN_POINT(nullptr);
    }
  });
}
BENCHMARK(BareCastAndCall);

void Accept(benchmark::State& state) {
  TimeCall(state, [](QelEntity* point, QelEntityVisitor* visitor) { point->Accept(visitor); });
}
BENCHMARK(Accept);

// A copy finds its record by its class.
QelEntityPtr CopyOfAPoint() {
  QelObjectAdmin admin;
  return QelEntityPtr(new STEP_KOVIX::CARTESIAN_POINT(dynamic_cast<STEP_KOVIX::CARTESIAN_POINT&>(
      *admin.CreateEntity("CARTESIAN_POINT", kSchema, 1))));
}

void LookUpByClass(benchmark::State& state) {
  const QelEntityPtr copy = CopyOfAPoint();
  QelEntity* entity = copy.get();
  benchmark::DoNotOptimize(entity);
  for ([[maybe_unused]] auto iteration : state)
    benchmark::DoNotOptimize(&entity->GetQelClassName());
}
BENCHMARK(LookUpByClass);

// An instance made in a library that hides its symbols, whose class has an object of type
// information there and another here, where its record was registered.
void LookUpByClassOfAnotherLibrary(benchmark::State& state) {
  static const bool kRegistered = [] {
    QelRuntimeRegistry::GetInstance()->RegisterEntityRuntimeType(
        new QelEntityRuntimeType("DUPLICATED", "HOST", &host::MODEL::Duplicated::New, 0, 0, 0,
                                 false, nullptr, nullptr, nullptr, 0),
        "");
    return true;
  }();
  benchmark::DoNotOptimize(kRegistered);
  const QelEntityPtr made = host::MODEL::DuplicatedOfOtherLibrary();
  QelEntity* entity = made.get();
  benchmark::DoNotOptimize(entity);
  for ([[maybe_unused]] auto iteration : state)
    benchmark::DoNotOptimize(&entity->GetQelClassName());
}
BENCHMARK(LookUpByClassOfAnotherLibrary);

void CopyAndLookUp(benchmark::State& state) {
  TimeCall(state, [](QelEntity* point, QelEntityVisitor* /*visitor*/) {
    const QelEntityPtr copy(
        new STEP_KOVIX::CARTESIAN_POINT(dynamic_cast<STEP_KOVIX::CARTESIAN_POINT&>(*point)));
    benchmark::DoNotOptimize(&copy->GetQelClassName());
  });
}
BENCHMARK(CopyAndLookUp);

// A host's select class that leaves its copies to the base's copy constructor.
class Shade : public QelSelect {
 public:
  Shade() : QelSelect(&kClass) {}

 private:
  static constexpr QelSelectClass kClass{&CopyAs<Shade>, {}};
};

// An entity of a host's that holds one, which holds another in a list: a copy takes the class of
// each, the inner one through its copier.
struct Shaded : STEP_KOVIX::CARTESIAN_POINT {
  Shade shade;
};

void CopyOfAnEntityThatHoldsAHostsSelect(benchmark::State& state) {
  Shaded source;
  auto* inner = new Shade;
  inner->SetQelLink(1);
  source.shade.AddValue(inner);
  const Shaded* from = &source;
  benchmark::DoNotOptimize(from);
  for ([[maybe_unused]] auto iteration : state) {
    const Shaded copy(*from);
    benchmark::DoNotOptimize(&copy);
  }
}
BENCHMARK(CopyOfAnEntityThatHoldsAHostsSelect);

// Each thread works on its own copy or admin, after a round that warms its memory. Google Benchmark
// shows the time of a call on all threads together; Targets.cpp takes each thread's own.
template <int kCalls>
void OnThreads(benchmark::internal::Benchmark* benchmark) {
  benchmark->Threads(1)->Threads(2)->Threads(8)->Iterations(kCalls)->UseRealTime();
}

// Makes the calls of one round untimed, then times as many.
template <class Call>
void WarmThenTime(benchmark::State& state, Call call) {
  for (benchmark::IterationCount round = 0; round < state.max_iterations; ++round) call();
  for ([[maybe_unused]] auto iteration : state) call();
}

void LookUpByNamesOnThreads(benchmark::State& state) {
  const std::string type = "CARTESIAN_POINT";
  const std::string schema = kSchema;
  const QelRuntimeRegistry* registry = QelRuntimeRegistry::GetInstance();
  WarmThenTime(state,
               [&] { benchmark::DoNotOptimize(registry->GetEntityRuntimeType(type, schema)); });
}
BENCHMARK(LookUpByNamesOnThreads)->Apply(OnThreads<1'000'000>);

void LookUpByClassOnThreads(benchmark::State& state) {
  const QelEntityPtr copy = CopyOfAPoint();
  QelEntity* entity = copy.get();
  benchmark::DoNotOptimize(entity);
  WarmThenTime(state, [&] { benchmark::DoNotOptimize(&entity->GetQelClassName()); });
}
BENCHMARK(LookUpByClassOnThreads)->Apply(OnThreads<1'000'000>);

void CreateByNameOnThreads(benchmark::State& state) {
  const std::string type = "CARTESIAN_POINT";
  {  // Warms the memory that the timed admin then takes again.
    QelObjectAdmin warming;
    for (int number = 1; number <= state.max_iterations; ++number) {
      warming.CreateEntity(type, kSchema, number);
    }
  }
  QelObjectAdmin admin;
  int number = 0;
  for ([[maybe_unused]] auto iteration : state) {
    benchmark::DoNotOptimize(admin.CreateEntity(type, kSchema, ++number));
  }
}
BENCHMARK(CreateByNameOnThreads)->Apply(OnThreads<200'000>);

using Clock = std::chrono::steady_clock;

// What the timed work on one population cost.
struct Cost {
  std::chrono::duration<double> time;
  double heapBytes;
};

double HeapBytes() {
  const auto info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);  // With the allocator's own overhead.
}

template <class Work>
Cost Measure(Work work) {
  const double bytes = HeapBytes();
  const auto start = Clock::now();
  work();
  return {Clock::now() - start, HeapBytes() - bytes};
}

Cost Resolve(int links) {
  QelObjectAdmin admin;
  int number = 0;
  int context = 0;
  for (int link = 0; link < links; ++link) {
    if (link % 100 == 0) {
      context = ++number;
      admin.CreateEntity("GEOMETRIC_REPRESENTATION_CONTEXT", kSchema, context);
    }
    QelEntity* shape = admin.CreateEntity("SHAPE_REPRESENTATION", kSchema, ++number);
    shape->GetMember("context_of_items")->SetQelLink(context);
  }
  STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility utility;
  return Measure([&] { utility.ResolveInverseRelations(&admin); });
}

enum Value { ThreeReals, FourLinks, Link, Boolean, Real, Omitted };

void FillAttribute(QelAttribute& attribute, Value value) {
  switch (value) {
    case ThreeReals:
      for (int i = 1; i <= 3; ++i) attribute.AddValue(new QelReal(i));
      return;
    case FourLinks:
      for (int i = 1; i <= 4; ++i) attribute.AddValue(new QelLink(i));
      return;
    case Link:
      return attribute.SetQelLink(1);
    case Boolean:
      return attribute.SetQelEnumeration("T");
    case Real:
      return attribute.SetQelReal(1);
    case Omitted:
      return attribute.SetOmitted(true);
  }
}

Cost Create(int instances) {
  // Types in the proportions of a boundary representation, each with what follows its name.
  const std::vector<std::pair<std::string, std::vector<Value>>> mix = {
      {"CARTESIAN_POINT", {ThreeReals}},
      {"CARTESIAN_POINT", {ThreeReals}},
      {"CARTESIAN_POINT", {ThreeReals}},
      {"DIRECTION", {ThreeReals}},
      {"ORIENTED_EDGE", {Omitted, Omitted, Link, Boolean}},
      {"EDGE_CURVE", {Link, Link, Link, Boolean}},
      {"VECTOR", {Link, Real}},
      {"AXIS2_PLACEMENT_3D", {Link, Link, Link}},
      {"EDGE_LOOP", {FourLinks}},
      {"ADVANCED_FACE", {FourLinks, Link, Boolean}}};
  QelObjectAdmin admin;
  return Measure([&] {
    for (int number = 1; number <= instances; ++number) {
      const auto& [type, values] = mix[number % mix.size()];
      QelEntity* entity = admin.CreateEntity(type, kSchema, number);
      int position = 0;
      entity->GetMember(position)->SetQelString("NONE");
      for (const Value value : values) FillAttribute(*entity->GetMember(++position), value);
    }
  });
}

// Where a population gets its memory. A host's first has each page faulted in by the kernel, which
// on a virtual machine can cost several times as much as all that the library does.
enum class Pages { Mapped, Fresh };

void PerItem(benchmark::State& state, Cost (*run)(int items), Pages pages) {
  mallopt(M_MMAP_MAX, 0);  // With these two, only malloc_trim gives pages back.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  const auto items = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto iteration : state) {
    malloc_trim(0);
    if (pages == Pages::Mapped) run(items);
    const Cost cost = run(items);
    state.SetIterationTime(cost.time.count() / items);
    state.counters["bytes"] = cost.heapBytes / items;
  }
}

void Populations(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(1);
}
BENCHMARK_CAPTURE(PerItem, Resolve, Resolve, Pages::Mapped)->Apply(Populations);
BENCHMARK_CAPTURE(PerItem, ResolveOnFreshPages, Resolve, Pages::Fresh)->Apply(Populations);
BENCHMARK_CAPTURE(PerItem, Create, Create, Pages::Mapped)->Apply(Populations);
BENCHMARK_CAPTURE(PerItem, CreateOnFreshPages, Create, Pages::Fresh)->Apply(Populations);

void Start(benchmark::State& state, std::string host) {
  const std::array<char*, 2> arguments = {host.data(), nullptr};
  for ([[maybe_unused]] auto iteration : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, host.c_str(), nullptr, nullptr, arguments.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || status != 0) {
      state.SkipWithError("the host failed");
      break;
    }
  }
}
BENCHMARK_CAPTURE(Start, OurLink, START_HOST)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Start, DefaultLink, START_HOST_DEFAULT_LINK)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
