// events resend and events purge: the two writes of stored events. Both stop at the first failed
// request; what was sent before it stays done, since the hub has no way to take it back.
#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/events/EventCommands.h"
#include "cli/events/EventFilter.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/EventPurge.h"
#include "contracts/api/WhoAmI.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

using contracts::StoredEvent;

struct ResendOptions {
    std::shared_ptr<Verb::TextArgument> Channel =
        Verb::Optional("channel", "The channel, as project/name.", Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> Stream = EventCommands::StreamOption();
    std::shared_ptr<Verb::TextsOption> Seq =
        Verb::Numbers("--seq", "The sequence number of an event to resend. Repeat for each event.");
    std::shared_ptr<Verb::TextOption> To = Verb::Text(
        "--to",
        "The only integration to receive it, as project/name. Defaults to every integration that reads it.");
};

// "Event 6 was not resent.", "Events 6, 7 were not resent.": the events a stop left, the one the hub
// refused among them.
std::string UnsentEvents(std::span<const std::int64_t> sequences) {
    std::string line = sequences.size() == 1 ? "Event " : "Events ";
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        if (i > 0) line += ", ";
        line += EventCommands::Count(sequences[i]);
    }
    return line + (sequences.size() == 1 ? " was not resent." : " were not resent.");
}

// The command that resends those events alone, as this one would have.
Fix ResendCommand(const std::optional<Target>& channel, std::string_view environment, std::string_view stream,
                  std::span<const std::int64_t> sequences, const std::optional<Target>& to) {
    std::vector<std::string> words{"duvran", "events", "resend"};
    if (channel) words.push_back(channel->Qualified());
    words.insert(words.end(), {"--env", std::string(environment), "--stream", std::string(stream)});
    for (const std::int64_t sequence : sequences) words.insert(words.end(), {"--seq", EventCommands::Count(sequence)});
    if (to) words.insert(words.end(), {"--to", to->Qualified()});
    return {sequences.size() == 1 ? "To resend it, run:" : "To resend them, run:", ShellWords::Line(words)};
}

int ResendEvents(Session& call, const ResendOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    const CommonOptions& common = call.Options.Common;
    std::optional<CliError> refusal;

    std::optional<Target> channel;
    const std::string typedChannel = parse.GetValue(*options.Channel);
    if (!EventCommands::TryOptionalTarget(call, typedChannel, channel, refusal)) return shell.Fail(*refusal);
    std::vector<std::int64_t> sequences;
    if (!EventCommands::TrySequences(CommonOptions::Read(parse, *options.Seq), sequences))
        return shell.Fail(EventCommands::NoSequence());
    std::optional<Target> to;
    const auto typedTo = CommonOptions::Read(parse, *options.To);
    if (!EventCommands::TryOptionalTarget(call, typedTo, to, refusal)) return shell.Fail(*refusal);

    ResolvedEnvironment environment;
    if (auto refused = call.EnvironmentForWrite("--env", environment)) return shell.Fail(*refused);
    const std::string& name = environment.Value.Value;
    std::string stream;
    if (!EventCommands::TryStream(CommonOptions::Read(parse, *options.Stream), channel, name, "resend",
                                  stream, refusal))
        return shell.Fail(*refusal);

    const bool table = call.Invocation.Format == OutputFormat::Table;
    if (table) {
        const std::optional<Sourced> project =
            channel ? std::optional<Sourced>(channel->Project) : std::nullopt;
        TargetLine::Print(
            call, TargetLine::Compose(call.Server(), project, environment.Value, std::nullopt, std::nullopt));
    }
    const bool dryRun = CommonOptions::Read(parse, *common.DryRun);
    if (!dryRun) {
        const auto stop = ProductionQuestion::Ask(
            call, name, EventCommands::ResendConsequence(sequences, name, to),
            sequences.size() == 1 ? "Resend it?" : "Resend them?", CommonOptions::Read(parse, *common.Yes));
        if (stop.Stopped) return stop.ExitCode;
    }

    json::Value::Array results;
    // A read after the first resend ends as the resends do: events already resent stay resent, and
    // the end says which were left, with the command for them.
    WriteEnd end(call);
    const auto leave = [&](std::size_t at) {
        // One event asked for and not resent: the command as typed is the one to run again.
        if (at >= sequences.size() || (end.Taken() == 0 && sequences.size() == 1)) return;
        const auto rest = std::span<const std::int64_t>(sequences).subspan(at);
        end.Left(UnsentEvents(rest), ResendCommand(channel, name, stream, rest, to));
    };
    // What a way out of the run leaves, from the event `from` on, `inFlight` the one whose resend
    // may have gone out.
    const auto pending = [&](std::size_t from, std::optional<std::int64_t> inFlight) {
        if (end.Taken() == 0) return;
        std::vector<std::string> lines;
        std::vector<Fix> rest;
        if (inFlight) lines.push_back("Event " + EventCommands::Count(*inFlight) + " may have been resent.");
        if (from < sequences.size()) {
            const auto left = std::span<const std::int64_t>(sequences).subspan(from);
            lines.push_back(UnsentEvents(left));
            rest.push_back(ResendCommand(channel, name, stream, left, to));
        }
        end.Pending(std::move(lines), std::move(rest));
    };
    for (std::size_t at = 0; at < sequences.size(); ++at) {
        const std::int64_t sequence = sequences[at];
        const EventCommands::Address address{name, stream, sequence};
        pending(at, std::nullopt);
        if (channel || dryRun) {
            const auto read = EventCommands::Read(call, "resend", address, channel);
            if (read.Error) {
                end.Fail(*read.Error);
                leave(at);
                break;
            }
            if (dryRun) {
                const std::optional<std::string> details[] = {"subject " + read.Event->subject.value_or("")};
                Written::Line(call, "event", EventCommands::Count(sequence), "would be resent", details);
                continue;
            }
        }
        std::string route = Routes::Event(name, stream, sequence) + "/resend";
        if (to) {
            const QueryPair pairs[] = {{"to", to->Qualified()}};
            route = Routes::WithQuery(route, pairs);
        }
        pending(at + 1, sequence);
        const ApiResponse reply =
            call.HubClient.Send("POST", route, std::nullopt, call.Headers(), shell.Stop());
        // The reply is the new event, in every format: one that doesn't read as it (a 204 holds
        // none) was resent all the same, and ends the run as the reply that doesn't read. One of
        // several is said without the number it can't tell, so that the end, which says the change
        // was applied, isn't taken for the others alone.
        const bool took = end.Took(
            reply,
            [&] {
                const auto resent = DuvranClient::Read<StoredEvent>(reply.Body);
                if (resent.seq <= 0) Written::Unreadable("names no event");
                if (table) {
                    shell.Out.WriteLine(TerminalText::Visible(EventCommands::ResentLine(sequence, resent, to)));
                } else {
                    results.push_back(EventCommands::Resent(resent));
                }
            },
            [&] {
                if (sequences.size() == 1) return;
                call.Lines().WriteLine(
                    TerminalText::Visible(EventCommands::ResentLine(sequence, std::nullopt, to)));
            });
        if (!took) {
            leave(end.LeftFrom(at));
            break;
        }
    }
    // Events already resent stay resent: the ones printed with json or yaml are kept.
    if (!results.empty()) EventCommands::WriteResent(shell.Out, std::move(results), call.Invocation.Format);
    return end.End();
}

struct PurgeOptions {
    EventFilter Filter{"remove"};
};

int PurgeEvents(Session& call, const PurgeOptions& options) {
    Shell& shell = call.Shell;
    std::optional<CliError> refusal;
    EventFilter::Read filter;
    if (!options.Filter.TryRead(call, filter, refusal)) return shell.Fail(*refusal);
    // The project typed on this line narrows the purge as it narrows the listing; without it the
    // purge would reach every project the caller can write to while the listing showed one.
    std::vector<QueryPair>& pairs = filter.Pairs;
    if (auto project = EventCommands::TypedProject(call, pairs)) {
        pairs.emplace_back("project", *project);
        filter.Project = Sourced{std::move(*project), "--project"};
    }

    ResolvedEnvironment environment;
    if (auto refused = call.EnvironmentForWrite("--env", environment)) return shell.Fail(*refused);
    const std::string& name = environment.Value.Value;
    TargetLine::Print(call, TargetLine::Compose(call.Server(), filter.Project, environment.Value,
                                                std::nullopt, std::nullopt));

    const bool yes = CommonOptions::Read(call.Parse, *call.Options.Common.Yes);
    bool administrator = false;
    if (pairs.empty()) {
        const ApiResponse caller = call.HubClient.Get(Routes::kWhoAmI, shell.Stop());
        administrator = caller.Ok() && DuvranClient::Read<contracts::WhoAmI>(caller.Body).platformAdmin;
    }
    const auto stop = Confirmation::Stopped(
        shell, Confirmation::Ask(shell,
                                 EventFilter::Describe(pairs, administrator) + " in environment '" + name +
                                     "' will be purged. You can't undo this.",
                                 "Purge them?", yes));
    if (stop.Stopped) return stop.ExitCode;

    json::Object body;
    for (const auto& [key, value] : pairs) {
        if (value) body.Set(key, json::Value::String(*value));
    }
    const std::string text = json::Write(json::Value(std::move(body)));
    std::int64_t total = 0;
    // A stream whose reply does not read was purged all the same: the next streams are purged too,
    // and the end says that the change was applied, with no total it can't know.
    WriteEnd end(call);
    for (const std::string& stream : EventCommands::StreamsOf(pairs)) {
        const ApiResponse reply = call.HubClient.Send("POST", Routes::StreamEvents(name, stream) + "/_purge",
                                                      DuvranClient::Json(text), call.Headers(), shell.Stop());
        const bool took = end.Took(reply, [&] {
            // A reply without "purged" removed nothing it counts; a "purged" that is null or no
            // number doesn't bind, and is the reply that does not read.
            const auto purged = DuvranClient::Read<contracts::EventsPurged>(reply.Body);
            // A hub's count can neither wrap the total nor take from it.
            const std::int64_t count = std::max<std::int64_t>(purged.purged, 0);
            constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
            total = total > kMost - count ? kMost : total + count;
        });
        if (!took) break;
    }
    if (!end.Whole()) return end.End();
    if (call.Invocation.Format != OutputFormat::Table) {
        Records::WriteComposed(shell.Out, R"({"purged":)" + EventCommands::Count(total) + "}",
                               call.Invocation.Format);
        return ExitCodes::kSuccess;
    }
    shell.Out.WriteLine(total == 1 ? "Purged 1 stored event from environment '" + name + "'."
                                   : "Purged " + EventCommands::Count(total) +
                                         " stored events from environment '" + name + "'.");
    return ExitCodes::kSuccess;
}

}  // namespace

std::shared_ptr<cmdline::Command> EventCommands::Resend(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("resend", "Publish stored events again.");
    auto resend = std::make_shared<const ResendOptions>();
    command->Add(resend->Channel);
    command->Add(resend->Stream);
    command->Add(resend->Seq);
    command->Add(resend->To);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [resend](Session& call, const cmdline::ParseResult&) { return ResendEvents(call, *resend); });
}

std::shared_ptr<cmdline::Command> EventCommands::Purge(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("purge", "Delete the stored events that match the filters.");
    auto purge = std::make_shared<const PurgeOptions>();
    purge->Filter.AddTo(*command);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [purge](Session& call, const cmdline::ParseResult&) { return PurgeEvents(call, *purge); });
}

std::string EventCommands::ResendConsequence(std::span<const std::int64_t> sequences,
                                             std::string_view environment, const std::optional<Target>& to) {
    const bool one = sequences.size() == 1;
    std::string line = one ? "Event " : "Events ";
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        if (i > 0) line += ", ";
        line += Count(sequences[i]);
    }
    line += " in production environment '" + std::string(environment) + "' will be resent to ";
    if (to) return line + to->Qualified() + " only.";
    return line + (one ? "every integration that reads it." : "every integration that reads them.");
}

std::string EventCommands::ResentLine(std::int64_t sequence, const std::optional<StoredEvent>& resent,
                                      const std::optional<Target>& to) {
    std::optional<std::string> receiver;
    if (to) receiver = "delivered to " + to->Qualified() + " only";
    return Written::Compose("event", Count(sequence), resent ? "resent as " + Count(resent->seq) : "resent",
                            {"Duvran-Resend-Of: " + Count(sequence), std::move(receiver)});
}

json::Value EventCommands::Resent(const StoredEvent& event) {
    return json::Parse(DuvranClient::Write(event));
}

void EventCommands::WriteResent(console::TextWriter& out, json::Value::Array events, OutputFormat format) {
    json::Value shown(std::move(events));
    contracts::RedactAs<std::vector<std::optional<StoredEvent>>>(shown);
    Records::Write(out, shown, format);
}

std::string EventCommands::Count(std::int64_t n) {
    return std::to_string(n);
}

bool EventCommands::TryOptionalTarget(const Session& call, std::optional<std::string_view> text,
                                      std::optional<Target>& target, std::optional<CliError>& refusal) {
    target.reset();
    if (!text || text->empty()) return true;
    Target resolved;
    if (!call.TryTarget(text, resolved, refusal)) return false;
    target = std::move(resolved);
    return true;
}

}  // namespace duvran::cli
