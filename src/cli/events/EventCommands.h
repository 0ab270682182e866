// The event channel, stored event and entity store commands: the words of the event area, the
// streams listing, the stored-event listing and detail, their resend and purge, and the rules the
// event commands share for naming one event (its stream and sequence number), reading it, checking
// that it belongs to a channel, and telling which streams and columns a filter covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/Routes.h"
#include "cli/kit/EventSizes.h"
#include "cli/kit/Groups.h"
#include "cli/options/Verb.h"
#include "cli/output/OutputFormat.h"
#include "cli/session/Target.h"
#include "contracts/api/StoredEvent.h"
#include "platform/cmdline/Symbols.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

// The byte cells of its tables, EventCommands::Size and EventCommands::Limit, come from EventSizes.
struct EventCommands : EventSizes {
    // One stored event: the environment, the stream and the sequence number within it.
    struct Address {
        std::string Environment;
        std::string Stream;
        std::int64_t Sequence = 0;

        friend bool operator==(const Address&, const Address&) = default;
    };

    // One event read: the event with the reply's body text, or the error.
    struct ReadOutcome {
        std::optional<contracts::StoredEvent> Event;
        std::string Body;
        std::optional<CliError> Error;
    };

    // Adds channel, events, entities and entitystore to the root; and the channel kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // events list [channel]: one page of an environment's stored events.
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    // events show [channel]: one stored event with its CloudEvents attributes, headers and body.
    static std::shared_ptr<cmdline::Command> Show(TreeOptions& options, Shell& shell);
    // events resend [channel]: stored events published again, to every reader or to one integration.
    static std::shared_ptr<cmdline::Command> Resend(TreeOptions& options, Shell& shell);
    // events purge [channel]: the stored events that match the filter deleted, stream by stream.
    static std::shared_ptr<cmdline::Command> Purge(TreeOptions& options, Shell& shell);
    // get streams: an environment's streams and entity-store buckets with their usage and limits.
    static std::shared_ptr<cmdline::Command> Streams(TreeOptions& options, Shell& shell);
    // A stream's rank in the known streams; 0 for any other name, so it ranks level with "events".
    static std::size_t Order(std::string_view stream);

    // The line a resend into production asks under: which events, and who receives them.
    static std::string ResendConsequence(std::span<const std::int64_t> sequences,
                                         std::string_view environment, const std::optional<Target>& to);
    // "event 5 resent as 48300 (Duvran-Resend-Of: 5)", naming the one receiver with --to; "event 5
    // resent (...)" when the reply named no new event.
    static std::string ResentLine(std::int64_t sequence, const std::optional<contracts::StoredEvent>& resent,
                                  const std::optional<Target>& to);
    // A resent event as json or yaml print it: the event record written again, every member it always
    // writes (its number, time and size) present in the reply or not, and a number the hub sent as
    // text as the number it is.
    static json::Value Resent(const contracts::StoredEvent& event);
    // The resent events, each one `Resent`, as one array through the events' redaction.
    static void WriteResent(console::TextWriter& out, json::Value::Array events, OutputFormat format);
    static std::string Count(std::int64_t n);
    // No target for a missing or empty text; else the resolved "project/name", or its refusal.
    static bool TryOptionalTarget(const Session& call, std::optional<std::string_view> text,
                                  std::optional<Target>& target, std::optional<CliError>& refusal);

    // --project as typed on this line, when the filter's pairs name no channel, type or project: a
    // project from the variable or the context would hide the events of every other project.
    static std::optional<std::string> TypedProject(const Session& call, std::span<const QueryPair> pairs);

    // --stream, as the commands that name one event take it.
    static std::shared_ptr<Verb::TextOption> StreamOption();

    // The sequence numbers, in the order first given, each once: each text ASCII digits only, above
    // 0 and within a signed 64-bit number. False for any other text, and for no text at all.
    static bool TrySequences(std::span<const std::string> texts, std::vector<std::int64_t>& sequences);
    // The refusal of a missing or malformed --seq (exit code 2).
    static CliError NoSequence();
    // The stream to read: --stream, else "events" for a channel; refused (exit code 2) without
    // either, or when a channel is given with another stream. An empty --stream counts as none.
    static bool TryStream(const std::optional<std::string>& stream, const std::optional<Target>& channel,
                          std::string_view environment, std::string_view verb, std::string& result,
                          std::optional<CliError>& refusal);
    // GET of the event; a not-found names the listing to look in, and an event outside the given
    // channel is not found (exit code 4).
    static ReadOutcome Read(Session& call, std::string_view verb, const Address& address,
                            const std::optional<Target>& channel);
    // Whether a channel event's subject names the channel's record; any other family, and a record
    // that can't be read, is not in it.
    static bool InChannel(Session& call, std::string_view subject, const Target& channel);

    // The event table on standard output, or the empty text on standard error.
    static void WriteRows(Session& call, std::span<const contracts::StoredEvent> events, bool bodies,
                          bool channels, const std::optional<std::string>& empty);
    // The body printed under an event's detail: indented when it is JSON, terminal-safe lines when
    // it isn't, and with raw as it was stored.
    static std::string Body(const std::optional<contracts::Bytes>& bytes, bool raw);

    // Whether a filter's pairs cover every stream (no family, channel, API, integration or type).
    static bool OfEveryStream(std::span<const QueryPair> pairs);
    // The streams a filter's pairs cover, of "events", "entities" and "runs".
    static std::vector<std::string> StreamsOf(std::span<const QueryPair> pairs);
    // Whether the events of a filter may be in several channels, so the table shows a CHANNEL column.
    static bool OfManyChannels(std::span<const QueryPair> pairs);
};

}  // namespace duvran::cli
