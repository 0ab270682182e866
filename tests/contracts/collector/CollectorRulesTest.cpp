/*
 * Pins the refusals given for a collector configuration, with their exact sentences, line numbers
 * and order. Most tests build a collector text, pass it through Check, which parses it and runs
 * all the rules, and compare the whole list, so an extra refusal fails a test just as a lacking
 * one does. The others call one step directly: reading an address, a credential, a duration or the
 * references in a text. Expected lines count within the collector's text, so adding a line to a
 * fixture shifts the numbers below it.
 */
#include <gtest/gtest.h>

#include "contracts/collector/CollectorAddressRules.h"
#include "contracts/collector/CollectorAuditRules.h"
#include "contracts/collector/CollectorRules.h"
#include "contracts/collector/CollectorTestSupport.h"
#include "contracts/collector/CollectorValueRules.h"
#include "contracts/collector/SecretReferences.h"

namespace duvran::contracts {
namespace {

using testing_support::Forwarding;
using testing_support::ReadCollector;
using testing_support::ReadDocuments;
using Names = std::optional<std::vector<std::string>>;

// An empty list means that audit is present and forwards nothing. It differs from nullopt, which
// Validate reports as a missing spec.audit.
const Names kNoAudit = std::vector<std::string>{};
const std::string kPipeline =
    "service:\n  pipelines:\n    logs: {receivers: [otlp], exporters: [otlp/duvran]}\n";

// The configuration is held in a local variable because Validate gets only a plain pointer, which
// must stay valid for the whole call. Without arguments the audit exporters are an empty list and
// the processors are not given, so neither adds a refusal.
CollectorRefusals Check(std::string_view collector, const Names& exporters = kNoAudit,
                        const Names& processors = std::nullopt) {
    auto configuration = ReadCollector(collector);
    return CollectorRules::Validate(configuration.get(), exporters, processors);
}

// Builds a refusal tied to a line of the collector's text, which is not the line in the document.
CollectorRefusal At(std::int32_t line, std::string sentence) {
    return CollectorRefusal{line, std::move(sentence)};
}
// Builds a refusal with no line, for what concerns the configuration as a whole or names something
// that is not written in the collector.
CollectorRefusal Whole(std::string sentence) {
    return CollectorRefusal{std::nullopt, std::move(sentence)};
}

TEST(CollectorRules, SizeCountsUtf8Bytes) {
    // The padding goes into a comment, so the size grows while the parsed content stays the same.
    // It also shows that comments count towards the limit.
    std::string base = kPipeline + "# ";
    // Two-byte characters are added while a whole one still fits, and a single 'a' fills an odd
    // last byte. The text thus reaches the limit exactly whatever the length of the base, and a
    // count of characters instead of bytes would come out much lower.
    std::string exact = base;
    while (exact.size() + 2 <= CollectorRules::kMaxBytes) exact += "\xC3\xA9";  // é: two bytes
    while (exact.size() < CollectorRules::kMaxBytes) exact += "a";
    ASSERT_EQ(exact.size(), 196608u);
    EXPECT_EQ(Check(exact), CollectorRefusals{});
    // One byte over is 196609 bytes, a little more than 192 KiB. The message rounds up to 193,
    // since rounding down would read 'at most 192 KiB, not 192 KiB'.
    EXPECT_EQ(Check(exact + "a"),
              CollectorRefusals{Whole("spec.collector can be at most 192 KiB, not 193 KiB.")});
}

TEST(CollectorRules, DocumentLevelRefusals) {
    struct Case {
        const char* name;
        std::string document;
        // With nullopt the expected list gains the missing spec.audit refusal; with an empty list
        // it does not.
        Names exporters;
        CollectorRefusals expected;
    } cases[] = {
        {"an alias root whose anchor is outside",
         "spec:\n  x: &shared {a: 1}\n  collector: *shared\n",
         std::nullopt,
         {At(1,
             "Line 1 of spec.collector uses alias *shared, whose anchor is outside spec.collector. Move the "
             "anchor inside spec.collector."),
          Whole("spec.audit is missing. List the audit exporters under spec.audit.exporters, or write "
                "exporters: [] to forward no audit records.")}},
        {"no collector",
         "spec:\n  audit: {}\n",
         kNoAudit,
         {Whole("spec.collector isn't a mapping. Write the collector's configuration under it, as in the "
                "collector's own file.")}},
        {"forwarding nothing",
         Forwarding("receivers: {otlp: {}}"),
         kNoAudit,
         {Whole("This configuration forwards nothing: spec.collector has no pipeline and "
                "spec.audit.exporters is empty. Add a pipeline "
                "or an audit exporter. To remove the configuration, run: duvran forwarding delete")}},
        {"a pipeline forwards", Forwarding(kPipeline), kNoAudit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto configurations = ReadDocuments(c.document);
        ASSERT_EQ(configurations.size(), 1u);
        EXPECT_EQ(CollectorRules::Validate(configurations[0].get(), c.exporters, std::nullopt), c.expected);
    }
}

// Names are reserved by what follows the slash: if it starts with 'duvran' in either upper or
// lower case it is refused, so 'duvranx' and 'DUVRAN-x' fail while 'duv' passes. Keys written in
// the '::' form are checked like nested ones.
TEST(CollectorRules, SectionsReservedNamesAndPlatformSettings) {
    // Adjacent literals join by themselves, but two groups joined by + need a std::string on one
    // side, hence the wrapper.
    std::string collector =
        "exporters::otlp/duvran: {}\n"
        "exporters:\n"
        "  otlp/duvranx: {}\n"
        "  otlp/duv: {}\n"
        "processors: {batch/DUVRAN-x: {}}\n"
        "extras: {}\n" +
        std::string(
            "service:\n"
            "  pipelines:\n"
            "    logs/duvran: {}\n"
            "  telemetry:\n"
            "    logs: {level: debug, encoding: json}\n"
            "    metrics:\n"
            "      level: basic\n"
            "      readers: []\n");
    // The shared tail starts with the quote that closes the component's name, so each use ends
    // right after the name.
    const char* reserved =
        "' is a name the platform reserves. Rename your component, or use otlp/duvran in a pipeline without "
        "defining it.";
    // The order follows the rules, not the lines: unknown sections come first, then reserved names
    // with processors before exporters, then pipelines, then platform settings. Under telemetry,
    // logs.level is allowed and only encoding is refused, while metrics is refused once as a whole
    // and not for each setting in it.
    EXPECT_EQ(Check(collector), (CollectorRefusals{
                                    At(6,
                                       "spec.collector: 'extras' isn't a section. Use receivers, processors, "
                                       "exporters, connectors, extensions or service."),
                                    At(5, std::string("spec.collector: 'batch/DUVRAN-x") + reserved),
                                    At(1, std::string("spec.collector: 'otlp/duvran") + reserved),
                                    At(3, std::string("spec.collector: 'otlp/duvranx") + reserved),
                                    At(9,
                                       "spec.collector: pipeline 'logs/duvran' has a name the platform "
                                       "reserves. Rename the pipeline."),
                                    At(11,
                                       "spec.collector can't set service.telemetry.logs.encoding: the "
                                       "platform sets it. Remove it (you can set "
                                       "service.telemetry.logs.level)."),
                                    At(12,
                                       "spec.collector can't set service.telemetry.metrics: the platform "
                                       "sets it. Remove it (you can set "
                                       "service.telemetry.logs.level)."),
                                }));
}

TEST(CollectorAddressRules, ReservedPorts) {
    std::string collector = kPipeline +
                            "receivers:\n"
                            "  otlp:\n"
                            "    protocols:\n"
                            "      grpc: {endpoint: \"0.0.0.0:14317\"}\n"
                            "      http: {endpoint: 10.1.2.3:14318}\n"
                            "  otlp/2: {protocols: {grpc: {endpoint: \"0.0.0.0:4317\"}}}\n"
                            "  prometheus: {port: 8888}\n"
                            "extensions:\n"
                            "  health_check: {host: localhost, port: 8888}\n"
                            "  pprof: {endpoint: \"http://user@0.0.0.0:8888/debug\"}\n";
    EXPECT_EQ(
        Check(collector),
        (CollectorRefusals{
            At(7, "receivers.otlp can't listen on port 14317: the platform uses it. Choose another port."),
            At(12,
               "extensions.health_check can't listen on port 8888: the platform uses it. Choose another "
               "port."),
            At(13, "extensions.pprof can't listen on port 8888: the platform uses it. Choose another port."),
        }));

    // The host comes back without brackets, scheme, user or path, and surrounding spaces are
    // dropped. An empty host is valid, as in ':8888', but a missing port is not. The port must be
    // digits alone, so '+1' gives no address.
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, std::int64_t>> address;
    } addresses[] = {
        {"0.0.0.0:8888", std::pair<std::string, std::int64_t>{"0.0.0.0", 8888}},
        {"[::]:14317", std::pair<std::string, std::int64_t>{"::", 14317}},
        {":8888", std::pair<std::string, std::int64_t>{"", 8888}},
        {" localhost:14318 ", std::pair<std::string, std::int64_t>{"localhost", 14318}},
        {"https://a:b@0.0.0.0:8888/x", std::pair<std::string, std::int64_t>{"0.0.0.0", 8888}},
        {"localhost", std::nullopt},
        {"host:+1", std::nullopt},
    };
    for (const Case& c : addresses) {
        SCOPED_TRACE(c.text);
        auto read = CollectorAddressRules::ReadAddress(c.text);
        // Both sides must agree before the result is read; an assertion here stops the test before
        // an empty optional is used.
        ASSERT_EQ(read.has_value(), c.address.has_value());
        if (read) {
            EXPECT_EQ(read->host, c.address->first);
            EXPECT_EQ(read->port, c.address->second);
        }
    }
}

// A path is judged by where it leads and not by how it begins: '/var/lib/otelcol/../x' has the
// right prefix but leads to /var/lib/x. The sentence still quotes it as written, so the user can
// find it.
TEST(CollectorAddressRules, WritablePaths) {
    std::string collector = kPipeline +
                            "exporters:\n"
                            "  file: {path: /var/lib/otelcol/../x}\n"
                            "  file/ok: {path: /var/lib/otelcol/a/b.json}\n"
                            "  file/root: {path: /var/lib/otelcol}\n"
                            "extensions:\n"
                            "  file_storage/q: {directory: data, compaction: {directory: /tmp}}\n";
    EXPECT_EQ(Check(collector), (CollectorRefusals{
                                    At(5,
                                       "exporters.file can't write to '/var/lib/otelcol/../x': the forwarder "
                                       "writes only under /var/lib/otelcol/. Set "
                                       "path to a file under /var/lib/otelcol/."),
                                    At(9,
                                       "extensions.file_storage/q can't write to 'data': the forwarder "
                                       "writes only under /var/lib/otelcol/. Leave out "
                                       "directory, or use a folder under /var/lib/otelcol/."),
                                    At(9,
                                       "extensions.file_storage/q can't write to '/tmp': the forwarder "
                                       "writes only under /var/lib/otelcol/. Leave out "
                                       "compaction.directory, or use a folder under /var/lib/otelcol/."),
                                }));
}

// Headers can be a mapping or a list of name and value pairs. For the list, the sentence names the
// header, X-Token, but the line is that of the value, 10, where the text must be replaced. Values
// that are secret references pass even under a credential's name, and 'on' under X-Trace is no
// credential.
TEST(CollectorValueRules, PlainCredentials) {
    std::string collector = kPipeline +
                            "exporters:\n"
                            "  otlphttp:\n"
                            "    headers: {Authorization: \"Bearer abc\", X-Trace: on}\n"
                            "  otlphttp/2:\n"
                            "    headers:\n"
                            "      - name: X-Token\n"
                            "        value: \"ApiKey abc\"\n"
                            "      - name: X-Ok\n"
                            "        value: \"${secret:tok}\"\n"
                            "  azure:\n"
                            "    connection_string: anything\n"
                            "    Primary.Connection-String: \"${secret:cs}\"\n"
                            "  otlp/3:\n"
                            "    headers: {Authorization: \"${secret:tok}\"}\n"
                            "    auth: {password: hunter2}\n";
    // The line number goes in twice, once as the refusal's line and once in the sentence, and this
    // keeps the two equal.
    auto plain = [](int line, const char* label) {
        return At(line,
                  "Line " + std::to_string(line) +
                      " of spec.collector has a credential as plain text under '" + label +
                      "'. Write ${secret:<name>} there. To store it, run: duvran platform secret set <name>");
    };
    EXPECT_EQ(Check(collector), (CollectorRefusals{plain(6, "Authorization"), plain(10, "X-Token"),
                                                   plain(14, "connection_string"), plain(18, "password")}));

    // Capitals, dots and dashes don't hide a credential's name: this key matches like
    // connection_string does.
    EXPECT_TRUE(CollectorValueRules::IsCredential("Primary.Connection-String", "x", false));
    // The last argument decides whether the value alone can give a credential away. With false,
    // 'Bearer abc' under a harmless name passes; with true, the same scheme word is refused, in
    // small letters too.
    EXPECT_FALSE(CollectorValueRules::IsCredential("X-Api", "Bearer abc", false));
    EXPECT_TRUE(CollectorValueRules::IsCredential("X-Api", "bearer abc", true));
    // A value that is a reference is not plain text, so this rule leaves it alone. That ${env:...}
    // can't be used is reported by the check on references.
    EXPECT_FALSE(CollectorValueRules::IsCredential("token", "${env:T}", false));
}

TEST(CollectorValueRules, References) {
    std::string collector = kPipeline +
                            "exporters:\n"
                            "  a:\n"
                            "    plain: ${secret:a}\n"
                            "    single: 'x ${secret:a}'\n"
                            "    double: \"${secret:a}\"\n"
                            "    literal: |\n"
                            "      ${secret:a}\n"
                            "    folded: >\n"
                            "      y ${secret:a}\n"
                            "    escaped: \"\\x24{secret:a}\"\n"
                            "    dash: \"${secret:-x}\"\n"
                            "    empty: ${secret:}\n"
                            "    env: ${env:TOKEN:-abc}\n"
                            "    web: ${https://example.com/x}\n"
                            "    bare: ${VAR}\n"
                            "    dollars: $${secret:a}\n";
    const char* store =
        ": only forwarding secrets can be used. Store the value with duvran platform secret set <name>, and "
        "write ${secret:<name>}.";
    const char* nameRule =
        "', which isn't a valid name. A variable or secret name can use only letters (A-Z, a-z), digits, "
        "'.', '_' and '-'. It must "
        "start with a letter or digit and have at most 200 characters.";
    EXPECT_EQ(Check(collector),
              (CollectorRefusals{
                  At(13,
                     "Line 13 of spec.collector: secret reference '${secret:a}' has escape sequences. Write "
                     "it in plain characters."),
                  At(14, std::string("Line 14 of spec.collector refers to secret '-x") + nameRule),
                  At(15, std::string("Line 15 of spec.collector refers to secret '") + nameRule),
                  At(16, std::string("Line 16 of spec.collector uses ${env:TOKEN}") + store),
                  At(17, std::string("Line 17 of spec.collector uses ${https:...}") + store),
                  At(18, std::string("Line 18 of spec.collector uses ${VAR}") + store),
              }));
}

TEST(SecretReferences, FindsWhereEachReferenceIsWritten) {
    auto c = ReadCollector(
        "a: x ${env:A} ${env:B}\n"
        "b: \"q\\n ${env:C}\"\n"
        "c: \"${env:\\\n  D}\"\n"
        "d: |\n"
        "  ${env:E}\n"
        "e: \"\\u0024{env:F}\"\n");
    std::vector<ValueReference> found = SecretReferences::Find(*c);
    std::vector<std::tuple<std::string, int, int, bool>> places;
    for (const ValueReference& r : found) places.emplace_back(r.text, r.line, r.column, r.asWritten);
    // Columns count the source text, not the decoded value: the escape in the second line takes
    // two columns, which puts the reference at column 9. Where a reference can't be found in the
    // source as it reads after decoding, asWritten is false and the place is the start of the
    // whole scalar, here the opening quote at column 4.
    EXPECT_EQ(places, (std::vector<std::tuple<std::string, int, int, bool>>{
                          {"${env:A}", 1, 6, true},
                          {"${env:B}", 1, 15, true},
                          {"${env:C}", 2, 9, true},
                          {"${env:D}", 3, 4, false},
                          {"${env:E}", 6, 3, true},
                          {"${env:F}", 7, 4, false},
                      }));
    EXPECT_EQ(found[0].scheme, "env");
    EXPECT_EQ(found[0].name, "A");

    // The doubled dollar is skipped together with its braces. A reference then runs to the first
    // closing brace, so '${c ${d}' is one reference at offset 11 and the inner opening does not
    // start another.
    std::vector<FoundReference> scanned = SecretReferences::Scan("$${a} ${b} ${c ${d}");
    ASSERT_EQ(scanned.size(), 2u);
    EXPECT_EQ(scanned[0], (FoundReference{"${b}", 6}));
    EXPECT_EQ(scanned[1], (FoundReference{"${c ${d}", 11}));
}

TEST(CollectorAuditRules, QueuesAndRetries) {
    // The '::' key on the last line adds extensions to the service section that kPipeline has
    // already opened. Storage counts only if it names a file_storage extension that is started
    // there.
    std::string collector = kPipeline +
                            "exporters:\n"
                            "  memory: {}\n"
                            "  stored:\n"
                            "    sending_queue: {storage: file_storage/q}\n"
                            "    retry_on_failure: {max_elapsed_time: 0}\n"
                            "  minute:\n"
                            "    sending_queue: {storage: file_storage/q}\n"
                            "    retry_on_failure: {max_elapsed_time: 1m30s}\n"
                            "  second:\n"
                            "    sending_queue: {storage: file_storage/q}\n"
                            "    retry_on_failure: {max_elapsed_time: 1s}\n"
                            "  nanos:\n"
                            "    sending_queue: {storage: file_storage/q}\n"
                            "    retry_on_failure: {max_elapsed_time: 300}\n"
                            "  words:\n"
                            "    sending_queue: {storage: other/q, enabled: false}\n"
                            "    retry_on_failure: {max_elapsed_time: \"5 minutes\"}\n"
                            "  off:\n"
                            "    sending_queue: {storage: other/q}\n"
                            "    retry_on_failure: {enabled: False}\n"
                            "extensions:\n"
                            "  file_storage/q: {directory: /var/lib/otelcol/q}\n"
                            "  other/q: {}\n"
                            "processors: {batch/2: {}, memory_limiter: {}}\n"
                            "service::extensions: [file_storage/q, other/q]\n";
    // 'memory' is listed twice but reported once, and 'missing' has no definition to point to, so
    // its refusal carries no line.
    Names exporters = std::vector<std::string>{"memory", "stored", "minute",  "second", "nanos",
                                               "words",  "off",    "missing", "memory"};
    // Only the batch processor is refused for its behaviour. memory_limiter passes, and an
    // undefined name gets its own sentence.
    Names processors = std::vector<std::string>{"batch/2", "memory_limiter", "nope"};
    const std::string retry =
        "Set retry_on_failure.max_elapsed_time: 0 to retry until the destination accepts the record.";
    const std::string storage =
        "Set sending_queue.storage to a file_storage extension that service.extensions starts.";
    // Exporters come in the order of the audit list, each with its queue refusal before its retry
    // refusal, and processors follow. 'stored' is absent because it has file storage and retries
    // without end. An unset retry time counts as 300 seconds, as 'memory' shows, while a written
    // 300 without a unit is 300 nanoseconds. For 'words' the queue being off hides the question of
    // where it is stored, so other/q is reported only for 'off'.
    EXPECT_EQ(
        Check(collector, exporters, processors),
        (CollectorRefusals{
            At(5,
               "spec.audit.exporters: 'memory' keeps audit records only in memory, so a restart loses "
               "them. " +
                   storage),
            At(5, "spec.audit.exporters: 'memory' gives up on a failing record after 300 seconds. " + retry),
            At(9, "spec.audit.exporters: 'minute' gives up on a failing record after 90 seconds. " + retry),
            At(12, "spec.audit.exporters: 'second' gives up on a failing record after 1 second. " + retry),
            At(15,
               "spec.audit.exporters: 'nanos' gives up on a failing record after 300 nanoseconds. " + retry),
            At(18,
               "spec.audit.exporters: 'words' has its sending queue turned off, so a destination that's down "
               "loses records. "
               "Leave out sending_queue.enabled, and " +
                   storage),
            At(18,
               "spec.audit.exporters: 'words' has retry_on_failure.max_elapsed_time '5 minutes', which isn't "
               "a duration. " +
                   retry),
            At(21,
               "spec.audit.exporters: 'off' keeps its queue in 'other/q', which isn't a file_storage "
               "extension. " +
                   storage),
            At(21,
               "spec.audit.exporters: 'off' has retry_on_failure turned off. Leave out "
               "retry_on_failure.enabled, and set "
               "retry_on_failure.max_elapsed_time: 0 to retry until the destination accepts the record."),
            Whole("spec.audit.exporters: 'missing' isn't defined under exporters in spec.collector."),
            Whole("spec.audit.processors: 'batch/2' acknowledges records before sending them on, so a "
                  "restart loses them. Remove "
                  "it from spec.audit.processors."),
            Whole("spec.audit.processors: 'nope' isn't defined under processors in spec.collector."),
        }));
}

TEST(CollectorAuditRules, TryReadSeconds) {
    struct Case {
        // The text is spliced in after 't: ', so its quotes are YAML quotes. They matter: a plain
        // 300 is a number of nanoseconds, but the string '300' lacks a unit and is refused. Zero
        // is the exception and needs no unit even as a string.
        const char* yaml;
        bool reads;
        // Parts with units add up: 1h2m3s4ms is 3600 + 120 + 3 + 0.004 = 3723.004. A number may
        // lack digits on one side of the point but not on both, so '1.s' reads and '.s' does not.
        // The micro sign and the Greek letter mu are different characters, and both are accepted.
        double seconds;
    } cases[] = {
        {"300", true, 300e-9},
        {"-5", true, -5e-9},
        {"'300'", false, 0},
        {"'-0'", true, 0},
        {"1m30s", true, 90},
        {"1.5h", true, 5400},
        {"-.5s", true, -0.5},
        {"2us", true, 2e-6},
        {"3\xC2\xB5s", true, 3e-6},
        {"4\xCE\xBCs", true, 4e-6},
        {"1h2m3s4ms", true, 3723.004},
        {"1ms", true, 0.001},
        {"5 minutes", false, 0},
        {"1d", false, 0},
        {"s", false, 0},
        {"+", false, 0},
        {"1.s", true, 1},
        {".s", false, 0},
        {"[1]", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        auto configuration = ReadCollector(std::string("t: ") + c.yaml + "\n");
        double seconds = -1;
        EXPECT_EQ(CollectorAuditRules::TryReadSeconds(*configuration->root->Member("t"), seconds), c.reads);
        if (c.reads) {
            // The value is compared only after a successful read, and with a small tolerance,
            // because sums of fractions are not exact in floating point.
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        }
    }
}

// A duration longer than the collector holds (2^63 - 1 nanoseconds) is out of range, not a number
// of seconds with floating-point digits.
TEST(CollectorAuditRules, ADurationBeyondWhatTheCollectorHoldsIsOutOfRange) {
    using Reading = CollectorAuditRules::SecondsReading;
    // The limit is about 2562047.79 hours, so 2562047h still reads and 2562048h does not. A plain
    // integer too large for 64 bits is out of range as well, but the same digits in quotes are a
    // string without a unit. That makes them no duration at all, whatever their size.
    struct Case {
        const char* yaml;
        Reading reading;
    } cases[] = {
        {"999999999999999999999h", Reading::OutOfRange},
        {"-999999999999999999999h", Reading::OutOfRange},
        {"2562048h", Reading::OutOfRange},
        {"2562047h", Reading::Read},
        {"99999999999999999999", Reading::OutOfRange},
        {"-99999999999999999999", Reading::OutOfRange},
        {"9223372036854775807", Reading::Read},
        {"1e3", Reading::NotADuration},
        {"'99999999999999999999'", Reading::NotADuration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        auto configuration = ReadCollector(std::string("t: ") + c.yaml + "\n");
        double seconds = -1;
        EXPECT_EQ(CollectorAuditRules::ReadSeconds(*configuration->root->Member("t"), seconds), c.reading);
    }

    // The storage settings are complete, so the range refusal stands alone. It quotes the value as
    // written, since no number of seconds could be given for it.
    std::string collector = kPipeline +
                            "exporters:\n"
                            "  forever:\n"
                            "    sending_queue: {storage: file_storage/q}\n"
                            "    retry_on_failure: {max_elapsed_time: 999999999999999999999h}\n"
                            "extensions:\n"
                            "  file_storage/q: {directory: /var/lib/otelcol/q}\n"
                            "service::extensions: [file_storage/q]\n";
    EXPECT_EQ(Check(collector, std::vector<std::string>{"forever"}, std::vector<std::string>{}),
              (CollectorRefusals{At(5,
                                    "spec.audit.exporters: 'forever' has retry_on_failure.max_elapsed_time "
                                    "'999999999999999999999h', which is out of range for a duration. Set "
                                    "retry_on_failure.max_elapsed_time: 0 to retry until the destination "
                                    "accepts the record.")}));
}

}  // namespace
}  // namespace duvran::contracts
