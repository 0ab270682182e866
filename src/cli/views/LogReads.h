// What a log command reads (`LogSource`, with its `LogColumns`) and the reads of log lines: one page,
// a followed stream, or line counts per interval, as the log options say. The top errors are
// LogTopErrorsRun's.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/LineStream.h"
#include "cli/client/Routes.h"
#include "cli/session/Target.h"
#include "cli/views/LogEntry.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
struct TreeOptions;

struct LogSource {
    std::vector<std::pair<std::string, std::string>> Parameters;
    std::optional<std::string> Condition;
    std::string Named;
    LogColumns Columns;
    std::optional<Target> Integration;

    bool operator==(const LogSource&) const = default;
};

struct LogReads {
    using AgentNameMap = std::map<std::string, std::string, std::less<>>;
    // What each line or event of a log reply holds, as its refusals name it.
    static constexpr std::string_view kRecord = "log line";

    // Every page of the agents: document id to the name of its first named document. Empty when the
    // read fails, so the agent column shows ids.
    static AgentNameMap AgentNames(Session& session);
    // Follows "api/v1/logs/tail" with the pairs, printing each new line; lines whose "_id" is among
    // `printed` are skipped. Nothing when the hub ended the stream, else the failed reply. The lines
    // go on from those of `lines` (the page printed before), when given. `again`, when not empty,
    // are the commands that keep following, which a command that wrote before it names in place of
    // running itself again.
    static std::optional<ApiResponse> Follow(Session& session, const std::vector<QueryPair>& pairs,
                                             const LogColumns& columns, const std::set<std::string>* printed,
                                             LogLines* lines = nullptr, const std::vector<std::string>& again = {});
    // How long a followed stream of a hub that sends keep-alives may stay silent; tests shorten it.
    static inline std::chrono::milliseconds QuietBound = std::chrono::seconds(15);

    // The refusals of the log options as typed (with --top-errors, of that view's), which need
    // nothing of the hub. A log command asks it once, before its first request, so that a slip in
    // an option sends nothing; Run, RunHub's own read and LogTopErrorsRun::Run take it as asked.
    static std::optional<CliError> Refusal(const TreeOptions& options, const cmdline::ParseResult& parse,
                                           Moment now);
    // One page, --follow or --histogram of the source, as the log options say.
    static int Run(const TreeOptions& options, Session& session, const LogSource& source);
    // The same for a hub process, after checking that the caller is a platform administrator.
    static int RunHub(const TreeOptions& options, Session& session, const LogSource& source);
    // One page of "api/v1/logs" with the pairs, oldest first, open to be read line by line.
    static LineStream Open(Session& session, const std::vector<QueryPair>& pairs);
    // Line counts per interval and level of "api/v1/logs/histogram" with the pairs, printed.
    static int Histogram(const TreeOptions& options, Session& session, const std::vector<QueryPair>& pairs,
                         std::string_view interval, std::string_view query,
                         const std::optional<std::string>& narrowed);
    // The error of a page that broke after `printed` lines.
    static CliError Lost(const Session& session, std::int32_t printed);
};

}  // namespace duvran::cli
