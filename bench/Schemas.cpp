// The schema check runs on every document of every validate and on each manifest an apply
// publishes: a clean document (the common case, no member lines computed) and one with faults.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/documents/DocumentSchemas.h"

using namespace duvran::cli;

// An api-deployment with many rules and a deployment with many variable overrides: maps, nested
// closed objects, durations and lists of objects.
static std::string SampleText(bool faults) {
    std::string text =
        "apiVersion: duvran/v1\nkind: api-deployment\nmetadata:\n  name: v1\n  project: shop\n"
        "  environment: dev\n  api: orders\nspec:\n  gateways: [edge, internal]\n  variableOverrides:\n";
    for (int i = 0; i < 200; ++i)
        text += "    VAR_" + std::to_string(i) + ": value-" + std::to_string(i) + "\n";
    text += "  rules:\n";
    for (int i = 0; i < 200; ++i) {
        text += "    route-" + std::to_string(i) + ":\n      networks: [internet]\n";
        text += "      callerLimit:\n        permitLimit: 100\n        window: " +
                std::string(faults ? "90" : "1m") + "\n";
    }
    return text;
}

static void CleanDocument(benchmark::State& state) {
    const std::vector<YamlDocument> documents = YamlDocument::Split("bench.yaml", SampleText(false));
    const DocumentSchemas& schemas = DocumentSchemas::BuiltIn();
    for (auto _ : state) benchmark::DoNotOptimize(schemas.Check(documents.front()));
}
BENCHMARK(CleanDocument);

static void DocumentWithFaults(benchmark::State& state) {
    const std::vector<YamlDocument> documents = YamlDocument::Split("bench.yaml", SampleText(true));
    const DocumentSchemas& schemas = DocumentSchemas::BuiltIn();
    for (auto _ : state) benchmark::DoNotOptimize(schemas.Check(documents.front()));
}
BENCHMARK(DocumentWithFaults);

static void ParseTheResource(benchmark::State& state) {
    const std::string_view text = DocumentSchemas::Read();
    for (auto _ : state) benchmark::DoNotOptimize(DocumentSchemas::Parse(text));
}
BENCHMARK(ParseTheResource);
