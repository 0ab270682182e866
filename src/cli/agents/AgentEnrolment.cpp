// duvran agent enrol and agent credentials: the two commands that end with a one-time site bundle,
// and what they share: the capability grammar, the site choice and the way the site reaches the hub.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/agents/AgentCommands.h"
#include "cli/agents/SiteBundle.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/fleet/AgentAssignments.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/VersionInfo.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

// These two words are compared with the --via option and with the way stored for the agent, and
// are sent to the hub as they stand. Via checks only these two against the installation's
// refusals.
constexpr std::string_view kPublic = "public";
constexpr std::string_view kHubNetwork = "hub-network";

// Both commands share the option and differ in what leaving it out means, so the caller supplies
// that sentence. The shared part is built once and copied into each help text.
std::shared_ptr<Verb::TextOption> RunsOption(cmdline::SymbolText defaultSentence) {
    static const std::string lead = "What the site runs: integrations, gateway, or integrations,gateway. ";
    return Verb::Text("--runs", lead + std::string(defaultSentence));
}

std::shared_ptr<Verb::TextsOption> EntranceOption() {
    return Verb::Values("--entrance",
                        "An address the site's gateway listens on, as NAME=ADDRESS:PORT, such as "
                        "lan=0.0.0.0:8443. Repeat for each entrance.",
                        Verb::Place::Name);
}

// Turns an empty list of entrances into no value, so that "none given" has one form in SiteChoice.
// Runs keeps the difference between absent and empty, because AddSiteChoice sends an empty list
// for the latter.
AgentCommands::SiteChoice ChoiceOf(const cmdline::ParseResult& parse, const Verb::TextOption& runs,
                                   const Verb::TextsOption& entrances) {
    AgentCommands::SiteChoice choice;
    choice.Runs = CommonOptions::Read(parse, runs);
    if (auto given = CommonOptions::Read(parse, entrances); !given.empty())
        choice.Entrances = std::move(given);
    return choice;
}

void PrintTarget(Session& session) {
    TargetLine::PrintServer(session);
}

// "id <agent ID>", or none when the reply's ID didn't read.
std::optional<std::string> IdDetail(const contracts::AgentBundle& bundle) {
    if (!bundle.agentId || bundle.agentId->empty()) return std::nullopt;
    return "id " + *bundle.agentId;
}

// The POST that returns a bundle, read; a failed reply is printed and its code given. A reply that
// holds no bundle came after the hub took the write: it is a reply without files, which Finish ends
// as the unreadable reply with the way to a new bundle. From the status of the hub's answer on, the
// guard stands for the bundle until it is on disk: a run cut while the body arrives says it too.
std::optional<SiteBundle::Reply> Issue(Session& session, SiteBundle::Guard& guard, std::string_view route,
                                       const json::Value& body, int& exitCode) {
    Shell& shell = session.Shell;
    // The last argument arms the guard while the request is still under way. Arming only after
    // Send returned would leave a gap in which the hub had issued a bundle and an interrupted run
    // said nothing of it.
    const ApiResponse reply = session.HubClient.Send("POST", route, DuvranClient::Json(json::Write(body)),
                                                     session.Headers(), shell.Stop(), [&] {
                                                         guard.Arm();
                                                         if (shell.HoldAt) shell.HoldAt("bundle-answered");
                                                     });
    if (!reply.Ok()) {
        CliError failure = session.Failure(reply);
        // The hub said it took the write and its body didn't come whole: the bundle is lost, and a
        // new one is issued for the agent.
        if (guard.Armed()) {
            // The failure itself now carries the way to a new bundle, so the guard steps down
            // before the failure is printed. Fixes may be absent on the failure and has to be
            // created before one is added.
            guard.Disarm();
            if (!failure.Fixes) failure.Fixes.emplace();
            failure.Fixes->push_back(guard.Reissue());
        }
        exitCode = shell.Fail(failure);
        return std::nullopt;
    }
    // From here the bundle counts as issued, even if its body can't be parsed. The catch below
    // therefore yields a reply marked both unread and missing instead of an error, and the exit
    // code stays untouched for Finish to decide.
    guard.Arm();
    SiteBundle::Reply read;
    try {
        read = SiteBundle::Read(reply.Body);
    } catch (const json::JsonError&) {
        read = SiteBundle::Reply{.Unread = true, .Missing = true};
    }
    // An enrolment creates its guard without an ID, because the hub's reply is the first place the
    // agent's ID appears. An unreadable reply passes an empty ID.
    guard.Identify(read.Bundle.agentId.value_or(""));
    if (session.Shell.HoldAt) session.Shell.HoldAt("bundle-issued");
    return read;
}

// Written first, whatever else of the reply failed to read; then the failure of what didn't. Without
// a bundle the agent's previous one, if any, no longer connects, so the way to a new one is given.
int Finish(Session& session, SiteBundle::Guard& guard, const SiteBundle::Reply& reply, std::string_view host,
           bool hubNetwork) {
    // A refusal from the writing comes before the unread reply: only one failure is printed, and
    // the one about the files decides the exit code. A reply that was written but partly unread
    // still ends in a failure.
    if (auto refusal = SiteBundle::TryWrite(session, guard, reply, host, hubNetwork))
        return session.Shell.Fail(*refusal);
    if (reply.Unread) return session.Shell.Fail(ApiFailure::UnreadableAfterWrite(session.Shell.Writes));
    return ExitCodes::kSuccess;
}

}  // namespace

// No option is marked as required here beyond the name: a missing --host reaches EnrolAgent as an
// empty string and is refused there with the two accepted words. As in the other commands, the
// action refers to the options after this method has returned, so they must outlive the command.
std::shared_ptr<cmdline::Command> AgentCommands::Enrol(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("enrol", "Enrol an agent and write its one-time site bundle.", {"enroll"});
    auto name = Verb::Required("name", "The agent's name.", Verb::Place::Name);
    auto host = Verb::Text("--host", "The kind of host: linux-compose or windows.");
    auto capabilities =
        Verb::Text("--capabilities", "Capabilities as k=v, comma separated (environment= can repeat).");
    auto projects =
        Verb::Text("--projects", "Projects it may run, comma separated. Defaults to any project.");
    auto via =
        Verb::Text("--via",
                   "How the site connects to the hub: public or hub-network (inside the hub's network). "
                   "Defaults to public when the installation has a public address for agents, otherwise "
                   "hub-network.");
    auto runs = RunsOption("Defaults to integrations.");
    auto entrances = EntranceOption();
    command->Add(name);
    for (const auto& option : {host, capabilities, projects, via, runs}) command->Add(option);
    command->Add(entrances);
    command->Add(options.Common.OutDir);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, name, host, capabilities, projects, via, runs, entrances](
            Session& session, const cmdline::ParseResult& parse) {
            const auto given = [&parse](const Verb::TextOption& option) {
                return CommonOptions::Read(parse, option);
            };
            // EnrolAgent takes views of these two texts, so the strings are kept in locals that
            // last through the call. Absent and empty stay apart here, though EnrolAgent treats
            // both as an empty list.
            const auto capabilityText = given(*capabilities);
            const auto projectText = given(*projects);
            return EnrolAgent(
                session, parse.GetValue(*name), given(*host).value_or(""),
                capabilityText ? std::optional<std::string_view>(*capabilityText) : std::nullopt,
                projectText ? std::optional<std::string_view>(*projectText) : std::nullopt, given(*via),
                ChoiceOf(parse, *runs, *entrances), given(*options.Common.OutDir));
        });
}

// Takes the same site options as enrolment but with other defaults: a word left out means "as it
// is now", which is why the action passes absent values on and fills in none of them. It replaces
// a working bundle, so unlike enrolment it also offers the yes option for its question.
std::shared_ptr<cmdline::Command> AgentCommands::Credentials(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "credentials",
        "Issue a new site bundle for an agent. The previous bundle can't connect to the hub any more, but "
        "the "
        "hub still accepts telemetry sent with it until the site runs the new bundle and has sent what it "
        "kept. If the previous bundle may be in someone else's hands, 'duvran agent revoke' shuts that "
        "bundle out at once but stops everything the site runs.");
    auto agent = AgentArgument();
    auto via =
        Verb::Text("--via",
                   "How the site connects to the hub: public or hub-network (inside the hub's network). "
                   "Defaults to how the agent connects now.");
    auto runs = RunsOption("Defaults to what the site runs now.");
    auto entrances = EntranceOption();
    command->Add(agent);
    command->Add(via);
    command->Add(runs);
    command->Add(entrances);
    command->Add(options.Common.OutDir);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, agent, via, runs, entrances](Session& session, const cmdline::ParseResult& parse) {
            return ReissueCredentials(session, parse.GetValue(*agent), CommonOptions::Read(parse, *via),
                                      ChoiceOf(parse, *runs, *entrances),
                                      CommonOptions::Read(parse, *options.Common.OutDir),
                                      CommonOptions::Read(parse, *options.Common.Yes));
        });
}

// Everything that can be refused from the words and the folder is refused before the first
// request, and the way to the hub is settled before the POST. The order matters because the POST
// creates the agent and returns a bundle that is given only once: a mistake found afterwards would
// leave an enrolled agent without usable files. The report line comes before the files are
// written, so it shows even if writing them fails.
int AgentCommands::EnrolAgent(Session& session, std::string_view name, std::string_view host,
                              std::optional<std::string_view> capabilities,
                              std::optional<std::string_view> projects, std::optional<std::string> via,
                              const SiteChoice& siteChoice, const std::optional<std::string>& outDir) {
    Shell& shell = session.Shell;
    if (host != "linux-compose" && host != "windows")
        return shell.Fail(CliError(ExitCodes::kUsage, "--host must be 'linux-compose' or 'windows'."));
    const std::vector<std::string> runs = Arguments::Split(siteChoice.Runs.value_or(""));
    // With no --runs the site runs integrations, so an empty list counts as naming them. That
    // decides whether an environment is required: "gateway" alone needs none, while
    // "integrations,gateway" and no option at all do.
    const bool runsIntegrations = runs.empty() || std::ranges::find(runs, "integrations") != runs.end();
    Pairs pairs = TryCapabilities(Arguments::Split(capabilities.value_or("")), runsIntegrations, false);
    if (pairs.Refusal) return shell.Fail(*pairs.Refusal);
    const std::vector<std::string> projectNames = Arguments::Split(projects.value_or(""));

    json::Value::Object body;
    body.Set("name", json::Value::String(name));
    body.Set("host", json::Value::String(host));
    body.Set("projects", JsonRows::Strings(projectNames));
    AddCapabilities(body, pairs.Capabilities);
    if (auto refusal = AddSiteChoice(body, siteChoice)) return shell.Fail(*refusal);
    // Checked while stopping still costs nothing. After the POST, a folder that can't take the
    // files would mean a bundle issued with nowhere to go.
    if (auto refusal = SiteBundle::FolderRefusal(name, outDir)) return shell.Fail(*refusal);

    PrintTarget(session);
    // A new agent has no current way to keep, so the choice rests on the option and on what the
    // installation offers.
    Way way = Via(session, name, via, std::nullopt);
    if (way.Refusal) return shell.Fail(*way.Refusal);
    if (way.Via) body.Set("via", json::Value::String(*way.Via));

    int exitCode = ExitCodes::kSuccess;
    SiteBundle::Guard guard(shell, name, "", outDir);
    auto reply = Issue(session, guard, Routes::kAgents, json::Value(std::move(body)), exitCode);
    if (!reply) return exitCode;

    // The runs and entrances details appear only for a site with a gateway; a site that runs
    // integrations alone gets the shorter line. Runs are joined with a bare comma, the form in
    // which --runs takes them.
    const bool gateway = std::ranges::find(runs, "gateway") != runs.end();
    std::string runsText;
    for (const std::string& each : runs) runsText += (runsText.empty() ? "" : ",") + each;
    std::string entranceText;
    for (const std::string& each : siteChoice.Entrances.value_or(std::vector<std::string>{}))
        entranceText += (entranceText.empty() ? "" : ", ") + each;
    const std::optional<std::string> details[] = {
        IdDetail(reply->Bundle),
        "capabilities " + AsText(pairs.Capabilities),
        "projects " + Listed(projectNames),
        gateway ? std::optional<std::string>("runs " + runsText) : std::nullopt,
        gateway ? std::optional<std::string>("entrances " + entranceText) : std::nullopt,
    };
    Written::Line(session, "agent", name, "enrolled", details);
    // The way may be absent when the hub's version reply failed and no --via was given. An absent
    // value doesn't equal the word, so the bundle is then written as for a site outside the hub's
    // network.
    return Finish(session, guard, *reply, host, way.Via == kHubNetwork);
}

// Follows the order of EnrolAgent with a question added: words, stored agent, way, folder, then
// the warning and the answer, and only then the POST. Issuing cuts off the previous bundle, so
// every refusal has to come before it, while the running site is still untouched.
int AgentCommands::ReissueCredentials(Session& session, std::string_view agent,
                                      std::optional<std::string> via, const SiteChoice& siteChoice,
                                      const std::optional<std::string>& outDir, bool yes) {
    Shell& shell = session.Shell;
    // The entrances given are the words' own: refused before the first request.
    if (json::Value::Object none; auto refusal = AddSiteChoice(none, siteChoice)) return shell.Fail(*refusal);
    Found found = FindStored(session, agent);
    if (found.Refusal) return shell.Fail(*found.Refusal);
    const AgentDocument& document = *found.Agent;
    const contracts::AgentSpec spec = document.spec.value_or(contracts::AgentSpec{});
    const std::string name = spec.name.value_or("");

    PrintTarget(session);
    // Passing the stored way lets an agent stay as it is connected when no --via is given. Without
    // it a site on the hub's network would be moved to the public address whenever the
    // installation has one.
    Way way = Via(session, name, via, spec.via);
    if (way.Refusal) return shell.Fail(*way.Refusal);
    json::Value::Object body;
    // An empty --via comes back unchanged when the version reply failed, as Via can't choose in
    // its place. It is then left out of the body, the same as when the option isn't given.
    if (way.Via && !way.Via->empty()) body.Set("via", json::Value::String(*way.Via));
    if (auto refusal = AddSiteChoice(body, siteChoice)) return shell.Fail(*refusal);
    if (auto refusal = SiteBundle::FolderRefusal(name, outDir)) return shell.Fail(*refusal);

    const std::string word = spec.host == "windows" ? "install.cmd" : "setup.sh";
    // A reported state or a last status is taken as the sign that the agent has been online. Only
    // then is there a connection to lose, so the two cases get different warnings. The warning
    // stands before the question because it says what the answer agrees to.
    shell.Warn(spec.reported || spec.lastStatus
                   ? "Agent '" + name +
                         "' disconnects from the hub now and stays offline until its new bundle is "
                         "installed with its " +
                         word + "."
                   : "Agent '" + name +
                         "' has never been online: the new bundle replaces the old one when it is "
                         "installed with its " +
                         word + ".");
    const Confirmation::Stop stop =
        Confirmation::Stopped(shell, Confirmation::Asked(shell, {}, "Continue?", yes));
    if (stop.Stopped) return stop.ExitCode;

    int exitCode = ExitCodes::kSuccess;
    // The stored ID is known here before the request, so a guard that has to speak early can
    // already name the agent. Issue sets the ID again from the reply.
    SiteBundle::Guard guard(shell, name, document.id.value_or(""), outDir);
    auto reply = Issue(session, guard, Routes::Agent(document.id.value_or("")) + "/credentials",
                       json::Value(std::move(body)), exitCode);
    if (!reply) return exitCode;
    const std::optional<std::string> details[] = {IdDetail(reply->Bundle)};
    Written::Line(session, "agent", name, "credentials re-issued", details);
    // A pending withdrawal is a warning and not a failure: the new bundle is valid and still has
    // to be written, and the exit code is left to Finish.
    if (reply->Bundle.withdrawalPending)
        shell.Warn("The previous credential can still connect: Duvran hasn't withdrawn it yet.");
    return Finish(session, guard, *reply, spec.host.value_or(""), way.Via == kHubNetwork);
}

// Parses all the texts or none: on the first bad one, or when a needed environment is missing, the
// pairs are emptied and only the refusal is returned. Callers must look at Refusal first, because
// an empty list without a refusal is a valid result for no texts. The order of the pairs and any
// duplicates are kept.
AgentCommands::Pairs AgentCommands::TryCapabilities(std::span<const std::string> texts,
                                                    bool requireEnvironment, bool allowEmptyValue) {
    Pairs pairs;
    bool environment = false;
    for (const std::string& text : texts) {
        const std::size_t equals = text.find('=');
        // The first equals sign divides the text, so "label=a=b" has the identifier "label" and
        // the value "a=b". A text without the sign and one that starts with it are both refused;
        // "os=" passes only when empty values are allowed.
        if (equals == std::string::npos || equals == 0 || (equals + 1 == text.size() && !allowEmptyValue)) {
            pairs.Refusal = CliError(ExitCodes::kUsage,
                                     "'" + text + "' isn't a capability: write it as k=v, such as os=linux.");
            pairs.Capabilities.clear();
            return pairs;
        }
        contracts::Capability pair;
        pair.identifier = text.substr(0, equals);
        pair.value = text.substr(equals + 1);
        environment = environment || pair.identifier == "environment";
        pairs.Capabilities.push_back(std::move(pair));
    }
    if (requireEnvironment && !environment) {
        pairs.Refusal =
            CliError(ExitCodes::kUsage, "At least one environment= capability is required.", std::nullopt,
                     std::vector<Fix>{{"Example:", "--capabilities os=linux,environment=devtest"}});
        pairs.Capabilities.clear();
    }
    return pairs;
}

// Sets all three lists, empty ones included, because an enrolment describes the whole agent.
// SetCapabilitiesOf leaves out a list that wasn't given, so this method can't serve a partial
// change: it would clear the lists nobody named.
void AgentCommands::AddCapabilities(json::Value::Object& body, std::span<const contracts::Capability> pairs) {
    const AgentAssignments::SplitPairs split = AgentAssignments::Split(pairs);
    body.Set("capabilities", PairsArray(split.Others));
    body.Set("environments", JsonRows::Strings(split.Environments));
    body.Set("gateways", JsonRows::Strings(split.Gateways));
}

// Separates "named" from "has values". Every pair marks its list as given, but only a pair with a
// value goes into it. From gateway= and os=linux come an empty Gateways, an Others with os=linux
// and no Environments at all, which callers read as clear, replace and keep.
AgentCommands::GivenLists AgentCommands::GivenLists::Of(std::span<const contracts::Capability> pairs) {
    bool environments = false;
    bool gateways = false;
    bool others = false;
    std::vector<contracts::Capability> valued;
    for (const contracts::Capability& pair : pairs) {
        environments = environments || pair.identifier == "environment";
        gateways = gateways || pair.identifier == "gateway";
        others = others || (pair.identifier != "environment" && pair.identifier != "gateway");
        // Keeps a bare key from becoming an entry with an empty value. With "os=" and "tier=gold"
        // together, the others are replaced by tier=gold alone.
        if (pair.value && !pair.value->empty()) valued.push_back(pair);
    }
    AgentAssignments::SplitPairs split = AgentAssignments::Split(valued);
    GivenLists lists;
    if (environments) lists.Environments = std::move(split.Environments);
    if (gateways) lists.Gateways = std::move(split.Gateways);
    // Set even when the list came out empty: a present but empty list is the request to clear it,
    // and an absent one the request to leave it.
    if (others) lists.Others = std::move(split.Others);
    return lists;
}

// Keeps the order and any repeated identifiers, which an object keyed by identifier would lose. A
// missing identifier or value is written as an empty string, so each entry has both members.
json::Value AgentCommands::PairsArray(std::span<const contracts::Capability> capabilities) {
    json::Value::Array array;
    array.reserve(capabilities.size());
    for (const contracts::Capability& capability : capabilities) {
        json::Value::Object pair;
        pair.Set("identifier", json::Value::String(capability.identifier.value_or("")));
        pair.Set("value", json::Value::String(capability.value.value_or("")));
        array.push_back(json::Value(std::move(pair)));
    }
    return json::Value(std::move(array));
}

// Adds the runs and entrances that were given and leaves absent ones out of the body. The runs go
// in before the entrances are checked, so after a refusal the body may be half filled and must not
// be sent; the callers here return at once. The words in Runs and the form of the address aren't
// checked here.
std::optional<CliError> AgentCommands::AddSiteChoice(json::Value::Object& body,
                                                     const SiteChoice& siteChoice) {
    if (siteChoice.Runs) body.Set("runs", JsonRows::Strings(Arguments::Split(*siteChoice.Runs)));
    if (!siteChoice.Entrances || siteChoice.Entrances->empty()) return std::nullopt;
    json::Value::Array entrances;
    entrances.reserve(siteChoice.Entrances->size());
    for (const std::string& text : *siteChoice.Entrances) {
        const std::size_t equals = text.find('=');
        // Both sides of the first equals sign must have text. "lan=ADDRESS:PORT" gives the name
        // "lan" and the address "ADDRESS:PORT"; "lan=" and "=ADDRESS:PORT" are refused, and one
        // bad entrance refuses them all.
        if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
            return CliError(ExitCodes::kUsage,
                            "'" + text + "' isn't an entrance: write it as NAME=ADDRESS:PORT.", std::nullopt,
                            std::vector<Fix>{{"Example:", "--entrance lan=0.0.0.0:8443"}});
        }
        json::Value::Object entrance;
        entrance.Set("name", json::Value::String(std::string_view(text).substr(0, equals)));
        entrance.Set("address", json::Value::String(std::string_view(text).substr(equals + 1)));
        entrances.push_back(json::Value(std::move(entrance)));
    }
    body.Set("entrances", json::Value(std::move(entrances)));
    return std::nullopt;
}

// Picks the way by rank: the option given, then the agent's current way if the installation still
// allows it, then public, then hub-network. The result holds either a way or a refusal; both are
// absent only when the version reply failed and no option was given. A choice the user might not
// expect is told in a note.
AgentCommands::Way AgentCommands::Via(Session& session, std::string_view agentName,
                                      const std::optional<std::string>& given,
                                      const std::optional<std::string>& current) {
    // The reply is kept in the session, so the version is asked for at most once here, and a
    // failed reply is kept too. Without a good one there are no refusals to check against, and the
    // option goes on as given, even if absent.
    if (!session.VersionReply)
        session.VersionReply = session.HubClient.Get(Routes::kVersion, session.Shell.Stop());
    if (!session.VersionReply->Ok()) return {given, std::nullopt};
    const auto version = DuvranClient::Read<contracts::VersionInfo>(session.VersionReply->Body);
    const auto& publicRefusal = version.publicLeafRefusal;
    const auto& hubNetworkRefusal = version.hubNetworkLeafRefusal;
    // In the version reply a refusal that is present means the way is closed, and an absent one
    // that it is open. The lambda returns a reference to the stored text, and treats any word but
    // public as hub-network, so it is called only with one of the two known words.
    const auto refusalOf = [&](std::string_view way) -> const std::optional<std::string>& {
        return way == kPublic ? publicRefusal : hubNetworkRefusal;
    };
    const std::string name(agentName);

    // An explicit choice is honoured or refused, but not swapped for the other way: someone who
    // asked for public isn't moved to hub-network without a word.
    if (given && (*given == kPublic || *given == kHubNetwork)) {
        if (const auto& refusal = refusalOf(*given)) return {std::nullopt, LeafRefusal(*refusal)};
        return {given, std::nullopt};
    }
    // A word that is neither of the two known ones is passed on without a check. An empty option
    // is treated as not given and falls through to the choice below.
    if (given && !given->empty()) return {given, std::nullopt};

    // The stored way is kept only while it is still open; a closed one falls through so that
    // another can be picked. Keeping public is silent, while keeping hub-network is told, and the
    // hint to change it appears only if public is open.
    if (current && (*current == kPublic || *current == kHubNetwork) && !refusalOf(*current)) {
        if (*current == kHubNetwork) {
            std::string note =
                "note: agent " + name + " keeps connecting via hub-network, as its last bundle did.";
            if (!publicRefusal) note += " Pass --via public to change it.";
            session.Shell.Note(note);
        }
        return {current, std::nullopt};
    }
    if (!publicRefusal) {
        // A current way of hub-network gets this far only if its refusal is set, since an open one
        // was returned above. The agent is therefore being moved, and the note says why.
        if (current == kHubNetwork) {
            session.Shell.Note(
                "note: agent " + name +
                " connects via public: this installation has no address for agents on the hub's "
                "own network.");
        }
        return {std::string(kPublic), std::nullopt};
    }
    // Public is known to be closed by now, so both texts are present and can be dereferenced. A
    // text that carries a command becomes a fix with its message and first command; one without
    // adds its message and further lines to the extra text. The reader thus sees the remedies for
    // both ways.
    if (hubNetworkRefusal) {
        std::vector<std::string> extra;
        std::vector<Fix> fixes;
        for (const std::string* text : {&*publicRefusal, &*hubNetworkRefusal}) {
            Shell::SaidParts said = Shell::Said(*text);
            if (!said.Commands.empty()) {
                fixes.push_back({said.Message, said.Commands.front()});
            } else {
                extra.push_back(std::move(said.Message));
                extra.insert(extra.end(), said.Extra.begin(), said.Extra.end());
            }
        }
        return {std::nullopt, CliError(ExitCodes::kRefused, "This installation has no address for agents.",
                                       std::move(extra), std::move(fixes))};
    }
    // The last case: public is closed and hub-network open. It covers a new agent with no choice
    // given as well as one whose stored public way has since been closed.
    session.Shell.Note("note: agent " + name +
                       " connects via hub-network: this installation has no public address for agents.");
    return {std::string(kHubNetwork), std::nullopt};
}

// Turns the hub's refusal text into an error with the refused exit code, using the parts
// Shell::Said finds in it. Extra lines and commands are set only when there are some, so the
// error's own defaults stay in place otherwise.
CliError AgentCommands::LeafRefusal(std::string_view text) {
    Shell::SaidParts said = Shell::Said(text);
    CliError refusal(ExitCodes::kRefused, std::move(said.Message));
    if (!said.Extra.empty()) refusal.Extra = std::move(said.Extra);
    if (!said.Commands.empty()) refusal.Commands = std::move(said.Commands);
    return refusal;
}

}  // namespace duvran::cli
