/*
 * Works out, for the rows of an apply result that update something, which fields differ between
 * the hub's current document and the one being applied. Read drives it: it finds the applied
 * document for a row, fetches the export for the row's project and environment once, finds the
 * matching exported document and passes the pair to Changes. Both lookups use an Index from a text
 * key to document pointers, followed by an exact comparison. Changes walks the two specs through
 * Lines and returns display lines ready for a terminal.
 */
#include "cli/develop/FieldDiff.h"

#include <unordered_map>

#include "cli/base/CliError.h"
#include "cli/base/TerminalText.h"
#include "cli/base/Yaml.h"
#include "cli/client/Routes.h"
#include "cli/documents/CollectorYaml.h"
#include "cli/output/LineDiff.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/collector/CollectorReader.h"
#include "contracts/grammars/ConfigurationKinds.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {
namespace {

using contracts::ApplyResult;

const json::Value* FieldOf(const json::Value* node, std::string_view key) {
    if (node == nullptr || !node->IsObject()) return nullptr;
    return node->AsObject().Find(key);
}

const json::Value* DocumentSpec(const YamlDocument& document) {
    return FieldOf(document.Node.get(), "spec");
}

// The result is a view into the caller's string. For a temporary it lasts only to the end of the
// full expression, so a value that is kept has to be copied into a std::string.
std::string_view Or(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : "";
}

}  // namespace

std::vector<FieldDiff::Shown> FieldDiff::Read(Session& session, const PublishRequest& request,
                                              std::span<const ApplyResult> rows) {
    // Runs parallel to rows: entry k belongs to row k and stays empty when the row is skipped or
    // has no match.
    std::vector<Shown> shown(rows.size());
    // Each row looks up its own documents instead of walking the whole set and the whole export,
    // so a plan of many documents costs one pass over each.
    std::optional<Index> applied;
    struct Exported {
        std::vector<YamlDocument> Documents;
        Index ByKey;
    };
    std::unordered_map<std::string, Exported> exports;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const ApplyResult& row = rows[k];
        // Secrets are left out altogether, so no value of theirs is turned into a display line.
        if (row.outcome != "updated" || row.kind == "secret") continue;
        if (!applied) {
            applied = request.Set != nullptr ? Indexed(request.Set->Documents) : Index{};
        }
        const YamlDocument* document = Applied(*applied, request, row);
        if (document == nullptr) continue;
        const std::string environment =
            row.environment ? *row.environment : std::string(Or(request.Environment));
        // Rows with the same scope, for example "shop/prod", share one download. An empty result
        // is cached as well, so a scope the hub refused isn't asked for again.
        const std::string key = std::string(Or(row.project)) + "/" + environment;
        auto cached = exports.find(key);
        if (cached == exports.end()) {
            cached = exports.emplace(key, Exported{Export(session, Or(row.project), environment), {}}).first;
            // The index holds pointers into Documents, so it is filled once they are in their
            // final place, and that vector must not change afterwards.
            cached->second.ByKey = Indexed(cached->second.Documents);
        }
        if (const YamlDocument* exported = FieldDiff::Exported(cached->second.ByKey, row)) {
            shown[k] = Changes(*exported, *document);
        }
    }
    return shown;
}

FieldDiff::Index FieldDiff::Indexed(std::span<const YamlDocument> documents) {
    Index index;
    for (const YamlDocument& document : documents) {
        // Documents with equal keys keep their order, and the lookups return the first one that
        // passes the full comparison.
        index[Key(document.Kind(), document.Name(), document.Integration())].push_back(&document);
    }
    return index;
}

std::string FieldDiff::Key(const std::optional<std::string>& kind, const std::optional<std::string>& name,
                           const std::optional<std::string>& integration) {
    // Length first, so no text can pass for two parts; absent and empty stay apart where a match
    // keeps them apart, and a missing name is the empty one, as every match reads it.
    std::string key;
    // Kind "role", name "ab" and no integration give "4:role2:ab-", while an empty integration
    // would end in "0:" instead.
    const auto add = [&key](const std::optional<std::string>& part) {
        if (!part) {
            key += '-';
            return;
        }
        key += std::to_string(part->size());
        key += ':';
        key += *part;
    };
    add(kind);
    // Members are named by their address, whose letter case the hub doesn't keep.
    add(kind == "member" ? text::ToUpperInvariant(Or(name)) : std::string(Or(name)));
    add(integration);
    return key;
}

std::vector<YamlDocument> FieldDiff::Export(Session& session, std::string_view project,
                                            std::string_view environment) {
    const std::vector<QueryPair> query{{"project", std::string(project)},
                                       {"environment", std::string(environment)}};
    const std::string route = Routes::WithQuery(Routes::ConfigurationExport(), query);
    const ApiResponse reply = session.HubClient.Get(route, session.Shell.Stop());
    if (!reply.Ok()) {
        // A hub that answers with an error only leaves the rows without lines.
        if (reply.Status != 0) return {};
        // Status 0 is kept apart from an error the hub answered with: it ends the whole diff with
        // the reply's error instead of leaving rows blank.
        throw CliException(*reply.Error);
    }
    return YamlDocument::Split(route, reply.Body);
}

// The key covers kind, name and integration only, so project and environment still have to be
// checked for each candidate.
const YamlDocument* FieldDiff::Applied(const Index& set, const PublishRequest& request,
                                       const ApplyResult& row) {
    const auto found = set.find(Key(row.kind, row.name, row.integration));
    if (found == set.end()) return nullptr;
    for (const YamlDocument* document : found->second) {
        if (IsApplied(request, row, *document)) return document;
    }
    return nullptr;
}

bool FieldDiff::IsApplied(const PublishRequest& request, const ApplyResult& row,
                          const YamlDocument& document) {
    if (document.Kind() != row.kind || Or(document.Name()) != Or(row.name) ||
        document.Integration() != row.integration)
        return false;
    const std::optional<std::string> project = document.Project();
    // Kinds without a project compare it with absent and empty taken as equal. For the others a
    // document that names no project is taken to belong to the request's project.
    if (HasNoProject(row.kind)) {
        if (Or(project) != Or(row.project)) return false;
    } else if (project ? project != row.project : row.project != request.Project) {
        return false;
    }
    const std::optional<std::string> environment = document.Environment();
    // A document that names no environment fits a row of whichever environment; one that names it
    // must match exactly.
    return !environment || environment == row.environment;
}

const YamlDocument* FieldDiff::Exported(const Index& exported, const ApplyResult& row) {
    const auto found = exported.find(Key(row.kind, row.name, row.integration));
    if (found == exported.end()) return nullptr;
    for (const YamlDocument* document : found->second) {
        if (Same(*document, row)) return document;
    }
    return nullptr;
}

// Stricter than IsApplied on scope: the exported document must state the row's project and
// environment itself, with no fallback to the request. Member names are compared without regard to
// case, in line with Key.
bool FieldDiff::Same(const YamlDocument& document, const ApplyResult& row) {
    const std::optional<std::string> kind = document.Kind();
    if (kind != row.kind) return false;
    const std::string name(Or(document.Name()));
    const bool sameName =
        kind == "member" ? text::EqualsIgnoreCase(name, Or(row.name)) : name == Or(row.name);
    const bool sameProject = HasNoProject(kind) ? Or(document.Project()) == Or(row.project)
                                                : document.Project() == row.project;
    return sameName && document.Integration() == row.integration && sameProject &&
           Or(document.Environment()) == Or(row.environment);
}

bool FieldDiff::HasNoProject(const std::optional<std::string>& kind) {
    return kind && contracts::ConfigurationKinds::IsUnnamed(*kind);
}

FieldDiff::Shown FieldDiff::Changes(const YamlDocument& exported, const YamlDocument& applied) {
    Shown lines;
    if (applied.Kind() == "telemetry-forwarding") {
        // The collector part is compared as text, line by line, so it is taken out of both specs
        // first; otherwise it would be reported twice.
        const std::optional<json::Value> oldSpec = WithoutCollector(exported);
        const std::optional<json::Value> newSpec = WithoutCollector(applied);
        Lines(oldSpec ? &*oldSpec : nullptr, newSpec ? &*newSpec : nullptr, "", lines);
        for (std::string& line :
             LineDiff::Lines("collector", CollectorText(exported), CollectorText(applied))) {
            lines.push_back(std::move(line));
        }
        return lines;
    }
    Lines(DocumentSpec(exported), DocumentSpec(applied), "", lines);
    return lines;
}

void FieldDiff::Lines(const json::Value* oldNode, const json::Value* newNode, const std::string& path,
                      Shown& lines) {
    if (IsEmpty(oldNode) && IsEmpty(newNode)) return;
    // A missing node counts as an empty mapping, so a new or removed object is broken down to its
    // fields. With nothing before and {a: {b: 1}} now, the line is "added a.b: 1" and not one
    // entry for a.
    const bool oldMapping = oldNode == nullptr || oldNode->IsObject();
    const bool newMapping = newNode == nullptr || newNode->IsObject();
    if (oldMapping && newMapping) {
        static const json::Object none;
        const json::Object& oldMembers = oldNode != nullptr ? oldNode->AsObject() : none;
        const json::Object& newMembers = newNode != nullptr ? newNode->AsObject() : none;
        const auto child = [&path](std::string_view key) {
            return path.empty() ? std::string(key) : path + "." + std::string(key);
        };
        for (const json::Member& member : newMembers) {
            Lines(oldMembers.Find(member.first.View()), &member.second, child(member.first.View()), lines);
        }
        // The loop above has covered keys present on both sides, so only those gone from the new
        // mapping are left.
        for (const json::Member& member : oldMembers) {
            if (newMembers.Find(member.first.View()) == nullptr) {
                Lines(&member.second, nullptr, child(member.first.View()), lines);
            }
        }
        return;
    }
    // Reached when at least one side is a scalar or an array. Arrays are compared and shown whole,
    // and a number 1 and a string "1" count as equal because only their text is compared. Once
    // equal texts have returned, at most one side can be absent.
    const std::optional<std::string> oldText = Text(oldNode);
    const std::optional<std::string> newText = Text(newNode);
    if (oldText == newText) return;
    // Names and values come from the file and the hub: nothing in them may steer the terminal.
    const std::string shownPath = TerminalText::Visible(path);
    if (!oldText) {
        lines.push_back("  added " + shownPath + ": " + TerminalText::Visible(*newText));
    } else if (!newText) {
        lines.push_back("  removed " + shownPath + ": " + TerminalText::Visible(*oldText));
    } else {
        lines.push_back("  changed " + shownPath + ": " + TerminalText::Visible(*oldText) + " -> " +
                        TerminalText::Visible(*newText));
    }
}

std::optional<json::Value> FieldDiff::WithoutCollector(const YamlDocument& document) {
    const json::Value* spec = DocumentSpec(document);
    if (spec == nullptr || !spec->IsObject()) return std::nullopt;
    // The removal works on a copy, since the document is still in use by the index and by later
    // comparisons.
    json::Value copy = *spec;
    copy.AsObject().Remove("collector");
    return copy;
}

std::string FieldDiff::CollectorText(const YamlDocument& document) {
    contracts::CollectorReader reader = contracts::CollectorReader::OfDocuments(document.Text);
    try {
        // The first configuration that isn't null supplies the text; with none the result is
        // empty. A parse error is rethrown with the document's file and line offset, so that it
        // can be placed in the whole file.
        const auto& configurations = CollectorYaml::Read(reader);
        for (const auto& configuration : configurations) {
            if (configuration != nullptr) return configuration->text;
        }
    } catch (const YamlError& failure) {
        throw Yaml::Refusal(document.File, document.Text, document.LinesBefore, failure.Error());
    }
    return "";
}

// Makes a missing node, {} and [] equal to one another, so going between them gives no line. An
// empty string and an explicit null are values and don't count as empty.
bool FieldDiff::IsEmpty(const json::Value* node) {
    if (node == nullptr) return true;
    if (node->IsObject()) return node->AsObject().empty();
    if (node->IsArray()) return node->AsArray().empty();
    return false;
}

// Strings come out without quotes and numbers by their stored text. Absent is kept apart from an
// explicit null, which is shown as "null"; this is what separates added and removed from changed.
std::optional<std::string> FieldDiff::Text(const json::Value* node) {
    if (node == nullptr || node->IsUndefined()) return std::nullopt;
    if (node->IsString()) return std::string(node->AsString());
    if (node->IsNumber()) return std::string(node->AsNumberText());
    if (node->IsBool()) return node->AsBool() ? "true" : "false";
    if (node->IsNull()) return "null";
    return Records::Compact(*node);
}

}  // namespace duvran::cli
