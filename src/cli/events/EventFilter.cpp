/*
 * Turns the filter options of a command line into query pairs for the hub, and words such pairs as
 * a phrase for the user. TryRead settles the options that exclude each other first, then resolves
 * the project/name texts through the session and holds them to one project. Describe needs no
 * parse result: it works on the pairs alone, so a caller may add pairs of its own between the two
 * calls.
 */
#include "cli/events/EventFilter.h"

#include <utility>

#include "cli/options/CommonOptions.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

// An option left out and one typed with empty text both come back as "", so TryRead treats either
// as no filter.
std::string FilterText(const cmdline::ParseResult& parse, const Verb::TextOption& option) {
    return CommonOptions::Read(parse, option).value_or("");
}

// What named the filter's project, as the refusal of a second project words it.
struct Named {
    // Kept with its source, not as bare text, because TryRead hands it on as Read.Project.
    Sourced Project;
    std::string What;
};

// The phrase of one pair in Describe.
std::string Phrase(std::string_view name, std::string_view value) {
    const std::string quoted = "'" + std::string(value) + "'";
    if (name == "family") return "family " + quoted;
    if (name == "api") return "API " + quoted;
    if (name == "type") return "entity type " + quoted;
    if (name == "project") return "project " + quoted;
    if (name == "recordUid") return "the record with ID " + quoted;
    // A pair without a wording of its own is introduced by its name, so channel with shop/in reads
    // "channel 'shop/in'".
    return std::string(name) + " " + quoted;
}

}  // namespace

EventFilter::EventFilter(std::string_view verb)
    : Channel(Verb::Optional("channel", "The channel, as project/name.", Verb::Place::Name)),
      Family(Verb::Text("--family",
                        "The family: ev (channel events), hook (webhook receipts), mft (transfer runs), "
                        "schedule (schedule runs) or es (entity store events).")),
      Api(Verb::Text("--api", "The API whose webhook receipts to " + std::string(verb) + ".")),
      Integration(Verb::Text("--integration", "The transfer or schedule whose runs to " + std::string(verb) +
                                                  ", as project/name.")),
      Type(Verb::Text("--type", "The entity type, as project/type.")),
      RecordId(Verb::Text("--record-id", "The ID of an integration or API, deleted or not, whose events to " +
                                             std::string(verb) + ", including the ones it published.")) {}

// These are the same objects TryRead looks up in the parse result, so the command has to be given
// them before it is parsed.
void EventFilter::AddTo(cmdline::Command& command) const {
    command.Add(Channel);
    command.Add(Family);
    command.Add(Api);
    command.Add(Integration);
    command.Add(Type);
    command.Add(RecordId);
}

bool EventFilter::TryRead(const Session& call, Read& read, std::optional<CliError>& refusal) const {
    // Pairs of an earlier call are dropped here. After a refusal, read may hold the pairs gathered
    // so far, so it counts only when the result is true.
    read = {};
    const cmdline::ParseResult& parse = call.Parse;
    const std::string channel = parse.GetValue(*Channel);
    const std::string family = FilterText(parse, *Family);
    const std::string api = FilterText(parse, *Api);
    const std::string integration = FilterText(parse, *Integration);
    const std::string type = FilterText(parse, *Type);
    const std::string recordId = FilterText(parse, *RecordId);

    // The chain names just the first option in conflict, in the order channel, --api,
    // --integration, --type. --family isn't part of it, so a record ID and a family can be
    // combined.
    if (!recordId.empty()) {
        std::string other;
        if (!channel.empty()) {
            other = "the channel '" + channel + "'";
        } else if (!api.empty()) {
            other = "--api";
        } else if (!integration.empty()) {
            other = "--integration";
        } else if (!type.empty()) {
            other = "--type";
        }
        if (!other.empty()) {
            refusal = CliError(ExitCodes::kUsage, "--record-id and " + other + " can't be used together.");
            return false;
        }
        read.Pairs.emplace_back("recordUid", recordId);
    }
    if (!family.empty()) read.Pairs.emplace_back("family", family);
    if (!api.empty()) read.Pairs.emplace_back("api", api);

    std::optional<Named> named;
    if (!integration.empty()) {
        Target target;
        if (!call.TryTarget(integration, target, refusal)) return false;
        // An integration goes out as two pairs, while a channel or type goes as one qualified
        // text: --integration shop/orders gives project "shop" and integration "orders".
        read.Pairs.emplace_back("project", target.Project.Value);
        read.Pairs.emplace_back("integration", target.Name);
        named = Named{target.Project, "the integration '" + target.Qualified() + "'"};
    }
    const std::pair<std::string_view, const std::string*> scoped[] = {{"channel", &channel}, {"type", &type}};
    for (const auto& [word, text] : scoped) {
        if (text->empty()) continue;
        Target target;
        if (!call.TryTarget(*text, target, refusal)) return false;
        const std::string what = std::string(word) + " '" + target.Qualified() + "'";
        // With --integration shop/orders, the channel billing/in is refused here and shop/in
        // passes. Later names are compared with the first one that named a project, which also
        // words the refusal.
        if (named && named->Project.Value != target.Project.Value) {
            refusal = CliError(ExitCodes::kUsage, "The " + what + " is in project '" + target.Project.Value +
                                                      "' and " + named->What + " is in project '" +
                                                      named->Project.Value + "'. Name one project.");
            return false;
        }
        // No project pair is added for a channel or type, since the qualified text carries the
        // project. The caller still learns it from read.Project.
        read.Pairs.emplace_back(std::string(word), target.Qualified());
        if (!named) named = Named{target.Project, "the " + what};
    }
    if (named) read.Project = std::move(named->Project);
    return true;
}

std::string EventFilter::Describe(std::span<const QueryPair> pairs, bool all) {
    std::string phrases;
    for (const auto& [name, value] : pairs) {
        // A pair with no value or an empty one narrows nothing, so it must not appear as a filter
        // in the phrase.
        if (!value || value->empty()) continue;
        if (!phrases.empty()) phrases += ", ";
        phrases += Phrase(name, *value);
    }
    // The flag matters only when no pair was worded. It decides whether the text claims all events
    // or just those the caller has access to.
    if (phrases.empty()) return all ? "All stored events" : "All stored events you have access to";
    return "The stored events of " + phrases;
}

}  // namespace duvran::cli
