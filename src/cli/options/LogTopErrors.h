// The top-errors view of log reads: the log options it reads and those it can't be combined with.
#pragma once

#include <vector>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct TreeOptions;
class LogFlags;

class LogTopErrors {
  public:
    LogTopErrors(const TreeOptions& options, const LogFlags& logFlags);

    const TreeOptions& Options() const { return *options_; }
    const LogFlags& Flags() const { return *logFlags_; }
    // --follow, --histogram, --interval, --level, --limit, --before, --after, in that order.
    const std::vector<const cmdline::OptionBase*>& Excluded() const { return excluded_; }

  private:
    const TreeOptions* options_;
    const LogFlags* logFlags_;
    std::vector<const cmdline::OptionBase*> excluded_;
};

}  // namespace duvran::cli
