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

#include "cli/delivery/Publish.h"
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

    // The first document of the apply set the row stands for; none when there is none.
    static const YamlDocument* Applied(const PublishRequest& request, const contracts::ApplyResult& row);
    static bool IsApplied(const PublishRequest& request, const contracts::ApplyResult& row,
                          const YamlDocument& document);
    static bool Same(const YamlDocument& document, const contracts::ApplyResult& row);

    // Documents by the parts IsApplied or Same compare exactly (each list in the documents' order).
    using Index = std::unordered_map<std::string, std::vector<const YamlDocument*>>;
    static std::string AppliedKey(const std::optional<std::string>& kind,
                                  const std::optional<std::string>& name,
                                  const std::optional<std::string>& integration);
    static std::string ExportedKey(const std::optional<std::string>& kind,
                                   const std::optional<std::string>& name,
                                   const std::optional<std::string>& integration,
                                   const std::optional<std::string>& project,
                                   const std::optional<std::string>& environment);
    static void AddPart(std::string& key, const std::optional<std::string>& part);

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
