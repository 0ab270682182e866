/*
 * Words a runtime's stop deadline and the refusal of an agent name that several agents share. Both
 * StopDeadline overloads end in the pointer one, which joins the figure from Seconds with the
 * origin from SourceText and leaves out whatever the runtime didn't report.
 */
#include "cli/fleet/AgentWords.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "cli/base/TerminalText.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

namespace {

// Seconds with at most three decimals, no trailing zeros, a half millisecond rounded away from zero.
// Worked on the whole ticks, so no binary fraction moves a rounding.
std::string Seconds(Ticks deadline) {
    // A tick is 100 nanoseconds, so 125,000,000 ticks are 12,500 milliseconds and print as "12.5".
    constexpr std::int64_t kPerMillisecond = 10'000;
    std::int64_t ticks = deadline.count();
    bool negative = ticks < 0;
    // The magnitude without overflow at the minimum.
    std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(ticks + 1)) + 1 : static_cast<std::uint64_t>(ticks);
    std::uint64_t milliseconds = magnitude / kPerMillisecond;
    // Rounds on the magnitude, so 5,000 ticks become 0.001 and -5,000 become -0.001.
    if (magnitude % kPerMillisecond >= kPerMillisecond / 2) ++milliseconds;

    std::string text = std::to_string(milliseconds / 1000);
    if (std::uint64_t fraction = milliseconds % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        text += '.';
        // Pads to three digits before the zeros are trimmed: 50 milliseconds become "050", then
        // ".05". Without the padding they would read ".5".
        text.append(3 - digits.size(), '0');
        text += digits;
        while (text.back() == '0') text.pop_back();
    }
    // The sign waits for the rounded figure, so -4,999 ticks print "0" and not "-0".
    if (negative && milliseconds != 0) text.insert(text.begin(), '-');
    return text;
}

std::string SourceText(contracts::StopDeadlineSource source, const std::optional<std::string>& environment) {
    using Source = contracts::StopDeadlineSource;
    switch (source) {
        case Source::camelDefaults:
            return "shutdownTimeout 45, extraShutdownTimeout 15 (Camel's defaults)";
        case Source::integration:
            return "the integration's own";
        case Source::environment:
            return environment ? "from environment " + TerminalText::Visible(*environment)
                               : std::string("from its environment");
        case Source::installation:
            return "from the installation's launch defaults";
        case Source::agentEnvironment:
            return "from the agent's environment";
    }
    // Reached only by a value outside the named sources; the empty text tells StopDeadline to
    // leave out the brackets.
    return {};
}

}  // namespace

CliError AgentWords::SharedName(std::string_view name, std::span<const std::string> entries) {
    // The count is the number of entries and isn't checked, so call this only once the name is
    // known to be shared.
    std::string message = std::to_string(entries.size()) + " agents are named '" + std::string(name) + "': ";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) message += ", ";
        message += entries[i];
    }
    message += ". Use the agent's ID.";
    return CliError(ExitCodes::kUsage, std::move(message), std::nullopt,
                    std::vector<Fix>{{"To list the agents with their IDs, run:", "duvran get agents"}});
}

std::string AgentWords::StopDeadline(const std::optional<contracts::RuntimeStatus>& runtime) {
    return StopDeadline(runtime ? &*runtime : nullptr);
}

std::string AgentWords::StopDeadline(const contracts::RuntimeStatus* runtime) {
    // Only an absent deadline gives "-"; a deadline of zero prints "0s".
    if (runtime == nullptr || !runtime->stopDeadline) return "-";
    std::string text = Seconds(*runtime->stopDeadline) + "s";
    if (runtime->stopDeadlineSource) {
        // A source this build doesn't know adds nothing.
        std::string source = SourceText(*runtime->stopDeadlineSource, runtime->environment);
        if (!source.empty()) text += " (" + source + ")";
    }
    return text;
}

}  // namespace duvran::cli
