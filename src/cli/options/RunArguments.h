// The positional argument of the local run ("directory"), shared by run and dev run and read back
// by identity.
#pragma once

#include <memory>
#include <string>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class RunArguments {
  public:
    RunArguments();
    RunArguments(const RunArguments&) = delete;
    RunArguments& operator=(const RunArguments&) = delete;

    const std::shared_ptr<cmdline::Argument<std::string>> Directory;
};

}  // namespace duvran::cli
