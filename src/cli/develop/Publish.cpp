/*
 * Sends a set of documents and integration directories to the hub and gathers its answers as rows.
 * OrderOf sorts the documents into waves; a real run sends them around the directories, while a
 * dry run plans the directories first and passes their future builds along with the documents.
 * Both send documents through Configure, which splits them by environment and gives the rows
 * readable names and messages. A real run also records which documents were refused and which
 * directories were written, and the prune at the end depends on that record. A failure stops the
 * later steps, and rows gathered before it are still shown.
 */
#include "cli/develop/Publish.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/develop/ApiRows.h"
#include "cli/documents/GeneratedDocuments.h"
#include "cli/fleet/GatewayInstances.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using Row = contracts::ApplyResult;

std::string Text(const std::optional<std::string>& text) {
    return text.value_or("");
}

// Folds only A to Z, so the result doesn't depend on the locale; other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Multiplying the first hash keeps the order of the pair significant, so ("a", "b") and ("b", "a")
// don't collide by design.
struct PairHash {
    std::size_t operator()(const Publish::Integration& pair) const {
        return std::hash<std::string>()(pair.first) * 31 + std::hash<std::string>()(pair.second);
    }
};

void Append(std::vector<Row>& rows, std::vector<Row>&& more) {
    rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// An empty own project counts as none. The result is empty when the command has no project either.
std::string Publish::ProjectOf(const std::optional<std::string>& own, std::string_view command) {
    return own && !own->empty() ? *own : std::string(command);
}

bool Publish::IsDeployment(const YamlDocument& document) {
    return document.Kind() == "deployment";
}

// Both the integration and the project must be given, because OrderOf matches the value to a
// directory by that pair. A variable without either is an ordinary document and goes out in the
// first wave.
bool Publish::IsIntegrationValue(const YamlDocument& document) {
    const auto kind = document.Kind();
    if (kind != "variable" && kind != "secret") return false;
    const auto integration = document.Integration();
    const auto project = document.Project();
    return integration && !integration->empty() && project && !project->empty();
}

// A document without a project or integration matches nothing: an absent value never equals a
// string, and the command's project is not filled in here.
bool Publish::Names(const YamlDocument& document, const Integration& integration) {
    return document.Project() == integration.first && document.Integration() == integration.second;
}

bool Publish::NamesAVersion(std::string_view kind) {
    return kind == "api-version" || kind == "api-deployment";
}

Publish::Result Publish::Apply(Session& session, const PublishRequest& request) {
    const ApplySet& set = *request.Set;
    const std::optional<std::string_view> project =
        request.Project.empty() ? std::nullopt : std::optional<std::string_view>(request.Project);
    const GeneratedDocuments::FlowMap flows = GeneratedDocuments::Flows(set, project);
    const Order order = OrderOf(session, request);
    // Stays empty in a dry run, which is why the prune gets a null pointer then instead of this
    // record.
    SetWrites writes;
    Step step = request.DryRun ? Plan(session, request, order) : Write(session, request, order, writes);

    std::vector<std::string> notAppliedBefore;
    // A prune after a failed step could delete by a set that was only partly sent, so any failure
    // skips it.
    if (!step.Failure && request.Prune) {
        Pruning pruning = Prune(session, request, *request.Prune, request.DryRun ? nullptr : &writes);
        // Rows are kept even when the prune fails, so the user still sees what was written before
        // it.
        Append(step.Rows, std::move(pruning.Rows));
        step.Failure = std::move(pruning.Failure);
        notAppliedBefore = std::move(pruning.NotAppliedBefore);
    }

    Shell& shell = session.Shell;
    const OutputFormat format = session.Invocation.Format;
    // Rows already gathered are written before the failure, and the failure alone decides the exit
    // code.
    if (step.Failure) {
        if (!step.Rows.empty()) Rows::Write(shell, format, step.Rows, request.DryRun, &flows);
        return {std::move(step.Rows), shell.Fail(*step.Failure)};
    }
    const Rows::Texts summaries = ApiRows::Summaries(set, request.Project);
    Rows::Write(shell, format, step.Rows, request.DryRun, &flows, &summaries);
    if (request.Prune) WriteNotAppliedBefore(shell, *request.Prune, notAppliedBefore, request.DryRun);
    // These follow-ups tell of changes that took effect, so a dry run has none, and other formats
    // are left with just the rows.
    if (!request.DryRun && format == OutputFormat::Table) {
        const std::vector<std::string> changed = ApiRows::Reprojected(set, step.Rows, request.Project);
        ApiRows::WriteReprojected(shell, changed);
        GatewayInstances::WriteSiteServed(session, changed);
        ApiRows::WriteDeployments(session, step.Rows, request.Environment);
    }
    // Worked out before the return because a braced list is evaluated left to right: inside it,
    // the rows would be moved away first.
    const int code = Rows::Code(step.Rows);
    return {std::move(step.Rows), code};
}

// Sorts each document into exactly one of three lists, keeping the set's order within each. Values
// wait when their integration doesn't exist yet, and deployments wait when one of them matches a
// directory in the set.
Publish::Order Publish::OrderOf(Session& session, const PublishRequest& request) {
    const ApplySet& set = *request.Set;
    Order order;
    std::vector<const YamlDocument*> values;
    for (const YamlDocument& document : set.Documents) {
        if (IsIntegrationValue(document)) values.push_back(&document);
    }
    // The integrations the values name, so each directory is looked up once.
    std::unordered_set<Integration, PairHash> named;
    for (const YamlDocument* value : values)
        named.emplace(Text(value->Project()), Text(value->Integration()));

    std::unordered_set<Integration, PairHash> created;
    std::unordered_set<Integration, PairHash> directories;
    for (const auto& directory : set.Integrations) {
        Integration pair{ProjectOf(directory->Project(), request.Project), directory->Name};
        directories.insert(pair);
        // The hub is asked only about integrations that some variable or secret names, so a set
        // without such values costs no requests here. A pair already found missing isn't asked
        // about again.
        if (created.contains(pair) || !named.contains(pair)) continue;
        const ApiResponse reply =
            session.HubClient.Get(Routes::Integration(pair.first, pair.second), session.Shell.Stop());
        // Only a 404 marks the integration as new. Other replies, failed ones included, leave its
        // values in the first wave, ahead of the directory.
        if (reply.Status == 404) {
            created.insert(pair);
            order.Created.push_back(std::move(pair));
        }
    }

    // One deployment that shares project and name with a directory makes every deployment of the
    // set wait, so they stay together. With a directory "orders" in "shop", a deployment "orders"
    // in "shop" also holds back an unrelated "billing".
    bool deploymentsWait = false;
    for (const YamlDocument& document : set.Documents) {
        if (IsDeployment(document) &&
            directories.contains({Text(document.Project()), Text(document.Name())})) {
            deploymentsWait = true;
            break;
        }
    }
    for (const YamlDocument& document : set.Documents) {
        if (deploymentsWait && document.Kind() == "deployment") {
            // Filled only when deployments wait; WaitsForDirectories relies on an empty list
            // meaning that they don't.
            order.Deployments.push_back(&document);
        } else if (IsIntegrationValue(document) &&
                   created.contains({Text(document.Project()), Text(document.Integration())})) {
            // Sent after the directories, since the integration these values belong to is created
            // by publishing its directory.
            order.Later.push_back(&document);
        } else {
            order.First.push_back(&document);
        }
    }
    return order;
}

// Sends the first wave, then each directory, then the values of new integrations, then waiting
// deployments. It stops at the first failure and returns the rows gathered until then.
Publish::Step Publish::Write(Session& session, const PublishRequest& request, const Order& order,
                             SetWrites& writes) {
    Step result;
    // Returns whether the next wave may go out; an empty wave counts as sent without a request.
    auto send = [&](const Documents& documents) {
        if (documents.empty()) return true;
        Step step = Configure(session, request, documents, {}, &writes);
        Append(result.Rows, std::move(step.Rows));
        result.Failure = std::move(step.Failure);
        return !result.Failure;
    };
    if (!send(order.First)) return result;
    for (const auto& directory : request.Set->Integrations) {
        Step step = PublishOne(session, directory, request);
        if (step.Failure) {
            result.Failure = std::move(step.Failure);
            return result;
        }
        bool written = true;
        for (const Row& row : step.Rows) {
            // A refusal with version_not_deployable doesn't count against the directory, so the
            // prune is still told it was written. Any other refused row marks it as not written.
            if (Rows::IsRefused(row) && Rows::ErrorCode(row) != "version_not_deployable") written = false;
        }
        writes.WrittenDirectories[directory.get()] = written;
        Append(result.Rows, std::move(step.Rows));
    }
    if (!send(order.Later)) return result;
    // The result needs no check: nothing follows this wave, and a failure is already stored.
    send(order.Deployments);
    return result;
}

// Plans in a different order from the one it reports. Directories go first because the documents'
// plan needs their builds, then the rows are arranged as a real run would produce them: first
// wave, directories, waiting documents.
Publish::Step Publish::Plan(Session& session, const PublishRequest& request, const Order& order) {
    std::vector<Row> directoryRows;
    for (const auto& directory : request.Set->Integrations) {
        Step step = PublishOne(session, directory, request);
        if (step.Failure) return {std::move(directoryRows), std::move(step.Failure)};
        Append(directoryRows, std::move(step.Rows));
    }
    if (request.Set->Documents.empty()) return {std::move(directoryRows), std::nullopt};
    Step documents = PlanDocuments(session, request, directoryRows);
    Step result;
    result.Rows.reserve(documents.Rows.size() + directoryRows.size());
    for (const Row& row : documents.Rows) {
        // Copied rather than moved, because the second pass below tests the same rows again.
        if (!WaitsForDirectories(row, order)) result.Rows.push_back(row);
    }
    Append(result.Rows, std::move(directoryRows));
    for (Row& row : documents.Rows) {
        if (WaitsForDirectories(row, order)) result.Rows.push_back(std::move(row));
    }
    // Taken over only now, so rows planned before a failure are returned along with it.
    result.Failure = std::move(documents.Failure);
    return result;
}

// Applies the waves of OrderOf to a reply row, which has no link back to its document. Kinds are
// compared without regard to letter case because they come from the hub's reply here.
bool Publish::WaitsForDirectories(const Row& row, const Order& order) {
    const std::string kind = Text(row.kind);
    if (!order.Deployments.empty() && SameIgnoringCase(kind, "deployment")) return true;
    // A value waits only if its integration was found missing, so without any such values the
    // search through the created pairs is skipped.
    if (order.Later.empty() || !row.project || !row.integration) return false;
    if (!SameIgnoringCase(kind, "variable") && !SameIgnoringCase(kind, "secret")) return false;
    return std::find(order.Created.begin(), order.Created.end(),
                     Integration{*row.project, *row.integration}) != order.Created.end();
}

Publish::Step Publish::PlanDocuments(Session& session, const PublishRequest& request,
                                     std::span<const Row> directoryRows) {
    std::vector<std::string> builds;
    std::unordered_set<std::string> seen;
    for (const Row& row : directoryRows) {
        // Only versions that publishing would add are passed on. A row lacking project or version
        // can't form a complete build name and is skipped.
        if (row.outcome != "would-create" || !row.project || row.project->empty() || !row.version ||
            row.version->empty()) {
            continue;
        }
        std::string build = *row.project + "/" + Text(row.name) + "@" + *row.version;
        if (seen.insert(build).second) builds.push_back(std::move(build));
    }
    Documents documents;
    documents.reserve(request.Set->Documents.size());
    for (const YamlDocument& document : request.Set->Documents) documents.push_back(&document);
    return Configure(session, request, documents, builds, nullptr);
}

// Sends one request per environment group and returns the rows of all groups taken. The writes
// pointer is null in a dry run, as there are no refusals to record for a prune.
Publish::Step Publish::Configure(Session& session, const PublishRequest& request, const Documents& documents,
                                 std::span<const std::string> builds, SetWrites* writes) {
    Step result;
    for (auto& [group, environment] : Requests(request, documents)) {
        const bool settings = std::any_of(group.begin(), group.end(), [](const YamlDocument* document) {
            return SettingsErasure::IsSettings(*document);
        });
        std::vector<QueryPair> pairs;
        pairs.emplace_back("environment", environment);
        pairs.emplace_back("dryRun", request.DryRun ? std::optional<std::string>("true") : std::nullopt);
        // Asked for only on a group that holds settings documents, so the permission the user gave
        // doesn't travel with unrelated requests.
        pairs.emplace_back(
            "eraseOlder", request.EraseOlder && settings ? std::optional<std::string>("true") : std::nullopt);
        for (const std::string& build : builds) pairs.emplace_back("builds", build);

        const ApiResponse reply = session.HubClient.Send(
            "PUT", Routes::WithQuery(Routes::Configuration(), pairs),
            DuvranClient::Json(ApplySet::AsFile(group)), session.PublishHeaders(), session.Shell.Stop());
        // The hub didn't accept this group, so the remaining groups aren't sent. Rows of earlier
        // groups stay in the result.
        if (!reply.Ok()) {
            result.Failure = reply.Error;
            return result;
        }
        std::vector<Row> rows;
        try {
            rows = Named(group, DuvranClient::ReadArray<Row>(reply.Body), request.Project);
        } catch (const json::JsonError&) {
            // Outside a dry run the hub took the group: the next groups are sent all the same, and
            // the end says that the change was applied. Nothing is pruned after a group whose rows
            // are not known.
            if (request.DryRun) {
                result.Failure = ApiFailure::UnreadableReply();
                return result;
            }
            result.Failure = ApiFailure::UnreadableAfterWrite(session.Shell.Writes);
            continue;
        }
        // Must come before the rows are moved into the result, since it reads them against the
        // group they answer.
        if (writes != nullptr) SetWrites::Refuse(*writes, group, rows, request.Project);
        Append(result.Rows, std::move(rows));
    }
    result.Rows = Reworded(request, std::move(result.Rows));
    return result;
}

// A named environment, or none at all, gives a single request. With a resolved but unnamed "dev",
// documents for "dev" or without an environment go out under "dev", and one that says "prod" goes
// in a second request without an environment parameter. Groups that would be empty are left out.
std::vector<std::pair<Publish::Documents, std::optional<std::string>>> Publish::Requests(
    const PublishRequest& request, const Documents& documents) {
    std::vector<std::pair<Documents, std::optional<std::string>>> groups;
    if (documents.empty()) return groups;
    if (!request.Environment || request.EnvironmentNamedBy) {
        groups.emplace_back(documents, request.Environment);
        return groups;
    }
    Documents own;
    Documents others;
    for (const YamlDocument* document : documents) {
        const auto named = document->Environment();
        // An empty environment in the document counts as not stated, so it follows the resolved
        // one.
        if (!named || named->empty() || *named == *request.Environment) {
            own.push_back(document);
        } else {
            others.push_back(document);
        }
    }
    if (!own.empty()) groups.emplace_back(std::move(own), request.Environment);
    if (!others.empty()) groups.emplace_back(std::move(others), std::nullopt);
    return groups;
}

// Replaces the hub's mismatch text only when the user named the environment, because the new text
// tells them which setting to change. Rows that don't say the document's environment are left
// alone, as the text needs both names.
std::vector<Row> Publish::Reworded(const PublishRequest& request, std::vector<Row> rows) {
    if (!request.EnvironmentNamedBy || !request.Environment) return rows;
    for (Row& row : rows) {
        if (Rows::ErrorCode(row) != "environment_mismatch" || !row.environment || row.environment->empty()) {
            continue;
        }
        // The error code stays in front of the new text, so the row can still be recognised by it.
        row.error = "environment_mismatch: " +
                    MismatchRefusal(*request.EnvironmentNamedBy, *request.Environment, *row.environment);
    }
    return rows;
}

// The advice depends on the source: a flag can be left out, while anything else is treated as a
// variable to unset or change.
std::string Publish::MismatchRefusal(std::string_view namedBy, std::string_view environment,
                                     std::string_view documentEnvironment) {
    const std::string document(documentEnvironment);
    const std::string given(environment);
    if (namedBy == "--env") {
        return "metadata.environment is '" + document + "', but --env is '" + given +
               "'. Leave out --env, or apply this one with --env " + document + ".";
    }
    const std::string by(namedBy);
    return "metadata.environment is '" + document + "', but " + by + " is '" + given + "'. Unset " + by +
           ", or set it to " + document + " for this one.";
}

// Completes rows that would be hard to place: those with neither kind nor name get a file label,
// and API versions get their API in front. The labels are handed out in order, so this relies on
// such rows coming in the order of the group's documents.
std::vector<Row> Publish::Named(const Documents& group, std::vector<Row> rows, std::string_view project) {
    // Per file: how many documents of the group it gave, and each document's place among them, so
    // that naming every unnamed row costs one walk of the group.
    std::unordered_map<std::string_view, std::size_t> perFile;
    for (const YamlDocument* document : group) ++perFile[document->File];
    std::unordered_map<std::string_view, std::size_t> seen;
    std::deque<std::string> unnamed;
    // API documents by kind (letter case ignored), name and project, each list in the group's order.
    std::unordered_map<std::string, std::deque<const YamlDocument*>> apis;
    // The project is compared as text: a document's falls back to the command's, which may be empty.
    auto apiKey = [](std::string_view kind, const std::optional<std::string>& name, std::string_view owner) {
        std::string key;
        for (char c : kind) key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        // The zero byte keeps kind and name apart, so "ab" with "c" can't equal "a" with "bc". The
        // byte after the name tells a missing name from an empty one.
        key.append(1, '\0').append(name.value_or("")).append(1, name ? '\1' : '\0');
        key.append(owner);
        return key;
    };
    for (const YamlDocument* document : group) {
        // Counts every document of the file in this group, also those with a kind, so the number
        // is the document's place in the group and not among the unnamed ones.
        const std::size_t place = ++seen[document->File];
        const auto kind = document->Kind();
        if (!kind) {
            std::string label = FileName(document->File);
            // A file that gave one document is labelled "a.yaml"; if it gave three and the second
            // has no kind, that one becomes "a.yaml #2".
            if (perFile[document->File] >= 2) label += " #" + std::to_string(place);
            unnamed.push_back(std::move(label));
        } else if (NamesAVersion(*kind)) {
            // Named by the project its summary is kept under, so the two meet on the row.
            apis[apiKey(*kind, document->Name(), ProjectOf(document->Project(), project))].push_back(document);
        }
    }
    // Takes the first API document the row stands for, so a second row of the same name finds the
    // next one.
    auto take = [&](const Row& row) -> std::optional<std::string> {
        const auto found = apis.find(apiKey(Text(row.kind), row.name, Text(row.project)));
        if (found == apis.end()) return std::nullopt;
        auto& candidates = found->second;
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            // A row that states an environment takes only a document stating the same one; a row
            // without it takes the first candidate left.
            if (row.environment && !row.environment->empty() && (*it)->Environment() != row.environment)
                continue;
            // Read before the erase, which makes the iterator invalid.
            std::optional<std::string> api = (*it)->Api();
            candidates.erase(it);
            return api;
        }
        return std::nullopt;
    };
    std::optional<Row> lastApi;
    std::optional<std::string> lastName;
    for (Row& row : rows) {
        if (Text(row.kind).empty() && Text(row.name).empty() && !unnamed.empty()) {
            row.name = std::move(unnamed.front());
            unnamed.pop_front();
        } else if (NamesAVersion(Text(row.kind))) {
            // Copied before the name changes: a following warning row carries the bare name, and
            // comparing it with the extended one would never match.
            const Row asSent = row;
            std::optional<std::string> api;
            // A warning right after a row of the same name and project is about the same document,
            // so it reuses that API. Taking again would use up the document meant for a later row.
            if (row.outcome == "warning" && lastApi && lastApi->name == row.name &&
                lastApi->project == row.project) {
                api = lastName;
            } else {
                api = take(row);
            }
            // API "orders" with a row named "v1" gives "orders@v1". When no document matched, the
            // name stays as the hub sent it.
            if (api) row.name = *api + "@" + Text(row.name);
            lastApi = asSent;
            lastName = api;
        }
    }
    return rows;
}

// "conf/a.yaml" gives "a.yaml". A path that ends in a slash is returned whole, as cutting it would
// leave an empty label.
std::string Publish::FileName(std::string_view file) {
    const std::size_t slash = file.rfind('/');
    return std::string(slash == std::string_view::npos || slash + 1 == file.size() ? file
                                                                                   : file.substr(slash + 1));
}

}  // namespace duvran::cli
