// The option objects several command groups share, built once per run before any command, so that
// one object is added to many commands and read back by identity.
#pragma once

#include "cli/core/CommonOptions.h"
#include "cli/delivery/DeliveryFlags.h"
#include "cli/delivery/RunArguments.h"
#include "cli/telemetry/LogFlags.h"
#include "cli/telemetry/LogTopErrors.h"
#include "cli/telemetry/MetricFlags.h"
#include "cli/telemetry/TraceFlags.h"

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
