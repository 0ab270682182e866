// Which stored events a command works on: a channel, a family, an API, a transfer or schedule, an
// entity type, or everything one record published or received. The options are made once per
// command and read back as the query pairs the hub filters by, in the order it names them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/Routes.h"
#include "cli/options/Verb.h"
#include "cli/resolution/Sourced.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;

class EventFilter {
  public:
    // The pairs ("recordUid", "family", "api", "project", "integration", "channel", "type") and
    // the project the integration, channel or type named, when one did.
    struct Read {
        std::vector<QueryPair> Pairs;
        std::optional<Sourced> Project;
    };

    // The verb goes into the descriptions of --api, --integration and --record-id ("list").
    explicit EventFilter(std::string_view verb);

    const std::shared_ptr<Verb::TextArgument> Channel;
    const std::shared_ptr<Verb::TextOption> Family;
    const std::shared_ptr<Verb::TextOption> Api;
    const std::shared_ptr<Verb::TextOption> Integration;
    const std::shared_ptr<Verb::TextOption> Type;
    const std::shared_ptr<Verb::TextOption> RecordId;

    // The channel argument, then --family, --api, --integration, --type and --record-id.
    void AddTo(cmdline::Command& command) const;
    // The pairs, or the usage refusal (exit code 2) of options that don't go together or of a name
    // that isn't one. The family and the API go as typed.
    bool TryRead(const Session& call, Read& read, std::optional<CliError>& refusal) const;

    // "The stored events of family 'hook', API 'billing'": what the pairs cover, in their order.
    static std::string Describe(std::span<const QueryPair> pairs, bool all);
};

}  // namespace duvran::cli
