// Where a page of stored events starts, which way it runs, whose events it shows and whether the
// bodies come along: the options, made once per command, read back as query pairs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/Routes.h"
#include "cli/options/Verb.h"
#include "contracts/api/StoredEvent.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;

class EventOrder {
  public:
    EventOrder();

    const std::shared_ptr<Verb::TextOption> Before;
    const std::shared_ptr<Verb::TextOption> After;
    const std::shared_ptr<Verb::TextOption> Order;
    const std::shared_ptr<Verb::TextOption> Source;
    const std::shared_ptr<Verb::FlagOption> WithBody;

    // --before, --after, --order, --source and --with-body, in that order.
    void AddTo(cmdline::Command& command) const;
    // ("source", "withBody", "before", "after", "order"), positions as typed; or the usage refusal
    // (exit code 2) of two positions, an order that isn't newest or oldest, or a bad source name.
    bool TryRead(const Session& call, std::vector<QueryPair>& pairs, std::optional<CliError>& refusal) const;

    // The body as UTF-8 text (malformed sequences replaced), or none when the event came without one.
    static std::optional<std::string> BodyOf(const contracts::StoredEvent& event);
};

}  // namespace duvran::cli
