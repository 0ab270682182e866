/*
 * Checks a collector configuration and words each problem as a sentence for the person who wrote
 * it. Validate picks the checks that suit the root: a mapping is examined in full, while an alias
 * to the outside, or a root that is absent or no mapping, gets a single refusal about its form.
 * The checks append to one shared list and do not stop at the first problem. Their calling order
 * is therefore the order of the result, from which Validate finally drops repeats.
 */
#include "contracts/collector/CollectorRules.h"

#include <algorithm>
#include <unordered_set>

#include "contracts/collector/CollectorAddressRules.h"
#include "contracts/collector/CollectorAuditRules.h"
#include "contracts/collector/CollectorValueRules.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {
namespace {

template <std::size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::string OutsideAlias(const CollectorNode& alias) {
    return "Line " + std::to_string(alias.start.line) + " of spec.collector uses alias *" + alias.alias +
           ", whose anchor is outside spec.collector. Move the anchor inside spec.collector.";
}

void SizeRefusal(const CollectorConfiguration& configuration, CollectorRefusals& out) {
    std::size_t bytes = configuration.text.size();
    if (bytes <= CollectorRules::kMaxBytes) return;
    // Rounds up so that the size named is above the limit: 196609 bytes read as 193 KiB, where
    // rounding down would say 192.
    out.push_back({std::nullopt, "spec.collector can be at most 192 KiB, not " + std::to_string((bytes + 1023) / 1024) + " KiB."});
}

// Walks the nodes as written with its own stack. Targets of aliases are not entered, so an alias
// is reported on the line where it stands and shared content is not walked again.
void OutsideAliasRefusals(const CollectorNode& root, CollectorRefusals& out) {
    std::vector<const CollectorNode*> pending{&root};
    while (!pending.empty()) {
        const CollectorNode* node = pending.back();
        pending.pop_back();
        if (node->AnchorOutside()) out.push_back({node->start.line, OutsideAlias(*node)});
        // Children go on the stack in reverse, and a pair's value before its key, so that they
        // come off in document order.
        for (auto item = node->items.rbegin(); item != node->items.rend(); ++item) pending.push_back(*item);
        for (auto pair = node->pairs.rbegin(); pair != node->pairs.rend(); ++pair) {
            pending.push_back(pair->value);
            pending.push_back(pair->key);
        }
    }
}

void SectionRefusals(const CollectorTree& tree, CollectorRefusals& out) {
    for (const auto& [name, entry] : tree.Under({})) {
        if (IsOneOf(name, CollectorRules::Sections)) continue;
        out.push_back({entry->line, "spec.collector: '" + std::string(name) +
                                        "' isn't a section. Use receivers, processors, exporters, connectors, extensions or service."});
    }
}

void ReservedNameRefusals(const CollectorTree& tree, CollectorRefusals& out) {
    for (std::string_view section : CollectorRules::ComponentSections) {
        for (const auto& [name, entry] : tree.Under({section})) {
            if (!CollectorRules::IsReserved(name)) continue;
            out.push_back({entry->line, "spec.collector: '" + std::string(name) +
                                            "' is a name the platform reserves. Rename your component, or use otlp/duvran in a "
                                            "pipeline without defining it."});
        }
    }
    // Pipelines sit one level deeper, under service, which is not among the component sections, so
    // they need a pass of their own.
    for (const auto& [name, entry] : tree.Under({"service", "pipelines"})) {
        if (!CollectorRules::IsReserved(name)) continue;
        out.push_back({entry->line, "spec.collector: pipeline '" + std::string(name) + "' has a name the platform reserves. Rename the pipeline."});
    }
}

// Refuses the telemetry settings that belong to the platform, naming a setting once however many
// entries lie beneath it. Two entries below service.telemetry.metrics both give that same name,
// and the set lets the first through with its line.
void TelemetrySettingRefusals(const CollectorTree& tree, CollectorRefusals& out) {
    static constexpr std::array<std::string_view, 2> kTelemetry{"service", "telemetry"};
    std::unordered_set<std::string> refused;
    for (const CollectorEntry& entry : tree.Entries()) {
        // The length check comes first because path[2] is read below. The logs branch makes its
        // own check before it reads path[3].
        if (entry.path.size() < 3 || !entry.StartsWith(kTelemetry)) continue;
        std::string setting;
        if (entry.path[2] == "metrics") {
            setting = "service.telemetry.metrics";
        } else if (entry.path[2] == "logs" && entry.path.size() > 3 && IsOneOf(entry.path[3], CollectorRules::PlatformLogSettings)) {
            setting = "service.telemetry.logs." + entry.path[3];
        } else {
            continue;
        }
        if (!refused.insert(setting).second) continue;
        out.push_back({entry.line, "spec.collector can't set " + setting +
                                       ": the platform sets it. Remove it (you can set service.telemetry.logs.level)."});
    }
}

}  // namespace

// Without a slash, find gives npos and substr returns the whole name: "otlp/duvran" gives "otlp",
// and "batch" stays "batch".
std::string_view CollectorRules::TypeOf(std::string_view component) { return component.substr(0, component.find('/')); }

bool CollectorRules::IsReserved(std::string_view name) {
    std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) return false;
    // Just the start of what follows the first slash is compared. "otlp/duvran-eu" is reserved,
    // while "duvran" alone and "otlp/my/duvran" are not.
    std::string_view rest = name.substr(slash + 1);
    return rest.size() >= 6 && text::EqualsIgnoreCase(rest.substr(0, 6), "duvran");
}

CollectorRefusals CollectorRules::Validate(const CollectorConfiguration* configuration,
                                           const std::optional<std::vector<std::string>>& auditExporters,
                                           const std::optional<std::vector<std::string>>& auditProcessors) {
    CollectorRefusals found;
    if (configuration != nullptr) SizeRefusal(*configuration, found);
    const CollectorNode* root = configuration == nullptr ? nullptr : configuration->root;
    // An alias to the outside has no content here to examine, so this one refusal replaces the
    // other checks of the tree.
    if (root != nullptr && root->AnchorOutside()) {
        found.push_back({root->start.line, OutsideAlias(*root)});
    } else if (root != nullptr && root->kind == CollectorNodeKind::Mapping) {
        CollectorTree tree(root);
        OutsideAliasRefusals(*root, found);
        SectionRefusals(tree, found);
        ReservedNameRefusals(tree, found);
        TelemetrySettingRefusals(tree, found);
        CollectorAddressRules::ReservedPortRefusals(tree, found);
        CollectorAddressRules::WritablePathRefusals(tree, found);
        CollectorValueRules::PlainCredentialRefusals(tree, found);
        CollectorValueRules::ReferenceRefusals(*configuration, found);
        if (auditExporters) {
            CollectorAuditRules::Refusals(tree, *auditExporters, auditProcessors.value_or(std::vector<std::string>{}), found);
            // An empty list is a valid choice when a pipeline forwards something; without one the
            // document would do nothing. A missing list is dealt with further down instead.
            if (auditExporters->empty() && tree.Under({"service", "pipelines"}).empty())
                found.push_back({std::nullopt,
                                 "This configuration forwards nothing: spec.collector has no pipeline and spec.audit.exporters is "
                                 "empty. Add a pipeline or an audit exporter. To remove the configuration, run: duvran forwarding delete"});
        }
    } else {
        found.push_back({std::nullopt,
                         "spec.collector isn't a mapping. Write the collector's configuration under it, as in the collector's own file."});
    }
    // Stands outside the branches above, so a missing list is reported even when the configuration
    // is absent or has the wrong form.
    if (!auditExporters)
        found.push_back({std::nullopt,
                         "spec.audit is missing. List the audit exporters under spec.audit.exporters, or write exporters: [] to "
                         "forward no audit records."});

    CollectorRefusals unique;
    std::unordered_set<std::string> seen;
    for (CollectorRefusal& refusal : found) {
        std::string key = (refusal.line ? std::to_string(*refusal.line) : std::string("-")) + '\n' + refusal.sentence;
        if (seen.insert(std::move(key)).second) unique.push_back(std::move(refusal));
    }
    return unique;
}

}  // namespace duvran::contracts
