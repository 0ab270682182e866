// The option objects several command groups share, built once per run before any command, so that
// one object is added to many commands and read back by identity.
#pragma once

#include "cli/options/CommonOptions.h"
#include "cli/options/DeliveryFlags.h"
#include "cli/options/LogFlags.h"
#include "cli/options/LogTopErrors.h"
#include "cli/options/MetricFlags.h"
#include "cli/options/RunArguments.h"
#include "cli/options/TraceFlags.h"

namespace duvran::cli {

struct TreeOptions {
    TreeOptions() : LogTopErrors(*this, LogFlags) {}
    TreeOptions(const TreeOptions&) = delete;
    TreeOptions& operator=(const TreeOptions&) = delete;

    CommonOptions Common;
    cli::DeliveryFlags DeliveryFlags;
    cli::LogFlags LogFlags;
    cli::LogTopErrors LogTopErrors;
    cli::MetricFlags MetricFlags;
    cli::TraceFlags TraceFlags;
    cli::RunArguments RunArguments;
};

}  // namespace duvran::cli
