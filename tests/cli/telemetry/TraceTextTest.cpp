/*
 * Pins down the words used for addresses, trace rows and single steps. Addresses go in as plain
 * strings, while rows and spans are read from JSON by DuvranClient, so a case can simply leave
 * fields out. The wording of a step also needs the index that Waterfall::Index builds over all
 * spans, because a step can take its route from the steps above it. The last test covers that
 * upward walk on its own.
 */
#include "cli/telemetry/TraceText.h"

#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/telemetry/Waterfall.h"

namespace duvran::cli {
namespace {

using contracts::SpanRow;
using contracts::TraceRow;
using contracts::TraceSpans;

TraceRow Row(std::string_view json) {
    return DuvranClient::Read<TraceRow>(json);
}

std::vector<SpanRow> Spans(std::string_view json) {
    return contracts::PresentList(DuvranClient::Read<TraceSpans>(json).spans);
}

TEST(TraceTextTest, AddressWords) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> from;
        std::string call;
        std::optional<std::string> rest;
    };
    const Case cases[] = {
        {"rest template", "rest:get:/orders:/%7Bid%7D", "rest:get:/orders:/{id}", "rest get:/orders:/{id}",
         "GET /orders/{id}"},
        {"query dropped, path decoded", "http://h/a%20b?x=1", "http:h/a b", "http h/a b", std::nullopt},
        {"no scheme", ":x", std::nullopt, ":x", std::nullopt},
        {"no colon", "direct", std::nullopt, "direct", std::nullopt},
        {"rest without method", "rest::/orders", "rest::/orders", "rest :/orders", std::nullopt},
        {"rest scheme is exact", "REST:get:/a", "REST:get:/a", "REST get:/a", std::nullopt},
        {"rest method only", "rest:post", "rest:post", "rest post", "POST "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TraceText::From(c.text), c.from);
        EXPECT_EQ(TraceText::Call(c.text), c.call);
        EXPECT_EQ(TraceText::Rest(c.text), c.rest);
    }
}

TEST(TraceTextTest, UnescapedLeavesWhatIsNoCharacter) {
    // Escapes are decoded when their bytes form a whole UTF-8 character, and stay as typed
    // otherwise. In "%C3%41" the byte C3 needs a continuation byte, which 41 isn't, so "%C3" stays
    // and "%41" still becomes "A". "%E2%82" is the start of a three-byte character and stays too.
    // Control characters such as "%1B" are decoded like others, so the result can hold bytes that
    // a terminal acts on.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"},   {"%C3%A9", "\xC3\xA9"}, {"%c3%a9", "\xC3\xA9"}, {"%", "%"},
        {"a%4", "a%4"},     {"%zz%41", "%zzA"},     {"%C3", "%C3"},         {"%C3x", "%C3x"},
        {"%FF%41", "%FFA"}, {"%E2%82", "%E2%82"},   {"%C3%41", "%C3A"},     {"%1B", "\x1B"},
    };
    for (const auto& [text, unescaped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TraceText::Unescaped(text), unescaped);
    }
}

TEST(TraceTextTest, RowWords) {
    struct Case {
        const char* name;
        std::string row;
        std::string source;
        std::string startedBy;
        std::string wentThrough;
        std::optional<std::string> failure;
    };
    // A row that names an API has it as its source, and its started-by text stays empty. Services
    // are listed by key, so "a" comes before "b" although the JSON has them the other way round. A
    // failure behind the gateway is told from outcome and status, with the row's own project cut
    // from the name: "shop/orders" gives "504: orders timed out". For "not_granted" the error text
    // is used instead. A failure with nothing to tell gives no value rather than an empty text.
    const Case cases[] = {
        {"route from a REST endpoint",
         R"({"project":"shop","service":"shop/orders","route":"orders","endpoint":"rest:get:/orders:/%7Bid%7D",
             "services":{"shop/orders":3,"duvran-apim":1},"api":"orders","apiVersion":"1.0"})",
         "API orders 1.0", "", "API orders 1.0 1 step, shop/orders 3 steps", std::nullopt},
        {"route from a timer",
         R"({"project":"shop","service":"shop/orders","route":"tick","endpoint":"timer://t?period=1"})",
         "shop/orders", "tick ← timer:t", "", std::nullopt},
        {"route without endpoint", R"({"project":"shop","service":"billing","route":"r"})", "billing", "r",
         "", std::nullopt},
        {"endpoint without route", R"({"service":"x","endpoint":"kafka:t%2F1","services":{"b":1,"a":2}})",
         "x", "→ kafka t/1", "a 2 steps, b 1 step", std::nullopt},
        {"gateway", R"({"service":"duvran-apim","name":"GET /x","services":{"duvran-apim":1}})", "gateway",
         "GET /x", "gateway 1 step", std::nullopt},
        {"under way", R"({"underWay":true,"name":"n"})", "-", "still running", "", std::nullopt},
        {"upstream timed out",
         R"({"failed":true,"project":"shop","service":"duvran-apim","callOutcome":"upstream_error","callStatus":504,
             "services":{"duvran-apim":1,"shop/orders":2}})",
         "gateway", "", "gateway 1 step, shop/orders 2 steps", "504: orders timed out"},
        {"relay unavailable", R"({"failed":true,"callOutcome":"relay_unavailable","callStatus":502})", "-",
         "", "", "502: no APIM instance of the site gateway accepted the call"},
        {"caller's failure is told by its step",
         R"({"failed":true,"callOutcome":"not_granted","callStatus":403,"error":"no"})", "-", "", "", "no"},
        {"failed in a deleted integration",
         R"({"failed":true,"failedAt":"log:x","error":"boom","failedIn":{"project":"shop","name":"orders","exists":false}})",
         "-", "", "", "log x in shop/orders (deleted): boom"},
        {"failed at a plain step", R"({"failed":true,"failedAt":"split"})", "-", "", "", "split"},
        {"failed without words", R"({"failed":true})", "-", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceRow row = Row(c.row);
        EXPECT_EQ(TraceText::Source(row), c.source);
        EXPECT_EQ(TraceText::StartedBy(row), c.startedBy);
        EXPECT_EQ(TraceText::WentThrough(row), c.wentThrough);
        EXPECT_EQ(TraceText::Failure(row), c.failure);
    }
    // Failed wins over under way when a row carries both flags.
    EXPECT_EQ(TraceText::Status(Row(R"({"failed":true,"underWay":true})")), "failed");
    EXPECT_EQ(TraceText::Status(Row(R"({"underWay":true})")), "running");
    EXPECT_EQ(TraceText::Status(Row("{}")), "ok");
    EXPECT_EQ(TraceText::StartedBy(
                  Row(R"({"project":"shop","route":"orders","endpoint":"rest:get:/orders:/%7Bid%7D"})")),
              "orders ← GET /orders/{id}");
}

TEST(TraceTextTest, HappenedBehindTheGateway) {
    EXPECT_EQ(TraceText::Happened("upstream_error", 502, "x"), "x couldn't be reached");
    EXPECT_EQ(TraceText::Happened("upstream_blocked", 504, "x"), "x is at a blocked address");
    // The status picks the sentence within one outcome: 504 means no timely answer here, while the
    // same outcome with 502 is told in RowWords as no instance accepting the call.
    EXPECT_EQ(TraceText::Happened("relay_unavailable", 504, "x"), "the site gateway didn't respond in time");
    EXPECT_EQ(TraceText::Happened("server_error", 500, "x"), "x replied with an error");
    // With the gateway as the sole service there is no name to give, so a general word stands in.
    // In the next check "other/x" keeps its prefix because it belongs to another project than the
    // row.
    EXPECT_EQ(TraceText::Behind(Row(R"({"services":{"duvran-apim":1}})")), "upstream");
    EXPECT_EQ(TraceText::Behind(Row(R"({"project":"shop","services":{"duvran-apim":1,"other/x":1}})")),
              "other/x");
}

TEST(TraceTextTest, StepWords) {
    // The span "again" is received within the same exchange e1 as its parent "r", so it is told by
    // its address and not as a new route. "log-12" loses its number, but "-12" stays whole because
    // nothing would be left of it. "c2" lacks the attributes of a call, which leaves its name to
    // be shown.
    const auto spans = Spans(R"({"spans":[
        {"spanId":"r","service":"shop/orders","project":"shop","name":"orders",
         "attributes":{"op":"EVENT_RECEIVED","camel.uri":"rest:get:/orders:/%7Bid%7D","camel.route.id":"orders","exchangeId":"e1"}},
        {"spanId":"again","parentSpanId":"r","service":"shop/orders","project":"shop","name":"direct://inner",
         "attributes":{"op":"EVENT_RECEIVED","camel.uri":"direct://inner","camel.route.id":"inner","exchangeId":"e1"}},
        {"spanId":"p1","parentSpanId":"again","service":"shop/orders","name":"log-12","attributes":{"op":"EVENT_PROCESS"}},
        {"spanId":"p2","parentSpanId":"r","service":"shop/orders","name":"-12","attributes":{"op":"EVENT_PROCESS"}},
        {"spanId":"s","parentSpanId":"r","service":"shop/orders","name":"to","attributes":{"op":"EVENT_SENT","camel.uri":"http://h/a%20b?x=1"}},
        {"spanId":"c","parentSpanId":"s","service":"shop/orders","kind":"client","name":"GET",
         "attributes":{"http.request.method":"GET","server.address":"h"}},
        {"spanId":"c2","kind":"client","name":"call"},
        {"spanId":"g","service":"duvran-apim","name":"gw","attributes":{"duvran.api.name":"orders","duvran.api.version":"1.0"}},
        {"spanId":"g2","service":"duvran-apim","name":"gw"},
        {"spanId":"lone","service":"other","name":"plain","attributes":{"camel.route.id":"own"}}
    ]})");
    const auto index = Waterfall::Index(spans);
    const std::pair<std::string, std::string> steps[] = {
        {"route orders ← GET /orders/{id}", "shop/orders"},
        {"← direct:inner", "shop/orders"},
        {"log", "shop/orders"},
        {"-12", "shop/orders"},
        {"→ http h/a b", "shop/orders"},
        {"→ GET h", "shop/orders"},
        {"→ call", "-"},
        {"gw", "API orders 1.0"},
        {"gw", "gateway"},
        {"plain", "other"},
    };
    // The expected pairs are matched to the spans by position, so a span added above needs its
    // pair at the same place, or the loop reads past the end of steps.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(*spans[i].spanId);
        EXPECT_EQ(TraceText::Step(spans[i], index), steps[i].first);
        EXPECT_EQ(TraceText::Place(spans[i]), steps[i].second);
    }
    // A step takes the route its nearest received step ran in; the inner received step names none.
    EXPECT_EQ(TraceText::RanIn(spans[4], index), (StepRoute{"orders", "GET /orders/{id}"}));
    // The walk up from "log-12" stops at "again" and doesn't go on to "orders" above it, so the
    // route has an address but no name.
    EXPECT_EQ(TraceText::RanIn(spans[2], index), (StepRoute{std::nullopt, "direct:inner"}));
    EXPECT_EQ(TraceText::RanIn(spans[2], index)->Text(), "the route from direct:inner");
    // A span with no received step above it can still name its route by its own attribute; the
    // address is then empty.
    EXPECT_EQ(TraceText::RanIn(spans[9], index), (StepRoute{"own", ""}));
    EXPECT_EQ(TraceText::RanIn(spans[6], index), std::nullopt);
}

TEST(TraceTextTest, AboveStopsAtLoopsAndOtherServices) {
    // "a" and "b" name each other as parent, so a walk that doesn't remember where it has been
    // would never end.
    const auto spans = Spans(R"({"spans":[
        {"spanId":"a","parentSpanId":"b","service":"s"},
        {"spanId":"b","parentSpanId":"a","service":"s"},
        {"spanId":"c","parentSpanId":"a","service":"s"},
        {"spanId":"d","parentSpanId":"c","service":"t"}
    ]})");
    const auto index = Waterfall::Index(spans);
    // The visitor returns true to go on upwards, so the walk ends by its own rules and not by the
    // caller's.
    const auto above = [&index](const SpanRow& span) {
        std::string ids;
        TraceText::Above(span, index, [&ids](const SpanRow& each) {
            ids += *each.spanId;
            return true;
        });
        return ids;
    };
    // From "c" the walk visits "a", then "b", and ends because "a" comes next again. From "a" it
    // ends after "b", as the starting span isn't visited itself.
    EXPECT_EQ(above(spans[2]), "ab");
    EXPECT_EQ(above(spans[0]), "b");
    // The parent of "d" belongs to another service, so not even the first step up is taken.
    EXPECT_EQ(above(spans[3]), "");
}

}  // namespace
}  // namespace duvran::cli
