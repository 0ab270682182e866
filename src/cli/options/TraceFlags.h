// The argument and options of trace lists, made once per run and shared by identity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class TraceFlags {
  public:
    using Flag = cmdline::Option<bool>;
    using Text = cmdline::Option<std::string>;
    using Number = cmdline::Option<std::optional<std::int32_t>>;

    TraceFlags();
    TraceFlags(const TraceFlags&) = delete;
    TraceFlags& operator=(const TraceFlags&) = delete;

    const std::shared_ptr<cmdline::Argument<std::string>> Integration;
    const std::shared_ptr<Text> Api;
    const std::shared_ptr<Flag> Errors;
    const std::shared_ptr<Text> MinDuration;
    const std::shared_ptr<Text> Route;
    const std::shared_ptr<Number> Limit;
    const std::shared_ptr<Text> Before;
    const std::shared_ptr<Text> After;
};

}  // namespace duvran::cli
