/*
 * Words the reasons for which a log read is turned down, found empty or advised to be narrower.
 * Interval and Position judge option values without the hub, while HubLines and Missing each ask
 * it one question. In these four an empty result means that the read may go on. Narrowed works on
 * an error the hub already gave, and NothingRead composes a note for a read that succeeded without
 * lines. Times travel as the text pairs of a TimeWindow, which MomentOf reads back and Written
 * puts into messages.
 */
#include "cli/views/LogRefusals.h"

#include <algorithm>
#include <vector>

#include "cli/base/Durations.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/options/TreeOptions.h"
#include "cli/session/Session.h"
#include "cli/views/LogReads.h"
#include "contracts/api/WhoAmI.h"
#include "contracts/grammars/LogVocabulary.h"
#include "contracts/grammars/Wording.h"
#include "platform/json/JsonError.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

constexpr Ticks kOneDay = std::chrono::hours(24);

}  // namespace

std::optional<CliError> LogRefusals::Interval(std::string_view interval, std::string_view since,
                                              const TimeWindow& pairs, Moment now, Ticks logsRetention) {
    // An interval left out counts as "1h", and the error names that value, so the user sees which
    // interval was too short.
    const std::string_view named = interval.empty() ? std::string_view("1h") : interval;
    const std::optional<double> milliseconds = contracts::LogReadLimits::IntervalMilliseconds(named);
    if (!milliseconds) return CliError(ExitCodes::kBadInput, Durations::Refusal(named, "--interval"));

    // A retention the hub gives out of range is held to what a moment can go back.
    const Ticks kept = std::clamp(logsRetention, Ticks::zero(), now.time_since_epoch());
    const std::optional<Moment> givenFrom = MomentOf(pairs, "from");
    const std::optional<Moment> givenTo = MomentOf(pairs, "to");
    // An end the user left open is filled in: with 30 days kept and neither end given, the window
    // runs from 30 days ago until now.
    const Moment from = givenFrom.value_or(now - kept);
    const Moment to = givenTo.value_or(now);
    if (contracts::LogReadLimits::HistogramFits(*milliseconds, from, to)) return std::nullopt;

    std::string window;
    // Tested before the pairs, so that a window given with --since is named as it was typed and
    // not as two moments.
    if (!since.empty()) {
        window = "the last " + std::string(since);
    } else if (!pairs.empty()) {
        window = "the window from " + Written(from) + " to " + Written(to);
    } else {
        window = LastDays(kept);
    }
    return CliError(
        ExitCodes::kBadInput,
        "--interval " + std::string(named) + " gives more than " +
            std::to_string(contracts::LogReadLimits::kMaxHistogramIntervals) + " intervals over " + window +
            ".",
        std::vector<std::string>{
            "Use a longer --interval, or a shorter window with --since or with --from and --to."});
}

std::optional<CliError> LogRefusals::Position(std::string_view before, std::string_view after) {
    if (!before.empty() && !after.empty())
        return CliError(ExitCodes::kUsage, "--before and --after can't be used together.");
    // At most one of the two is set by now, so `value` is the one given, or empty when neither
    // was, which passes.
    const bool isAfter = !after.empty();
    const std::string_view value = isAfter ? after : before;
    if (value.empty() || contracts::LogLineId::TryParse(value)) return std::nullopt;
    return CliError(
        ExitCodes::kBadInput,
        "'" + std::string(value) + "' in " + (isAfter ? "--after" : "--before") + " isn't a log line _id.",
        std::vector<std::string>{
            "Use a line's _id, or run the command printed at the end of the last page."});
}

std::optional<CliError> LogRefusals::HubLines(Session& session) {
    const ApiResponse caller = session.HubClient.Get("api/v1/whoami", session.Shell.Stop());
    // A failed request is passed on as its own error, so a connection problem isn't reported as a
    // lack of rights.
    if (!caller.Ok()) return caller.Error;
    bool administrator = false;
    try {
        administrator = DuvranClient::Read<contracts::WhoAmI>(caller.Body).platformAdmin;
    } catch (const json::JsonError&) {
        // A reply that can't be read counts as no administrator, so doubt ends in a refusal.
        administrator = false;
    }
    if (administrator) return std::nullopt;
    return CliError(ExitCodes::kAccess, "Only platform administrators can read platform logs.", std::nullopt,
                    std::vector<Fix>{{"To see your grants, run:", "duvran whoami"}});
}

std::optional<CliError> LogRefusals::Missing(Session& session, const LogSource& source) {
    if (!source.Integration) return std::nullopt;
    const ApiResponse reply = session.HubClient.Get(
        Routes::Integration(source.Integration->Project.Value, source.Integration->Name),
        session.Shell.Stop());
    // Only a clear "not found" stops the command. Any other failure of this lookup is passed over,
    // since it doesn't show that the integration is missing.
    if (reply.Error && reply.Error->ExitCode == ExitCodes::kNotFound) return reply.Error;
    return std::nullopt;
}

// Joins up to three parts: what was looked for, the window and the conditions. For a source named
// "billing" with --since 1h and --level error it gives "No log lines of billing in the last 1h
// match --level error."
std::string LogRefusals::NothingRead(const TreeOptions& options, const Session& session,
                                     std::string_view named, std::string_view since, const TimeWindow& pairs,
                                     std::string_view query) {
    const cmdline::ParseResult& parse = session.Parse;
    const LogFlags& flags = options.LogFlags;
    std::string when;
    const std::optional<Moment> from = MomentOf(pairs, "from");
    const std::optional<Moment> to = MomentOf(pairs, "to");
    if (!since.empty()) {
        when = " in the last " + std::string(since);
    } else if (from && to) {
        when = " from " + Written(*from) + " to " + Written(*to);
    } else if (from) {
        when = " since " + Written(*from);
    } else if (to) {
        when = " until " + Written(*to);
    }

    // Each condition is written as the option that sets it, so the user can see which one to
    // loosen.
    std::vector<std::string> conditions;
    const std::string level = parse.GetValue(*flags.Level);
    if (!level.empty()) conditions.push_back("--level " + level);
    if (!query.empty()) conditions.push_back("--query '" + std::string(query) + "'");
    const std::string correlation = parse.GetValue(*flags.CorrelationId);
    if (!correlation.empty()) conditions.push_back("--correlation-id " + correlation);

    std::string what = "No log lines";
    // With a position given, the empty answer speaks only of the lines beyond it, hence "newer" or
    // "older"; other lines may well exist.
    if (!parse.GetValue(*flags.After).empty()) {
        what = "No newer log lines";
    } else if (!parse.GetValue(*flags.Before).empty()) {
        what = "No older log lines";
    }
    const std::string match = conditions.empty() ? "" : " match " + contracts::SentenceList::Join(conditions);
    // "are kept" is said only when neither a window nor a condition limited the read, since
    // otherwise lines outside those limits might still be there.
    if (when.empty() && match.empty()) return what + " of " + std::string(named) + " are kept.";
    return what + " of " + std::string(named) + when + match + ".";
}

CliError LogRefusals::Narrowed(const TreeOptions& options, const Session& session, const CliError& refusal,
                               int status, std::string_view body) {
    // Advice to narrow helps only when the read took too long (504) or was too large; any other
    // refusal goes back unchanged.
    if (status != 504 && !ApiFailure::TooLarge(status, body)) return refusal;
    CliError narrowed = refusal;
    // The advice names --from and --to only if the command takes --from, so it never points to an
    // option that would itself be refused.
    std::vector<std::string> extra{Takes(session, *options.LogFlags.From)
                                       ? "Narrow the read with --since, or --from and --to, or a more "
                                         "specific --query."
                                       : "Narrow the read with --since or a more specific --query."};
    // The error's own extra lines follow the new advice, so nothing it already said is lost.
    if (refusal.Extra) extra.insert(extra.end(), refusal.Extra->begin(), refusal.Extra->end());
    narrowed.Extra = std::move(extra);
    return narrowed;
}

bool LogRefusals::Takes(const Session& session, const cmdline::OptionBase& option) {
    return LogFlags::Takes(session.Parse, option);
}

std::string LogRefusals::LastDays(Ticks retention) {
    // Whole days only, with the rest dropped: 36 hours give "the last day", and 7 days and 12
    // hours give "the last 7 days".
    const std::int64_t days = retention / kOneDay;
    if (days == 1) return "the last day";
    return "the last " + std::to_string(days) + " days";
}

std::string LogRefusals::Written(Moment moment) {
    // Cut down to the second and not rounded, so 10:30:15.7 is written as 10:30:15.
    return FormatIsoMoment(std::chrono::floor<std::chrono::seconds>(moment));
}

// The first pair of that name decides. When there is none, Interval fills the end in and
// NothingRead leaves it out of the sentence.
std::optional<Moment> LogRefusals::MomentOf(const TimeWindow& pairs, std::string_view name) {
    for (const auto& [pairName, value] : pairs) {
        if (pairName == name) return ParseIsoMoment(value);
    }
    return std::nullopt;
}

}  // namespace duvran::cli
