/*
 * Checks how a runtime's stop deadline is put into words: the time in seconds, then in parentheses
 * where it came from. A helper builds a status from a tick count, a source and an environment, and
 * one table compares the text for each. The cases cover rounding to milliseconds, both ends of the
 * 64-bit range, the known sources and a source without a wording. A missing deadline, or no
 * runtime at all, gives "-".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "cli/agents/AgentCommands.h"

namespace duvran::cli {
namespace {

using contracts::RuntimeStatus;
using contracts::StopDeadlineSource;

// Builds a runtime with just the fields the wording depends on. Ticks are 100 nanoseconds, so
// 10,000,000 make one second. The environment defaults to prod, and a case passes std::nullopt to
// leave it out.
RuntimeStatus Runtime(std::optional<std::int64_t> ticks, std::optional<StopDeadlineSource> source,
                      std::optional<std::string> environment = "prod") {
    RuntimeStatus runtime;
    runtime.deploymentUid = "d1";
    runtime.environment = std::move(environment);
    // An absent tick count leaves the deadline unset, which differs from 0: unset prints "-", zero
    // prints "0s".
    if (ticks) runtime.stopDeadline = Ticks(*ticks);
    runtime.stopDeadlineSource = source;
    return runtime;
}

TEST(AgentStopDeadline, WordsTheDeadlineAndItsSource) {
    struct Case {
        const char* name;
        RuntimeStatus runtime;
        const char* text;
    };
    // Half a millisecond rounds away from zero: 5,000 ticks give 0.001s, 4,999 give 0s. The
    // smallest value has no positive counterpart in 64 bits, so the sign can't be handled by
    // simply negating the count. A source without a deadline is not mentioned. An escape character
    // in an environment's name is printed as the visible text \x1b, so it can't control the
    // terminal.
    const Case cases[] = {
        {"no deadline", Runtime(std::nullopt, StopDeadlineSource::integration), "-"},
        {"whole seconds", Runtime(450'000'000, std::nullopt), "45s"},
        {"a half second", Runtime(125'000'000, std::nullopt), "12.5s"},
        {"a millisecond", Runtime(10'000, std::nullopt), "0.001s"},
        {"half a millisecond rounds up", Runtime(5'000, std::nullopt), "0.001s"},
        {"less rounds to nothing", Runtime(4'999, std::nullopt), "0s"},
        {"trailing zeros go", Runtime(12'300'000, std::nullopt), "1.23s"},
        {"zero", Runtime(0, std::nullopt), "0s"},
        {"negative", Runtime(-15'000'000, std::nullopt), "-1.5s"},
        {"the largest", Runtime(std::numeric_limits<std::int64_t>::max(), std::nullopt), "922337203685.478s"},
        {"the smallest", Runtime(std::numeric_limits<std::int64_t>::min(), std::nullopt),
         "-922337203685.478s"},
        {"Camel's defaults", Runtime(600'000'000, StopDeadlineSource::camelDefaults),
         "60s (shutdownTimeout 45, extraShutdownTimeout 15 (Camel's defaults))"},
        {"the integration", Runtime(300'000'000, StopDeadlineSource::integration),
         "30s (the integration's own)"},
        {"the environment", Runtime(300'000'000, StopDeadlineSource::environment),
         "30s (from environment prod)"},
        {"an unsafe environment", Runtime(300'000'000, StopDeadlineSource::environment, "p\x1b[2Jd"),
         "30s (from environment p\\x1b[2Jd)"},
        {"no environment", Runtime(300'000'000, StopDeadlineSource::environment, std::nullopt),
         "30s (from its environment)"},
        {"the installation", Runtime(300'000'000, StopDeadlineSource::installation),
         "30s (from the installation's launch defaults)"},
        {"the agent", Runtime(300'000'000, StopDeadlineSource::agentEnvironment),
         "30s (from the agent's environment)"},
        {"an unknown source", Runtime(300'000'000, static_cast<StopDeadlineSource>(9)), "30s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentCommands::StopDeadline(c.runtime), c.text);
    }
    // The overload for an optional runtime covers a deployment that has no reported status.
    EXPECT_EQ(AgentCommands::StopDeadline(std::optional<RuntimeStatus>()), "-");
}

}  // namespace
}  // namespace duvran::cli
