// The dead-letter commands: the events deployed integrations couldn't handle, listed, shown, resent
// to the one integration each failed in, or discarded; by number or in bulk through a filter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/Routes.h"
#include "cli/options/Verb.h"
#include "contracts/api/DeadLetter.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct DeadLetterCommands {
    // The filter that list, resend and discard share: a channel argument and five options.
    struct Flags {
        std::shared_ptr<Verb::TextArgument> Channel = Verb::Optional(
            "channel", "The channel the events came from, as project/name.", Verb::Place::Name);
        std::shared_ptr<Verb::TextOption> Integration =
            Verb::Text("--integration", "The integration the events failed in, as project/name.");
        std::shared_ptr<Verb::TextOption> RecordId =
            Verb::Text("--record-id", "The ID of the integration the events failed in, deleted or not.");
        std::shared_ptr<Verb::TextOption> Since =
            Verb::Text("--since", "Dead letters that failed in the last duration, such as 1h.");
        std::shared_ptr<Verb::TextOption> From =
            Verb::Text("--from", "The start of the window, by when the dead letters failed.");
        std::shared_ptr<Verb::TextOption> To =
            Verb::Text("--to", "The end of the window, by when the dead letters failed.");

        // What was given, as query pairs in the hub's order, and the words that describe it
        // (" of shop/billing from channel shop/orders").
        struct Read {
            std::vector<QueryPair> Pairs;
            std::string Description;
        };

        void AddTo(cmdline::Command& command) const;
        bool TryRead(Session& call, Read& read, std::optional<CliError>& refusal) const;
    };

    // One letter read: the letter with the reply's body text, or the error.
    struct ReadOutcome {
        std::optional<contracts::DeadLetter> Letter;
        std::string Body;
        std::optional<CliError> Error;
    };

    // Adds deadletters (list, show, resend, discard) to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);

    // Where the letter's event came from: "transfer shop/sftp-in", "channel shop/orders (deleted)";
    // the subject itself when there is no event owner or the subject isn't an event subject.
    static std::string From(const contracts::DeadLetter& letter);
    // GET of one letter; a not-found names the listing to look in, and a reply that names another
    // letter (or none) is the unreadable reply.
    static ReadOutcome Read(Session& call, std::string_view environment, std::int64_t seq);
    // The refusal of a missing or malformed --seq (exit code 2).
    static CliError NoSequence();
    // "Resend it?", "Discard them?".
    static std::string Question(std::string_view verb, std::size_t count);
    // "1 dead letter", "3 dead letters".
    static std::string Letters(std::size_t count);
};

}  // namespace duvran::cli
