// Runs the benchmarks, and closes with their medians held against our targets.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Target {
  const char* description;
  const char* figure;
  const char* baseline;  // Null for an absolute limit.
  double limit;
};

constexpr std::array<Target, 11> kTargets = {{
    {"GetMember / bare virtual call", "GetMemberByIndex", "BareVirtualCall", 1.2},
    {"Accept / bare cast and call", "Accept", "BareCastAndCall", 1.2},
    {"resolving a link / bare cast and call", "PerItem/Resolve/1000000", "BareCastAndCall", 6},
    {"  the same with the page faults", "PerItem/ResolveOnFreshPages/1000000", "BareCastAndCall",
     6},
    {"resolving, a million / 100,000", "PerItem/Resolve/1000000", "PerItem/Resolve/100000", 1.5},
    {"heap bytes per instance", "PerItem/Create/1000000/bytes", nullptr, 340},
    // The time is not to grow; a tenth is allowed for noise.
    {"creating, a million / 100,000", "PerItem/Create/1000000", "PerItem/Create/100000", 1.1},
    {"start-up / with a default link", "Start/OurLink", "Start/DefaultLink", 0.85},
    // A thread's own cost, on 8 threads at once against on one.
    {"lookup by names, 8 threads / 1", "LookUpByNamesOnThreads/threads:8",
     "LookUpByNamesOnThreads/threads:1", 1.5},
    {"lookup by class, 8 threads / 1", "LookUpByClassOnThreads/threads:8",
     "LookUpByClassOnThreads/threads:1", 1.5},
    {"creating by name, 8 threads / 2", "CreateByNameOnThreads/threads:8",
     "CreateByNameOnThreads/threads:2", 1.3},
}};

class TargetReporter : public benchmark::ConsoleReporter {
 public:
  TargetReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      ConsoleReporter::ReportRuns({run});
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += '/' + run.run_name.args;
      if (!run.run_name.threads.empty()) name += '/' + run.run_name.threads;
      // Google Benchmark divides the time by the threads, to give the time of all together.
      figures_[name] = run.GetAdjustedRealTime() * static_cast<double>(run.threads);
      if (run.counters.contains("bytes")) figures_[name + "/bytes"] = run.counters.at("bytes");
    }
  }

  void Finalize() override {
    std::printf("\n%-40s %9s %8s\n", "Target", "measured", "at most");
    for (const auto& [description, figure, baseline, limit] : kTargets) {
      if (!figures_.contains(figure) || (baseline != nullptr && !figures_.contains(baseline))) {
        continue;  // Left out by --benchmark_filter.
      }
      const double value = figures_[figure] / (baseline != nullptr ? figures_[baseline] : 1);
      std::printf("%-40s %9.2f %8.2f  %s\n", description, value, limit,
                  value <= limit ? "met" : "MISSED");
    }
  }

 private:
  std::map<std::string, double> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
