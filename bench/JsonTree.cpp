// The JSON value tree of a large reply: how many bytes of tree each byte of text costs, and how fast
// it is built. The text is a 50 MB array of records shaped as the hub's stored documents are.
//
//   bench_JsonTree                       # both entries, with the counters
//   /usr/bin/time -v bench_JsonTree --benchmark_filter=TreeOfRecords   # peak resident memory too
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>

#include "platform/json/Parser.h"

namespace {

constexpr std::size_t kTextBytes = std::size_t{50} << 20;

// Bytes the allocator has handed out and not taken back, chunk headers included.
std::size_t AllocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string Padded(std::uint64_t number, std::size_t width) {
    std::string digits = std::to_string(number);
    return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

// A stored document as a list reply carries it: the envelope with its dates, actors and ids, a
// spec with text, numbers, labels and a file list, and a status with conditions.
std::string Record(std::uint64_t i) {
    const std::string n = Padded(i, 6);
    const std::string hex = Padded(i * 2654435761u % 1000000007u, 16);
    std::string r;
    r += R"({"v":)" + std::to_string(1 + i % 9);
    r += R"(,"kind":"integration","id":"orders-sync-)" + n + '"';
    r += R"(,"project":"sales","environment":"prod")";
    r += R"(,"createdAt":"2026-12-01T10:15:00.25+00:00","createdBy":"ann.lee@example.com")";
    r += R"(,"updatedAt":"2026-12-03T08:01:)" + Padded(i % 60, 2) + R"(.5+00:00","updatedBy":"build-bot")";
    r += R"(,"uid":"01JF3Z8Q2W9K6TB5)" + Padded(i, 10) + '"';
    r += R"(,"spec":{"description":"Moves orders from the shop to the warehouse \u00e9, batch )" + n + '"';
    r += R"(,"replicas":)" + std::to_string(1 + i % 3) + R"(,"ratio":0.75,"enabled":true)";
    r += R"(,"labels":{"team":"fulfilment","tier":"gold"})";
    r += R"(,"source":{"kind":"directory","files":[{"path":"routes/orders.yaml","sha256":"sha256:)" + hex +
         hex + hex + hex + R"(","size":)" + std::to_string(1000 + i % 5000) + "}]}}";
    r += R"(,"status":{"phase":"ready","observedRevision":)" + std::to_string(i % 40) +
         R"(,"conditions":[{"type":"Ready","status":"true","since":"2026-12-03T08:02:00+00:00"}]}})";
    return r;
}

const std::string& Text() {
    static const std::string text = [] {
        std::string built = "[";
        for (std::uint64_t i = 0; built.size() < kTextBytes; ++i) {
            if (i) built += ',';
            built += Record(i);
        }
        built += ']';
        return built;
    }();
    return text;
}

// One parse, with the tree's size counted while it is alive.
void TreeOfRecords(benchmark::State& state) {
    const std::string& text = Text();
    double treeBytes = 0;
    for (auto _ : state) {
        const std::size_t before = AllocatedBytes();
        duvran::json::Value tree = duvran::json::Parse(text);
        treeBytes = static_cast<double>(AllocatedBytes() - before);
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        tree = {};
        state.ResumeTiming();
    }
    state.counters["text_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["tree_MB"] = treeBytes / (1 << 20);
    state.counters["tree_per_text"] = treeBytes / static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(TreeOfRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
