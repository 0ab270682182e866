// The fixed regular expressions that command groups of other areas match against texts: activity
// routes and flow names, the agent installer's file name, master endpoints in Camel sources, and
// trace ids. Each is compiled once, on first use, and shared read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Regex.h"

namespace duvran::cli {

struct TextPatterns {
    // ^(GET|PUT|POST|PATCH|DELETE) (\S+): group 1 the method, group 2 the path.
    static const text::Regex& RoutePattern();
    // ([a-z])([A-Z]): an ASCII lower-case letter directly followed by a capital.
    static const text::Regex& FlowWordBreak();
    // duvran-agent-win-x64-[0-9A-Za-z.-]+\.msi, anywhere.
    static const text::Regex& InstallerName();
    // \bmaster:[^:\s"'<>]+:[A-Za-z], anywhere; "\b" means no word character right before.
    static const text::Regex& MasterEndpoint();
    // ^[0-9A-Fa-f]{32}\z
    static const text::Regex& TraceIdPattern();
    // ^(?:traceparent\s*:\s*)?[0-9a-f]{2}-(?<trace>[0-9a-f]{32})-[0-9a-f]{16}-[0-9a-f]{2}\z, ignoring case.
    static const text::Regex& TraceparentPattern();

    // The replace-all of FlowWordBreak with "$1 $2": one space between each lower-case letter and
    // the capital after it ("OrderPlacedTwice" gives "Order Placed Twice").
    static std::string BreakFlowWords(std::string_view action);
    // The trace id a lookup argument names, in lower case: the argument (white space cut from both
    // ends) when it is a trace id, else the trace of a traceparent value; none otherwise.
    static std::optional<std::string> TraceIdOf(std::string_view argument);
};

}  // namespace duvran::cli
