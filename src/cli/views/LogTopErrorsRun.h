// The most common errors of a log window, one row per exception and route, printed instead of the
// log lines when --top-errors is given.
#pragma once

#include "cli/options/LogTopErrors.h"
#include "cli/views/LogReads.h"

namespace duvran::cli {

class Session;

struct LogTopErrorsRun {
    // Refuses an option that can't go with --top-errors when it is on the command line (exit 2),
    // then reads "api/v1/logs/top-errors" for the source, window and search, and prints the table
    // (or the body as it came with -o json or yaml).
    static int Run(const LogTopErrors& topErrors, Session& session, const LogSource& source);
};

}  // namespace duvran::cli
