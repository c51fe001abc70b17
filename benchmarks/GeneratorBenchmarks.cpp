// What qelgen takes to read a schema, derive it and make its files, in memory: the real schema, and
// chains and a cycle that nest as deep as a schema may, whose time must grow with their length and
// no faster.
#include <benchmark/benchmark.h>

#include <string>

#include "Emitters.h"
#include "Reader.h"

namespace qelgen {
namespace {

// Entities of which each has the next as its supertype, so that each is declared before its
// supertype. They have no subtype lists, so the schema is refused, once it has been walked.
Files ChainOfSupertypes(int length) {
  std::string schema;
  for (int i = 0; i < length; ++i) {
    const std::string name = std::to_string(i);
    schema.append("entity E").append(name).append(" ").append(std::to_string(kFirstTypeNumber + i));
    if (i + 1 < length) schema.append(" < E").append(std::to_string(i + 1));
    schema.append("\n  a").append(name).append(" real\n");
  }
  return {{"entities/chain/chain.schema", schema}};
}

// Selects of which each holds the next, and the last an enumeration.
Files ChainOfSelects(int length) {
  std::string schema = "enumeration K\n  X\n";
  for (int i = 0; i < length; ++i) {
    schema.append("select S").append(std::to_string(i)).append("\n  P ");
    if (i + 1 < length) {
      schema.append("S").append(std::to_string(i + 1)).append("\n");
    } else {
      schema.append("K\n");
    }
  }
  return {{"types/chain.schema", schema}, {"entities/chain/p.schema", "entity P 11\n"}};
}

// Selects of which each holds the next, and the last the first and an enumeration: each answers
// the one enumeration, however long the cycle is.
Files CycleOfSelects(int length) {
  std::string schema = "enumeration K\n  X\n";
  for (int i = 0; i < length; ++i) {
    schema.append("select S").append(std::to_string(i)).append("\n  P S");
    schema.append(std::to_string((i + 1) % length)).append(i + 1 < length ? "\n" : " K\n");
  }
  return {{"types/cycle.schema", schema}, {"entities/cycle/p.schema", "entity P 11\n"}};
}

void Generating(benchmark::State& state, const Files& files) {
  bool isRefused = false;
  for ([[maybe_unused]] auto iteration : state) {
    try {
      benchmark::DoNotOptimize(Generate(ReadDeclarations(files), {}));
    } catch (const SchemaError&) {
      isRefused = true;
    }
  }
  state.SetLabel(isRefused ? "refused" : "generated");
  state.SetComplexityN(state.range(0));
}

void Chain(benchmark::State& state, Files (*make)(int)) {
  Generating(state, make(static_cast<int>(state.range(0))));
}
// Four lengths, each twice the one before, from `kShortest`, with the fit of their complexity. The
// library's ranges take powers of their multiplier, not doublings of a length.
template <int kShortest>
void FourDoublings(benchmark::internal::Benchmark* run) {
  for (int length = kShortest; length <= 8 * kShortest; length *= 2) run->Arg(length);
  run->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK_CAPTURE(Chain, OfSupertypes, ChainOfSupertypes)->Apply(FourDoublings<2500>);
BENCHMARK_CAPTURE(Chain, OfSelects, ChainOfSelects)->Apply(FourDoublings<625>);
BENCHMARK_CAPTURE(Chain, OfSelectsInACycle, CycleOfSelects)->Apply(FourDoublings<1250>);

void RealSchema(benchmark::State& state) { Generating(state, ReadSchemaFiles(SCHEMA_DIRECTORY)); }
BENCHMARK(RealSchema)->Arg(1584)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelgen

BENCHMARK_MAIN();
