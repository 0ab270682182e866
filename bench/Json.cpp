// Reading and writing hub replies: every listing and apply result passes through here.
#include <benchmark/benchmark.h>

#include <string>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/OriginRef.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace {
// Builds a JSON listing of a chosen number of rows, then times parsing it and writing the parsed
// value back indented; a separate benchmark reads one small record into a typed object. The page
// text is made before the timed loops, so building it isn't counted. Arg sets the row count, 100
// or 10000.
std::string Page(int rows) {
    std::string text = "{\"items\":[";
    for (int i = 0; i < rows; ++i) {
        if (i) text += ',';
        // The doubled backslash puts the escape itself into the text, so the parser has to decode
        // it in each row.
        text += "{\"v\":" + std::to_string(i) +
                ",\"kind\":\"integration\",\"id\":\"orders-" + std::to_string(i) +
                "\",\"project\":\"sales\",\"createdAt\":\"2026-12-01T10:15:00.25+00:00\",\"spec\":{\"description\":"
                "\"Moves orders to the warehouse \\u00e9\",\"replicas\":2,\"ratio\":0.75,\"labels\":{\"team\":\"a\"}}}";
    }
    return text + "]}";
}
}  // namespace

static void ParsePage(benchmark::State& state) {
    std::string text = Page(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(duvran::json::Parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParsePage)->Arg(100)->Arg(10000);

static void WritePageIndented(benchmark::State& state) {
    // Parsed once, outside the loop, so only Write is timed.
    auto value = duvran::json::Parse(Page(static_cast<int>(state.range(0))));
    duvran::json::WriterOptions options;
    options.indented = true;
    for (auto _ : state) benchmark::DoNotOptimize(duvran::json::Write(value, options));
}
BENCHMARK(WritePageIndented)->Arg(100)->Arg(10000);

static void ReadRecordLenient(benchmark::State& state) {
    const std::string text = R"({"repository":"r","ref":"main","commit":"c1","x":{"k":[1,2.50]}})";
    using duvran::contracts::DuvranJson;
    for (auto _ : state) {
        // Each pass starts again from the text, so parsing it is part of the time.
        benchmark::DoNotOptimize(DuvranJson::Read<duvran::contracts::OriginRef>(text, DuvranJson::Lenient));
    }
}
BENCHMARK(ReadRecordLenient);
