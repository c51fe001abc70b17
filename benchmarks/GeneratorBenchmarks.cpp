// What qelgen takes to read a schema, derive it and make its files, in memory: the real schema, and
// chains, cycles and rings that nest as deep as a schema may, whose time must grow with their
// length and no faster, but where a shape says otherwise.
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

// The chain above, with its whole subtype lists: each names every descendant, each before its own
// ancestors, so they grow as the square of its length. Past the most ancestors that a class may
// have, it is refused as it is derived, after it was read.
Files ChainWithWholeLists(int length) {
  Files files = ChainOfSupertypes(length);
  std::string& lists = files["registration/chain.schema"];
  for (int i = length - 1; i > 0; --i) {
    lists.append("subtypes E").append(std::to_string(i)).append("\n");
    for (int j = 0; j < i; ++j) lists.append("  E").append(std::to_string(j)).append("\n");
  }
  return files;
}

// The selects S0 to S<length - 1>, of which the i-th holds the types that `typesOf(i)` names,
// beside the enumerations K and L, the select F of K and the entity P.
template <typename TypesOf>
Files Selects(int length, TypesOf typesOf) {
  std::string schema = "enumeration K\n  X\nenumeration L\n  X\nselect F\n  K\n";
  for (int i = 0; i < length; ++i) {
    schema.append("select S").append(std::to_string(i)).append("\n  ").append(typesOf(i));
    schema.append("\n");
  }
  return {{"types/selects.schema", schema}, {"entities/p/p.schema", "entity P 11\n"}};
}

std::string S(int i) { return std::string("S").append(std::to_string(i)); }

// Each holds the next, and the last an enumeration.
Files ChainOfSelects(int length) {
  return Selects(length,
                 [&](int i) { return std::string("P ") + (i + 1 < length ? S(i + 1) : "K"); });
}

// Each holds the next, and the last the first and an enumeration: each answers the one
// enumeration, however long the cycle is.
Files CycleOfSelects(int length) {
  return Selects(length, [&](int i) {
    return std::string("P ") + S((i + 1) % length) + (i + 1 == length ? " K" : "");
  });
}

// A cycle of which each holds the next and an enumeration.
Files CycleWithAnEnumerationEach(int length) {
  return Selects(length, [&](int i) { return S((i + 1) % length) + " K"; });
}

// A cycle of which each holds the next and a select of an enumeration.
Files CycleWithASelectEach(int length) {
  return Selects(length, [&](int i) { return S((i + 1) % length) + " F"; });
}

// A ring: each holds the next and the one before, and the first an enumeration.
Files Ring(int length) {
  return Selects(length, [&](int i) {
    return S((i + 1) % length) + " " + S((i + length - 1) % length) + (i == 0 ? " K" : "");
  });
}

// A chain of half the selects into a ring of the other half, which holds an enumeration.
Files TailIntoARing(int length) {
  const int tail = length / 2;
  const int ring = length - tail;
  return Selects(length, [&](int i) {
    if (i < tail) return std::string("P ") + S(i + 1);
    const int at = i - tail;
    return S(tail + (at + 1) % ring) + " " + S(tail + (at + ring - 1) % ring) +
           (at == ring / 2 ? " K" : "");
  });
}

// Cycles of eight selects, joined at the first select, which holds the first of each: one holds
// an enumeration in the first cycle, and one another in the last.
Files JoinedCycles(int length) {
  return Selects(length, [&](int i) {
    std::string types;
    if (i == 0) {
      for (int first = 1; first < length; first += 8) types.append(S(first)).append(" ");
      return types + "P";
    }
    types = S(i % 8 == 0 || i + 1 == length ? 0 : i + 1);
    if (i == 4) types += " K";
    if (i == length - 2) types += " L";
    return types;
  });
}

// A ring that reaches two enumerations, from its first select and from the one halfway round.
Files RingWithTwoEnumerations(int length) {
  return Selects(length, [&](int i) {
    return S((i + 1) % length) + " " + S((i + length - 1) % length) + (i == 0 ? " K" : "") +
           (i == length / 2 ? " L" : "");
  });
}

// Two cycles joined at their first select, of which each select of one holds an enumeration, and
// of the other another. Unlike the shapes above, it takes time that grows as the square of its
// length: generator/Selects.cpp says why.
Files TwoJoinedCycles(int length) {
  const int half = length / 2;
  return Selects(length, [&](int i) {
    if (i == 0) return S(1) + " " + S(half);
    return S(i + 1 == half || i + 1 == length ? 0 : i + 1) + (i < half ? " K" : " L");
  });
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
BENCHMARK_CAPTURE(Chain, OfSupertypesWithWholeLists, ChainWithWholeLists)
    ->Apply(FourDoublings<156>);
BENCHMARK_CAPTURE(Chain, OfSelects, ChainOfSelects)->Apply(FourDoublings<625>);
BENCHMARK_CAPTURE(Chain, OfSelectsInACycle, CycleOfSelects)->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsInACycleWithAnEnumerationEach, CycleWithAnEnumerationEach)
    ->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsInACycleWithASelectEach, CycleWithASelectEach)
    ->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsInARing, Ring)->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsIntoARing, TailIntoARing)->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsInJoinedCycles, JoinedCycles)->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsInARingWithTwoEnumerations, RingWithTwoEnumerations)
    ->Apply(FourDoublings<1250>);
BENCHMARK_CAPTURE(Chain, OfSelectsInTwoJoinedCycles, TwoJoinedCycles)->Apply(FourDoublings<625>);

void RealSchema(benchmark::State& state) { Generating(state, ReadSchemaFiles(SCHEMA_DIRECTORY)); }
BENCHMARK(RealSchema)->Arg(1584)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelgen

BENCHMARK_MAIN();
