// Where each signal and the audit records go: the pipelines that receive from the platform's own
// receiver, connectors, merge keys, signal names, the audit line, and the real configurations.
#include "cli/administration/ForwardingDestinations.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using contracts::ForwardingAudit;
using contracts::TelemetryForwardingSpec;

// Sets nothing but the collector text. The audit stays unset, so the Audit line in the pipeline
// cases reads "not forwarded".
TelemetryForwardingSpec WithCollector(std::string collector) {
    TelemetryForwardingSpec spec;
    spec.collector = std::move(collector);
    return spec;
}

// Keeps a missing processors list apart from an empty one: nullopt leaves the field unset. The
// exporters are set even when the list is empty, which lets a case have an audit section that
// names no exporter.
ForwardingAudit Audit(std::vector<std::string> exporters,
                      std::optional<std::vector<std::string>> processors) {
    ForwardingAudit audit;
    audit.exporters = contracts::Elements(std::move(exporters));
    if (processors) audit.processors = contracts::Elements(std::move(*processors));
    return audit;
}

// Builds the whole expected text: four lines in fixed order, labels padded to 13 columns, and a
// newline after the last. The tests compare it exactly, so a change to a label, its padding or the
// order has to be made here too.
std::string Block(std::string logs, std::string metrics, std::string traces, std::string audit) {
    return "Logs         " + logs + "\nMetrics      " + metrics + "\nTraces       " + traces +
           "\nAudit        " + audit + "\n";
}

// A pipeline counts for a signal when its receivers list holds otlp/duvran, and its exporters are
// then listed on that signal's line. The expected text covers all four lines, so a case also fails
// if an exporter turns up under the wrong signal.
TEST(ForwardingDestinations, ListsTheExportersOfThePipelinesThatReceiveFromThePlatform) {
    struct Case {
        const char* name;
        std::string collector;
        std::string expected;
    };
    // Exporters keep the order in which they first appear: [A] and then [A, B] give "A, B", and
    // merging a, b and a again gives "LA, LB". A name declared under connectors is told as
    // "through" it. The signal is the part of the pipeline name before the first slash, so
    // traces/x/y counts as traces and tracesx as nothing. A scalar receivers value is an empty
    // list, which leaves the logs pipeline out, while mapping items are skipped one by one, which
    // leaves B for metrics.
    const Case cases[] = {
        {"two traces pipelines, A once",
         "service:\n  pipelines:\n"
         "    traces:\n      receivers: [otlp/duvran]\n      exporters: [A]\n"
         "    traces/copy:\n      receivers: [otlp/duvran]\n      exporters: [A, B]\n",
         Block("not forwarded", "not forwarded", "A, B", "not forwarded")},
        {"a logs pipeline without the platform's receiver",
         "service:\n  pipelines:\n    logs:\n      receivers: [otlp]\n      exporters: [A]\n",
         Block("not forwarded", "not forwarded", "not forwarded", "not forwarded")},
        {"a connector",
         "connectors:\n  spanmetrics: {}\nservice:\n  pipelines:\n"
         "    traces:\n      receivers: [otlp/duvran]\n      exporters: [spanmetrics, A]\n",
         Block("not forwarded", "not forwarded", "through spanmetrics, A", "not forwarded")},
        {"a plain merge key counts",
         "base: &base\n  metrics:\n    receivers: [otlp/duvran]\n    exporters: [M]\n"
         "service:\n  pipelines:\n    <<: *base\n    logs:\n      receivers: [otlp/duvran]\n      exporters: "
         "[L]\n",
         Block("L", "M", "not forwarded", "not forwarded")},
        {"a quoted merge key is a name",
         "base: &base\n  metrics:\n    receivers: [otlp/duvran]\n    exporters: [M]\n"
         "service:\n  pipelines:\n    \"<<\": *base\n",
         Block("not forwarded", "not forwarded", "not forwarded", "not forwarded")},
        {"merges listed in a sequence",
         "a: &a\n  logs/a:\n    receivers: [otlp/duvran]\n    exporters: [LA]\n"
         "b: &b\n  logs/b:\n    receivers: [otlp/duvran]\n    exporters: [LB]\n"
         "service:\n  pipelines:\n    <<: [*a, *b, *a]\n",
         Block("LA, LB", "not forwarded", "not forwarded", "not forwarded")},
        {"tracesx isn't traces, traces/x/y is",
         "service:\n  pipelines:\n"
         "    tracesx:\n      receivers: [otlp/duvran]\n      exporters: [X]\n"
         "    traces/x/y:\n      receivers: [otlp/duvran]\n      exporters: [Y]\n",
         Block("not forwarded", "not forwarded", "Y", "not forwarded")},
        {"a scalar or mapping in place of a list counts as empty",
         "service:\n  pipelines:\n"
         "    logs:\n      receivers: otlp/duvran\n      exporters: [A]\n"
         "    metrics:\n      receivers: [otlp/duvran, {x: 1}]\n      exporters: [{y: 2}, B]\n",
         Block("not forwarded", "B", "not forwarded", "not forwarded")},
        {"aliased lists and items",
         "r: &r [otlp/duvran]\ne: &e E\nservice:\n  pipelines:\n    logs:\n      receivers: *r\n"
         "      exporters: [*e]\n",
         Block("E", "not forwarded", "not forwarded", "not forwarded")},
        {"no service", "receivers:\n  otlp: {}\n",
         Block("not forwarded", "not forwarded", "not forwarded", "not forwarded")},
        {"no document", "# nothing\n",
         Block("not forwarded", "not forwarded", "not forwarded", "not forwarded")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With nullopt for the waiting count, the Audit line carries no "(… waiting)" part.
        EXPECT_EQ(ForwardingDestinations::Compose(WithCollector(c.collector), std::nullopt), c.expected);
    }
}

// The spec has no pipelines here, so the first three lines stay "not forwarded" and the Audit line
// alone varies.
TEST(ForwardingDestinations, TellsTheAuditExportersProcessorsAndWaitingRecords) {
    struct Case {
        const char* name;
        std::optional<ForwardingAudit> audit;
        // An unset count leaves the parenthesis out, while 0 is still told as "(0 waiting)".
        std::optional<std::int64_t> waiting;
        std::string expected;
    };
    // Processors are told only behind an exporter: with no exporters "batch" disappears, yet the
    // 1,234 waiting records are still shown. A missing audit section and an empty exporter list
    // both read "not forwarded".
    const Case cases[] = {
        {"exporters through processors, waiting", Audit({"siem"}, std::vector<std::string>{"batch"}), 1234,
         "siem through batch   (1,234 waiting)"},
        {"two of each", Audit({"a", "b"}, std::vector<std::string>{"p", "q"}), std::nullopt,
         "a, b through p, q"},
        {"no exporters leaves out the processors", Audit({}, std::vector<std::string>{"batch"}), 1234,
         "not forwarded   (1,234 waiting)"},
        {"no processors", Audit({"siem"}, std::nullopt), 0, "siem   (0 waiting)"},
        {"no audit section", std::nullopt, std::nullopt, "not forwarded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TelemetryForwardingSpec spec;
        spec.audit = c.audit;
        EXPECT_EQ(ForwardingDestinations::Compose(spec, c.waiting),
                  Block("not forwarded", "not forwarded", "not forwarded", c.expected));
    }
}

// No exact output is expected for these files, just what holds for any readable configuration:
// Compose doesn't throw and returns the four-line shape.
TEST(ForwardingDestinations, ReadsEveryRealConfigurationAsTheCollector) {
    for (const auto& path : testing::CorpusFiles("collector-configs")) {
        const auto extension = path.extension().string();
        // The corpus folder may hold other kinds of files, which aren't collector configurations.
        if (extension != ".yaml" && extension != ".yml") continue;
        SCOPED_TRACE(path.string());
        // Declared outside the macro so that the checks below can read it. If Compose throws, the
        // text stays empty, the count is 0 instead of 4, and the loop still goes on to the next
        // file.
        std::string text;
        EXPECT_NO_THROW(
            text = ForwardingDestinations::Compose(WithCollector(testing::ReadFile(path)), std::nullopt));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
        EXPECT_TRUE(text.starts_with("Logs         ")) << text;
    }
}

// The demo configuration names its receiver otlp, which Compose wouldn't count. The test first
// renames it to otlp/duvran inside the pipelines and then checks what is found for each signal.
TEST(ForwardingDestinations, FollowsTheDemoConfigurationWithThePlatformsReceiver) {
    const auto path =
        testing::CorpusFile("collector-configs/opentelemetry-demo/src/otel-collector/otelcol-config.yml");
    // Has to be an ASSERT: the next line dereferences the path, and the position found below is
    // used as a start for searching.
    ASSERT_TRUE(path);
    std::string text = testing::ReadFile(*path);
    // The search starts at the pipelines, so whatever stands before them, such as a receiver's own
    // definition, keeps its name.
    const auto pipelines = text.find("\n  pipelines:");
    ASSERT_NE(pipelines, std::string::npos);
    // Covers otlp as a list's sole item and otlp inside a longer list. The bracket, space and
    // comma are part of the pattern so that longer names beginning with otlp aren't changed.
    for (const std::string from : {"[otlp]", " otlp,"}) {
        const std::string to = from == "[otlp]" ? "[otlp/duvran]" : " otlp/duvran,";
        // The next search starts behind the inserted text, using the length of the replacement and
        // not of the pattern, because the text has grown by then.
        for (auto at = text.find(from, pipelines); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    // span_metrics stands among the exporters of the traces pipeline but is a connector, hence
    // "through".
    EXPECT_EQ(ForwardingDestinations::Compose(WithCollector(text), std::nullopt),
              Block("debug", "debug", "debug, through span_metrics", "not forwarded"));
}

}  // namespace
}  // namespace duvran::cli
