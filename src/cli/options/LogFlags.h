// The options of every command that prints log lines, made once per run and shared by identity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class LogFlags {
  public:
    using Flag = cmdline::Option<bool>;
    using Text = cmdline::Option<std::string>;
    using Number = cmdline::Option<std::optional<std::int32_t>>;

    LogFlags();
    LogFlags(const LogFlags&) = delete;
    LogFlags& operator=(const LogFlags&) = delete;

    const std::shared_ptr<Flag> Follow;
    const std::shared_ptr<Text> Since;
    const std::shared_ptr<Text> From;
    const std::shared_ptr<Text> To;
    const std::shared_ptr<Text> Level;
    const std::shared_ptr<Text> Query;
    const std::shared_ptr<Text> CorrelationId;
    const std::shared_ptr<Number> Limit;
    const std::shared_ptr<Text> Before;
    const std::shared_ptr<Text> After;
    const std::shared_ptr<Flag> Histogram;
    const std::shared_ptr<Text> Interval;
    const std::shared_ptr<Flag> TopErrors;

    // Adds --follow, --since, --level, --query, --limit, --before and --after, in that order.
    void AddTo(cmdline::Command& command) const;
    // Whether the command being run has the option: the agent and hub-process logs lack the six
    // the integration logs add.
    static bool Takes(const cmdline::ParseResult& parse, const cmdline::OptionBase& option);
};

}  // namespace duvran::cli
