// The event channel commands: channel create and set, which write an event-channel document from
// options (over the stored channel for set); the listings of a project's channels (with their
// publishers and the delivery state of their readers), event sources and event subscriptions; and
// the report, after a channel write, of the deployments that get its retention at their next start.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/api/ApplyResult.h"
#include "contracts/api/Channels.h"
#include "contracts/api/Readers.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ChannelCommands {
    // The options of one channel write, each absent when not given.
    struct ChannelWrite {
        // The sink kamelet without its "-sink" suffix; the empty text for no sink.
        std::optional<std::string> Type;
        // Each "key=value".
        std::optional<std::vector<std::string>> Parameters;
        std::optional<std::string> Description;
        // As typed.
        std::optional<std::string> Retention;
        std::optional<std::string> CloudEvents;

        friend bool operator==(const ChannelWrite&, const ChannelWrite&) = default;
    };
    // The address the --param refusal shows as an example value.
    static constexpr std::string_view kExampleWebhook = "https://hooks.example.com/events";

    // channel create, create channel (set false) and channel set (set true).
    static std::shared_ptr<cmdline::Command> Write(TreeOptions& options, Shell& shell,
                                                   cmdline::SymbolText word, cmdline::SymbolText description,
                                                   bool set);
    // The whole write of the channel ("[project/]name"): refusals, the document, the rows, the reach.
    static int Write(Session& session, std::string_view channel, const ChannelWrite& write, bool set);
    // The sink options checked, and --param as an object of texts (none without --param).
    static bool TryParameters(const ChannelWrite& write, std::optional<json::Object>& parameters,
                              std::optional<CliError>& refusal);
    // The stored channel as a channel spec: its source's members without the digest, then the
    // declared members a document carries. A missing channel names the create command.
    static bool TryStored(Session& session, std::string_view project, std::string_view name,
                          const std::optional<std::string>& retention, json::Object& spec,
                          std::optional<CliError>& refusal);
    // A stored declaration member as the document writes it; none for an empty one.
    static std::optional<json::Value> DocumentValue(std::string_view name, const json::Value& value);
    // The given options over the spec, each replacing a stored member in place.
    static void Overlay(json::Object& spec, const ChannelWrite& write,
                        const std::optional<json::Object>& parameters,
                        const std::optional<std::string>& description);
    // Keeps "cloudEvents" from a hub before the release that knows it: refused when given, dropped
    // with a note when only stored.
    static bool TryWithoutLaterMembers(Session& session, json::Object& spec, const ChannelWrite& write,
                                       std::optional<std::string>& note, std::optional<CliError>& refusal);
    // The event-channel document as YAML.
    static std::string Document(std::string_view project, std::string_view name, const json::Object& spec);
    // One line per row; with json or yaml, the first row that isn't a warning as a record.
    static void WriteRows(Session& session, std::span<const contracts::ApplyResult> rows);
    // Whether any row was created or updated.
    static bool Changed(std::span<const contracts::ApplyResult> rows);
    // The first version a row names.
    static std::optional<std::string> BuiltVersion(std::span<const contracts::ApplyResult> rows);

    // The cells of one listed integration between its NAME and its DEPLOYMENTS cells.
    using RowMaker = std::function<std::vector<std::string>(const json::Value& item)>;

    // get channels (alias eventchannels).
    static std::shared_ptr<cmdline::Command> Channels(TreeOptions& options, Shell& shell);
    // get eventsources.
    static std::shared_ptr<cmdline::Command> Sources(TreeOptions& options, Shell& shell);
    // get eventsubscriptions.
    static std::shared_ptr<cmdline::Command> Subscriptions(TreeOptions& options, Shell& shell);
    // A listing of the project's integrations of one kind with where each is deployed; "No <kind
    // words> in project <project>." when there are none.
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell,
                                                  cmdline::SymbolText name, std::string kind,
                                                  std::string kindWords, cmdline::SymbolText description,
                                                  std::vector<std::string> headers, RowMaker rowMaker,
                                                  std::initializer_list<cmdline::SymbolText> aliases = {});
    // Every page of the route, then one status read per listed item, in order; the first failed
    // read fails the command before any table is printed. Each item is named as identity names an
    // integration; one without a name has no status to read: it is left out with a warning, and the
    // command ends as on a reply that doesn't read.
    static int ListWithDeployments(Session& session, std::string_view project, std::string_view route,
                                   std::vector<std::string> headers, const RowMaker& rowMaker,
                                   std::string empty);
    // "dev started, prod stopped" from an integration's status reply; empty when deployed nowhere.
    static std::string DeployedIn(std::string_view statusBody);
    // "<reader> (<delivery>)" with the delivery of the reader's read of this channel, else the name.
    static std::string Reader(const contracts::ChannelRow& channel, std::string_view reader,
                              std::span<const contracts::ReaderRow> rows);
    // The CloudEvents mode the channel's sink receives: none without a sink, "binary" unless stored.
    static std::optional<std::string> ContentMode(const contracts::ChannelRow& channel);

    // After a channel write with a retention: the channel's own deployments that follow "latest"
    // and restart on the built version, then the deployments of its publishers that get the
    // retention (words such as "the new retention") at their next start, with how to restart
    // them. Only reads and prints; nothing it meets is the write's failure.
    static void WriteRetentionReach(Session& session, std::string_view project, std::string_view name,
                                    const std::optional<std::string>& builtVersion, std::string_view words);
    // A publisher entry as (project, name): "project/name" when it splits into exactly two parts,
    // else the whole text as a name in the default project.
    static std::pair<std::string, std::string> PublisherOf(std::string_view defaultProject,
                                                           std::string_view publisher);
    // "<n> deployments publish into this channel and get <words> at their next start:", singular for 1.
    static std::string Publish(std::size_t count, std::string_view words);
};

}  // namespace duvran::cli
