// What an "updated" row of a plan would change: the document of the apply set against the same
// document of the hub's export, member by member under "spec", as "added", "removed" and "changed"
// lines. Secrets are never compared; a forwarding document's collector configuration is compared as
// text, line by line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/develop/Publish.h"
#include "cli/documents/YamlDocument.h"
#include "contracts/api/ApplyResult.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct FieldDiff {
    using Shown = std::vector<std::string>;

    // One entry per row, in row order; the hub's export is read once per project and environment,
    // and only for rows that have something to show. A hub that refuses the export leaves the rows
    // without lines; a transport failure throws CliException.
    static std::vector<Shown> Read(Session& session, const PublishRequest& request,
                                   std::span<const contracts::ApplyResult> rows);
    static std::vector<YamlDocument> Export(Session& session, std::string_view project,
                                            std::string_view environment);

    // Documents by the parts every match compares exactly (kind, name, integration; a member's name
    // in upper case), each list in the documents' order, so a row looks only among its candidates.
    using Index = std::unordered_map<std::string, std::vector<const YamlDocument*>>;
    static Index Indexed(std::span<const YamlDocument> documents);
    static std::string Key(const std::optional<std::string>& kind, const std::optional<std::string>& name,
                           const std::optional<std::string>& integration);

    // The first document of the apply set (indexed) that the row stands for; none when there is none.
    static const YamlDocument* Applied(const Index& set, const PublishRequest& request,
                                       const contracts::ApplyResult& row);
    static bool IsApplied(const PublishRequest& request, const contracts::ApplyResult& row,
                          const YamlDocument& document);
    // The first document of the export (indexed) that is the one the row is about.
    static const YamlDocument* Exported(const Index& exported, const contracts::ApplyResult& row);
    static bool Same(const YamlDocument& document, const contracts::ApplyResult& row);
    // The kinds that belong to no project (the installation's settings and its forwarding): their rows
    // and documents may leave the project out or give it empty.
    static bool HasNoProject(const std::optional<std::string>& kind);

    static Shown Changes(const YamlDocument& exported, const YamlDocument& applied);
    // Mappings are walked member by member (the new side's keys first, in its order); anything
    // else compares whole, as text.
    static void Lines(const json::Value* oldNode, const json::Value* newNode, const std::string& path,
                      Shown& lines);

    static std::optional<json::Value> WithoutCollector(const YamlDocument& document);
    static std::string CollectorText(const YamlDocument& document);
    // Missing, an empty mapping or an empty list.
    static bool IsEmpty(const json::Value* node);
    // A scalar as its text (a string unquoted, a number as written, null as "null"); a list or a
    // mapping as compact JSON; none when missing.
    static std::optional<std::string> Text(const json::Value* node);
};

}  // namespace duvran::cli
