/*
 * Reads the collector from a document's raw text and the audit's exporters and processors from its
 * parsed node, then runs the collector rules over the three together. Lines inside the collector
 * count from its own start, so each refusal is moved to its line in the whole file before it is
 * returned.
 */
#include "cli/documents/ForwardingChecks.h"

#include <algorithm>
#include <limits>

#include "cli/base/Yaml.h"
#include "cli/documents/CollectorYaml.h"
#include "cli/documents/LauncherKeys.h"
#include "contracts/collector/CollectorRules.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

const json::Value* ForwardingMember(const json::Value* node, std::string_view key) {
    if (node == nullptr || !node->IsObject()) return nullptr;
    return node->AsObject().Find(key);
}

// Callers add up lines in 64 bits and narrow them here, so a huge sum stops at the largest 32-bit
// line instead of overflowing.
std::int32_t SaturatedLine(std::int64_t line) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(line, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<Finding> ForwardingChecks::Of(const YamlDocument& document) {
    contracts::CollectorReader reader = contracts::CollectorReader::OfDocuments(document.Text);
    std::shared_ptr<const contracts::CollectorConfiguration> collector;
    try {
        const auto& configurations = CollectorYaml::Read(reader);
        // Only the first configuration is checked. Without one the pointer stays null, and the
        // rules still run on the two lists.
        if (!configurations.empty()) collector = configurations.front();
    } catch (const YamlError& failure) {
        throw Yaml::Refusal(document.File, document.Text, document.LinesBefore, failure.Error());
    }

    const json::Value* audit = ForwardingMember(ForwardingMember(document.Node.get(), "spec"), "audit");
    if (audit != nullptr && !audit->IsObject()) audit = nullptr;
    const auto exporters = ListOf(ForwardingMember(audit, "exporters"));
    const auto processors = ListOf(ForwardingMember(audit, "processors"));

    std::vector<Finding> findings;
    const std::int32_t fallback =
        document.LinesBefore + LauncherKeys::LineIn(document.Text, collector ? "collector" : "spec");
    for (contracts::CollectorRefusal& refusal :
         contracts::CollectorRules::Validate(collector.get(), exporters, processors)) {
        std::int32_t line = fallback;
        if (refusal.line && collector) {
            line = SaturatedLine(static_cast<std::int64_t>(document.LinesBefore) + collector->firstLine +
                             *refusal.line - 1);
        }
        findings.push_back(Finding{document.File, std::move(refusal.sentence), std::nullopt,
                                   FindingSeverity::Refusal, line});
    }
    return findings;
}

std::optional<std::vector<std::string>> ForwardingChecks::ListOf(const json::Value* node) {
    if (node == nullptr || !node->IsArray()) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(node->AsArray().size());
    for (const json::Value& element : node->AsArray()) {
        if (element.IsString()) {
            texts.push_back(element.AsString());
        } else if (element.IsNull() || element.IsUndefined()) {
            // An empty text keeps the element's place, so the texts line up with the list's
            // positions.
            texts.emplace_back();
        } else {
            texts.push_back(json::Write(element));
        }
    }
    return texts;
}

}  // namespace duvran::cli
