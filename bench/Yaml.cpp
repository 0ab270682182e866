// YAML reading runs on every document of every validate and apply: events alone and the node tree.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/yaml/YamlEvents.h"
#include "platform/yaml/YamlNodes.h"

using namespace duvran::yaml;

// About 6000 nodes in the shapes resource documents use: nested mappings, lists, block texts.
static std::string SampleText() {
    std::string text = "kind: integration\nname: orders\nspec:\n  steps:\n";
    for (int i = 0; i < 500; ++i) {
        text += "    - name: step-" + std::to_string(i) + "\n";
        text += "      uri: \"timer:tick?period=" + std::to_string(i * 10) + "\"\n";
        text += "      options: {retries: 3, backoff: 1.5, enabled: true}\n";
        text += "      labels: [a, b, c]\n";
        text += "      script: |\n        line one ü\n        line two\n";
    }
    return text;
}

static void Events(benchmark::State& state) {
    std::string text = SampleText();
    for (auto _ : state) {
        EventReader reader(text);
        std::size_t n = 0;
        while (reader.Next()) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Events);

static void NodeTree(benchmark::State& state) {
    std::string text = SampleText();
    for (auto _ : state) benchmark::DoNotOptimize(Load(text, LoadLimits::ForDocuments(nullptr)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NodeTree);
