// The grammars run on every scalar, name and duration of every document a command reads.
#include <benchmark/benchmark.h>

#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/DocumentScalars.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/grammars/SemVer.h"

using namespace duvran::contracts;

// Times four text grammars on fixed literals. Every result goes to DoNotOptimize, so the compiler
// can't drop the calls as unused. The benchmarks share no state, and each is registered by the
// BENCHMARK line after it.
static void ScalarResolve(benchmark::State& state) {
    const char* scalars[] = {"hello-world", "42", "1.5", "true", "null", "012", "1e3", "timer:tick?period=1000"};
    for (auto _ : state) {
        for (const char* s : scalars) benchmark::DoNotOptimize(DocumentScalars::Resolve(s));
    }
    // The 8 is the length of scalars, so the rate counts single scalars; it has to change with the
    // array.
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(ScalarResolve);

static void NameChecks(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(DocumentNames::IsValid("orders-to-warehouse-2"));
        benchmark::DoNotOptimize(DocumentNames::Suggest("OrdersToWarehouse2"));
    }
}
BENCHMARK(NameChecks);

static void Durations(benchmark::State& state) {
    for (auto _ : state) {
        auto d = DurationGrammar::Read("1d12h30m15s");
        benchmark::DoNotOptimize(DurationGrammar::Write(*d));
    }
}
BENCHMARK(Durations);

static void SemVerParseCompare(benchmark::State& state) {
    for (auto _ : state) {
        // Both texts share 4.10.2, so the numbers alone can't settle the comparison.
        auto a = SemVer::TryParse("4.10.2-rc.1+build.7");
        auto b = SemVer::TryParse("4.10.2");
        benchmark::DoNotOptimize(a->CompareTo(*b));
    }
}
BENCHMARK(SemVerParseCompare);
