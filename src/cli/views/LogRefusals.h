// The checks and words of a log read besides its search: the histogram interval, the position
// options, the administrator check of hub-process logs, the check that a read integration exists,
// the note when nothing was read, and the advice when a read was too large or too slow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/kit/Arguments.h"
#include "platform/cmdline/Symbols.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
struct LogSource;
struct TreeOptions;

struct LogRefusals {
    // An interval that isn't a duration, or one that cuts the window into more than 2000 parts. The
    // window is the "from" and "to" pairs, else the logs' retention up to now.
    static std::optional<CliError> Interval(std::string_view interval, std::string_view since,
                                            const TimeWindow& pairs, Moment now, Ticks logsRetention);
    // Both --before and --after, or a value that isn't a log line's _id.
    static std::optional<CliError> Position(std::string_view before, std::string_view after);
    // Hub-process logs are read only by platform administrators; a failed read is its own refusal.
    static std::optional<CliError> HubLines(Session& session);
    // The hub's not-found refusal of the source's integration; any other outcome counts as found.
    static std::optional<CliError> Missing(Session& session, const LogSource& source);
    // The note of a page that printed no line: what was asked, in the words the user typed.
    static std::string NothingRead(const TreeOptions& options, const Session& session, std::string_view named,
                                   std::string_view since, const TimeWindow& pairs, std::string_view query);
    // A read refused as too large or too slow, with the advice to narrow it first among its lines.
    static CliError Narrowed(const TreeOptions& options, const Session& session, const CliError& refusal,
                             int status, std::string_view body);

    // `LogFlags::Takes` of the session's parse, for callers that hold a session.
    static bool Takes(const Session& session, const cmdline::OptionBase& option);

    // "the last day", "the last 30 days".
    static std::string LastDays(Ticks retention);
    // UTC as "yyyy-MM-ddTHH:mm:ssZ".
    static std::string Written(Moment moment);
    // The first pair of that name read as a moment.
    static std::optional<Moment> MomentOf(const TimeWindow& pairs, std::string_view name);
};

}  // namespace duvran::cli
