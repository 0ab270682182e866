/*
 * Reads the paging, source and body options into one list of query pairs, and turns a stored
 * event's body into printable text. TryRead leaves the position and order rules to
 * Pages::TryPosition and resolves the source name through the session, so either can refuse the
 * command.
 */
#include "cli/events/EventOrder.h"

#include <utility>

#include "cli/client/Pages.h"
#include "cli/options/CommonOptions.h"
#include "cli/session/Session.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

EventOrder::EventOrder()
    : Before(Verb::Text("--before",
                        "Read the events stored before this position, as stream.seq, such as "
                        "events.48213.")),
      After(Verb::Text("--after",
                       "Read the events stored after this position, as stream.seq, such as "
                       "events.48213.")),
      Order(Verb::Text("--order", "The order: newest or oldest first. Defaults to newest.")),
      Source(Verb::Text("--source", "Show only the events this integration published, as project/name.")),
      WithBody(Verb::Flag("--with-body", "Print each event's body in its row.")) {}

void EventOrder::AddTo(cmdline::Command& command) const {
    command.Add(Before);
    command.Add(After);
    command.Add(Order);
    command.Add(Source);
    command.Add(WithBody);
}

bool EventOrder::TryRead(const Session& call, std::vector<QueryPair>& pairs,
                         std::optional<CliError>& refusal) const {
    // The list is emptied, not added to, so a caller with other pairs must keep them in a list of
    // its own.
    pairs.clear();
    const cmdline::ParseResult& parse = call.Parse;
    std::vector<QueryPair> position;
    // Positions are checked first but held apart, because source and withBody come before them in
    // the result.
    if (!Pages::TryPosition(parse, *Before, *After, *Order, position, refusal)) return false;

    std::optional<std::string> source;
    if (auto typed = CommonOptions::Read(parse, *Source); typed && !typed->empty()) {
        Target target;
        if (!call.TryTarget(*typed, target, refusal)) return false;
        source = target.Qualified();
    }
    // Both pairs are added even when nothing was typed, then without a value: a missing
    // --with-body gives no value, not "false".
    pairs.emplace_back("source", std::move(source));
    pairs.emplace_back("withBody", CommonOptions::Read(parse, *WithBody) ? std::optional<std::string>("true")
                                                                         : std::nullopt);
    for (auto& pair : position) pairs.push_back(std::move(pair));
    return true;
}

std::optional<std::string> EventOrder::BodyOf(const contracts::StoredEvent& event) {
    // An event without a body gives none, while an empty body gives empty text.
    if (!event.body) return std::nullopt;
    return text::ToValidUtf8(std::string(event.body->begin(), event.body->end()));
}

}  // namespace duvran::cli
