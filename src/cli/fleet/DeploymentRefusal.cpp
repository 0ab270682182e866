/*
 * Turns a hub's 422 reply to a deployment write into an error that says what is missing and which
 * commands put it right. Of picks the wording by the refusal's code: secrets without a value, or
 * no agent that can take the deployment, where draining agents get a message of their own.
 * PlacementFix works out the capability or project command; it may read the agents from the hub,
 * while Of sends nothing and only places the fix it is given. Text from the hub is made visible
 * for messages and quoted as shell words for commands.
 */
#include "cli/fleet/DeploymentRefusal.h"

#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/fleet/AgentAssignments.h"
#include "cli/output/Cells.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "contracts/sources/PlacementRefusal.h"
#include "platform/json/JsonError.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

// The space at the end belongs to the prefix: what follows it is the identifier itself, and a line
// starting with "requirements" doesn't match.
constexpr std::string_view kRequirement = "requirement ";
constexpr std::string_view kSecretMissing = "secret_missing";
constexpr std::string_view kNoMatchingAgent = "no_matching_agent";

// An agent read from one detail line, whichever of the two forms its moment was written in.
struct Draining {
    std::string Id;
    std::string Name;
    Moment Since;
};

// The round-trip form of a moment with its fraction left out, as the hub writes one that has none:
// a date, 'T', a time to the second and an offset. A date alone, or a time without its offset,
// names no moment the agent drains since.
bool IsMomentWithoutFraction(std::string_view text) {
    const auto digits = [&text](std::size_t from, std::size_t count) {
        // Tested before any character is read, so a text that ends too early gives false instead
        // of an index past its end.
        if (from + count > text.size()) return false;
        for (std::size_t at = from; at < from + count; ++at)
            if (text[at] < '0' || text[at] > '9') return false;
        return true;
    };
    constexpr std::size_t kTime = 19;  // "yyyy-MM-ddTHH:mm:ss"
    // The length test has to come first, because the separators are then read by position. Only
    // the shape is checked: a month of 13 passes, so the text still has to go through the parser.
    if (text.size() < kTime || !digits(0, 4) || text[4] != '-' || !digits(5, 2) || text[7] != '-' ||
        !digits(8, 2) || text[10] != 'T' || !digits(11, 2) || text[13] != ':' || !digits(14, 2) ||
        text[16] != ':' || !digits(17, 2))
        return false;
    const std::string_view offset = text.substr(kTime);
    // What follows the seconds must be the offset and nothing else: "+02:00" passes, ".5Z" and an
    // empty rest don't. The size test guards the positions read after it.
    return offset == "Z" || (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') &&
                             digits(kTime + 1, 2) && offset[3] == ':' && digits(kTime + 4, 2));
}

// The hub writes the moment without a fraction when it has none ("2026-01-05T14:03:00+00:00"), so
// a line the strict round-trip reader refuses is read again in that form; nothing else is a moment.
std::optional<Draining> DrainingOf(std::string_view line) {
    if (auto strict = contracts::PlacementRefusal::TryReadDrainingAgent(line)) {
        return Draining{strict->AgentId, strict->AgentName, strict->Since};
    }
    constexpr std::string_view kLead = "agent ";
    constexpr std::string_view kSince = " draining since ";
    if (!line.starts_with(kLead)) return std::nullopt;
    // The id ends at the first space and the moment starts after the last " draining since ", so
    // the name between them may hold spaces: "agent a1 North hall draining since
    // 2026-01-05T14:03:00Z" gives the id "a1" and the name "North hall". A line without a name
    // finds both at the same place and is refused; otherwise the length of the name would wrap
    // below zero.
    const std::size_t space = line.find(' ', kLead.size());
    const std::size_t since = line.rfind(kSince);
    if (space == std::string_view::npos || since == std::string_view::npos || space >= since)
        return std::nullopt;
    const std::string_view text = line.substr(since + kSince.size());
    const auto moment = IsMomentWithoutFraction(text) ? ParseIsoMoment(text) : std::nullopt;
    if (!moment) return std::nullopt;
    return Draining{std::string(line.substr(kLead.size(), space - kLead.size())),
                    std::string(line.substr(space + 1, since - space - 1)), *moment};
}

// Each capability quoted as a word of a command line, joined with the separator: with a comma the
// list stays one word to the shell, however the hub spelled its parts.
std::string PairWords(const std::vector<contracts::Capability>& capabilities, char separator = ' ') {
    std::string words;
    for (const contracts::Capability& capability : capabilities) {
        if (!words.empty()) words += separator;
        words += ShellWords::Word(DeploymentRefusal::Pairs({capability}, ""));
    }
    return words;
}

// Nothing for a missing value or one that isn't a number, which makes Satisfies compare the texts
// instead.
std::optional<double> NumberOf(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return text::ParseDouble(text::Trim(*value));
}

// Expects a version that has been through Meant: when there is none, the command leaves out
// --version altogether.
std::string DeployAnyway(std::string_view environment, const Target& target,
                         std::optional<std::string_view> version) {
    std::string command = "duvran deploy " + target.Qualified() + " --env " + std::string(environment);
    if (version) command += " --version " + std::string(*version);
    return command + " --force";
}

// An empty version and "latest" both count as none given, so neither the message nor the suggested
// command names one.
std::optional<std::string_view> Meant(std::optional<std::string_view> version) {
    if (!version || version->empty() || *version == "latest") return std::nullopt;
    return version;
}

}  // namespace

// Gives nothing for a reply it has no wording for, which leaves the error to the caller: another
// status, a body without a code, a code other than the two, or missing secrets without their
// names.
std::optional<CliError> DeploymentRefusal::Of(const ApiResponse& response, std::string_view environment,
                                              const Target& target, std::optional<std::string_view> version,
                                              const std::optional<Fix>& placementFix,
                                              std::optional<std::string_view> verb) {
    if (response.Status != 422) return std::nullopt;
    const auto refusal = DuvranClient::Refusal(response.Body);
    if (!refusal || !refusal->code) return std::nullopt;
    version = Meant(version);
    if (*refusal->code == kSecretMissing) {
        // Without names there is nothing to quote and no command to offer. The other code needs no
        // details, since its message stands without them.
        if (!refusal->details || refusal->details->empty()) return std::nullopt;
        return MissingSecrets(contracts::TextsOf(refusal->details), environment, target, version, verb);
    }
    if (*refusal->code == kNoMatchingAgent) {
        return NoAgent(contracts::TextsOf(refusal->details), environment, target, version, placementFix);
    }
    return std::nullopt;
}

// Each secret adds two fixes, first for the whole project and then for this integration alone, so
// two names give four. The message and the command start from the same raw name but treat it
// differently: the visible form is for reading, while the command needs the name itself, quoted.
CliError DeploymentRefusal::MissingSecrets(const std::vector<std::string>& names,
                                           std::string_view environment, const Target& target,
                                           std::optional<std::string_view> version,
                                           std::optional<std::string_view> verb) {
    const std::string e(environment);
    const std::string& project = target.Project.Value;
    std::string quoted;
    std::vector<Fix> fixes;
    for (const std::string& name : names) {
        const std::string safe = TerminalText::Visible(name);
        // The hub's name goes into a command line as one word, whatever it holds.
        const std::string secret = ShellWords::Word(project + "/" + name);
        if (!quoted.empty()) quoted += ", ";
        quoted += "'" + safe + "'";
        fixes.push_back({"To set '" + safe + "', run:", "duvran secret set " + secret + " --env " + e});
        fixes.push_back({"To set it for this integration only, run:",
                         "duvran secret set " + secret + " --integration " + target.Name + " --env " + e});
    }
    // A verb such as "restart" gives "Can't restart ... in prod" without a version. With no verb
    // the lead speaks of deploying and names the version if there is one, as in "Can't deploy ...
    // 1.2 to prod".
    std::string lead = verb ? "Can't " + std::string(*verb) + " " + target.Qualified() + " in " + e
                            : "Can't deploy " + target.Qualified() +
                                  (version ? " " + std::string(*version) : "") + " to " + e;
    lead += names.size() == 1 ? ": secret " + quoted + " has no value."
                              : ": secrets " + quoted + " have no value.";
    return CliError(ExitCodes::kRefused, std::move(lead), std::nullopt, std::move(fixes));
}

// The message depends on how many detail lines name a draining agent: one, several or none. As
// soon as there is one, the requirement lines and the placement fix are left out, because such an
// agent already matches and only its drain is in the way. The forced deployment is the last fix in
// each case.
CliError DeploymentRefusal::NoAgent(const std::vector<std::string>& details, std::string_view environment,
                                    const Target& target, std::optional<std::string_view> version,
                                    const std::optional<Fix>& placementFix) {
    const std::string e(environment);
    const std::string deployment = e + "/" + target.Qualified();
    const Fix anyway{"To deploy it anyway, for an agent that matches later, run:",
                     DeployAnyway(environment, target, version)};
    std::vector<Draining> draining;
    for (const std::string& line : details) {
        if (auto agent = DrainingOf(line)) {
            agent->Id = TerminalText::Visible(agent->Id);
            agent->Name = TerminalText::Visible(agent->Name);
            draining.push_back(std::move(*agent));
        }
    }
    if (draining.size() == 1) {
        return CliError(
            ExitCodes::kRefused,
            "No agent can run deployment " + deployment + ": agent '" + draining[0].Name +
                "' matches it but has been draining since " + Cells::Time(draining[0].Since) + ".",
            std::nullopt,
            std::vector<Fix>{{"To end the drain, run:", "duvran agent undrain " + ShellWords::Word(draining[0].Id)},
                             anyway});
    }
    if (draining.size() > 1) {
        std::string names;
        std::vector<Fix> fixes;
        for (const Draining& agent : draining) {
            if (!names.empty()) names += ", ";
            names += "'" + agent.Name + "'";
            fixes.push_back(
                {"To end the drain of '" + agent.Name + "', run:", "duvran agent undrain " + ShellWords::Word(agent.Id)});
        }
        fixes.push_back(anyway);
        return CliError(ExitCodes::kRefused,
                        "No agent can run deployment " + deployment + ": the agents that match it, " + names +
                            ", are draining.",
                        std::nullopt, std::move(fixes));
    }
    // No line named a draining agent, so the details are shown as they came; the message below
    // refers to them as the requirements.
    std::vector<std::string> extra;
    extra.reserve(details.size());
    for (const std::string& line : details) extra.push_back(TerminalText::Visible(line));
    std::vector<Fix> fixes;
    if (placementFix) fixes.push_back(*placementFix);
    fixes.push_back({"To see the agents that serve " + e + ", run:", "duvran get agents --env " + e});
    fixes.push_back(anyway);
    return CliError(ExitCodes::kRefused,
                    "No online agent matches deployment " + deployment +
                        ": none meets the requirements below and allows project '" + target.Project.Value +
                        "'.",
                    std::move(extra), std::move(fixes));
}

// Repeats the status and code tests of Of, so it can be called with any reply. One draining agent
// among the details is enough to give nothing, as NoAgent wouldn't show the fix then, and the
// agents aren't read for it.
std::optional<Fix> DeploymentRefusal::PlacementFix(Session& session, const ApiResponse& response,
                                                   std::string_view environment, const Target& target) {
    if (response.Status != 422) return std::nullopt;
    const auto refusal = DuvranClient::Refusal(response.Body);
    // A refusal without a code compares unequal too, so it needs no test of its own.
    if (!refusal || refusal->code != kNoMatchingAgent) return std::nullopt;
    const std::vector<std::string> details = contracts::TextsOf(refusal->details);
    for (const std::string& line : details) {
        if (DrainingOf(line)) return std::nullopt;
    }
    return FixingLine(session, Requirements(details), environment, target.Project.Value);
}

// Tries the remedies in a fixed order: capabilities for an agent that may run the project, then
// the project for an agent that has the capabilities, and last the enrolment of a new agent. If
// the agents can't be read, a general command with a placeholder for the agent is given, so a
// failed read never replaces the refusal being explained.
std::optional<Fix> DeploymentRefusal::FixingLine(Session& session,
                                                 const std::vector<contracts::Capability>& requirements,
                                                 std::string_view environment, std::string_view project) {
    using AgentDocument = contracts::Document<contracts::AgentSpec>;
    const std::array<QueryPair, 1> query{QueryPair{"environment", std::string(environment)}};
    // Sorted by name before the first is chosen: every agent is kept, typed.
    std::optional<std::vector<AgentDocument>> agents;
    // The rows go into a local list first and are taken over only after a complete read, so a
    // failure halfway leaves no partial list to choose from. A row that doesn't parse ends the
    // same way as a failed request.
    try {
        std::vector<AgentDocument> read;
        if (Pages::CollectRows(session.HubClient, Routes::WithQuery("api/v1/agents", query), *session.Wait,
                               session.Shell.Stop(), read)
                .Ok())
            agents = std::move(read);
    } catch (const json::JsonError&) {
    }
    if (!agents) {
        return Fix{
            "A platform administrator can set them with:",
            "duvran agent set-capabilities <agent> <the capabilities it has> " + PairWords(requirements)};
    }
    std::vector<const AgentDocument*> ready;
    for (const AgentDocument& agent : *agents) {
        // Revoked, draining and offline agents couldn't take the deployment now, whatever their
        // capabilities, and one without a known presence is treated as offline. The test also
        // guarantees the spec that the sort and both loops below dereference.
        if (!agent.spec || agent.spec->revokedAt || agent.spec->draining) continue;
        const auto presence = AgentAssignments::Presence(agent);
        if (!presence || !presence->online) continue;
        // These pointers lead into the list read above, which must not change while they are in
        // use.
        ready.push_back(&agent);
    }
    // Agents of the same name, or without one, keep the order in which the hub listed them, so the
    // same reply gives the same advice.
    std::stable_sort(ready.begin(), ready.end(), [](const AgentDocument* a, const AgentDocument* b) {
        return a->spec->name.value_or("") < b->spec->name.value_or("");
    });
    // The first agent by name that may run the project settles the answer, even if a later one
    // lacks less.
    for (const AgentDocument* agent : ready) {
        if (!AgentAssignments::MayRun(*agent, project)) continue;
        const auto lacking = Lacking(*agent->spec, requirements);
        // An agent that may run the project and lacks nothing leaves no command to suggest, so no
        // fix is given at all.
        if (lacking.empty()) return std::nullopt;
        // The command lists what the agent has as well as what it lacks: an agent with os=linux
        // that lacks gpu=1 is given both, so the list it is set to keeps the old entries.
        std::vector<contracts::Capability> given = AgentAssignments::Written(*agent->spec);
        given.insert(given.end(), lacking.begin(), lacking.end());
        return Fix{"To give agent '" + TerminalText::Visible(agent->spec->name.value_or("")) +
                       "' the missing capabilities, run:",
                   "duvran agent set-capabilities " + ShellWords::Word(agent->id.value_or("")) + " " +
                       PairWords(given)};
    }
    // Reached only when no ready agent may run the project, so an agent that meets the
    // requirements here is held back by its projects alone.
    for (const AgentDocument* agent : ready) {
        if (!Lacking(*agent->spec, requirements).empty()) continue;
        std::string projects;
        // The present projects stay in the list and the new one goes last: "a" and "b" with
        // project "c" give "a,b,c", and an agent without any gets just "c".
        for (const std::string& name : contracts::Present(agent->spec->projects)) {
            projects += ShellWords::Word(name) + ",";
        }
        projects += ShellWords::Word(project);
        return Fix{"Agent '" + TerminalText::Visible(agent->spec->name.value_or("")) + "' serves " +
                       std::string(environment) + " but can't run project '" + std::string(project) +
                       "'. To add the project to its projects, run:",
                   "duvran agent set-projects " + ShellWords::Word(agent->id.value_or("")) + " " + projects};
    }
    // The pairs are joined with commas because they are the value of one option here, while
    // set-capabilities above takes them as separate words.
    return Fix{"To enrol an agent that meets them, run:",
               "duvran agent enrol <name> --host <linux-compose|windows> --capabilities " +
                   PairWords(requirements, ',')};
}

// "requirement memory=8" gives the identifier "memory" and the value "8". Lines with another
// start, without "=" or with nothing before it are skipped, so other kinds of detail may stand
// among them. A later "=" stays in the value.
std::vector<contracts::Capability> DeploymentRefusal::Requirements(const std::vector<std::string>& details) {
    std::vector<contracts::Capability> requirements;
    for (const std::string& line : details) {
        if (!line.starts_with(kRequirement)) continue;
        const std::string_view rest = std::string_view(line).substr(kRequirement.size());
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        contracts::Capability requirement;
        requirement.identifier = std::string(rest.substr(0, equals));
        requirement.value = std::string(rest.substr(equals + 1));
        requirements.push_back(std::move(requirement));
    }
    return requirements;
}

// The requirements not met by any single capability, in their given order. With no requirements
// nothing is lacking, so FixingLine then gives no fix when a ready agent may run the project, and
// otherwise offers to add the project to the first ready one.
std::vector<contracts::Capability> DeploymentRefusal::Lacking(
    const contracts::AgentSpec& agent, const std::vector<contracts::Capability>& requirements) {
    const std::vector<contracts::Capability> has = AgentAssignments::Written(agent);
    std::vector<contracts::Capability> lacking;
    for (const contracts::Capability& requirement : requirements) {
        const bool met = std::any_of(has.begin(), has.end(), [&](const contracts::Capability& capability) {
            return Satisfies(capability, requirement);
        });
        if (!met) lacking.push_back(requirement);
    }
    return lacking;
}

// When both values are numbers the requirement is a minimum: memory=16 meets memory=8, memory=4
// doesn't, and "8.0" meets "8". If either isn't a number, the texts must be equal, so os=linux is
// met by os=linux alone. Two missing values count as equal.
bool DeploymentRefusal::Satisfies(const contracts::Capability& capability,
                                  const contracts::Capability& requirement) {
    if (capability.identifier != requirement.identifier) return false;
    const auto wanted = NumberOf(requirement.value);
    const auto given = NumberOf(capability.value);
    if (wanted && given) return *given >= *wanted;
    return capability.value == requirement.value;
}

std::string DeploymentRefusal::Pairs(const std::vector<contracts::Capability>& capabilities,
                                     std::string_view separator) {
    std::string joined;
    for (const contracts::Capability& capability : capabilities) {
        // Each pair adds at least its "=", so the text is empty only before the first one, even
        // when an identifier and its value are both missing.
        if (!joined.empty()) joined += separator;
        joined += capability.identifier.value_or("") + "=" + capability.value.value_or("");
    }
    return joined;
}

}  // namespace duvran::cli
