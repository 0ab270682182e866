// The argument and options of metric reads, made once per run and shared by identity.
#pragma once

#include <memory>
#include <string>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class MetricFlags {
  public:
    using Text = cmdline::Option<std::string>;

    MetricFlags();
    MetricFlags(const MetricFlags&) = delete;
    MetricFlags& operator=(const MetricFlags&) = delete;

    const std::shared_ptr<cmdline::Argument<std::string>> Integration;
    const std::shared_ptr<Text> Api;
    const std::shared_ptr<Text> Name;
    const std::shared_ptr<Text> Agg;
    const std::shared_ptr<Text> By;
    const std::shared_ptr<Text> Step;
    const std::shared_ptr<Text> Query;
};

}  // namespace duvran::cli
