// What a log command reads (`LogSource`, with its `LogColumns`) and the reads of log lines. The page,
// follow and histogram reads are not here yet: `Run` refuses, so a command that reaches it fails
// instead of printing nothing. The top errors are LogTopErrorsRun's.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/client/Routes.h"
#include "cli/session/Target.h"
#include "cli/telemetry/LogEntry.h"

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

    // Every page of the agents: document id to the name of its first named document. Empty when the
    // read fails, so the agent column shows ids.
    static AgentNameMap AgentNames(Session& session);
    // Follows "api/v1/logs/tail" with the pairs, printing each new line; lines whose "_id" is among
    // `printed` are skipped. Nothing when the hub ended the stream, else the failed reply.
    static std::optional<ApiResponse> Follow(Session& session, const std::vector<QueryPair>& pairs,
                                             const LogColumns& columns, const std::set<std::string>* printed);
    // One page, --follow or --histogram of the source, as the log options say.
    static int Run(const TreeOptions& options, Session& session, const LogSource& source);
};

}  // namespace duvran::cli
