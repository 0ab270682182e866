/*
 * Builds the commands for event channels and stored events, and runs the listing, the detail of
 * one event and the deletion of a channel. Each builder puts its option objects in the command and
 * in a handler, which later uses the same objects to look up what was typed. The listing turns
 * filter, project, window, order and limit into one query and prints the page that comes back. The
 * detail settles channel, sequence number and stream first, then fetches the event and, with a
 * channel, fetches a second record to confirm the event belongs to it. The filter helpers at the
 * end decide streams and table columns from the query pairs alone.
 */
#include "cli/events/EventCommands.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/events/ChannelCommands.h"
#include "cli/events/CloudEventLines.h"
#include "cli/events/EntityCommands.h"
#include "cli/events/EventFilter.h"
#include "cli/events/EventOrder.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/IntegrationDelete.h"
#include "cli/kit/RecordRead.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/Paging.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/resolution/Names.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/Page.h"
#include "contracts/grammars/ConfigurationKinds.h"
#include "contracts/grammars/EventFamilies.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::StoredEvent;

// The stream that a channel's events are in. TryStream falls back to it when only a channel is
// given, and refuses any other stream beside a channel.
constexpr std::string_view kEvents = "events";

// The value of a pair that carries one; none for a pair that is absent or empty.
const std::string* ValueOf(std::span<const QueryPair> pairs, std::string_view name) {
    // An empty pair doesn't end the search: with family= followed by family=ev, the result is
    // "ev". The pointer refers into the caller's pairs, so it is good only while they live and
    // stay unchanged.
    for (const auto& [key, value] : pairs) {
        if (key == name && value && !value->empty()) return &*value;
    }
    return nullptr;
}

// True when at least one of the names has a non-empty value. A pair such as channel= with nothing
// after it counts as not given, as ValueOf skips it.
bool HasAny(std::span<const QueryPair> pairs, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [pairs](std::string_view name) { return ValueOf(pairs, name) != nullptr; });
}

// False when the pairs carry no family at all, so a caller that negates it, as OfManyChannels
// does, treats a missing family like one outside the list. The comparison is exact and
// case-sensitive.
bool FamilyIs(std::span<const QueryPair> pairs, std::initializer_list<std::string_view> families) {
    const std::string* family = ValueOf(pairs, "family");
    return family != nullptr && std::find(families.begin(), families.end(), *family) != families.end();
}

std::string HeaderOf(const StoredEvent& event, std::string_view name) {
    if (!event.headers) return "";
    // Find gives a pointer to an optional, so there are two ways to have no text: a null pointer
    // for a header that isn't there, and an empty optional for one without a value. Both become an
    // empty string, which leaves the table cell blank.
    const std::optional<std::string>* value = event.headers->Find(name);
    return value ? value->value_or("") : "";
}

// The command that lists the events, in the channel when one is given.
std::string ListCommand(std::string_view environment, const std::optional<Target>& channel) {
    if (channel)
        return ShellWords::Line({"duvran", "events", "list", channel->Qualified(), "--env", environment});
    return ShellWords::Line({"duvran", "events", "list", "--env", environment});
}

// The options of the listing, built once and shared by the command that parses them and the
// handler that reads them. A value can only be read back through the very object that was added to
// the command, so List adds these instances and never makes a second set.
struct EventListOptions {
    EventFilter Filter{"list"};
    EventOrder Order;
    std::shared_ptr<Verb::TextOption> Since = Verb::Text("--since", "How far back to read, such as 1h.");
    std::shared_ptr<Verb::TextOption> From = Verb::Text("--from", "Start of the window.");
    std::shared_ptr<Verb::TextOption> To = Verb::Text("--to", "End of the window.");
    std::shared_ptr<Verb::NumberOption> Limit =
        Verb::Number("--limit", "How many events to read, at most 1,000.", "a whole number");
};

// Environment, filter, order and window are checked in that turn, and the first refusal ends the
// command before the listing is requested. The exit code is the one PrintRead gives, or that of
// the failure.
int ListEvents(Session& call, const EventListOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    if (!call.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    EventFilter::Read filter;
    if (!options.Filter.TryRead(call, filter, refusal)) return shell.Fail(*refusal);
    std::vector<QueryPair> order;
    if (!options.Order.TryRead(call, order, refusal)) return shell.Fail(*refusal);

    // A copy, because filter.Pairs is needed unchanged further down: TypedProject and
    // OfManyChannels must judge the filter alone, without the project, window, order and limit
    // that are added to the query here.
    std::vector<QueryPair> query = filter.Pairs;
    if (auto project = EventCommands::TypedProject(call, filter.Pairs))
        query.emplace_back("project", std::move(*project));
    const auto typed = [&parse](const Verb::TextOption& option) {
        return CommonOptions::Read(parse, option).value_or("");
    };
    TimeWindow window;
    // All three texts go in together, with a missing option as an empty string, and the current
    // time comes from the shell's clock, so a window counted back from now follows that clock.
    if (!Arguments::TryWindow(typed(*options.Since), typed(*options.From), typed(*options.To),
                              shell.Clock.Now(), window, refusal))
        return shell.Fail(*refusal);
    for (auto& [name, value] : window) query.emplace_back(std::move(name), std::move(value));
    for (auto& pair : order) query.push_back(std::move(pair));
    // With no --limit typed, no limit pair is sent, and the page size is left to the hub.
    if (const auto limit = CommonOptions::Read(parse, *options.Limit))
        query.emplace_back("limit", std::to_string(*limit));

    const std::string& name = environment.Value.Value;
    const ApiResponse reply =
        call.HubClient.Get(Routes::WithQuery(Routes::Events(name), query), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // The text for an empty table is set only on the last page. When the reply names a next page,
    // a page without rows doesn't prove that nothing matches, so nothing is claimed.
    std::optional<std::string> empty;
    if (!reply.Next) {
        empty = Pages::Narrows(query) ? "No stored events in environment " + name + " match the filters."
                                      : "No stored events found in environment " + name + ".";
    }
    const bool bodies = CommonOptions::Read(parse, *options.Order.WithBody);
    const int code = call.PrintRead(
        reply,
        [&](std::string_view body) {
            const auto events = Pages::RowsOf<StoredEvent>(body);
            EventCommands::WriteRows(call, events, bodies, EventCommands::OfManyChannels(filter.Pairs),
                                     empty);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Page<contracts::StoredEvent>>);
    // Comes after the table so that the pointer to the next page follows the rows. It runs
    // whatever code the printing returned, and that code is still the one handed back.
    Pages::WriteNext(call.Shell, call.Parse, reply.Next, "events");
    return code;
}

// The argument and options of the detail command, shared between the command and its handler in
// the same way as those of the listing.
struct EventShowOptions {
    std::shared_ptr<Verb::TextArgument> Channel =
        Verb::Optional("channel", "The channel the event belongs to, as project/name.", Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> Stream = EventCommands::StreamOption();
    std::shared_ptr<Verb::TextOption> Seq = Verb::Text("--seq", "The event's sequence number in its stream.");
    std::shared_ptr<Verb::FlagOption> Raw = Verb::Flag("--raw", "Print the body as it was stored.");
};

// Writes the attributes and headers as aligned detail rows, then a blank line and the body. The
// headers are split once by CloudEventLines, and the two AddRows calls show the CloudEvents
// attributes and the remaining headers separately.
void WriteDetail(Shell& shell, const StoredEvent& event, bool raw) {
    const CloudEventLines::Headers headers = CloudEventLines::Of(event.headers);
    Detail detail(Detail::Dash::AsGiven);
    detail.Add("seq", std::to_string(event.seq));
    detail.Add("subject", event.subject);
    detail.Add("time", Cells::Second(event.time));
    detail.Add("source", event.source ? Names::Of(*event.source) : std::string());
    detail.AddRows("CloudEvents", CloudEventLines::Lines(headers));
    detail.AddRows("headers", CloudEventLines::OtherHeaders(headers));
    shell.Out.Write(detail.Compose() + "\n" + EventCommands::Body(event.body, raw) + "\n");
}

// Everything typed is checked before the event is requested: environment, channel, sequence
// number, then stream. The stream comes after the channel because a channel supplies its default.
int ShowEvent(Session& call, const EventShowOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    if (!call.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    std::optional<Target> channel;
    // An empty argument is the same as none: channel stays unset, so --stream becomes necessary
    // and no membership check is made.
    if (const std::string typed = parse.GetValue(*options.Channel); !typed.empty()) {
        Target target;
        if (!call.TryTarget(typed, target, refusal)) return shell.Fail(*refusal);
        channel = std::move(target);
    }
    // TrySequences takes a list, so the single --seq is wrapped in one. A missing --seq leaves the
    // list empty, which TrySequences refuses, so absent and malformed numbers end in the same
    // message. Once it returns true there is at least one number, which makes the front() below
    // valid.
    std::vector<std::string> texts;
    if (auto seq = CommonOptions::Read(parse, *options.Seq)) texts.push_back(std::move(*seq));
    std::vector<std::int64_t> sequences;
    if (!EventCommands::TrySequences(texts, sequences)) return shell.Fail(EventCommands::NoSequence());
    const std::string& name = environment.Value.Value;
    std::string stream;
    if (!EventCommands::TryStream(CommonOptions::Read(parse, *options.Stream), channel, name, "show", stream,
                                  refusal))
        return shell.Fail(*refusal);

    const auto read = EventCommands::Read(call, "show", {name, stream, sequences.front()}, channel);
    if (read.Error) return shell.Fail(*read.Error);
    const bool raw = CommonOptions::Read(parse, *options.Raw);
    // The callback ignores the body text it is handed, because read.Event already holds the event
    // parsed and checked by EventCommands::Read.
    return call.Print(
        read.Body,
        [&](std::string_view) {
            WriteDetail(shell, *read.Event, raw);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::StoredEvent>);
}

// delete channel: the integration delete of a channel, refusing any other kind of integration.
std::shared_ptr<cmdline::Command> DeleteChannel(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "channel",
        "Delete an event channel that isn't deployed, with its versions and its own variables and secrets.",
        {"eventchannel"});
    auto channel = Verb::Required("channel", "The channel, as project/name.", Verb::Place::Name);
    command->Add(channel);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The handler holds options by reference, so the TreeOptions must outlive the command tree.
    // The channel argument is captured by value as a shared pointer and stays alive with the
    // handler.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [&options, channel](Session& call, const cmdline::ParseResult& parse) {
                                        return IntegrationDelete::DeleteChannel(
                                            call, parse.GetValue(*channel),
                                            CommonOptions::Read(parse, *options.Common.Yes));
                                    });
}

}  // namespace

void EventCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    // Checked before anything is added, so a missing group throws while the root is still
    // untouched.
    if (!groups.Get || !groups.Delete || !groups.Create) throw std::invalid_argument("groups");
    auto channel = Verb::Named("channel", "Create and change event channels.");
    channel->Add(ChannelCommands::Write(options, shell, "create", "Create an event channel.", false));
    channel->Add(ChannelCommands::Write(options, shell, "set", "Change an event channel.", true));
    root.Add(std::move(channel));
    // The same builder as for "channel create", under the name "channel", so that "create channel"
    // works too. Each call builds its own command, and the last argument is true only for the one
    // that changes a channel.
    groups.Create->Add(ChannelCommands::Write(options, shell, "channel", "Create an event channel.", false));
    groups.Delete->Add(DeleteChannel(options, shell));
    groups.Get->Add(ChannelCommands::Channels(options, shell));
    groups.Get->Add(ChannelCommands::Sources(options, shell));
    groups.Get->Add(ChannelCommands::Subscriptions(options, shell));
    groups.Get->Add(Streams(options, shell));
    auto events = Verb::Named("events", "List, show, resend and purge stored events.");
    events->Add(List(options, shell));
    events->Add(Show(options, shell));
    events->Add(Resend(options, shell));
    events->Add(Purge(options, shell));
    root.Add(std::move(events));
    EntityCommands::AddTo(options, root, groups, shell);
}

std::shared_ptr<cmdline::Command> EventCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("list", "List an environment's stored events.");
    // The handler captures this shared pointer, which keeps the option objects alive for as long
    // as the command can run.
    auto list = std::make_shared<const EventListOptions>();
    list->Filter.AddTo(*command);
    list->Order.AddTo(*command);
    command->Add(list->Since);
    command->Add(list->From);
    command->Add(list->To);
    command->Add(list->Limit);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [list](Session& call, const cmdline::ParseResult&) { return ListEvents(call, *list); });
}

std::shared_ptr<cmdline::Command> EventCommands::Show(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("show", "Print one stored event.");
    auto show = std::make_shared<const EventShowOptions>();
    command->Add(show->Channel);
    command->Add(show->Stream);
    command->Add(show->Seq);
    command->Add(show->Raw);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [show](Session& call, const cmdline::ParseResult&) { return ShowEvent(call, *show); });
}

// Looks at the option as typed rather than at a resolved project. With --project shop and no other
// filter the listing gets project=shop; with a channel, type or project already in the pairs it
// gets nothing more, as those settle the scope themselves.
std::optional<std::string> EventCommands::TypedProject(const Session& call,
                                                       std::span<const QueryPair> pairs) {
    const auto& typed = call.Invocation.ProjectOption;
    if (!typed || typed->empty() || HasAny(pairs, {"channel", "type", "project"})) return std::nullopt;
    return typed;
}

std::shared_ptr<Verb::TextOption> EventCommands::StreamOption() {
    return Verb::Text(
        "--stream",
        "The event's stream, events, entities or runs, from the STREAM column. Defaults to events "
        "when a channel is given.");
}

// The output is cleared first, but after a false return it may hold the numbers read before the
// bad text, so callers must use it only on true. For example "7", "007", "5" gives 7, 5: leading
// zeros are accepted and the repeated 7 is dropped.
bool EventCommands::TrySequences(std::span<const std::string> texts, std::vector<std::int64_t>& sequences) {
    sequences.clear();
    if (texts.empty()) return false;
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    std::unordered_set<std::int64_t> seen;
    for (const std::string& text : texts) {
        if (text.empty()) return false;
        std::int64_t value = 0;
        for (const char c : text) {
            if (!text::IsAsciiDigit(c)) return false;
            const int digit = c - '0';
            // Tests before multiplying, as signed overflow is undefined. The largest value is
            // 9223372036854775807: after 922337203685477580 a digit 7 gives the limit (max - 7) /
            // 10 = 922337203685477580 and passes, while a digit 8 gives 922337203685477579 and is
            // refused.
            if (value > (kMost - digit) / 10) return false;
            value = value * 10 + digit;
        }
        // Catches "0" and any run of zeros such as "000", which pass the digit check.
        if (value == 0) return false;
        // A number given again names the same event: it is acted on once, where it came first.
        if (seen.insert(value).second) sequences.push_back(value);
    }
    return true;
}

CliError EventCommands::NoSequence() {
    return CliError(ExitCodes::kUsage, "--seq must be an event's sequence number, from the SEQ column.",
                    std::nullopt,
                    std::vector<Fix>{{"To list the events, run:", "duvran events list --env <environment>"}});
}

// Result is written only on success and refusal only on failure. A channel alone gives "events"; a
// channel with "runs" is refused; "runs" alone is taken as typed, with no check here that such a
// stream exists.
bool EventCommands::TryStream(const std::optional<std::string>& stream, const std::optional<Target>& channel,
                              std::string_view environment, std::string_view verb, std::string& result,
                              std::optional<CliError>& refusal) {
    std::optional<std::string> chosen;
    if (stream && !stream->empty()) {
        chosen = stream;
    } else if (channel) {
        chosen = std::string(kEvents);
    }
    // Naming "events" beside a channel is redundant but allowed; only a different stream is a
    // contradiction.
    if (channel && chosen && *chosen != kEvents) {
        refusal = CliError(ExitCodes::kUsage, "--stream '" + *chosen + "' doesn't match channel '" +
                                                  channel->Qualified() +
                                                  "': its events are in 'events'. Leave out --stream.");
        return false;
    }
    // Reached only with neither a stream nor a channel, since a channel would have set the default
    // above. That is why the suggested listing is built without a channel. The verb is the
    // caller's, so the example command repeats what the user was trying to do.
    if (!chosen) {
        refusal =
            CliError(ExitCodes::kUsage,
                     "--stream is required: 'events' for channel events, webhook receipts and transfer runs, "
                     "'entities' "
                     "for entity store events, or 'runs' for schedule runs.",
                     std::nullopt,
                     std::vector<Fix>{{"To list the events, run:", ListCommand(environment, std::nullopt)},
                                      {"To " + std::string(verb) + " one, run:",
                                       ShellWords::Line({"duvran", "events", verb, "--env", environment,
                                                         "--stream", kEvents, "--seq"}) +
                                           " <sequence>"}});
        return false;
    }
    result = std::move(*chosen);
    return true;
}

// Fills either Event and Body or Error, never both, so callers test Error first and may then
// dereference Event. With a channel this can take two requests: one for the event, and one in
// InChannel for the record its subject names.
EventCommands::ReadOutcome EventCommands::Read(Session& call, std::string_view verb, const Address& address,
                                               const std::optional<Target>& channel) {
    const ApiResponse reply = call.HubClient.Get(
        Routes::Event(address.Environment, address.Stream, address.Sequence), call.Shell.Stop());
    if (!reply.Ok()) {
        CliError error = call.Failure(reply);
        // Only a not-found gets the extra hint. Other failures pass through as they are, since a
        // listing wouldn't help with them. Fixes may be unset, so it is created before the hint is
        // appended.
        if (error.ExitCode == ExitCodes::kNotFound) {
            if (!error.Fixes) error.Fixes.emplace();
            error.Fixes->push_back({"To list the events, run:", ListCommand(address.Environment, channel)});
        }
        return {std::nullopt, {}, std::move(error)};
    }
    // A resend to the number typed is decided on the event read: only that event, of that stream,
    // says which channel it belongs to.
    const StoredRecord stored = StoredRecord::Of(
        call, reply,
        RecordShape::Flat<StoredEvent>("event", {.stream = address.Stream, .seq = address.Sequence}));
    if (stored.Refusal()) return {std::nullopt, {}, stored.Refusal()};
    auto event = stored.As<StoredEvent>();
    // An event without a subject is checked as an empty one and so counts as outside the channel.
    // The answer is then a not-found whose suggested command repeats the stream and number but
    // leaves out the channel.
    if (channel && !InChannel(call, event.subject.value_or(""), *channel)) {
        const std::string sequence = std::to_string(address.Sequence);
        return {std::nullopt,
                {},
                CliError(ExitCodes::kNotFound,
                         "Event " + sequence + " in environment '" + address.Environment +
                             "' isn't in channel '" + channel->Qualified() + "'.",
                         std::nullopt,
                         std::vector<Fix>{
                             {"To " + std::string(verb) + " it without the channel, run:",
                              ShellWords::Line({"duvran", "events", verb, "--env", address.Environment,
                                                "--stream", address.Stream, "--seq", sequence})}})};
    }
    return {std::move(event), reply.Body, std::nullopt};
}

bool EventCommands::InChannel(Session& call, std::string_view subject, const Target& channel) {
    // The subject is read first because it can settle the matter without a request: anything but
    // the "ev" family with a record id is no channel event.
    contracts::EventFamilies::Subject read;
    if (!contracts::EventFamilies::TryRead(subject, read) || read.family != "ev" || read.id.empty())
        return false;
    // Another record's answer is no answer: it reads as the reply that doesn't read, never as the
    // record of another channel.
    const RecordRead record =
        RecordRead::Of(call.HubClient.Get(Routes::Record(read.id), call.Shell.Stop()), read.id);
    // The record of the event is the channel only when it is an integration, of that name; a record
    // that says no kind is taken at its name.
    if (!record.Address) return false;
    const auto& integrations = contracts::ConfigurationKinds::Integrations;
    const std::optional<std::string>& kind = record.Address->kind;
    // Project and name must both match, since two projects can each have a channel of the same
    // name. The kind test stops a record that isn't an integration from passing merely because it
    // shares that project and name.
    return (!kind || std::find(integrations.begin(), integrations.end(), *kind) != integrations.end()) &&
           record.Address->project == channel.Project.Value &&
           RecordRead::NameOf(*record.Address) == channel.Name;
}

// Headers and cells are built separately under the same two flags, so a column added or moved in
// one must be changed in the other. A row has eight cells, nine with channels or bodies, and ten
// with both.
void EventCommands::WriteRows(Session& call, std::span<const StoredEvent> events, bool bodies, bool channels,
                              const std::optional<std::string>& empty) {
    std::vector<std::string> headers{"SEQ", "STREAM", "TIME", "FAMILY"};
    if (channels) headers.emplace_back("CHANNEL");
    headers.insert(headers.end(), {"SOURCE", "AGENT", "BYTES", "RESEND OF"});
    if (bodies) headers.emplace_back("BODY");
    Table table(std::move(headers));
    table.Empty = empty;
    for (const StoredEvent& event : events) {
        const std::string family = event.family.value_or("");
        std::vector<std::string> cells{std::to_string(event.seq), event.stream.value_or(""),
                                       Cells::Second(event.time), family};
        if (channels) {
            // The owner is shown as a channel only for the "ev" and "hook" families. For other
            // events the cell stays blank even when an owner is present, because it must still be
            // added to keep the later cells under their headers.
            const bool owned = event.owner && (family == "ev" || family == "hook");
            cells.push_back(owned ? Names::Of(*event.owner) : std::string());
        }
        cells.push_back(event.source ? Names::Of(*event.source) : std::string());
        // The event's own agent field wins; the header is consulted only when that field is
        // missing or empty.
        cells.push_back(event.agent && !event.agent->empty() ? *event.agent
                                                             : HeaderOf(event, "Duvran-Agent-Id"));
        cells.push_back(std::to_string(event.size));
        cells.push_back(HeaderOf(event, "Duvran-Resend-Of"));
        if (bodies) cells.push_back(EventOrder::BodyOf(event).value_or(""));
        table.Add(std::move(cells));
    }
    const Invocation& run = call.Invocation;
    table.Write(call.Shell.Out, call.Shell.Error, run.NoHeaders, run.Quiet);
}

// Text that fails to parse as JSON is an ordinary case, not an error: the exception is caught here
// and the text is printed as visible lines. Missing bytes and an empty body both give an empty
// string, returned before the parser could reject it.
std::string EventCommands::Body(const std::optional<contracts::Bytes>& bytes, bool raw) {
    std::string text = bytes ? text::ToValidUtf8(std::string(bytes->begin(), bytes->end())) : std::string();
    if (raw || text.empty()) return text;
    try {
        // Printed JSON escapes every control itself, so only text that isn't JSON needs writing out.
        return Records::Readable(json::Parse(text));
    } catch (const json::JsonError&) {
        return TerminalText::VisibleLines(text);
    }
}

// Filters outside this list, such as project or recordUid, don't narrow the streams: they leave
// all three covered.
bool EventCommands::OfEveryStream(std::span<const QueryPair> pairs) {
    return !HasAny(pairs, {"family", "channel", "api", "integration", "type"});
}

std::vector<std::string> EventCommands::StreamsOf(std::span<const QueryPair> pairs) {
    // The order of the tests matters, as the first match decides. No narrowing pair gives all
    // three streams; a type gives "entities" whatever else is set; family=schedule gives "runs";
    // an integration without a family gives "events" and "runs", but with family=mft it falls
    // through to "events" alone, as do a channel or an api.
    if (OfEveryStream(pairs)) return {"events", "entities", "runs"};
    if (HasAny(pairs, {"type"}) || FamilyIs(pairs, {"es"})) return {"entities"};
    if (FamilyIs(pairs, {"schedule"})) return {"runs"};
    if (!HasAny(pairs, {"family"}) && HasAny(pairs, {"integration"})) return {"events", "runs"};
    return {"events"};
}

// A pair that pins the listing to one channel, integration, type or record makes the column
// pointless, and so do the three families listed, whose rows would have blank cells there anyway.
// With no filter, or with family=ev, the column is shown.
bool EventCommands::OfManyChannels(std::span<const QueryPair> pairs) {
    return !HasAny(pairs, {"channel", "integration", "type", "recordUid"}) &&
           !FamilyIs(pairs, {"mft", "schedule", "es"});
}

}  // namespace duvran::cli
