#include "cli/output/TextPatterns.h"

#include "platform/text/Utf8.h"

namespace duvran::cli {

using text::Regex;
using text::RegexFlags;

const Regex& TextPatterns::RoutePattern() {
    static const Regex re(R"(^(GET|PUT|POST|PATCH|DELETE) (\S+))");
    return re;
}

const Regex& TextPatterns::FlowWordBreak() {
    static const Regex re("([a-z])([A-Z])");
    return re;
}

const Regex& TextPatterns::InstallerName() {
    static const Regex re(R"(duvran-agent-win-x64-[0-9A-Za-z.-]+\.msi)");
    return re;
}

const Regex& TextPatterns::MasterEndpoint() {
    // "\b" before a word character asks only that no word character precedes it. Spelled out as a
    // look-behind so that word characters are exactly letters, non-spacing marks, decimal digits,
    // connector punctuation and the two joiners, whatever the engine's own \w holds.
    static const Regex re(R"((?<![\p{L}\p{Mn}\p{Nd}\p{Pc}\x{200C}\x{200D}])master:[^:\s"'<>]+:[A-Za-z])");
    return re;
}

const Regex& TextPatterns::TraceIdPattern() {
    static const Regex re(R"(^[0-9A-Fa-f]{32}\z)");
    return re;
}

const Regex& TextPatterns::TraceparentPattern() {
    static const Regex re(
        R"(^(?:traceparent\s*:\s*)?[0-9a-f]{2}-(?<trace>[0-9a-f]{32})-[0-9a-f]{16}-[0-9a-f]{2}\z)",
        RegexFlags::IgnoreCase);
    return re;
}

std::string TextPatterns::BreakFlowWords(std::string_view action) {
    std::string out;
    std::size_t copied = 0;
    for (const text::RegexMatch& match : FlowWordBreak().FindAll(action)) {
        out.append(action.substr(copied, match.Start() - copied));
        out.append(*match.Group(1)).push_back(' ');
        out.append(*match.Group(2));
        copied = match.End();
    }
    out.append(action.substr(copied));
    return out;
}

std::optional<std::string> TextPatterns::TraceIdOf(std::string_view argument) {
    std::string_view trimmed = text::Trim(argument);
    if (TraceIdPattern().IsMatch(trimmed)) return text::AsciiLower(trimmed);
    if (auto match = TraceparentPattern().Find(trimmed)) return text::AsciiLower(*match->Group("trace"));
    return std::nullopt;
}

}  // namespace duvran::cli
