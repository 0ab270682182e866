// Withholding private keys: every reply, cell and log line a command prints passes through here, and
// almost none holds a key.
#include <benchmark/benchmark.h>

#include <string>

#include "contracts/json/KeyWithholding.h"
#include "contracts/json/PrivateKeyText.h"
#include "platform/json/Parser.h"

namespace {
// A page of records; `protocol` ends each record's member of that name, so that a page whose texts
// end with a marker's first letters ("HTTP") is timed beside one whose texts don't.
std::string Page(int rows, const std::string& protocol) {
    std::string text = "{\"items\":[";
    for (int i = 0; i < rows; ++i) {
        if (i) text += ',';
        text += "{\"id\":\"orders-" + std::to_string(i) +
                "\",\"spec\":{\"description\":\"Moves orders to the warehouse - fast\",\"protocol\":\"" + protocol +
                "\",\"labels\":{\"team\":\"sales\"}},\"status\":{\"state\":\"running\",\"notes\":[\"ok\",\"up\"]}}";
    }
    return text + "]}";
}

const std::string kLogLine =
    R"({"_id":"x1","_time":"2026-01-05T10:00:00Z","severity_text":"info","service.name":"shop/orders",)"
    R"("camel.routeId":"r1","_msg":"Delivered 3 orders to the warehouse","http":{"route":"/orders"}})";
}  // namespace

static void WithholdKeysOfAPage(benchmark::State& state) {
    const duvran::json::Value page =
        duvran::json::Parse(Page(static_cast<int>(state.range(0)), state.range(1) != 0 ? "HTTP" : "grpc"));
    for (auto _ : state) {
        duvran::json::Value value = page;
        benchmark::DoNotOptimize(duvran::contracts::WithholdKeys(value, duvran::contracts::KeyWithholding::Mark));
    }
}
BENCHMARK(WithholdKeysOfAPage)->Args({10000, 0})->Args({10000, 1});

static void HoldsPrivateKeyOfACell(benchmark::State& state) {
    const std::string cell = "Moves orders to the warehouse - fast";
    for (auto _ : state) benchmark::DoNotOptimize(duvran::contracts::HoldsPrivateKey(cell));
}
BENCHMARK(HoldsPrivateKeyOfACell);

static void LogLineMayHoldKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(duvran::contracts::JsonMayHoldKey(kLogLine));
}
BENCHMARK(LogLineMayHoldKey);
