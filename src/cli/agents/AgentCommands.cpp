/*
 * Registers the agent verbs in the command tree and supplies the helpers for finding an agent and
 * wording what is shown of it. Find reads the hub's agent pages and settles on one agent by ID or,
 * failing that, by a name that only one agent has. FindStored runs the same lookup and then checks
 * the row as a stored record. Both return either the agent or the error to show. The wording
 * helpers work on the values passed in and send no requests.
 */
#include "cli/agents/AgentCommands.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/fleet/AgentAssignments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kListAgents = "duvran get agents";

}  // namespace

// Listing, describing and deleting hang under the shared get, describe and delete groups, so those
// must exist before this runs; the other verbs go under "agent". The hint to run "duvran get
// agents" relies on the list being under get.
void AgentCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    auto agent = Verb::Named("agent", "Manage agents.");
    agent->Add(Enrol(options, shell));
    agent->Add(DesiredView(options, shell));
    agent->Add(StatusView(options, shell));
    agent->Add(DiffView(options, shell));
    agent->Add(Logs(options, shell));
    agent->Add(SetCapabilities(options, shell));
    agent->Add(SetProjects(options, shell));
    agent->Add(Credentials(options, shell));
    agent->Add(Drain(options, shell));
    agent->Add(Undrain(options, shell));
    agent->Add(Revoke(options, shell));
    root.Add(agent);
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Delete->Add(Delete(options, shell));
}

std::shared_ptr<cmdline::Argument<std::string>> AgentCommands::AgentArgument() {
    return Verb::Required("agent", "Agent name or ID.", Verb::Place::Name);
}

AgentCommands::Found AgentCommands::Find(Session& session, std::string_view agent) {
    std::optional<ApiResponse> failed;
    auto rows = Pages::ReadAll<AgentDocument>(
        session.HubClient, std::string(Routes::kAgents),
        [&failed](const ApiResponse& reply) { failed = reply; }, *session.Wait, session.Shell.Stop());
    // Only the first agent with the id and those with the name are kept, so a long list is never
    // held whole; every page is still read, as a failed one refuses the lookup.
    std::optional<AgentDocument> byId;
    std::vector<AgentDocument> byName;
    while (auto row = rows.Next()) {
        if (byId) continue;
        // An ID wins over a name. If one agent has the ID "edge" and two others are named "edge",
        // the first is found, and the names gathered so far are dropped.
        if (row->id && *row->id == agent) {
            byId = std::move(*row);
            byName.clear();
        } else if (row->spec && row->spec->name && *row->spec->name == agent) {
            byName.push_back(std::move(*row));
        }
    }
    // Must be tested before the matches: after a failed page, a name seen once may belong to a
    // second agent on a page that wasn't read, or the ID may be there.
    if (failed) return {std::nullopt, session.Failure(*failed)};
    if (byId) return {std::move(byId), std::nullopt};
    if (byName.empty()) {
        return {
            std::nullopt,
            CliError(ExitCodes::kNotFound, "Agent '" + std::string(agent) + "' doesn't exist.", std::nullopt,
                     std::vector<Fix>{{"To list the agents, run:", std::string(kListAgents)}})};
    }
    if (byName.size() == 1) {
        // Every later request goes to the agent's route: a row without an ID names no agent.
        if (!byName.front().id || byName.front().id->empty())
            return {std::nullopt, ApiFailure::UnreadableReply()};
        return {std::move(byName.front()), std::nullopt};
    }
    // Several agents share the name, so the error lists their IDs, one of which can be given
    // instead.
    std::vector<std::string> entries;
    entries.reserve(byName.size());
    for (const AgentDocument& document : byName) entries.push_back(SharedNameEntry(document));
    return {std::nullopt, SharedName(agent, entries)};
}

// Takes the lookup's own error first, then the refusal of the stored record, and hands the agent
// on only when there is neither.
AgentCommands::Found AgentCommands::FindStored(Session& session, std::string_view agent) {
    Found found = Find(session, agent);
    if (!found.Agent) return found;
    const StoredRecord stored =
        StoredRecord::Row(*found.Agent, Shape(*found.Agent));
    if (stored.Refusal()) return {std::nullopt, stored.Refusal()};
    return found;
}

// The mark tells a revoked agent from its live namesake, which the ID alone wouldn't.
std::string AgentCommands::SharedNameEntry(const AgentDocument& document) {
    std::string entry = document.id.value_or("");
    if (document.spec && document.spec->revokedAt) entry += " (revoked)";
    return entry;
}

std::string AgentCommands::NameOf(const AgentDocument& agent) {
    return agent.spec ? agent.spec->name.value_or("") : std::string();
}

RecordShape AgentCommands::Shape(const AgentDocument& agent) {
    // By its id alone: several agents may share a name.
    return RecordShape::Of("agent", {.id = agent.id.value_or("")});
}

const std::string& AgentCommands::RevocationNote() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string note =
        "note: the site's client certificates from the platform's authority are on its revocation list, "
        "which "
        "an upstream refuses once it loads the list. A certificate signed before this release stays valid "
        "until it expires (at most " +
        std::to_string(90) +
        " days). Certificates it ordered from an authority only sites reach aren't revoked.";
    return note;
}

// No presence is a third answer beside online and offline, and Status writes no word for it.
std::optional<bool> AgentCommands::Online(const AgentDocument& document) {
    const auto presence = AgentAssignments::Presence(document);
    if (!presence) return std::nullopt;
    return presence->online;
}

// Presence and draining are independent: online and draining gives "online, draining", unknown and
// draining gives "draining", and unknown alone gives an empty text.
std::string AgentCommands::Status(std::optional<bool> online, bool draining) {
    if (!online) return draining ? "draining" : "";
    std::string word = *online ? "online" : "offline";
    if (draining) word += ", draining";
    return word;
}

// Gathers the environments into one entry at the end, wherever they stood. The pairs
// environment=prod, region=eu and environment=test give "region=eu environment=prod,test"; the
// other pairs keep their order.
std::string AgentCommands::AsText(std::span<const contracts::Capability> pairs) {
    std::string text;
    std::vector<std::string> environments;
    for (const contracts::Capability& pair : pairs) {
        if (pair.identifier == "environment") {
            environments.push_back(pair.value.value_or(""));
            continue;
        }
        if (!text.empty()) text += ' ';
        text += pair.identifier.value_or("");
        text += '=';
        text += pair.value.value_or("");
    }
    if (!environments.empty()) {
        if (!text.empty()) text += ' ';
        text += "environment=" + Cells::Joined(environments, ",");
    }
    return text;
}

// An empty list means no restriction, so it reads "any" and not as a blank.
std::string AgentCommands::Listed(std::span<const std::string> texts) {
    if (texts.empty()) return "any";
    return Cells::Joined(texts);
}

}  // namespace duvran::cli
