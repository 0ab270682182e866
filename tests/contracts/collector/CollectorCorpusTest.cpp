// Real collector configurations, each placed under spec.collector of a telemetry-forwarding
// document, are read and checked, and every finding points into the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "contracts/collector/CollectorRules.h"
#include "contracts/collector/CollectorTestSupport.h"
#include "contracts/collector/TextLines.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

namespace fs = std::filesystem;
using testing_support::Forwarding;

// The document holds three lines before the file's first line.
constexpr std::int32_t kLinesBefore = 3;

// Files that can't stand under a key of another document, with the reason; they are checked as
// whole texts instead.
const std::map<std::string, const char*, std::less<>> kWholeTexts = {
    {"opentelemetry-collector/examples/k8s/otel-config.yaml",
     "a Kubernetes manifest of five documents: its '---' lines can't stand inside a mapping"},
};

// The outcome of one check. When read is false the other two members are empty, so a caller must
// look at read before it takes an empty list of refusals as good news.
struct Checked {
    bool read = false;
    // Shared with the reader, which ends with CheckFile, so the configuration stays alive for
    // callers that need its firstLine. It is null when the reader found no configuration.
    std::shared_ptr<const CollectorConfiguration> configuration;
    CollectorRefusals refusals;
};

// Reads the text, either wrapped as a document's spec.collector or as a whole, and validates it
// against the given audit exporters and processors. Lines in the refusals are left as the rules
// gave them; the callers turn them into lines of the file.
Checked CheckFile(const std::string& text, const std::vector<std::string>& exporters,
                  const std::vector<std::string>& processors, bool wholeText = false) {
    Checked checked;
    std::string document = wholeText ? text : Forwarding(text);
    CollectorReader reader =
        wholeText ? CollectorReader::OfCollector(document) : CollectorReader::OfDocuments(document);
    // Read answers with something when it fails, so a set result ends the check with read still
    // false.
    if (reader.Read()) return checked;
    checked.read = true;
    checked.configuration = reader.Configurations().empty() ? nullptr : reader.Configurations()[0];
    checked.refusals = CollectorRules::Validate(checked.configuration.get(), exporters, processors);
    return checked;
}

std::vector<fs::path> CollectorFiles() {
    std::vector<fs::path> files;
    for (const fs::path& file : testing::CorpusFiles("collector-configs")) {
        if (file.extension() == ".yaml" || file.extension() == ".yml") files.push_back(file);
    }
    return files;
}

TEST(CollectorCorpus, EveryFileIsCheckedAndEveryFindingPointsIntoIt) {
    std::vector<fs::path> files = CollectorFiles();
    // The corpus size is fixed here and must change along with the corpus. Being an EXPECT, it
    // lets the files that were found still be checked.
    EXPECT_EQ(files.size(), 74u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string text = testing::ReadFile(file);
        // The generic form has forward slashes on every platform, as the keys of kWholeTexts do.
        std::string relative =
            fs::relative(file, testing::CorpusDir() / "collector-configs").generic_string();
        bool wholeText = kWholeTexts.contains(relative);
        if (wholeText) {
            // A listed file must really fail under spec.collector; once it can be read there, its
            // entry is no longer needed and this line says so.
            EXPECT_FALSE(CheckFile(text, {}, {}).read);
        }
        Checked checked = CheckFile(text, {}, {}, wholeText);
        if (!checked.read) {
            // One unreadable file is reported and the loop goes on, so a single run names all of
            // them.
            ADD_FAILURE() << "not read";
            continue;
        }
        // Ends the test on null, because the line sums below read firstLine through this pointer.
        ASSERT_NE(checked.configuration, nullptr);
        std::int32_t fileLines = TextLines(text).LineCount();
        for (const CollectorRefusal& refusal : checked.refusals) {
            if (!refusal.line) continue;
            std::int32_t line =
                *refusal.line + checked.configuration->firstLine - 1 - (wholeText ? 0 : kLinesBefore);
            EXPECT_GE(line, 1) << refusal.sentence;
            EXPECT_LE(line, fileLines) << refusal.sentence;
        }
    }
}

// The refusals of a corpus file with their lines in the file.
CollectorRefusals InFileLines(const std::string& relative, const std::vector<std::string>& exporters,
                              const std::vector<std::string>& processors) {
    const auto file = testing::CorpusFile("collector-configs/" + relative);
    // A missing file gives an empty list, which fails the comparison in both tests below, as they
    // expect refusals.
    if (!file) return {};
    Checked checked = CheckFile(testing::ReadFile(*file), exporters, processors);
    // The test goes on after a failure here; an unread file has no refusals, so the loop never
    // touches its null configuration.
    EXPECT_TRUE(checked.read);
    for (CollectorRefusal& refusal : checked.refusals) {
        // The same shift as in the corpus test, without the whole-text case, since files are
        // wrapped here. The line numbers inside the sentences aren't changed.
        if (refusal.line) *refusal.line += checked.configuration->firstLine - 1 - kLinesBefore;
    }
    return checked.refusals;
}

const std::string kRetry =
    "Set retry_on_failure.max_elapsed_time: 0 to retry until the destination accepts the record.";

TEST(CollectorCorpus, PersistentQueueConfiguration) {
    const std::string file =
        "opentelemetry-collector-contrib/examples/fault-tolerant-logs-collection/otel-col-config.yaml";
    // Its queue is kept in a started file_storage extension; only the retry limit is left out.
    EXPECT_EQ(
        InFileLines(file, {"otlp_grpc/custom"}, {}),
        (CollectorRefusals{
            {21, "spec.audit.exporters: 'otlp_grpc/custom' gives up on a failing record after 300 seconds. " +
                     kRetry}}));
}

TEST(CollectorCorpus, DemoConfiguration) {
    const std::string file = "opentelemetry-demo/src/otel-collector/otelcol-config.yml";
    // Builds the refusal of one variable. The same number goes into the refusal's line and its
    // sentence, so the two must agree in this file.
    auto uses = [](std::int32_t line, const std::string& shown) {
        return CollectorRefusal{
            line,
            "Line " + std::to_string(line) + " of spec.collector uses " + shown +
                ": only forwarding secrets can be used. Store the value with duvran platform secret set "
                "<name>, and write ${secret:<name>}."};
    };
    // The refusals are expected in the order the rules give them, which isn't by line: the
    // platform's own setting at 256 comes first, then the variables from top to bottom, then the
    // audit exporter at 151. Two variables on one line are two refusals, and ${POSTGRES_HOST} is
    // refused just as the ${env:...} form is. The exporter debug gets one refusal for its queue in
    // memory and another for its retry limit.
    EXPECT_EQ(
        InFileLines(file, {"debug"}, {"memory_limiter"}),
        (CollectorRefusals{
            {256,
             "spec.collector can't set service.telemetry.metrics: the platform sets it. Remove it (you can "
             "set "
             "service.telemetry.logs.level)."},
            uses(15, "${env:OTEL_COLLECTOR_HOST}"),
            uses(15, "${env:OTEL_COLLECTOR_PORT_GRPC}"),
            uses(17, "${env:OTEL_COLLECTOR_HOST}"),
            uses(17, "${env:OTEL_COLLECTOR_PORT_HTTP}"),
            uses(28, "${env:FRONTEND_PROXY_ADDR}"),
            uses(30, "${env:IMAGE_PROVIDER_HOST}"),
            uses(30, "${env:IMAGE_PROVIDER_PORT}"),
            uses(54, "${POSTGRES_HOST}"),
            uses(54, "${POSTGRES_PORT}"),
            uses(56, "${env:POSTGRES_MONITORING_PASSWORD}"),
            uses(84, "${env:AD_PROMETHEUS_PORT}"),
            uses(263, "${env:OTEL_COLLECTOR_HOST}"),
            uses(263, "${env:OTEL_COLLECTOR_PORT_HTTP}"),
            uses(271, "${env:OTEL_COLLECTOR_HOST}"),
            uses(271, "${env:OTEL_COLLECTOR_PORT_HTTP}"),
            {151,
             "spec.audit.exporters: 'debug' keeps audit records only in memory, so a restart loses them. Set "
             "sending_queue.storage to a file_storage extension that service.extensions starts."},
            {151, "spec.audit.exporters: 'debug' gives up on a failing record after 300 seconds. " + kRetry},
        }));
}

}  // namespace
}  // namespace duvran::contracts
