/*
 * Works out from a forwarding document where each signal and the audit records are sent, and
 * writes that as labelled lines. Compose parses the collector text, asks ExportersOf for each
 * signal's exporters and takes the audit line straight from the spec. ExportersOf uses Names and
 * Items to walk the parsed tree. Those two return views into the tree, so the configuration must
 * stay alive while they are in use; ExportersOf copies what it returns. The lines are written
 * through ForwardingStatusText::Line, which gives them the same columns as the rest of the status.
 */
#include "cli/administration/ForwardingDestinations.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "cli/administration/ForwardingStatusText.h"
#include "cli/documents/CollectorYaml.h"
#include "cli/output/Cells.h"
#include "contracts/collector/CollectorRules.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

using contracts::CollectorNode;
using contracts::CollectorNodeKind;

constexpr std::string_view kNotForwarded = "not forwarded";

// Appends a mapping's keys in document order. With base holding a and b, a mapping of "<<: base",
// a, c gives a, b, a, c: a merged key and an own key of the same name both appear, so readers have
// to drop repeats. Anything but a mapping adds nothing.
void AppendNames(const CollectorNode* node, std::unordered_set<const CollectorNode*>& merged,
                 std::vector<std::string_view>& names) {
    if (node == nullptr) return;
    const CollectorNode& mapping = node->Followed();
    if (mapping.kind != CollectorNodeKind::Mapping) return;
    for (const auto& pair : mapping.pairs) {
        if (pair.key == nullptr) continue;
        if (pair.key->IsMerge()) {
            if (pair.value == nullptr) continue;
            const CollectorNode& value = pair.value->Followed();
            // A mapping goes into the set before its own keys are walked, so a merge that leads
            // back to a mapping already merged ends there instead of recursing on.
            const auto expand = [&](const CollectorNode* item) {
                // Merging the same mapping again would only repeat names, which every reader of them
                // drops; skipping it keeps nested merges linear.
                if (item != nullptr && merged.insert(&item->Followed()).second)
                    AppendNames(item, merged, names);
            };
            // A merge key takes either one mapping or a sequence of them; the sequence is expanded
            // in its order.
            if (value.kind == CollectorNodeKind::Sequence) {
                for (const CollectorNode* item : value.items) expand(item);
            } else {
                expand(&value);
            }
            continue;
        }
        const CollectorNode& key = pair.key->Followed();
        if (key.kind == CollectorNodeKind::Scalar && key.value) names.push_back(*key.value);
    }
}

// Makes "logs" into "Logs". Only the ASCII letters a to z are changed, so the result doesn't
// depend on the locale.
std::string Label(std::string_view signal) {
    std::string label(signal);
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

}  // namespace

std::vector<std::string_view> ForwardingDestinations::Names(const CollectorNode* node) {
    std::vector<std::string_view> names;
    std::unordered_set<const CollectorNode*> merged;
    AppendNames(node, merged, names);
    return names;
}

std::vector<std::string_view> ForwardingDestinations::Items(const CollectorNode* node) {
    std::vector<std::string_view> items;
    if (node == nullptr) return items;
    const CollectorNode& sequence = node->Followed();
    if (sequence.kind != CollectorNodeKind::Sequence) return items;
    // Empty items and items that aren't scalars are passed over, so the result can be shorter than
    // the sequence.
    for (const CollectorNode* item : sequence.items) {
        if (item == nullptr) continue;
        const CollectorNode& scalar = item->Followed();
        if (scalar.kind == CollectorNodeKind::Scalar && scalar.value) items.push_back(*scalar.value);
    }
    return items;
}

// Takes the pipelines of one signal that receive from kReceiver and gathers their exporters. A
// logs pipeline with exporters [otlp/a, forward], where forward is listed under connectors, gives
// "otlp/a" and "through forward".
std::vector<std::string> ForwardingDestinations::ExportersOf(const CollectorNode& root,
                                                             std::string_view signal) {
    std::vector<std::string> exporters;
    std::set<std::string_view, std::less<>> connectors;
    for (const auto name : Names(root.Member("connectors"))) connectors.insert(name);
    const CollectorNode* service = root.Member("service");
    const CollectorNode* pipelines = service != nullptr ? service->Member("pipelines") : nullptr;
    if (pipelines == nullptr) return exporters;

    // Each pipeline's value found once, so that many pipelines cost no more than reading them.
    std::unordered_map<std::string_view, const CollectorNode*> values;
    // For a key that occurs more than once the first value is kept.
    for (const auto& member : pipelines->Members()) values.try_emplace(member.key, member.value);
    std::unordered_set<std::string_view> seen;
    std::unordered_set<std::string> listed;
    for (const auto name : Names(pipelines)) {
        // The type test comes first, so `seen` holds only this signal's pipelines. It drops the
        // repeats Names can give, and a pipeline is looked at once.
        if (contracts::CollectorRules::TypeOf(name) != signal || !seen.insert(name).second) continue;
        const auto value = values.find(name);
        if (value == values.end() || value->second == nullptr) continue;
        const CollectorNode& pipeline = *value->second;
        const auto receivers = Items(pipeline.Member("receivers"));
        // A pipeline fed only by other receivers carries none of the platform's data, so its
        // exporters don't count as destinations.
        if (std::find(receivers.begin(), receivers.end(), kReceiver) == receivers.end()) continue;
        for (const auto exporter : Items(pipeline.Member("exporters"))) {
            std::string entry =
                connectors.contains(exporter) ? "through " + std::string(exporter) : std::string(exporter);
            // Repeats are dropped on the finished entry, across all pipelines of the signal.
            if (listed.insert(entry).second) exporters.push_back(std::move(entry));
        }
    }
    return exporters;
}

std::string ForwardingDestinations::Compose(const contracts::TelemetryForwardingSpec& spec,
                                            std::optional<std::int64_t> waiting) {
    // Declared outside the block because `root` points into the configuration, which has to live
    // through the loop below.
    std::shared_ptr<const contracts::CollectorConfiguration> configuration;
    if (spec.collector) configuration = CollectorYaml::OfCollector(*spec.collector);
    const CollectorNode* root = configuration ? configuration->root : nullptr;

    std::string text;
    for (const auto signal : ForwardingStatusText::Signals) {
        // Without a collector text every signal reads "not forwarded".
        const auto exporters = root != nullptr ? ExportersOf(*root, signal) : std::vector<std::string>{};
        ForwardingStatusText::Line(text, Label(signal),
                                   exporters.empty() ? std::string(kNotForwarded) : Cells::Joined(exporters));
    }

    // A forwarding document without an audit section forwards no audit records: it reads as one without
    // exporters.
    const std::vector<std::string> auditExporters =
        spec.audit ? contracts::TextsOf(spec.audit->exporters) : std::vector<std::string>{};
    const std::vector<std::string> processors =
        spec.audit ? contracts::TextsOf(spec.audit->processors) : std::vector<std::string>{};
    std::string audit = auditExporters.empty() ? std::string(kNotForwarded) : Cells::Joined(auditExporters);
    // Processors are named only beside an exporter, as they lead nowhere without one. Exporter
    // siem, processor trim and 12 waiting records read "siem through trim   (12 waiting)".
    if (!auditExporters.empty() && !processors.empty()) audit += " through " + Cells::Joined(processors);
    // Shown even when audit records aren't forwarded, since they can wait without an exporter.
    if (waiting) audit += "   (" + text::FormatGrouped(*waiting) + " waiting)";
    ForwardingStatusText::Line(text, "Audit", audit);
    return text;
}

}  // namespace duvran::cli
