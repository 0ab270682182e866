/*
 * Ties the top-errors view to the shared log options by plain pointers, owning none of them, so
 * both constructor arguments must outlive this object.
 */
#include "cli/options/LogTopErrors.h"

#include "cli/options/LogFlags.h"

namespace duvran::cli {

// Only addresses are kept from options, because TreeOptions passes *this while it is still being
// constructed.
LogTopErrors::LogTopErrors(const TreeOptions& options, const LogFlags& logFlags)
    : options_(&options), logFlags_(&logFlags), excluded_{logFlags.Follow.get(),   logFlags.Histogram.get(),
                                                          logFlags.Interval.get(), logFlags.Level.get(),
                                                          logFlags.Limit.get(),    logFlags.Before.get(),
                                                          logFlags.After.get()} {}

}  // namespace duvran::cli
