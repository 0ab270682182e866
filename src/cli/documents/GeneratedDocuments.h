// The resource documents from which the hub generates an integration (schedules, file transfers,
// change tracking and the event kinds): which they are, whether one leads to something that runs,
// and the event flows a set of documents forms, shown beside their result rows.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/documents/ApplySet.h"
#include "cli/documents/YamlDocument.h"

namespace duvran::cli {

struct GeneratedDocuments {
    // By the row key of Rows::FlowKey (kind, project and name), compared ordinally.
    using FlowMap = std::map<std::string, std::string, std::less<>>;

    // An integration kind other than "integration", with a metadata name that isn't empty.
    static bool IsGenerated(const YamlDocument& document);
    // An event-channel without a type: nothing delivers its events anywhere.
    static bool RunsNowhere(const YamlDocument& document);
    static bool Runs(const YamlDocument& document) { return IsGenerated(document) && !RunsNowhere(document); }
    // spec.type: a string as it is, another scalar as its JSON; none for null, a list, a mapping, a
    // missing member or a spec that isn't a mapping.
    static std::optional<std::string> WrittenType(const YamlDocument& document);
    // The cell text of a spec member: a string as it is, true or false as "yes" or "no", other
    // values as their JSON; "" when it is missing or the spec isn't a mapping.
    static std::string Spec(const YamlDocument& document, std::string_view key);
    // The flows of the set's generated documents; `project` stands for documents that name none.
    // A later document with the same key replaces an earlier one.
    static FlowMap Flows(const ApplySet& set, std::optional<std::string_view> project);
};

}  // namespace duvran::cli
