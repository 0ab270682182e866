#include "cli/options/RunArguments.h"

namespace duvran::cli {

RunArguments::RunArguments()
    : Directory(std::make_shared<cmdline::Argument<std::string>>("directory", "The integration directory.",
                                                                 cmdline::kExactlyOne)) {}

}  // namespace duvran::cli
