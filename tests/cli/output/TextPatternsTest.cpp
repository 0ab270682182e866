#include "cli/output/TextPatterns.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(TextPatterns, ExamplesAndNonExamples) {
    struct Case {
        const char* pattern;
        const text::Regex& regex;
        std::string text;
        std::optional<std::string> match;  // the whole first match; none for no match
    } cases[] = {
        {"route", TextPatterns::RoutePattern(), "PUT /api/v1/items/7 extra", "PUT /api/v1/items/7"},
        {"route", TextPatterns::RoutePattern(), "GET /", "GET /"},
        {"route", TextPatterns::RoutePattern(), "get /a", std::nullopt},
        {"route", TextPatterns::RoutePattern(), "GET  /a", std::nullopt},
        {"route", TextPatterns::RoutePattern(), " GET /a", std::nullopt},
        {"route", TextPatterns::RoutePattern(), "HEAD /a", std::nullopt},
        {"route", TextPatterns::RoutePattern(), "GETX /a", std::nullopt},
        {"route", TextPatterns::RoutePattern(), "GET", std::nullopt},
        {"route", TextPatterns::RoutePattern(), "GET ", std::nullopt},
        {"route", TextPatterns::RoutePattern(), "GET /a\xC2\x85tail", "GET /a"},  // U+0085 is white space
        {"flow", TextPatterns::FlowWordBreak(), "HTTPSTimeout", std::nullopt},
        {"flow", TextPatterns::FlowWordBreak(), "a1B", std::nullopt},
        {"flow", TextPatterns::FlowWordBreak(),
         "\xC3\xA9"
         "B",
         std::nullopt},
        {"installer", TextPatterns::InstallerName(), "run duvran-agent-win-x64-1.4.0.msi now",
         "duvran-agent-win-x64-1.4.0.msi"},
        {"installer", TextPatterns::InstallerName(), "duvran-agent-win-x64-2.0.msi.bak",
         "duvran-agent-win-x64-2.0.msi"},
        {"installer", TextPatterns::InstallerName(), "C:\\setup\\duvran-agent-win-x64-1.0.msi",
         "duvran-agent-win-x64-1.0.msi"},
        {"installer", TextPatterns::InstallerName(), "duvran-agent-win-x64-.msi", std::nullopt},
        {"installer", TextPatterns::InstallerName(), "DUVRAN-AGENT-WIN-X64-1.0.MSI", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "master:lock:timer:tick", "master:lock:t"},
        {"master", TextPatterns::MasterEndpoint(), "from(\"master:lock:timer:tick\")", "master:lock:t"},
        {"master", TextPatterns::MasterEndpoint(), "uri: master:lock:timer:tick", "master:lock:t"},
        {"master", TextPatterns::MasterEndpoint(), "xmaster:lock:timer:tick", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "_master:lock:timer:tick", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "\xC3\xA9master:lock:timer:tick", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "master::timer:tick", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "master:lock:9x", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "master:lock timer:tick", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "master:lock", std::nullopt},
        {"master", TextPatterns::MasterEndpoint(), "MASTER:lock:timer:tick", std::nullopt},
        {"trace id", TextPatterns::TraceIdPattern(), "4bf92f3577b34da6A3CE929D0E0E4736",
         "4bf92f3577b34da6A3CE929D0E0E4736"},
        {"trace id", TextPatterns::TraceIdPattern(), "4bf92f3577b34da6a3ce929d0e0e473", std::nullopt},
        {"trace id", TextPatterns::TraceIdPattern(), "4bf92f3577b34da6a3ce929d0e0e47366", std::nullopt},
        {"trace id", TextPatterns::TraceIdPattern(), "0x4bf92f3577b34da6a3ce929d0e0e4736", std::nullopt},
        {"trace id", TextPatterns::TraceIdPattern(), "4bf92f3577b34da6a3ce929d0e0e4736\n", std::nullopt},
        {"trace id", TextPatterns::TraceIdPattern(), "4bf92f35-77b3-4da6-a3ce-929d0e0e4736", std::nullopt},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01",
         "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01"},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "Traceparent :  00-4BF92F3577B34DA6A3CE929D0E0E4736-00F067AA0BA902B7-01",
         "Traceparent :  00-4BF92F3577B34DA6A3CE929D0E0E4736-00F067AA0BA902B7-01"},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "TRACEPARENT:00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01",
         "TRACEPARENT:00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01"},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "traceparent=00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01", std::nullopt},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "tracestate: 00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01", std::nullopt},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "00-4bf92f3577b34da6a3ce929d0e0e473-00f067aa0ba902b7-01", std::nullopt},
        {"traceparent", TextPatterns::TraceparentPattern(),
         "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + ": " + c.text);
        auto match = c.regex.Find(c.text);
        EXPECT_EQ(match.has_value(), c.match.has_value());
        if (match && c.match) {
            EXPECT_EQ(match->Value(), *c.match);
        }
    }
}

TEST(TextPatterns, Groups) {
    auto route = TextPatterns::RoutePattern().Find("PUT /api/v1/items/7 extra");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->Group(1), "PUT");
    EXPECT_EQ(route->Group(2), "/api/v1/items/7");

    auto parent =
        TextPatterns::TraceparentPattern().Find("00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->Group("trace"), "4bf92f3577b34da6a3ce929d0e0e4736");
    EXPECT_EQ(parent->Group(1), "4bf92f3577b34da6a3ce929d0e0e4736");
}

TEST(TextPatterns, FlowWordsAndTraceIds) {
    EXPECT_EQ(TextPatterns::BreakFlowWords("aBcD"), "a Bc D");
    EXPECT_EQ(TextPatterns::BreakFlowWords("OrderPlacedTwice"), "Order Placed Twice");
    EXPECT_EQ(TextPatterns::BreakFlowWords("HTTPSTimeout"), "HTTPSTimeout");

    EXPECT_EQ(TextPatterns::TraceIdOf("  4BF92F3577B34DA6A3CE929D0E0E4736 "),
              "4bf92f3577b34da6a3ce929d0e0e4736");
    EXPECT_EQ(TextPatterns::TraceIdOf("traceparent: 00-4BF92F3577B34DA6A3CE929D0E0E4736-00f067aa0ba902b7-01"),
              "4bf92f3577b34da6a3ce929d0e0e4736");
    EXPECT_EQ(TextPatterns::TraceIdOf("   "), std::nullopt);
    EXPECT_EQ(TextPatterns::TraceIdOf("msg-42"), std::nullopt);
}

}  // namespace
}  // namespace duvran::cli
