// duvran agent set-capabilities and agent set-projects: one PATCH of the agent, after a forecast of
// the deployments that would leave it and, when any would, a question.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/agents/AgentCommands.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/fleet/AgentAssignments.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/AgentDesired.h"
#include "platform/json/JsonError.h"
#include "platform/json/Writer.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::Capability;

// An empty span gives an empty string, and the separator goes in front of every text but the
// first, so "a" and "b" give "a, b". The first test looks at the result built so far, not at the
// position in the list.
std::string JoinedTexts(std::span<const std::string> texts) {
    std::string text;
    for (const std::string& each : texts) text += (text.empty() ? "" : ", ") + each;
    return text;
}

// Empty when there is no text or when the trimmed text doesn't parse as a number. Enough relies on
// that to tell a quantity from a word: " 8 " counts as 8, while "linux" gives nothing and is
// compared as text.
std::optional<double> NumberOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return text::ParseDouble(text::Trim(*text));
}

}  // namespace

// Declares the command and hands the work to SetCapabilitiesOf. The action runs after this method
// has returned: it holds its own copies of the argument handles but only a reference to the
// options, so the TreeOptions must outlive the command.
std::shared_ptr<cmdline::Command> AgentCommands::SetCapabilities(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("set-capabilities",
                    "Replace an agent's environments, gateways or other capabilities with the pairs "
                    "given. A list you give no pair for stays as it is.");
    auto agent = AgentArgument();
    auto capabilities = Verb::Many(
        "capabilities",
        "Capabilities as k=v. The environment= pairs replace the agent's environments, the gateway= pairs "
        "its "
        "gateways and the other pairs its other capabilities. A key with no value, such as gateway=, empties "
        "its list.",
        Verb::Place::Name);
    command->Add(agent);
    command->Add(capabilities);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, agent, capabilities](Session& session, const cmdline::ParseResult& parse) {
            const auto given = parse.GetValue(*capabilities);
            return SetCapabilitiesOf(session, parse.GetValue(*agent), given,
                                     CommonOptions::Read(parse, *options.Common.Yes));
        });
}

std::shared_ptr<cmdline::Command> AgentCommands::SetProjects(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set-projects", "Replace the projects an agent may run.");
    auto agent = AgentArgument();
    auto projects = Verb::Required("projects", "The projects, comma separated, or \"\" for any project.",
                                   Verb::Place::Name);
    command->Add(agent);
    command->Add(projects);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, agent, projects](Session& session, const cmdline::ParseResult& parse) {
            return SetProjectsOf(session, parse.GetValue(*agent), parse.GetValue(*projects),
                                 CommonOptions::Read(parse, *options.Common.Yes));
        });
}

// Checks the words first, then reads the stored agent, then builds two things from the same lists:
// the PATCH body, which holds only the lists that were given, and the full set of pairs the agent
// will offer, which Patch needs for its forecast. Both must be built from the same GivenLists, or
// the forecast would describe another change than the one sent.
int AgentCommands::SetCapabilitiesOf(Session& session, std::string_view agent,
                                     std::span<const std::string> capabilities, bool yes) {
    Shell& shell = session.Shell;
    std::vector<std::string> pieces;
    // One argument may hold several pairs, so each goes through the same splitter as the comma
    // separated options. TryCapabilities then sees one pair in each text.
    for (const std::string& value : capabilities) {
        for (std::string& piece : Arguments::Split(value)) pieces.push_back(std::move(piece));
    }
    // The first flag is off because a replacement may leave the environments alone, and the second
    // is on because a key with no value is how a list is emptied. Enrolment, where there is
    // nothing to empty, calls this with the second flag off.
    Pairs pairs = TryCapabilities(pieces, false, true);
    if (pairs.Refusal) return shell.Fail(*pairs.Refusal);
    // Reached when the splitter yields no pieces at all. Without this stop the body would be an
    // empty object, and the command would send a PATCH that changes nothing.
    if (pairs.Capabilities.empty()) {
        return shell.Fail(CliError(
            ExitCodes::kUsage, "Give at least one capability as k=v.", std::nullopt,
            std::vector<Fix>{
                {"Example:", "duvran agent set-capabilities " + ShellWords::Word(agent) + " os=linux"}}));
    }
    // The forecast and the lists kept are computed from the stored spec.
    Found found = FindStored(session, agent);
    if (found.Refusal) return shell.Fail(*found.Refusal);
    const AgentDocument& document = *found.Agent;
    const contracts::AgentSpec spec = document.spec.value_or(contracts::AgentSpec{});
    const GivenLists given = GivenLists::Of(pairs.Capabilities);

    // A list goes into the body only when a pair named it. With gateway= alone, the body is just
    // an empty "gateways" array: the gateways are cleared and the other two lists stay out of the
    // request.
    json::Value::Object body;
    if (given.Others) body.Set("capabilities", PairsArray(*given.Others));
    if (given.Environments) body.Set("environments", JsonRows::Strings(*given.Environments));
    if (given.Gateways) body.Set("gateways", JsonRows::Strings(*given.Gateways));

    // The lists as they will be, in the layout the hub matches placements against.
    contracts::AgentSpec after;
    // Each list comes from the words when given and from the stored spec otherwise. The test is
    // whether the list was given, not whether it has entries: after gateway= the forecast has to
    // see no gateways, not the stored ones.
    after.environments = given.Environments ? contracts::Elements(*given.Environments) : spec.environments;
    after.gateways = given.Gateways ? contracts::Elements(*given.Gateways) : spec.gateways;
    after.capabilities = given.Others ? contracts::Elements(*given.Others) : spec.capabilities;
    const std::vector<Capability> offered = AgentAssignments::Written(after);
    const std::string text = AsText(offered);
    // Describes the whole set the agent will offer, kept lists included, and not just the pairs
    // typed. "none" stands in when nothing is left to show.
    const std::string description = "capabilities " + (text.empty() ? std::string("none") : text);
    return Patch(session, document, json::Value(std::move(body)), offered, contracts::TextsOf(spec.projects),
                 description, Kept(spec, given), yes);
}

// The counterpart of SetCapabilitiesOf: the projects change and the capabilities come unchanged
// from the stored spec, so the forecast weighs the new names against what the agent offers today.
// An empty argument gives an empty list, which is sent as an empty array and which Allowed reads
// as any project. There are no kept lines, as this command replaces its one list whole.
int AgentCommands::SetProjectsOf(Session& session, std::string_view agent, std::string_view projects,
                                 bool yes) {
    Found found = FindStored(session, agent);
    if (found.Refusal) return session.Shell.Fail(*found.Refusal);
    const AgentDocument& document = *found.Agent;
    const std::vector<std::string> names = Arguments::Split(projects);
    json::Value::Object body;
    body.Set("projects", JsonRows::Strings(names));
    const contracts::AgentSpec spec = document.spec.value_or(contracts::AgentSpec{});
    return Patch(session, document, json::Value(std::move(body)), AgentAssignments::Written(spec), names,
                 "projects " + Listed(names), {}, yes);
}

// The shared end of both commands: forecast, question, request, report. The capabilities and
// projects describe the agent after the change and serve only the forecast; what the hub is asked
// to store is the body alone. Nothing is written before the question is settled, so a stop there
// leaves the agent as it was.
int AgentCommands::Patch(Session& session, const AgentDocument& agent, const json::Value& body,
                         std::span<const Capability> capabilities, std::span<const std::string> projects,
                         const std::string& description, std::span<const std::string> keptLines, bool yes) {
    Shell& shell = session.Shell;
    TargetLine::PrintServer(session);
    const std::string id = agent.id.value_or("");
    // An empty result means either that no deployment would leave or that no forecast could be
    // made. Both go on to the PATCH without a question.
    const std::vector<std::string> leaving = Leaving(session, id, capabilities, projects);
    if (!leaving.empty()) {
        const std::string line =
            leaving.size() == 1
                ? "1 deployment leaves the agent at its next sync: " + leaving.front() + "."
                : std::to_string(leaving.size()) +
                      " deployments leave the agent at its next sync: " + JoinedTexts(leaving) + ".";
        // Written whether or not the answer was given ahead with the yes option, so a run that
        // isn't asked still shows which deployments leave.
        session.Lines().WriteLine(TerminalText::Visible(line));
        const Confirmation::Stop stop =
            Confirmation::Stopped(shell, Confirmation::Asked(shell, {}, "Continue?", yes));
        if (stop.Stopped) return stop.ExitCode;
    }
    const ApiResponse reply = session.HubClient.Send(
        "PATCH", Routes::Agent(id), DuvranClient::Json(json::Write(body)), session.Headers(), shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // The answer is read as the agent in every format before anything of it is printed: the line is
    // made of what was sent, the narrowed reach is the reply's.
    const int code = Written::Answered(session, [&] {
        Written::ReadAs(reply.Body, contracts::RedactAs<AgentDocument>);
        Written::Answering(Shape(agent), reply.Body);
        const std::optional<std::string> details[] = {description, Written::Revision(reply.Revision)};
        Written::Line(session, "agent", NameOf(agent), "updated", details);
        if (session.Invocation.Format != OutputFormat::Table) PrintRedacted(session, reply.Body, false);
        // A blank body holds no agent to read a reach from, so the work ends here, after the
        // updated line has been written.
        if (text::Trim(reply.Body).empty()) return;
        const auto presence = AgentAssignments::Presence(DuvranClient::Read<AgentDocument>(reply.Body));
        if (presence && presence->reachNarrows && !presence->reachNarrows->empty())
            session.Lines().WriteLine(TerminalText::VisibleLines(*presence->reachNarrows));
    });
    // The kept lines tell what an accepted change left alone, so they follow only a success. After
    // any other code they would describe an edit that wasn't confirmed.
    if (code != ExitCodes::kSuccess) return code;
    for (const std::string& line : keptLines) session.Lines().WriteLine(TerminalText::Visible(line));
    return code;
}

// Gives one line for each list that no pair named and that has entries in the stored spec. A list
// that was given, or that was empty already, gets no line, so a replacement of all three lists
// says nothing here.
std::vector<std::string> AgentCommands::Kept(const contracts::AgentSpec& spec, const GivenLists& given) {
    std::vector<std::string> lines;
    if (!given.Environments && spec.environments && !spec.environments->empty()) {
        lines.push_back("Kept its environments: " + JoinedTexts(contracts::TextsOf(spec.environments)) +
                        ". To change them, give environment=NAME for each one.");
    }
    if (!given.Gateways && spec.gateways && !spec.gateways->empty()) {
        lines.push_back("Kept its gateways: " + JoinedTexts(contracts::TextsOf(spec.gateways)) +
                        ". To change them, give gateway=NAME for each one, or gateway= for none.");
    }
    if (!given.Others && spec.capabilities && !spec.capabilities->empty()) {
        std::string pairs;
        std::string keys;
        std::unordered_set<std::string> seen;
        for (const Capability& pair : contracts::Present(spec.capabilities)) {
            const std::string identifier = pair.identifier.value_or("");
            pairs += (pairs.empty() ? "" : ", ") + identifier + "=" + pair.value.value_or("");
            // The pairs list repeats an identifier for each of its values, while the hint names it
            // once. Stored os=linux, os=windows and tier=gold give the pairs "os=linux,
            // os=windows, tier=gold" and the keys "os= tier=".
            if (seen.insert(identifier).second) keys += (keys.empty() ? "" : " ") + identifier + "=";
        }
        lines.push_back("Kept its other capabilities: " + pairs +
                        ". To change them, give each one as k=v, or " + keys + " for none.");
    }
    return lines;
}

// Asks the hub what the agent should run now, with the requirements each deployment was matched
// on, and tests every runtime against the new projects and capabilities. Those that fail either
// test are returned as environment/project/name. Any failure to get or read the reply gives an
// empty list, so a missing forecast doesn't block the edit.
std::vector<std::string> AgentCommands::Leaving(Session& session, std::string_view agentId,
                                                std::span<const Capability> capabilities,
                                                std::span<const std::string> projects) {
    std::vector<std::string> leaving;
    const ApiResponse reply =
        session.HubClient.Get(Routes::Agent(agentId) + "/desired", session.Shell.Stop());
    if (!reply.Ok() || reply.Body.empty()) return leaving;
    contracts::AgentDesiredView view;
    try {
        view = DuvranClient::Read<contracts::AgentDesiredView>(reply.Body);
    } catch (const json::JsonError&) {
        // A forecast is advice: a reply it can't read leaves nothing to forecast.
        return leaving;
    }
    if (!view.desired || !view.desired->runtimes) return leaving;
    // A deployment detailed twice keeps its first details.
    std::unordered_map<std::string_view, const std::vector<std::optional<Capability>>*> matched;
    if (view.runtimes) {
        for (const contracts::DesiredRuntimeDetail& detail : contracts::Present(view.runtimes)) {
            if (!detail.deploymentUid) continue;
            // A detail without requirements is stored as a null pointer, and as the first one
            // wins, a later detail for the same deployment doesn't replace it. The lookup below
            // therefore checks the pointer as well as the key.
            matched.try_emplace(*detail.deploymentUid,
                                detail.matchedRequirements ? &*detail.matchedRequirements : nullptr);
        }
    }
    static const std::vector<std::optional<Capability>> kNone;
    for (const contracts::RuntimeSpec& runtime : contracts::Present(view.desired->runtimes)) {
        // A runtime with no uid, no detail or no requirements is tested against an empty list,
        // which any agent satisfies. Only its project can then make it leave.
        const std::vector<std::optional<Capability>>* requirements = &kNone;
        if (runtime.uid) {
            if (auto found = matched.find(*runtime.uid); found != matched.end() && found->second)
                requirements = found->second;
        }
        if (Allowed(projects, runtime.project.value_or("")) && Satisfies(capabilities, *requirements))
            continue;
        leaving.push_back(runtime.environment.value_or("") + "/" + runtime.project.value_or("") + "/" +
                          runtime.name.value_or(""));
    }
    return leaving;
}

// An empty list means any project, so it has to be tested first: the loop alone would turn it into
// no project at all. Names must match exactly.
bool AgentCommands::Allowed(std::span<const std::string> projects, std::string_view project) {
    if (projects.empty()) return true;
    for (const std::string& each : projects) {
        if (each == project) return true;
    }
    return false;
}

// Every requirement must be met, but one offered pair is enough for each. An agent offering
// environment=devtest and environment=prod meets a requirement for either, because the search goes
// on past a pair with the right identifier and the wrong value. With no requirements the answer is
// true.
bool AgentCommands::Satisfies(std::span<const Capability> capabilities,
                              const std::vector<std::optional<Capability>>& requirements) {
    for (const Capability& requirement : contracts::Present(requirements)) {
        bool met = false;
        for (const Capability& capability : capabilities) {
            if (capability.identifier == requirement.identifier &&
                Enough(requirement.value, capability.value)) {
                met = true;
                break;
            }
        }
        if (!met) return false;
    }
    return true;
}

// When both values are numbers the requirement is a minimum: a required 8 is met by 16 or by 8.0,
// but not by 4. If either isn't a number, the two must be the same text, untrimmed and with the
// same case; two absent values also match.
bool AgentCommands::Enough(const std::optional<std::string>& required,
                           const std::optional<std::string>& offered) {
    const auto needed = NumberOf(required);
    const auto given = NumberOf(offered);
    if (needed && given) return *given >= *needed;
    return required == offered;
}

}  // namespace duvran::cli
