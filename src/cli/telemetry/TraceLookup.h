// One trace found by its id, by a traceparent header or by the id of a message that ran through it,
// and drawn as its steps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"

namespace duvran::cli {

class Session;

struct TraceLookup {
    // Prints the trace (its steps, or the reply as it came with json or yaml); gives the exit code.
    static int Show(Session& session, std::string_view text);
    // The trace id of the newest trace of the message within the trace store's retention, or the
    // refusal: the hub's, or exit 4 when no trace names the message.
    static bool TraceOfMessage(Session& session, std::string_view messageId, std::string& traceId,
                               std::optional<CliError>& refusal);
    // The lower-case trace id of 32 hexadecimal digits or of a traceparent header value (with or
    // without "traceparent:" in front); none for any other text.
    static std::optional<std::string> TraceIdOf(std::string_view text);
};

}  // namespace duvran::cli
